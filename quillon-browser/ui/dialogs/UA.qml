// Asks for the user agent a browser is to present, starting from the one in effect. It only
// reports the text through go; the opener stores it.
import QtQuick
import QtQuick.Controls

DialogPanel {
    id: dialog

    property string placeHolder: qsTr("type in Your User Agent")
    property string currentValue: ""
    property string hint: qsTr("Press OK to change User Agent, or press Cancel to return "
                               + "to the case overview.")

    signal go(string url)

    title: qsTr("Change User Agent")
    maximumWidth: 600
    spacing: 16
    closePolicy: Popup.CloseOnEscape

    NotchedTextField {
        id: userAgentField
        objectName: "userAgentField"
        width: parent.width
        hint: dialog.placeHolder
        text: dialog.currentValue
        onAccepted: okButton.clicked()
    }

    Text {
        width: parent.width
        text: dialog.hint
        font.pixelSize: 12
        color: "#7FA2D0"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20

        XAPTDialogButton {
            objectName: "cancelButton"
            text: qsTr("CANCEL")
            onClicked: dialog.close()
        }

        XAPTDialogButton {
            id: okButton
            objectName: "okButton"
            primary: true
            text: qsTr("OK")
            onClicked: {
                dialog.go(userAgentField.text)
                dialog.close()
            }
        }
    }
}
