// The radio button of the capture option dialogs, in the check box's colours. Paddings, implicit
// size and background are those of the style the program runs with.
import QtQuick
import QtQuick.Controls

RadioButton {
    id: control

    spacing: 8

    indicator: Rectangle {
        implicitWidth: 17
        implicitHeight: 17
        x: control.leftPadding
        y: control.height / 2 - height / 2
        radius: 9
        border.width: 1
        color: control.enabled ? "#D80A1628" : "#141F30"
        border.color: control.checked ? "#F9C712" : control.hovered ? "#7FA2D0" : "#355D93"

        Rectangle {
            width: 7
            height: 7
            anchors.centerIn: parent
            radius: 4
            color: "#F9C712"
            visible: control.checked
        }
    }

    contentItem: Text {
        text: control.text
        font.pixelSize: 12
        color: control.enabled ? "#EAF2FF" : "#6F819D"
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
    }
}
