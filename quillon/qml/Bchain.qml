import QtQuick
import QtQuick.Layouts
import QtWebEngine
import Qt5Compat.GraphicalEffects
import "ExplorerAddress.js" as ExplorerAddress

// A transaction's explorer page inside a pane, its address above it. `url`
// follows the page wherever it goes (redirects, links). Only a web address
// is handed to the page; any other is shown in the field alone.
Item {
    id: explorer

    property url url: ""

    // Read here, not through a binding, which may not have caught up with
    // `url` when its change handler runs.
    function pageAddress() {
        return ExplorerAddress.isWebAddress(url) ? url : "about:blank"
    }

    // Set from here, never bound: a binding would load the page once more
    // each time the page moves on by itself.
    function showIn(view) {
        if (view && view.url.toString() !== pageAddress().toString())
            view.url = pageAddress()
    }

    implicitHeight: 520
    onUrlChanged: showIn(pageLoader.item)

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        QuillonTextField {
            objectName: "bchainAddress"
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            readOnly: true
            text: explorer.url
        }
        Rectangle {
            id: frame
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 360
            Layout.preferredHeight: 460
            radius: 8
            color: "#071426"
            border.width: 1
            border.color: "#315783"
            clip: true
            // Made while shown: a pane that shows no explorer page starts no web engine.
            Loader {
                id: pageLoader
                anchors.fill: parent
                anchors.margins: 1
                active: explorer.visible
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: pageLoader.width
                        height: pageLoader.height
                        radius: Math.max(0, frame.radius - 1)
                    }
                }
                sourceComponent: WebEngineView {
                    objectName: "bchainView"
                    // The engine keeps the last page drawn until the next one
                    // paints, which a blank page never does.
                    visible: ExplorerAddress.isWebAddress(explorer.url)
                    Component.onCompleted: explorer.showIn(this)
                    onUrlChanged: {
                        if (ExplorerAddress.isWebAddress(url))
                            explorer.url = url
                    }
                }
            }
        }
    }
}
