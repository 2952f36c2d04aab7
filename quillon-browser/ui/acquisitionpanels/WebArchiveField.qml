// A text field of the web archive panel's search form, in the panel palette.
import QtQuick
import QtQuick.Controls.Basic as Basic

Basic.TextField {
    id: field

    property bool screenshotMode: false

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: field.screenshotMode
    }

    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    color: panelTheme.primaryText
    placeholderTextColor: panelTheme.disabledText
    selectionColor: panelTheme.selection
    selectedTextColor: panelTheme.selectedText

    background: Rectangle {
        radius: 8
        color: panelTheme.fieldBackground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? panelTheme.accent : panelTheme.fieldBorder
    }
}
