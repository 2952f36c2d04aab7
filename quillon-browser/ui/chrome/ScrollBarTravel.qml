// The thumb's length and place along a scroll bar's track, and the view offset a dragged
// thumb asks for. Offsets are measured from the view's content origin.
import QtQuick

QtObject {
    property int trackPadding: 2

    function thumbLength(length, ratio) {
        const space = Math.max(1, length - 2 * trackPadding)
        const share = Math.min(1, Math.max(0, ratio))
        return Math.min(space, Math.max(28, space * share))
    }

    function thumbStart(length, thumb, view, content, offset) {
        const available = Math.max(0, length - 2 * trackPadding - thumb)
        const range = Math.max(1, content - view)
        return trackPadding + Math.min(available, Math.max(0, available * offset / range))
    }

    // The offset that puts the thumb's grab point under the pointer at p.
    function offsetFor(p, grabOffset, length, thumb, view, content) {
        const available = Math.max(1, length - 2 * trackPadding - thumb)
        const start = Math.min(available, Math.max(0, p - trackPadding - grabOffset))
        const range = Math.max(0, content - view)
        return Math.min(range, Math.max(0, start / available * range))
    }
}
