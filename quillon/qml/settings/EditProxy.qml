import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// Adds or modifies one saved proxy. Nothing is saved until a connection test
// started by OK passes: the row then carries the exit that this test found.
Popup {
    id: editProxy

    property bool isNew: false
    property var proxy
    property var caller
    property int labelWidth: 100
    property int controlHeight: 32
    property int rowHeight: 36

    function testConnection() {
        controller.checkConnectionWithParams(proxyIp.text, proxyPort.text, proxyUserName.text,
                                             proxyPassword.text, proxyType.currentText)
    }

    // Checked bottom to top, so the focus ends in the topmost empty field.
    function requiredFieldsFilled() {
        let filled = true
        for (const field of [proxyPort, proxyIp, textName]) {
            if (field.text === "") {
                field.showError()
                filled = false
            }
        }
        return filled
    }

    function nameTaken() {
        const renamed = isNew || textName.text.toLowerCase() !== proxy.name.toLowerCase()
        return renamed && controller.hasDuplicate(textName.text, controller.proxies)
    }

    function showDuplicateMessage() {
        const message = Qt.createComponent("qrc:/Confirmation.qml").createObject(caller, {
            errorTitle: qsTr("ATTENTION"),
            errorDescription: qsTr("This name already exists. Please enter a non-existing name.")
        })
        message.closed.connect(function () { message.destroy() })
        message.open()
    }

    function save() {
        if (isNew) {
            controller.addProxy(textName.text, proxyIp.text, proxyPort.text, proxyUserName.text,
                                proxyPassword.text, proxyType.currentText, proxyCountry.text,
                                proxyPublicIp.text)
            return
        }
        proxy.name = textName.text
        proxy.ip = proxyIp.text
        proxy.port = proxyPort.text
        proxy.userName = proxyUserName.text
        proxy.password.setPassword(proxyPassword.text)
        proxy.type = proxyType.currentText
        proxy.publicIP = proxyPublicIp.text
        proxy.country = proxyCountry.text
        controller.updateProxy(proxy)
    }

    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 600
    height: 540
    padding: 18
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    visible: false

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    component FormRow: RowLayout {
        property alias label: rowLabel.text
        default property alias control: holder.data

        Layout.fillWidth: true
        Layout.preferredHeight: editProxy.rowHeight
        spacing: 0

        QuillonText {
            id: rowLabel
            Layout.preferredWidth: editProxy.labelWidth
            Layout.alignment: Qt.AlignVCenter
            color: "#EAF2FF"
            horizontalAlignment: Text.AlignLeft
        }
        Item {
            id: holder
            Layout.fillWidth: true
            Layout.preferredHeight: editProxy.controlHeight
            Layout.alignment: Qt.AlignVCenter
        }
    }

    contentItem: ColumnLayout {
        spacing: 6

        QuillonText {
            objectName: "editProxyTitle"
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            text: editProxy.isNew ? qsTr("ADD NEW PROXY") : qsTr("MODIFY PROXY")
            color: "#EAF2FF"
            font.pointSize: 18
            font.bold: true
            verticalAlignment: Text.AlignVCenter
        }
        FormRow {
            label: qsTr("Name:")
            QuillonTextField {
                id: textName
                objectName: "editProxyName"
                anchors.fill: parent
                placeholderText: qsTr("Proxy Name")
                maximumLength: 25
                text: editProxy.proxy ? editProxy.proxy.name : ""
            }
        }
        FormRow {
            label: qsTr("Proxy IP:")
            QuillonTextField {
                id: proxyIp
                objectName: "editProxyIp"
                anchors.fill: parent
                placeholderText: qsTr("Proxy IP")
                text: editProxy.proxy ? editProxy.proxy.ip : ""
            }
        }
        FormRow {
            label: qsTr("Proxy Port")
            QuillonTextField {
                id: proxyPort
                objectName: "editProxyPort"
                anchors.fill: parent
                placeholderText: qsTr("Proxy Port")
                text: editProxy.proxy ? editProxy.proxy.port : ""
            }
        }
        FormRow {
            label: qsTr("Proxy Username")
            QuillonTextField {
                id: proxyUserName
                objectName: "editProxyUserName"
                anchors.fill: parent
                placeholderText: qsTr("Proxy Username")
                text: editProxy.proxy ? editProxy.proxy.userName : ""
            }
        }
        FormRow {
            label: qsTr("Proxy Password")
            QuillonTextField {
                id: proxyPassword
                objectName: "editProxyPassword"
                anchors.fill: parent
                placeholderText: qsTr("Proxy Password")
                echoMode: TextInput.Password
                text: editProxy.proxy ? editProxy.proxy.password.plainPassword : ""
            }
        }
        FormRow {
            label: qsTr("Proxy Type")
            QuillonUi.ComboBox {
                id: proxyType
                objectName: "editProxyType"
                anchors.fill: parent
                editable: false
                model: ["HTTP", "SOCKS"]
                currentIndex: editProxy.proxy && editProxy.proxy.type === "SOCKS" ? 1 : 0
            }
        }
        FormRow {
            label: qsTr("Public IP")
            QuillonTextField {
                id: proxyPublicIp
                objectName: "editProxyPublicIp"
                anchors.fill: parent
                enabled: false
                text: controller.proxy ? controller.proxy.publicIP : ""
            }
        }
        FormRow {
            label: qsTr("Exit Country")
            QuillonTextField {
                id: proxyCountry
                objectName: "editProxyCountry"
                anchors.fill: parent
                enabled: false
                text: controller.proxy ? controller.proxy.country : ""
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: editProxy.rowHeight
            QuillonButton {
                objectName: "editProxyTest"
                Layout.preferredWidth: 150
                Layout.preferredHeight: editProxy.controlHeight
                text: qsTr("Test Connection")
                onClicked: {
                    okButton.closeOnConnected = false
                    editProxy.testConnection()
                }
            }
            QuillonText {
                id: status
                objectName: "editProxyStatus"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                visible: controller.connectionStatus !== -1
                text: controller.connectionStatus === -2 ? qsTr("Checking...")
                    : controller.connectionStatus === 0 ? qsTr("Connection Failed")
                    : qsTr("Connection Passed")
                color: controller.connectionStatus === -2 ? "#D8E5F7"
                     : controller.connectionStatus === 0 ? "#FF6B6B"
                     : "#6DDC86"
            }
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 20
            QuillonButton {
                objectName: "editProxyCancel"
                Layout.preferredWidth: 150
                Layout.preferredHeight: editProxy.controlHeight
                text: qsTr("CANCEL")
                onClicked: editProxy.close()
            }
            QuillonButton {
                id: okButton
                objectName: "editProxyOk"

                property bool closeOnConnected: false

                Layout.preferredWidth: 150
                Layout.preferredHeight: editProxy.controlHeight
                primary: true
                text: qsTr("OK")
                onClicked: {
                    if (!editProxy.requiredFieldsFilled())
                        return
                    if (editProxy.nameTaken()) {
                        editProxy.showDuplicateMessage()
                        return
                    }
                    closeOnConnected = true
                    editProxy.testConnection()
                }

                Connections {
                    target: controller
                    function onConnectionStatusChanged() {
                        if (controller.connectionStatus !== 1 || !okButton.closeOnConnected)
                            return
                        editProxy.close()
                        editProxy.save()
                    }
                }
            }
        }
    }
}
