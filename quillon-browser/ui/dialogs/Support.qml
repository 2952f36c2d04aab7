// The support page popup: the deployment's support page in a web view over the window that
// opened it. The address comes from a document fetched at start-up, so only a web address is
// loaded; any other leaves the frame empty. Each opening is a new popup, loading anew.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
import Qt5Compat.GraphicalEffects

Popup {
    id: popup

    property var title

    // The address when it is an http or https one, else "".
    function webAddress(address) {
        const text = address === undefined || address === null ? "" : String(address)
        return /^https?:\/\//i.test(text) ? text : ""
    }

    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 96, 980)
    height: Math.min(parent.height - 80, 720)
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    visible: false

    Overlay.modal: Rectangle {
        color: "transparent"
    }

    background: Rectangle {
        radius: 18
        color: "#10213A"
        border.width: 1
        border.color: "#315783"
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 18

            QuillonText {
                objectName: "supportHeading"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                text: popup.title === undefined ? "" : popup.title
                color: "#EAF2FF"
                font.bold: true
                font.pointSize: 24
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
            }

            Item {
                id: webFrame

                objectName: "supportWebFrame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                layer.enabled: true
                layer.smooth: true
                layer.effect: OpacityMask {
                    maskSource: frameMask
                }

                Rectangle {
                    id: frameMask
                    anchors.fill: parent
                    radius: 10
                    visible: false
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: "#071426"
                }

                WebEngineView {
                    objectName: "supportWebView"
                    anchors.fill: parent
                    url: popup.webAddress(quillon.support)
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: "transparent"
                    border.width: 1
                    border.color: "#315783"
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 44

                Item { Layout.fillWidth: true }

                Rectangle {
                    objectName: "supportCloseButton"
                    Layout.preferredWidth: 240
                    Layout.preferredHeight: 42
                    radius: 8
                    border.width: 1
                    border.color: "#FFE066"
                    color: closeMouse.pressed ? "#DDAE0A"
                         : closeMouse.containsMouse ? "#FFE066" : "#F9C712"

                    QuillonText {
                        anchors.fill: parent
                        text: qsTr("CLOSE")
                        color: "#06111F"
                        font.bold: true
                        font.pointSize: 11
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }

                    MouseArea {
                        id: closeMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: popup.close()
                    }
                }

                Item { Layout.fillWidth: true }
            }
        }
    }
}
