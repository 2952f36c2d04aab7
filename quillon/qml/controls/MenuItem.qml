import QtQuick
import QtQuick.Templates as T

// An entry of the case manager's popup menus, highlighted as the combo box's
// option rows are: bold yellow text on a rounded blue box.
T.MenuItem {
    id: control

    implicitWidth: Math.max(170, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 34
    leftPadding: 12
    rightPadding: 12

    contentItem: Text {
        text: control.text
        color: !control.enabled ? "#6F819D" : (control.highlighted ? "#F9C712" : "#D8E5F7")
        font.pixelSize: Style.controlTextPixelSize
        font.bold: control.highlighted
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 6
        color: control.highlighted ? "#284A79" : "transparent"
        border.width: control.highlighted ? 1 : 0
        border.color: "#F9C712"
    }
}
