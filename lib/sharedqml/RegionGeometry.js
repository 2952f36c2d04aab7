// What the two region selectors share: the clamp of their move and resize rules, the
// operation a press starts and the cursor of each operation. Everything else differs
// between them on purpose.
.pragma library

// minimum wins when the bounds cross.
function clamp(value, minimum, maximum) {
    return Math.max(minimum, Math.min(value, maximum))
}

// The operation a press at (x, y) starts on the rectangle r: a corner or a side up to
// `reach` outside it or up to `band(side)` inside it, a move elsewhere inside it, and ""
// beyond the reach. The selectors differ only in their inner band.
function operationAt(r, x, y, reach, band) {
    const left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height
    if (x < left - reach || x > right + reach || y < top - reach || y > bottom + reach)
        return ""
    const bandX = band(r.width)
    const bandY = band(r.height)
    const nearLeft = x < left || x - left <= bandX
    const nearRight = x > right || right - x <= bandX
    const nearTop = y < top || y - top <= bandY
    const nearBottom = y > bottom || bottom - y <= bandY
    const vertical = nearTop ? "top" : nearBottom ? "bottom" : ""
    const horizontal = nearLeft ? "left" : nearRight ? "right" : ""
    if (vertical && horizontal)
        return vertical + "-" + horizontal
    return vertical || horizontal || "move"
}

function cursorForOperation(operation) {
    switch (operation) {
    case "move":
        return Qt.SizeAllCursor
    case "left":
    case "right":
        return Qt.SizeHorCursor
    case "top":
    case "bottom":
        return Qt.SizeVerCursor
    case "top-left":
    case "bottom-right":
        return Qt.SizeFDiagCursor
    case "top-right":
    case "bottom-left":
        return Qt.SizeBDiagCursor
    default:
        return Qt.ArrowCursor
    }
}
