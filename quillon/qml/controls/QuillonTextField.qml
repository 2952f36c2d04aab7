import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// The single-line input of the case manager's forms, with its right-button
// edit menu, the copy menu when read-only, and showError() for a required
// entry left empty.
TextField {
    id: control

    selectByMouse: true
    font.pointSize: Style.defaultTextPointSize
    color: enabled ? "#EAF2FF" : "#7B8EA8"
    placeholderTextColor: enabled ? "#7FA2D0" : "#52647D"
    selectedTextColor: "#FFFFFF"
    selectionColor: "#4A90E2"
    verticalAlignment: Text.AlignVCenter
    leftPadding: 12
    rightPadding: 12
    topPadding: 4
    bottomPadding: 4

    background: Rectangle {
        radius: 8
        border.width: 1
        color: control.enabled ? "#071426" : "#0B1728"
        border.color: !control.enabled ? "#253B5A"
                    : control.activeFocus ? "#F9C712"
                    : control.hovered ? "#7FA2D0"
                    : "#355D93"
    }

    // Replaces the placeholder's and its colour's bindings for good; the
    // prompt is prefixed once however often a form asks again.
    function showError() {
        if (!errorPrompt.shown)
            placeholderText = qsTr("Please enter ") + placeholderText
        errorPrompt.shown = true
        placeholderTextColor = "#F9C712"
        focus = true
    }

    QtObject {
        id: errorPrompt
        property bool shown: false
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: control.enabled && !control.readOnly
        onTapped: eventPoint => {
            control.forceActiveFocus()
            editMenu.popup(eventPoint.position.x, eventPoint.position.y)
        }
    }

    QuillonUi.ReadOnlyCopyMenu {
        target: control
    }

    QuillonUi.EditMenu {
        id: editMenu
        target: control
    }
}
