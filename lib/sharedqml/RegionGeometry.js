// What the two region selectors share: the clamp of their move and resize rules and the
// cursor of each operation. Everything else differs between them on purpose.
.pragma library

// minimum wins when the bounds cross.
function clamp(value, minimum, maximum) {
    return Math.max(minimum, Math.min(value, maximum))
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
