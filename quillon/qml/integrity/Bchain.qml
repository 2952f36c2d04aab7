import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import "ExplorerAddress.js" as ExplorerAddress
// The singleton that makes the pages, declared beside this library's documents
// rather than in the controls' qmldir.
import "explorer" as Explorer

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

    // The page view, made by ExplorerPages rather than in this document: an
    // explorer's context goes before the explorer and its view are deleted,
    // and the engine must never meet a view whose context is gone.
    property Item pageView: null

    function showPage(shown) {
        if (shown && !pageView) {
            pageView = Explorer.ExplorerPages.make(pageHolder, explorer)
        } else if (!shown && pageView) {
            pageView.close()
            pageView.destroy()
            pageView = null
        }
    }

    implicitHeight: 520
    onUrlChanged: showIn(pageView)
    onVisibleChanged: showPage(visible)
    Component.onCompleted: showPage(visible)
    Component.onDestruction: showPage(false)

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
            Item {
                id: pageHolder
                anchors.fill: parent
                anchors.margins: 1
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: pageHolder.width
                        height: pageHolder.height
                        radius: Math.max(0, frame.radius - 1)
                    }
                }
            }
        }
    }
}
