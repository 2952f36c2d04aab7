import QtQuick
import QtQuick.Templates as T

// The case manager's radio button: the check box's dark circle with a yellow
// dot. A disabled checked one keeps its yellow border and dot, so a form still
// shows the choice it cannot change.
T.RadioButton {
    id: control

    padding: 0
    spacing: 8
    // As the check box: the caption's implicit width holds its left padding.
    implicitWidth: indicator.implicitWidth + spacing + contentItem.implicitWidth
    implicitHeight: Math.max(indicator.implicitHeight, contentItem.implicitHeight)

    indicator: Rectangle {
        implicitWidth: 18
        implicitHeight: 18
        x: control.leftPadding
        y: Math.round((control.height - height) / 2)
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
            width: 8
            height: 8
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
        leftPadding: control.indicator.implicitWidth + control.spacing
        verticalAlignment: Text.AlignVCenter
    }
}
