// The review screens' scroll bar for either axis of a Flickable, rounded, with a resize
// cursor; offsets are measured from the view's content origin.
import QtQuick

Item {
    id: bar

    property Flickable target: null
    property int orientation: Qt.Vertical
    readonly property bool vertical: orientation === Qt.Vertical
    property int trackPadding: 2
    property real dragOffset: 0
    property int trackRadius: 6
    property int thumbRadius: 4

    readonly property real length: vertical ? height : width
    readonly property real view: !target ? 0 : vertical ? target.height : target.width
    readonly property real content: !target ? 0 : vertical ? target.contentHeight
                                                           : target.contentWidth
    readonly property real origin: !target ? 0 : vertical ? target.originY : target.originX
    readonly property real offset: !target ? 0 : vertical ? target.contentY : target.contentX

    function thumbSize() {
        if (!target)
            return 28
        const shown = Math.max(1, view)
        return travel.thumbLength(length, shown / Math.max(shown, content))
    }

    function thumbPosition() {
        return target ? travel.thumbStart(length, thumbSize(), view, content, offset - origin)
                      : trackPadding
    }

    function moveTo(mousePosition) {
        if (!target)
            return
        const scrolled = origin + travel.offsetFor(mousePosition, dragOffset, length,
                                                   thumbSize(), view, content)
        if (vertical)
            target.contentY = scrolled
        else
            target.contentX = scrolled
    }

    implicitWidth: vertical ? 12 : 100
    implicitHeight: vertical ? 100 : 12
    z: 100
    visible: target !== null && content - view > 1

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
        radius: bar.trackRadius
        color: colours.trackFill
        border.width: 1
        border.color: colours.trackBorder
    }

    Rectangle {
        objectName: "reviewFlickScrollBarThumb"
        readonly property real across: Math.round(((bar.vertical ? bar.width : bar.height) - 6) / 2)
        x: bar.vertical ? across : bar.thumbPosition()
        y: bar.vertical ? bar.thumbPosition() : across
        width: bar.vertical ? 6 : bar.thumbSize()
        height: bar.vertical ? bar.thumbSize() : 6
        radius: bar.thumbRadius
        color: colours.thumbFill
        border.width: 1
        border.color: colours.thumbBorder
    }

    ScrollBarPointer {
        id: pointer
        scrollBar: bar
        vertical: bar.vertical
        cursorShape: bar.vertical ? Qt.SizeVerCursor : Qt.SizeHorCursor
    }
}
