import QtQuick

// The track's own pointer work: a drag pans the window once it has left a 3-pixel dead zone,
// a click closes an open cluster list, and every wheel event that scrolls is one zoom step
// about the pointer. The markers above it take no wheel, so the wheel zooms over them too.
MouseArea {
    id: panArea

    required property Item timeline
    property real pressX: 0
    property real lastX: 0
    property bool dragged: false

    readonly property real zoomStep: 1.35
    readonly property real deadZone: 3

    acceptedButtons: Qt.LeftButton | Qt.MiddleButton
    hoverEnabled: true
    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor

    onPressed: mouse => {
        pressX = mouse.x
        lastX = mouse.x
        dragged = false
        timeline.forceActiveFocus()
    }

    // The movement inside the dead zone is never applied: lastX follows it all the same.
    onPositionChanged: mouse => {
        if (mouse.buttons === Qt.NoButton)
            return
        const delta = mouse.x - lastX
        if (Math.abs(mouse.x - pressX) > deadZone)
            dragged = true
        if (dragged)
            timeline.panByPixels(delta)
        lastX = mouse.x
    }

    onReleased: {
        if (!dragged)
            timeline.closeCluster()
    }

    // A purely horizontal scroll has no vertical delta at all and zooms in. A touchpad
    // gesture's beginning and end scroll no distance: counted as steps, each would zoom in.
    onWheel: wheel => {
        wheel.accepted = true
        if (wheel.phase === Qt.ScrollBegin || wheel.phase === Qt.ScrollEnd)
            return
        const delta = wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.pixelDelta.y
        timeline.zoomAt(wheel.x, delta >= 0 ? zoomStep : 1 / zoomStep)
    }
}
