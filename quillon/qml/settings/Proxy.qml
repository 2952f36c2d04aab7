import QtQuick
import QtQuick.Controls
import QtQuick.Controls as QtControls
import QtQuick.Layouts

// Edits the configured proxy (the "proxy" context object) in place, tests it
// and saves it. The fields write into that object as they change, so CANCEL
// leaves the edits in memory; only "USE THIS PROXY" copies Enabled and saves.
Popup {
    id: proxyPanel

    property int labelWidth: 150
    // Set once a test started by "USE THIS PROXY" runs: a pass saves and
    // closes.
    property bool okPressed: false

    function save() {
        okPressed = false
        controller.saveProxy()
        controller.getIP()
        close()
    }

    function use() {
        proxy.enabled = enabledCheck.checked
        if (proxy.enabled && controller.connectionStatus !== 1) {
            // The change to -2 that starts the test arrives before this is
            // set, so it is not taken for the result.
            controller.checkConnection()
            okPressed = true
            return
        }
        save()
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 500
    height: 450
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.NoAutoClose
    visible: false

    Connections {
        target: controller
        enabled: proxyPanel.okPressed
        function onConnectionStatusChanged() {
            if (controller.connectionStatus === 1) {
                proxyPanel.save()
                return
            }
            proxyPanel.okPressed = false
        }
    }

    component FormLabel: Label {
        Layout.preferredWidth: proxyPanel.labelWidth
        Layout.margins: 5
        horizontalAlignment: Text.AlignLeft
    }

    contentItem: ColumnLayout {
        spacing: 6

        Label {
            objectName: "proxyTitle"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: qsTr("External Proxy Settings:")
            font.pointSize: 18
            color: "#1c365e"
            verticalAlignment: Text.AlignTop
        }
        QtControls.CheckBox {
            id: enabledCheck
            objectName: "proxyEnabled"
            text: qsTr("Enabled")
            checked: proxy ? proxy.enabled : false
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 0
            rowSpacing: 4

            FormLabel { text: qsTr("Proxy IP:") }
            QuillonTextField {
                objectName: "proxyIp"
                Layout.fillWidth: true
                placeholderText: qsTr("Proxy IP")
                text: proxy ? proxy.ip : ""
                onTextChanged: if (proxy) proxy.ip = text
            }
            FormLabel { text: qsTr("Proxy Port") }
            QuillonTextField {
                objectName: "proxyPort"
                Layout.fillWidth: true
                placeholderText: qsTr("type in Proxy Port")
                inputMethodHints: Qt.ImhDigitsOnly
                text: proxy ? proxy.port : ""
                onTextChanged: if (proxy) proxy.port = text
            }
            FormLabel { text: qsTr("Proxy User Name") }
            QuillonTextField {
                objectName: "proxyUserName"
                Layout.fillWidth: true
                placeholderText: qsTr("type in Proxy User Name")
                text: proxy ? proxy.userName : ""
                onTextChanged: if (proxy) proxy.userName = text
            }
            FormLabel { text: qsTr("Proxy Password") }
            QuillonTextField {
                objectName: "proxyPassword"
                Layout.fillWidth: true
                placeholderText: qsTr("type in Proxy Password")
                echoMode: TextInput.Password
                text: proxy ? proxy.password.plainPassword : ""
                // Each write scrambles anew and notifies, equal or not.
                onTextChanged: {
                    if (proxy && proxy.password.plainPassword !== text)
                        proxy.password.plainPassword = text
                }
            }
            FormLabel { text: qsTr("Proxy Type") }
            QtControls.ComboBox {
                objectName: "proxyType"
                Layout.fillWidth: true
                editable: false
                model: ["HTTP", "SOCKS"]
                currentIndex: proxy && proxy.type !== "HTTP" ? 1 : 0
                onCurrentTextChanged: if (proxy && currentText !== "") proxy.type = currentText
            }
        }
        RowLayout {
            Layout.fillWidth: true

            QuillonButton {
                objectName: "proxyTest"
                Layout.preferredWidth: proxyPanel.labelWidth
                text: qsTr("Test Connection")
                enabled: controller.connectionStatus !== -2
                onClicked: controller.checkConnection()
            }
            Label {
                id: status
                objectName: "proxyStatus"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                visible: controller.connectionStatus !== -1
                text: controller.connectionStatus === -2 ? qsTr("Checking...")
                    : controller.connectionStatus === 0 ? qsTr("Connection Failed")
                    : qsTr("Connection Passed")
                color: controller.connectionStatus === -2 ? "black"
                     : controller.connectionStatus === 0 ? "red"
                     : "green"
            }
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 20

            QuillonButton {
                objectName: "proxyCancel"
                Layout.preferredWidth: 200
                Layout.preferredHeight: 25
                text: qsTr("CANCEL")
                enabled: controller.connectionStatus !== -2
                onClicked: proxyPanel.close()
            }
            QuillonButton {
                objectName: "proxyUse"
                Layout.preferredWidth: 200
                Layout.preferredHeight: 25
                text: qsTr("USE THIS PROXY")
                enabled: controller.connectionStatus !== -2
                onClicked: proxyPanel.use()
            }
        }
    }
}
