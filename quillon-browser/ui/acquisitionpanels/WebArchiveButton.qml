// The text buttons of the web archive panel in their three looks: "plain" for the page and
// paging buttons, "search" for the search button and "snapshot" for a row's two buttons.
import QtQuick
import QtQuick.Templates as T

T.AbstractButton {
    id: button

    property string look: "plain"
    property bool screenshotMode: false

    readonly property bool snapshotLook: look === "snapshot"
    // A row's buttons light up while focused by any means, the others on keyboard focus.
    readonly property bool focusLit: snapshotLook ? activeFocus : visualFocus
    readonly property var shape: ({
        plain: { radius: 7, labelSize: 10 },
        search: { radius: 8, labelSize: 11 },
        snapshot: { radius: 5, labelSize: 9 }
    })[look]

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: button.screenshotMode
    }

    function restSurface() {
        if (look === "search")
            return panelTheme.raisedSurface
        return snapshotLook ? panelTheme.snapshotButtonSurface : panelTheme.buttonSurface
    }

    function restBorder() {
        if (look === "search")
            return panelTheme.border
        return snapshotLook ? panelTheme.snapshotButtonBorder : panelTheme.fieldBorder
    }

    function restText() {
        if (look === "search")
            return panelTheme.primaryText
        return snapshotLook ? panelTheme.snapshotButtonText : panelTheme.secondaryText
    }

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: label.implicitWidth + 14
    implicitHeight: 32
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        objectName: "buttonBackground"
        radius: button.shape.radius
        color: button.down ? panelTheme.pressedSurface
                           : button.hovered || (button.snapshotLook && button.focusLit)
                             ? panelTheme.hoverSurface : button.restSurface()
        border.width: button.focusLit && !button.snapshotLook ? 2 : 1
        border.color: button.hovered || button.focusLit ? panelTheme.accent : button.restBorder()
    }

    contentItem: Text {
        id: label
        objectName: "buttonLabel"
        text: button.text
        textFormat: Text.PlainText
        font.pixelSize: button.shape.labelSize
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !button.enabled ? panelTheme.disabledText
                               : button.hovered || button.down || (button.snapshotLook && button.focusLit)
                                 ? panelTheme.accent : button.restText()
    }
}
