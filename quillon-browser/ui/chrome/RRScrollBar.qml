// The vertical bar of the acquisition windows' event logs, bound to a Flickable, with a
// normalised position that follows the view and scrolls it when written.
import QtQuick

Item {
    id: bar

    property Flickable target: null
    property real position: 0
    property bool syncing: false
    property int trackPadding: 2
    property real dragOffset: 0

    readonly property bool scrollable: target !== null && target.contentHeight > target.height

    function maxPosition() {
        return scrollable ? 1 : 0
    }

    function setPosition(value) {
        if (!scrollable)
            return
        const clamped = Math.min(maxPosition(), Math.max(0, value))
        syncing = true
        position = clamped
        syncing = false
        target.contentY = clamped * Math.max(0, target.contentHeight - target.height)
    }

    function syncFromTarget() {
        if (!scrollable)
            return
        syncing = true
        position = target.contentY / Math.max(1, target.contentHeight - target.height)
        syncing = false
    }

    function thumbSize() {
        return target ? travel.thumbLength(height, target.visibleArea.heightRatio) : 28
    }

    function thumbPosition() {
        return target ? travel.thumbStart(height, thumbSize(), target.height,
                                          target.contentHeight, target.contentY)
                      : trackPadding
    }

    function moveTo(mouseY) {
        if (target)
            target.contentY = travel.offsetFor(mouseY, dragOffset, height, thumbSize(),
                                               target.height, target.contentHeight)
    }

    width: 12
    z: 100
    visible: target !== null && target.contentHeight - target.height > 1

    onPositionChanged: if (!syncing) setPosition(position)

    Connections {
        target: bar.target
        function onContentYChanged() { bar.syncFromTarget() }
        function onContentHeightChanged() { bar.syncFromTarget() }
        function onHeightChanged() { bar.syncFromTarget() }
    }

    ScrollBarTravel {
        id: travel
        trackPadding: bar.trackPadding
    }

    ScrollBarColours {
        id: colours
        screenshot: quillon.isScreenshot
        held: pointer.pressed
        hovered: pointer.containsMouse
    }

    Rectangle {
        anchors.fill: parent
        color: colours.trackFill
        border.width: 1
        border.color: colours.trackBorder
    }

    Rectangle {
        objectName: "rrScrollBarThumb"
        x: (bar.width - width) / 2
        y: bar.thumbPosition()
        width: 6
        height: bar.thumbSize()
        radius: 3
        color: colours.thumbFill
        border.width: 1
        border.color: colours.thumbBorder
    }

    ScrollBarPointer {
        id: pointer
        scrollBar: bar
    }
}
