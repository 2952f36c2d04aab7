// The header strip at the top of a panel's list frame: rounded above, under the frame's
// rounded corners, and square below, where the rows begin.
import QtQuick

Rectangle {
    id: strip

    radius: 8

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: strip.radius
        color: strip.color
    }
}
