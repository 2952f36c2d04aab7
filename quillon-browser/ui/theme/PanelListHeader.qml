// The header strip at the top of a panel, a list frame or a popup: rounded above, under the
// frame's rounded corners, and square below, where the content begins.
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
