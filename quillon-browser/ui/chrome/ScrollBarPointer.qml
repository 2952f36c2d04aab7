// The pointer of a drawn scroll bar: a press on the thumb keeps the grab point under the
// pointer, a press on the track centres the thumb there; the view follows while held. A drag
// that began on the bar stays with it.
import QtQuick

MouseArea {
    id: pointer

    // The bar: its dragOffset, thumbSize(), thumbPosition() and moveTo(p).
    required property Item scrollBar
    property bool vertical: true

    function along(mouse) {
        return vertical ? mouse.y : mouse.x
    }

    anchors.fill: parent
    hoverEnabled: true
    preventStealing: true

    onPressed: mouse => {
        const p = along(mouse)
        const start = scrollBar.thumbPosition()
        const length = scrollBar.thumbSize()
        scrollBar.dragOffset = p >= start && p <= start + length ? p - start : length / 2
        scrollBar.moveTo(p)
    }
    onPositionChanged: mouse => {
        if (pressed)
            scrollBar.moveTo(along(mouse))
    }
}
