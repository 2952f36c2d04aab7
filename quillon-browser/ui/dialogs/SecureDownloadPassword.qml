// Asks for the password of a secure download's archive when the review window saves the file
// unencrypted. The password lives only in the field while the dialog is open: emptied, undo
// history included, before every opening and on every hide, and handed on only in
// confirmed(), after the dialog has gone.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

DialogPanel {
    id: popup

    property string sourcePath: ""

    signal confirmed(string path, string password)

    // Setting the text, unlike clear(), leaves nothing in the field's undo history.
    function forgetPassword() {
        passwordField.text = ""
    }

    function openForFile(path) {
        forgetPassword()
        sourcePath = path
        open()
    }

    function submit() {
        if (!visible || sourcePath === "" || passwordField.text === "")
            return
        const path = sourcePath
        const password = passwordField.text
        close()
        confirmed(path, password)
    }

    title: qsTranslate("Quillon", "Download unencrypted")
    width: parent ? Math.max(0, Math.min(parent.width - 32, 460)) : 460
    spacing: 18
    closePolicy: Popup.CloseOnEscape

    onOpened: passwordField.forceActiveFocus()
    onAboutToHide: {
        forgetPassword()
        sourcePath = ""
    }

    Column {
        width: parent.width
        spacing: 8

        Text {
            width: parent.width
            text: qsTranslate("Quillon", "Password:")
            color: "#D8E5F7"
            font.pixelSize: 13
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }

        TextField {
            id: passwordField

            objectName: "secureDownloadPasswordField"
            width: parent.width
            implicitHeight: 36
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            selectByMouse: true
            color: "#EAF2FF"
            selectionColor: "#4A90E2"
            selectedTextColor: "#EAF2FF"
            font.pixelSize: 14
            onAccepted: popup.submit()

            background: Rectangle {
                radius: 8
                color: "#D80A1628"
                border.width: 1
                border.color: passwordField.activeFocus ? "#F9C712" : "#355D93"
            }
        }
    }

    RowLayout {
        width: parent.width
        spacing: 12

        Item { Layout.fillWidth: true }

        XAPTDialogButton {
            objectName: "secureDownloadPasswordCancel"
            text: qsTranslate("Message", "CANCEL")
            onClicked: popup.close()
        }

        XAPTDialogButton {
            objectName: "secureDownloadPasswordOk"
            text: qsTranslate("Message", "OK")
            primary: true
            enabled: popup.sourcePath !== "" && passwordField.text.length > 0
            onClicked: popup.submit()
        }
    }
}
