// Shows a window of a test and waits until keys reach it. On X11 the window
// can read active before the application has made it the focus window, which
// key events go to; its active focus item is set only once it has.
.pragma library

function showFocused(testCase, window) {
    window.show()
    window.requestActivate()
    testCase.tryCompare(window, "active", true)
    testCase.tryVerify(() => window.activeFocusItem !== null, 5000, "the window's focus")
}
