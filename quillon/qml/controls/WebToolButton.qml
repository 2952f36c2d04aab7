import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A square icon tool button: one monochrome icon tinted by its state, a
// rounded highlight square while hovered, and a tool tip below it.
ToolButton {
    id: control

    property alias source: icon.source
    property string toolTipText: ""
    // What the button acts on, set by callers; nothing here depends on them.
    property bool isBrowser: false
    property bool isImage: false
    property bool isVideo: false
    readonly property string shownToolTip: toolTipText !== "" ? toolTipText : ToolTip.text

    font.bold: true
    font.pointSize: 8
    implicitWidth: 28
    implicitHeight: 28
    padding: 0
    hoverEnabled: true

    background: Item {
        Rectangle {
            objectName: "webToolButtonHighlight"
            anchors.centerIn: parent
            width: Math.max(0, Math.min(control.width, control.height) - 4)
            height: width
            radius: 7
            color: control.hovered ? "#284A79" : "transparent"
            border.width: control.hovered || control.pressed ? 1 : 0
            border.color: control.hovered ? "#F9C712" : "#355D93"
        }
    }

    contentItem: Item {
        ColorImage {
            id: icon
            objectName: "webToolButtonIcon"
            anchors.centerIn: parent
            width: 16
            height: 16
            sourceSize.width: 32
            sourceSize.height: 32
            fillMode: Image.PreserveAspectFit
            smooth: true
            color: control.pressed || control.hovered ? "#F9C712" : "#D8E5F7"
        }
    }

    RRToolTip {
        objectName: "webToolButtonToolTip"
        below: true
        text: control.shownToolTip
        visible: control.hovered && control.shownToolTip !== ""
    }
}
