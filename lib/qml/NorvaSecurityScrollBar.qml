import QtQuick

// A slim vertical bar that scrolls any Flickable through its content y.
Item {
    id: bar

    property Flickable target: null
    property color trackColor: "#071426"
    property color trackBorderColor: "#315783"
    property color thumbColor: "#4F6F9A"
    property color thumbHoverColor: "#7FA2D0"
    property color thumbPressedColor: "#F9C712"
    property color thumbBorderColor: "#315783"
    property color thumbHoverBorderColor: "#9CB9DE"
    property color thumbPressedBorderColor: "#FFE066"
    property real position: 0
    property bool syncing: false
    property int trackPadding: 2
    property real dragOffset: 0

    width: 12
    z: 100
    // One pixel of overflow is rounding, not content to scroll to.
    visible: target !== null && scrollRange() > 1

    function scrollRange() {
        return target ? target.contentHeight - target.height : 0;
    }

    function contentFits() {
        return !target || target.contentHeight <= target.height;
    }

    function maxPosition() {
        return contentFits() ? 0 : 1;
    }

    function setPosition(value) {
        if (contentFits())
            return;
        var clamped = Math.max(0, Math.min(maxPosition(), value));
        syncing = true;
        position = clamped;
        syncing = false;
        target.contentY = clamped * Math.max(0, scrollRange());
    }

    function syncFromTarget() {
        if (contentFits())
            return;
        syncing = true;
        position = target.contentY / Math.max(1, scrollRange());
        syncing = false;
    }

    function thumbSize() {
        if (!target)
            return 28;
        var space = Math.max(1, height - 2 * trackPadding);
        var ratio = Math.max(0, Math.min(1, target.visibleArea.heightRatio));
        return Math.min(space, Math.max(28, space * ratio));
    }

    function thumbTravel() {
        return height - 2 * trackPadding - thumbSize();
    }

    function thumbPosition() {
        if (!target)
            return trackPadding;
        var travel = Math.max(0, thumbTravel());
        var offset = target.contentY * travel / Math.max(1, scrollRange());
        return trackPadding + Math.max(0, Math.min(travel, offset));
    }

    function moveTo(mouseY) {
        if (!target)
            return;
        var travel = Math.max(1, thumbTravel());
        var thumbY = Math.max(0, Math.min(travel, mouseY - trackPadding - dragOffset));
        var range = Math.max(0, scrollRange());
        target.contentY = Math.max(0, Math.min(range, thumbY / travel * range));
    }

    // Grips the thumb where it is held, or centres it on a press of the track.
    function grip(mouseY) {
        var top = thumb.y;
        var onThumb = mouseY >= top && mouseY <= top + thumb.height;
        dragOffset = onThumb ? mouseY - top : thumb.height / 2;
        moveTo(mouseY);
    }

    onPositionChanged: {
        if (!syncing)
            setPosition(position);
    }
    onTargetChanged: syncFromTarget()
    Component.onCompleted: syncFromTarget()

    Connections {
        target: bar.target
        function onContentYChanged() { bar.syncFromTarget(); }
        function onContentHeightChanged() { bar.syncFromTarget(); }
        function onHeightChanged() { bar.syncFromTarget(); }
    }

    Rectangle {
        id: track
        anchors.fill: parent
        radius: width / 2
        antialiasing: true
        color: bar.trackColor
        border.width: 1
        border.color: bar.trackBorderColor
    }

    Rectangle {
        id: thumb
        objectName: "scrollThumb"
        width: 6
        radius: 3
        antialiasing: true
        anchors.horizontalCenter: parent.horizontalCenter
        y: bar.thumbPosition()
        height: bar.thumbSize()
        color: mouseArea.pressed ? bar.thumbPressedColor
                                 : mouseArea.containsMouse ? bar.thumbHoverColor : bar.thumbColor
        border.width: 1
        border.color: mouseArea.pressed ? bar.thumbPressedBorderColor
                                        : mouseArea.containsMouse ? bar.thumbHoverBorderColor
                                                                  : bar.thumbBorderColor
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        onPressed: function (mouse) { bar.grip(mouse.y); }
        onPositionChanged: function (mouse) {
            if (pressed)
                bar.moveTo(mouse.y);
        }
    }
}
