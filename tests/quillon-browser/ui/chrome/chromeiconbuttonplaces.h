#pragma once

#include <QColor>
#include <QPoint>

// Where the chrome icon button tests put the 28 × 28 button and read its looks.
namespace ChromeIconButtonPlaces {

inline const QPoint Origin(16, 16);
inline const QPoint Centre = Origin + QPoint(14, 14);
// Beside the button, in the window.
inline const QPoint Away(4, 4);
// Inside the left edge, clear of the corner radius and of any icon or symbol.
inline const QPoint FillPoint = Origin + QPoint(3, 14);
inline const QColor HoverFill(0x284A79);

} // namespace ChromeIconButtonPlaces
