import QtQuick
import QtWebEngine
import Qt5Compat.GraphicalEffects

// The support page: the support site in a web view with rounded corners. The
// view is made when an address is first given, so that a run that never opens
// the page starts no web engine for it.
Item {
    id: supportPage

    property url url: ""

    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.margins: 12
        radius: 14
        color: "#071426"
        border.width: 1
        border.color: "#315783"
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: frame.width
                height: frame.height
                radius: frame.radius
            }
        }

        Loader {
            anchors.fill: parent
            anchors.margins: 1
            active: supportPage.url.toString() !== ""
            sourceComponent: WebEngineView {
                objectName: "supportWebView"
                url: supportPage.url
            }
        }
    }
}
