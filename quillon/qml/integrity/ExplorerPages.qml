pragma Singleton
import QtQml
import QtQuick
import QtWebEngine
import "ExplorerAddress.js" as ExplorerAddress

// Makes the explorers' page views. A view made here lives in this document's
// context, which outlasts every explorer: an explorer that is going drops its
// view, and until the view is deleted what the engine still hands it (a
// navigation it had already begun) finds its context there, and is refused.
QtObject {
    readonly property Component page: Component {
        WebEngineView {
            // The explorer that shows this page; null once it dropped the view.
            property Item host: null

            function close() {
                host = null
                stop()
            }

            objectName: "bchainView"
            anchors.fill: parent
            // The engine keeps the last page drawn until the next one
            // paints, which a blank page never does.
            visible: !!host && ExplorerAddress.isWebAddress(host.url)
            Component.onCompleted: {
                if (host)
                    host.showIn(this)
            }
            onUrlChanged: {
                if (host && ExplorerAddress.isWebAddress(url))
                    host.url = url
            }
            onNavigationRequested: function(request) {
                if (!host)
                    request.reject()
            }
        }
    }

    // A page view for the explorer, drawn in parent.
    function make(parent, explorer) {
        return page.createObject(parent, {host: explorer})
    }
}
