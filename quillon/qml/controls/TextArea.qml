import QtQuick
import QtQuick.Controls as Controls
import "." as QuillonUi

// The case manager's multi-line input, the text field's sibling: the same
// colours, border states and menus. It does not scroll by itself; screens
// that need it place it in a scroll view.
Controls.TextArea {
    id: control

    selectByMouse: true
    color: enabled ? "#EAF2FF" : "#7B8EA8"
    placeholderTextColor: enabled ? "#7FA2D0" : "#52647D"
    selectedTextColor: "#FFFFFF"
    selectionColor: "#4A90E2"
    font.pointSize: Style.defaultTextPointSize
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    wrapMode: TextEdit.Wrap

    background: Rectangle {
        radius: 8
        border.width: 1
        color: control.enabled ? "#071426" : "#0B1728"
        border.color: !control.enabled ? "#253B5A"
                    : control.activeFocus ? "#F9C712"
                    : control.hovered ? "#7FA2D0"
                    : "#355D93"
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
