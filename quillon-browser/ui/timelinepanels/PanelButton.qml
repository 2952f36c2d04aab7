// The plain button of the certificate panel's filter bar: reached by Tab, its border
// thicker while focused from the keyboard.
import QtQuick
import QtQuick.Controls

AbstractButton {
    id: button

    property bool screenshotMode: false
    property int labelSize: 10

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: button.screenshotMode
    }

    implicitHeight: 34
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button

    background: Rectangle {
        radius: 8
        color: button.down ? panelTheme.pressedSurface
                           : button.hovered ? panelTheme.hoverSurface : panelTheme.buttonSurface
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus || button.hovered ? panelTheme.accent
                                                            : panelTheme.fieldBorder
    }

    contentItem: Text {
        text: button.text
        font.pixelSize: button.labelSize
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: button.enabled ? panelTheme.secondaryText : panelTheme.disabledText
    }
}
