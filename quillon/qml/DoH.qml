import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// The DNS-over-HTTPS choice of one acquisition: the system's resolver, or
// secure servers with or without falling back to it. Nothing is written
// until OK, and a secure choice only once its servers pass the check.
Popup {
    id: dialog

    // Set by the opener; receives the choice on OK.
    property var acquisition: null
    readonly property int chosenType: fallback.checked ? 1 : secureOnly.checked ? 2 : 0

    function confirm() {
        const servers = serverList.text
        if (chosenType !== 0 && !controller.checkDoH(servers)) {
            quillonWindow.showMessage(qsTr("ATTENTION"),
                                      qsTr("DoH setting error, please check Your servers!"))
            return
        }
        configuration.dohServers = servers
        configuration.dohType = chosenType
        if (acquisition) {
            acquisition.dnsOverHttps = chosenType
            acquisition.dnsOverHttpsServers = servers
        }
        close()
    }

    objectName: "dohDialog"
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 520
    height: 270
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 18
    visible: false

    // "System" each time it opens, whatever was chosen before.
    onAboutToShow: system.checked = true

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: ColumnLayout {
        spacing: 10

        QuillonUi.QuillonText {
            text: qsTr("DNS over HTTPS")
            font.bold: true
            font.pointSize: 12
            color: "#EAF2FF"
        }

        RowLayout {
            spacing: 16

            QuillonUi.RadioButton {
                id: system
                objectName: "dohSystem"
                text: qsTr("System")
                checked: true
            }
            QuillonUi.RadioButton {
                id: fallback
                objectName: "dohSecureWithFallback"
                text: qsTr("Secure With Fallback")
            }
            QuillonUi.RadioButton {
                id: secureOnly
                objectName: "dohSecureOnly"
                text: qsTr("Secure Only")
            }
        }

        QuillonUi.TextArea {
            id: serverList

            objectName: "dohServers"
            Layout.fillWidth: true
            Layout.fillHeight: true
            enabled: !system.checked
            text: configuration ? configuration.dohServers : ""
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 20

            QuillonUi.QuillonButton {
                objectName: "dohCancel"
                Layout.preferredWidth: 100
                text: qsTr("CANCEL")
                onClicked: dialog.close()
            }
            QuillonUi.QuillonButton {
                objectName: "dohOk"
                Layout.preferredWidth: 100
                primary: true
                text: qsTr("OK")
                onClicked: dialog.confirm()
            }
        }
    }
}
