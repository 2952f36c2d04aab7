import QtQuick
import QtQuick.Layouts
import QtWebEngine
import "ExplorerAddress.js" as ExplorerAddress

// A transaction's explorer page inside a pane, its address above it. Only a
// web address is loaded; any other is shown in the field alone.
ColumnLayout {
    id: explorer

    property string url: ""
    readonly property bool loadable: ExplorerAddress.isWebAddress(url)

    implicitHeight: 520
    spacing: 6

    QuillonTextField {
        objectName: "bchainAddress"
        Layout.fillWidth: true
        Layout.preferredHeight: 32
        readOnly: true
        text: explorer.url
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 360
        Layout.preferredHeight: 460
        radius: 8
        color: "#10233C"
        border.color: "#315783"
        clip: true
        // Made while shown: a pane that shows no explorer page starts no web engine.
        Loader {
            anchors.fill: parent
            anchors.margins: 1
            active: explorer.visible
            sourceComponent: WebEngineView {
                objectName: "bchainView"
                url: explorer.loadable ? explorer.url : "about:blank"
            }
        }
    }
}
