// The themed tool button of the timeline and the image viewer: a tinted icon on a square that
// lights up under the pointer. The attached ToolTip only carries the text; an RRToolTip shows it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

ToolButton {
    id: control

    property bool active: false
    // Where the button is used; nothing depends on them.
    property bool isBrowser: false
    property bool isImage: false
    property bool isVideo: false
    property alias source: iconImage.source

    implicitWidth: 28
    implicitHeight: 28
    padding: 0
    hoverEnabled: true
    font.bold: true
    font.pointSize: 8
    ToolTip.visible: false

    background: Item {
        Rectangle {
            readonly property real side: Math.max(0, Math.min(control.width, control.height) - 4)
            objectName: "webToolButtonSquare"
            anchors.centerIn: parent
            width: side
            height: side
            visible: side > 0
            radius: 7
            color: control.hovered ? "#284A79" : "transparent"
            border.width: control.hovered || control.pressed ? 1 : 0
            border.color: "#F9C712"
        }
    }

    contentItem: Item {
        ColorImage {
            id: iconImage
            anchors.centerIn: parent
            width: 16
            height: 16
            sourceSize: Qt.size(32, 32)
            color: control.pressed || control.hovered || control.active ? "#F9C712" : "#D8E5F7"
        }
    }

    RRToolTip {
        below: true
        text: control.ToolTip.text
        visible: control.hovered && control.ToolTip.text !== ""
    }
}
