// The handle between the side-by-side panes of the review screens: a dark rounded strip with a
// thin grip that widens and lights up under the pointer. The split view does the resizing and
// owns the hover and press states; this is only their look.
import QtQuick
import QtQuick.Controls

Item {
    id: root

    property color backgroundColor: "#071426"
    property color normalColor: "#315783"
    property color hoverColor: "#4A90E2"
    property color pressedColor: "#F9C712"

    objectName: "reviewSplitHandle"
    implicitWidth: 12
    implicitHeight: 12

    Rectangle {
        objectName: "reviewSplitStrip"
        anchors.fill: parent
        radius: 6
        clip: true
        color: root.backgroundColor

        Rectangle {
            objectName: "reviewSplitGrip"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 4
            width: root.SplitHandle.hovered || root.SplitHandle.pressed ? 4 : 2
            height: Math.max(0, root.height - 8)
            radius: width / 2
            color: root.SplitHandle.pressed ? root.pressedColor
                                            : root.SplitHandle.hovered ? root.hoverColor
                                                                       : root.normalColor
        }
    }
}
