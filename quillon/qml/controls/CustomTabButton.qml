import QtQuick
import QtQuick.Controls

// The case manager's tab: a rounded, bordered tab button, yellow while checked.
// The label keeps its own size, whatever point size a screen gives the button.
TabButton {
    id: control

    width: implicitWidth
    height: implicitHeight
    font.bold: checked
    hoverEnabled: true

    background: Rectangle {
        radius: 8
        border.width: 1
        color: control.checked ? "#F9C712" : (control.hovered ? "#284A79" : "#19345A")
        border.color: control.checked ? "#FFE066" : (control.hovered ? "#7FA2D0" : "#42699A")
    }

    contentItem: QuillonText {
        text: control.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.bold: control.font.bold
        font.pointSize: Style.isMac ? Style.tabTextPointSize : 8
        color: control.checked ? "#071426" : "#EAF2FF"
    }
}
