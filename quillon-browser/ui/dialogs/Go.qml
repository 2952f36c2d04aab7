// Asks for an address to open or one of the engine's special web applications. It only
// reports the choice through go; the opener completes, looks up and opens it.
import QtQuick
import QtQuick.Controls

DialogPanel {
    id: dialog

    property string currentUrl: ""
    property string hint: qsTr("Press OK to open your Choise, or press Cancel to return "
                               + "to the acquisition.")
    // Read once: the engine's list does not change during an acquisition.
    readonly property var webApps: quillon.vevovovir.webApps

    signal go(int i, string url)

    title: qsTr("Navigate to your desired webpage or special web application")
    maximumWidth: 600
    spacing: 16
    closePolicy: Popup.CloseOnEscape

    Row {
        width: parent.width
        spacing: 12

        NotchedTextField {
            id: textUrl
            objectName: "textUrl"
            width: parent.width - okButton.width - parent.spacing
            hint: qsTr("type in your URL")
            text: dialog.currentUrl
            onAccepted: okButton.clicked()
        }

        XAPTDialogButton {
            id: okButton
            objectName: "okButton"
            // Level with the middle of the field's box, which starts 8 px down.
            y: Math.round((textUrl.height + 8 - height) / 2)
            primary: true
            text: qsTr("OK")
            onClicked: {
                dialog.go(-1, textUrl.text)
                dialog.close()
            }
        }
    }

    Row {
        width: parent.width
        spacing: 12

        QuillonCombo {
            id: urlCombo
            objectName: "urlCombo"
            width: parent.width - okAppButton.width - parent.spacing
            editable: false
            selectTextByMouse: true
            model: dialog.webApps
            // The first application is chosen at opening; with none, nothing is (Qt's combo
            // box would keep index 0 over an empty list).
            currentIndex: dialog.webApps.length > 0 ? 0 : -1
            displayText: currentIndex === -1 ? dialog.currentUrl : currentText
            placeholderText: qsTr("choose special web application")
            Keys.onReturnPressed: okAppButton.clicked()
            Keys.onEnterPressed: okAppButton.clicked()
        }

        XAPTDialogButton {
            id: okAppButton
            objectName: "okAppButton"
            y: Math.round((urlCombo.height - height) / 2)
            primary: true
            text: qsTr("OK")
            onClicked: {
                dialog.go(urlCombo.currentIndex, urlCombo.editText)
                dialog.close()
            }
        }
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
    }
}
