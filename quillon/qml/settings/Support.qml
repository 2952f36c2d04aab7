import QtQuick
import QtWebEngine
import Qt5Compat.GraphicalEffects

// The support site inside the main window, with rounded corners. It loads
// nothing until the side panel gives it an address. New windows, downloads,
// permissions and certificate errors are left to the engine, which refuses
// them: the page is a window onto the maker's site, not a browser. The view
// sits in a bare item because the page stack ignores its pages' margins.
Item {
    property alias url: webView.url

    WebEngineView {
        id: webView
        objectName: "supportWebView"
        anchors.fill: parent
        anchors.margins: 5
        url: ""

        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: webView.width
                height: webView.height
                radius: 10
            }
        }
    }
}
