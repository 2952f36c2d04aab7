// Scrolls the window to the row %1 at once: a page that asks for smooth
// scrolling would otherwise still be moving when the engine measures or grabs.
window.scrollTo({ left: 0, top: %1, behavior: 'instant' });
