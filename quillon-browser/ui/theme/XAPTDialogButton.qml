// The text button of the small modal dialogs; primary marks the confirming action.
// No double-click handling: each click of a double click is a click of its own.
import QtQuick

Item {
    id: control

    property alias text: label.text
    property bool primary: false
    property bool screenshotMode: false
    readonly property bool hovered: mouseArea.containsMouse
    readonly property bool down: mouseArea.pressed
    // In the screenshot palette the primary variant looks like a plain button.
    readonly property bool accentFilled: primary && !screenshotMode

    signal clicked()

    implicitWidth: 100
    implicitHeight: 32
    opacity: enabled ? 1 : 0.55

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: control.screenshotMode
    }

    Rectangle {
        id: background
        anchors.fill: parent
        radius: 8
        border.width: 1
        color: {
            if (control.down)
                return control.accentFilled ? panelTheme.primaryPressedSurface
                                            : panelTheme.pressedSurface
            if (control.hovered)
                return control.accentFilled ? panelTheme.primaryHoverSurface
                                            : panelTheme.hoverSurface
            if (control.screenshotMode)
                return panelTheme.surface
            return control.primary ? panelTheme.accent : "#14243A"
        }
        border.color: {
            if (control.screenshotMode)
                return panelTheme.border
            if (control.primary)
                return panelTheme.primaryHoverSurface
            return control.hovered ? "#4A90E2" : "#355D93"
        }
    }

    Text {
        id: label
        anchors.fill: parent
        font.pixelSize: 12
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: control.screenshotMode ? panelTheme.primaryText
                                      : control.primary ? "#071426" : "#D8E5F7"
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: control.clicked()
    }
}
