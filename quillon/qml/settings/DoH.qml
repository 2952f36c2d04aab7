import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// How names are resolved for web acquisitions: the system's resolver, or the
// DNS-over-HTTPS servers typed here with or without falling back to it.
// Nothing is written until OK, and a secure mode only once the engine has
// accepted its servers.
Popup {
    id: dialog

    // Set by the opener; receives the choice on OK.
    property var acquisition: null
    readonly property int chosenType: fallback.checked ? 1 : secureOnly.checked ? 2 : 0

    function confirm() {
        if (chosenType !== 0 && !controller.checkDoH(serverList.text)) {
            quillonWindow.showMessage(qsTr("ATTENTION"),
                                      qsTr("DoH setting error, please check Your servers!"))
            return
        }
        configuration.dohServers = serverList.text
        configuration.dohType = chosenType
        acquisition.dnsOverHttps = configuration.dohType
        acquisition.dnsOverHttpsServers = configuration.dohServers
        close()
    }

    objectName: "dohDialog"
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 520
    // The engine notice adds its line and one spacing to the frame.
    height: 270 + notice.implicitHeight + content.spacing
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    visible: false

    // "System" each time it opens, whatever was chosen before.
    onAboutToShow: system.checked = true

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: Item {
        ColumnLayout {
            id: content

            anchors.fill: parent
            anchors.margins: 24
            spacing: 10

            QuillonUi.QuillonText {
                Layout.fillWidth: true
                Layout.bottomMargin: 6
                text: qsTr("DNS over HTTPS")
                font.bold: true
                font.pointSize: 18
                color: "#EAF2FF"
            }

            RowLayout {
                Layout.preferredHeight: 28
                spacing: 18

                QuillonUi.RadioButton {
                    id: system
                    objectName: "dohSystem"
                    text: qsTr("System")
                    checked: true
                }
                QuillonUi.RadioButton {
                    id: fallback
                    objectName: "dohFallback"
                    text: qsTr("Secure With Fallback")
                }
                QuillonUi.RadioButton {
                    id: secureOnly
                    objectName: "dohSecure"
                    text: qsTr("Secure Only")
                }
            }

            // This engine has no secure-DNS switch: the chosen mode is kept
            // and recorded, never claimed to be in force.
            QuillonUi.QuillonText {
                id: notice
                objectName: "dohNotApplied"
                Layout.fillWidth: true
                text: qsTr("This build's web engine cannot apply DNS over HTTPS: names resolve as in the System mode; the chain of custody records the requested mode as not applied.")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                color: "#FFB76B"
            }

            QuillonUi.TextArea {
                id: serverList

                objectName: "dohServers"
                Layout.fillWidth: true
                Layout.preferredHeight: 75
                placeholderText: qsTr("type in DNS Servers")
                enabled: !system.checked
                text: configuration ? configuration.dohServers : ""
                // What the user typed is no longer replaced by the setting.
                onTextChanged: if (activeFocus) text = text
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                Layout.topMargin: 8
                spacing: 20

                Item { Layout.fillWidth: true }
                QuillonUi.QuillonButton {
                    objectName: "dohCancel"
                    Layout.preferredWidth: 150
                    Layout.preferredHeight: 32
                    text: qsTr("CANCEL")
                    onClicked: dialog.close()
                }
                QuillonUi.QuillonButton {
                    objectName: "dohOk"
                    Layout.preferredWidth: 150
                    Layout.preferredHeight: 32
                    primary: true
                    text: qsTr("OK")
                    onClicked: dialog.confirm()
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
