// The search field of the live panels, with a button inside that empties it.
import QtQuick
import QtQuick.Controls

TextField {
    id: field

    property bool screenshotMode: false
    property string clearButtonName: ""
    readonly property alias clearButton: clearButton

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: field.screenshotMode
    }

    implicitHeight: 32
    leftPadding: 13
    rightPadding: clearButton.visible ? 38 : 13
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    color: panelTheme.primaryText
    placeholderTextColor: panelTheme.disabledText
    selectionColor: panelTheme.selection
    selectedTextColor: panelTheme.selectedText
    Accessible.name: placeholderText

    background: Rectangle {
        radius: 8
        color: panelTheme.fieldBackground
        border.width: 1
        border.color: field.activeFocus ? panelTheme.accent : panelTheme.fieldBorder
    }

    AbstractButton {
        id: clearButton
        objectName: "searchClearButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 26
        height: 26
        visible: field.text.length > 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: field.clearButtonName
        background: null
        contentItem: Text {
            text: "×"
            font.pixelSize: 18
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: clearButton.hovered ? panelTheme.accent : panelTheme.faintText
        }
        onClicked: field.clear()
    }
}
