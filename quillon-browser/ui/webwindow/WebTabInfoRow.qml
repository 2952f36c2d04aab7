// A read-only row above the page (its address or its side's agent) with the button that
// opens the matching change dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: row

    property alias text: field.text
    property string fieldName: ""
    property alias iconSource: button.iconSource
    property alias toolTipText: button.toolTipText

    signal activated()

    readonly property bool screenshot: quillon.isScreenshot

    Layout.fillWidth: true
    Layout.preferredHeight: 30
    color: screenshot ? "white" : "#1c365e"

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 4
        spacing: 4

        TextField {
            id: field
            objectName: row.fieldName
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            background: Rectangle {
                color: "transparent"
                border.width: 0
            }
            color: row.screenshot ? "black" : "white"
            selectionColor: "#4A90E2"
            selectedTextColor: "#EAF2FF"
            readOnly: true
            selectByMouse: true
            // A new text puts the cursor at its end, and a text a little too long would then
            // show without its first letters.
            onTextChanged: cursorPosition = 0

            ReadOnlyCopyMenu {
                target: field
            }
        }

        ChromeIconButton {
            id: button
            objectName: row.fieldName + "Button"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            iconSize: 18
            enabled: !quillon.isBusy
            onClicked: row.activated()
        }
    }
}
