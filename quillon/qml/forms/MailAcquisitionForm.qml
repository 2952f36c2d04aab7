import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillon.Acquisition 1.0
import "." as QuillonUi

// The popup in which the investigator prepares the acquisition of a POP3 or
// IMAP account. The account must pass CHECK, a sign-in through the
// controller, before START is offered; any later change of the connection
// settings takes START away again. The opener takes getAcquisition() on onOk.
QuillonUi.AcquisitionPopup {
    id: form

    property int labelWidth: 132
    property int fieldWidth: 420
    property int fieldHeight: 32
    property int portWidth: 80
    property int rowGap: 8
    // The current connection settings passed CHECK.
    property bool accountChecked: false
    // Fields already given their missing-entry mark: marking again would
    // repeat its words. The port fields have no placeholder to mark.
    property var markedFields: []

    function getAcquisition() {
        return acquisition
    }

    function visiblePortField() {
        return imap.checked ? textPortImap : textPortPop
    }

    // As parseInt reads it: "993abc" is 993; no number, or none a port can
    // be, gives 0.
    function portOf(field) {
        const port = parseInt(field.text, 10)
        return port >= 1 && port <= 65535 ? port : 0
    }

    function refuse(field, message) {
        if (field.text === "" && field.placeholderText !== "" && markedFields.indexOf(field) < 0) {
            markedFields.push(field)
            field.showError()
        } else {
            field.forceActiveFocus()
        }
        quillonWindow.showMessage(qsTr("ATTENTION"), message)
    }

    // The first thing missing, refused; true when nothing is.
    function refusesEntries() {
        if (textServer.text === "")
            refuse(textServer, qsTr("Please enter mail server!"))
        else if (textUser.text === "")
            refuse(textUser, qsTr("Please enter mail user!"))
        else if (textPassword.text === "")
            refuse(textPassword, qsTr("Please enter mail password!"))
        else if (portOf(visiblePortField()) === 0)
            refuse(visiblePortField(), qsTr("Please enter mail port!"))
        else
            return false
        return true
    }

    function check() {
        if (refusesEntries())
            return
        quillonWindow.openSpinner()
        acquisition.mailType = imap.checked ? "IMAP" : "POP3"
        acquisition.mailPort = portOf(visiblePortField())
        // Returns once the server has answered; events are served meanwhile.
        const result = controller.checkMail(textServer.text, textUser.text, textPassword.text,
                                            acquisition.mailType, acquisition.mailPort)
        if (result !== "") {
            showCheckError(result)
            errStatus.text = qsTr("Connection Failed")
            errStatus.color = "#FF7A7A"
            return
        }
        accountChecked = true
        errStatus.text = qsTr("Connection Successful")
        errStatus.color = "#70D68C"
    }

    function showCheckError(text) {
        const component = Qt.createComponent("qrc:/Confirmation.qml")
        if (component.status !== Component.Ready) {
            console.warn("Failed to load Confirmation.qml:", component.errorString())
            return
        }
        const popup = component.createObject(quillonWindow, {
            objectName: "mailCheckError",
            width: 350,
            height: 150,
            errorTitle: qsTr("ERROR"),
            errorDescription: text
        })
        if (!popup)
            return
        popup.closed.connect(function () { popup.destroy() })
        popup.open()
    }

    function settingsChanged() {
        accountChecked = false
    }

    objectName: "mailAcquisitionForm"
    width: parent ? Math.min(900, parent.width - 128) : 900
    // The rows need a little more than 510 at the default font.
    height: Math.max(510, implicitHeight)

    Acquisition {
        id: acquisition

        type: 2
        mailType: "POP3"
    }

    Component.onCompleted: {
        console.debug("popup x/y =", x, y)
        console.debug("popup scale =", scale)
        console.debug("parent scale =", parent ? parent.scale : "n/a")
        console.debug("screen DPR =", quillonWindow.screen ? quillonWindow.screen.devicePixelRatio
                                                           : "n/a")
    }

    component FieldLabel: QuillonUi.FormFieldLabel {
        labelWidth: form.labelWidth
        fieldHeight: form.fieldHeight
    }
    component FieldRow: RowLayout {
        Layout.preferredHeight: form.fieldHeight
        spacing: 0
    }
    component Field: QuillonUi.QuillonTextField {
        Layout.preferredWidth: form.fieldWidth
        Layout.preferredHeight: form.fieldHeight
        onTextChanged: form.settingsChanged()
    }
    component PortField: QuillonUi.QuillonTextField {
        anchors.fill: parent
        onTextChanged: form.settingsChanged()
    }

    contentItem: ColumnLayout {
        spacing: 8

        QuillonUi.QuillonText {
            Layout.bottomMargin: 8
            text: qsTr("NEW MAIL ACQUISITION (BETA)")
            font.pointSize: 20
            font.bold: true
            color: "#EAF2FF"
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 16

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: form.labelWidth + form.fieldWidth + 24
                spacing: form.rowGap

                QuillonUi.AcquisitionFormIdentity {
                    Layout.fillWidth: true
                    spacing: form.rowGap
                    acquisition: acquisition
                    idLabel: qsTr("Acquisition ID")
                    idPlaceholder: qsTr("type in Acquisition ID")
                    labelWidth: form.labelWidth
                    fieldWidth: form.fieldWidth
                    fieldHeight: form.fieldHeight
                    rowHeight: form.fieldHeight
                    descriptionRowHeight: 84
                    descriptionHeight: 84
                }

                FieldRow {
                    FieldLabel { text: qsTr("Type") }
                    QuillonUi.RadioButton {
                        id: pop

                        objectName: "mailTypePop"
                        Layout.preferredWidth: 100
                        text: "POP3"
                        checked: true
                        onCheckedChanged: form.settingsChanged()
                    }
                    QuillonUi.RadioButton {
                        id: imap

                        objectName: "mailTypeImap"
                        text: "IMAP"
                    }
                    Item { Layout.fillWidth: true }
                }

                FieldRow {
                    FieldLabel { text: qsTr("Server") }
                    Field {
                        id: textServer

                        objectName: "mailServerField"
                        Layout.preferredWidth: form.fieldWidth - form.portWidth - 48
                        placeholderText: qsTr("type in server")
                        text: acquisition.mailServer
                        onTextChanged: acquisition.mailServer = text
                    }
                    QuillonUi.QuillonText {
                        Layout.preferredWidth: 40
                        Layout.leftMargin: 8
                        text: qsTr("Port")
                    }
                    // Each protocol keeps what was typed for it.
                    Item {
                        Layout.preferredWidth: form.portWidth
                        Layout.preferredHeight: form.fieldHeight

                        PortField {
                            id: textPortPop

                            objectName: "mailPortPopField"
                            visible: pop.checked
                            text: "995"
                        }
                        PortField {
                            id: textPortImap

                            objectName: "mailPortImapField"
                            visible: imap.checked
                            text: "993"
                        }
                    }
                }

                FieldRow {
                    FieldLabel { text: qsTr("User Name") }
                    Field {
                        id: textUser

                        objectName: "mailUserField"
                        placeholderText: qsTr("type in user name")
                        text: acquisition.mailUser
                        onTextChanged: acquisition.mailUser = text
                    }
                }

                FieldRow {
                    FieldLabel { text: qsTr("Password") }
                    Field {
                        id: textPassword

                        objectName: "mailPasswordField"
                        echoMode: TextInput.Password
                        placeholderText: qsTr("type in password")
                        text: acquisition.mailPassword.plainPassword
                        onTextChanged: acquisition.mailPassword.plainPassword = text
                    }
                }

                FieldRow {
                    Item { Layout.preferredWidth: form.labelWidth }
                    QuillonUi.QuillonButton {
                        objectName: "mailCheckButton"
                        Layout.preferredWidth: 180
                        Layout.preferredHeight: 32
                        text: qsTr("CHECK")
                        onClicked: form.check()
                    }
                    QuillonUi.QuillonText {
                        id: errStatus

                        objectName: "mailCheckStatus"
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        color: "#D8E5F7"
                    }
                }
            }

            QuillonUi.CaptureOptionsBox {
                Layout.preferredWidth: 260
                Layout.minimumWidth: 260
                Layout.maximumWidth: 260
                acquisition: acquisition
            }

            Item { Layout.fillWidth: true }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.maximumHeight: 36
            spacing: 12

            Item { Layout.fillWidth: true }

            QuillonUi.QuillonButton {
                objectName: "mailFormCancel"
                Layout.preferredWidth: 180
                Layout.preferredHeight: 32
                text: qsTr("CANCEL")
                onClicked: form.close()
            }

            QuillonUi.QuillonButton {
                id: ok

                objectName: "mailFormStart"
                Layout.preferredWidth: 220
                Layout.preferredHeight: 32
                primary: true
                text: qsTr("START NEW ACQUISITION")
                enabled: form.accountChecked
                onClicked: {
                    form.onOk()
                    form.close()
                }
            }

            Item { Layout.fillWidth: true }
        }
    }
}
