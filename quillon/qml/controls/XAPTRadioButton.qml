import QtQuick
import QtQuick.Controls

// A radio button on the Quick Controls radio button of the style in effect
// (the module's type wins over RadioButton.qml beside this document): it keeps
// that style's paddings and size and only draws the case manager's indicator
// and caption.
RadioButton {
    id: control

    spacing: 8

    indicator: Rectangle {
        implicitWidth: 17
        implicitHeight: 17
        x: control.leftPadding
        y: control.height / 2 - height / 2
        radius: 9
        color: control.enabled ? "#D80A1628" : "#141F30"
        border.width: 1
        // Qt reports a disabled control under the pointer as hovered; the
        // border shows hover only where a click would act.
        border.color: control.checked ? "#F9C712"
                                      : (control.hovered && control.enabled ? "#7FA2D0"
                                                                           : "#355D93")

        Rectangle {
            objectName: "radioDot"
            width: 7
            height: 7
            radius: 4
            anchors.centerIn: parent
            color: "#F9C712"
            visible: control.checked
        }
    }

    contentItem: Text {
        text: control.text
        color: control.enabled ? "#EAF2FF" : "#6F819D"
        font.pointSize: Style.selectionTextPointSize
        font.pixelSize: Style.selectionTextPixelSize
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
    }
}
