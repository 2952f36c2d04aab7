import QtQuick
import QtQuick.Controls.Basic

// The scroll frame of a details pane: values are never cut, a long one
// widens the content and the pane scrolls sideways instead.
Flickable {
    id: frame

    // What the pane's rows ask for.
    property real bodyWidth: 0
    property real bodyHeight: 0
    readonly property bool wider: contentWidth > width
    readonly property bool taller: contentHeight > height

    function resetScrollPosition() {
        cancelFlick()
        contentX = originX
        contentY = originY
    }

    anchors.fill: parent
    clip: true
    flickableDirection: Flickable.HorizontalAndVerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: Math.max(width, bodyWidth + 32)
    contentHeight: Math.max(height, bodyHeight + 24)

    component Bar: ScrollBar {
        id: bar
        readonly property bool needed: orientation === Qt.Vertical ? frame.taller : frame.wider
        policy: needed ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        visible: needed
        active: true
        focusPolicy: Qt.NoFocus
        padding: 1
        minimumSize: 0.08
        implicitWidth: 10
        implicitHeight: 10
        background: Rectangle {
            radius: 5
            color: "#071426"
            border.width: 1
            border.color: "#253B5A"
        }
        contentItem: Rectangle {
            readonly property bool lit: bar.pressed || bar.hovered
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: lit ? "#7FA2D0" : "#4F6F9A"
            border.width: 1
            border.color: lit ? "#F9C712" : "#315783"
        }
    }

    ScrollBar.vertical: Bar { objectName: "detailVerticalBar" }
    ScrollBar.horizontal: Bar { objectName: "detailHorizontalBar" }
}
