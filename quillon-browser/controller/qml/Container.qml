import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine

// Placeholder of the web acquisition container: one web view on the start
// page, the event list and Stop. It lives in the web acquisition window that
// showed the start-up and attaches itself to it when complete.
Item {
    id: container
    objectName: "webContainer"

    property var hostWindow: null

    parent: hostWindow ? hostWindow.contentItem : null
    anchors.fill: parent

    ColumnLayout {
        anchors.fill: parent

        StopBar {
            Layout.fillWidth: true
        }

        WebEngineView {
            id: web
            objectName: "webView"
            Layout.fillWidth: true
            Layout.fillHeight: true

            onUrlChanged: quillon.navigationChanged(url.toString(), false, title, false)
            onLoadingChanged: function(loadingInfo) {
                if (loadingInfo.status === WebEngineView.LoadSucceededStatus)
                    quillon.loadSucceeded(loadingInfo.url.toString(), false, title)
            }
            Component.onCompleted: {
                quillon.logBrowserStartup(web, "view-component-completed")
                quillon.initBrowser(web, container, false)
                // Nothing loads before the traffic capture observes the page.
                if (config.InitialPage !== "") {
                    quillon.logBrowserStartup(web, "initial-url-assigned", config.InitialPage)
                    quillon.loadWhenObserved(web, config.InitialPage)
                }
            }
        }

        EventList {
            Layout.fillWidth: true
            Layout.preferredHeight: 200
        }
    }

    Component.onCompleted: {
        if (hostWindow)
            hostWindow.attachSession(container, quillon, config.isVideoEnabled)
    }
}
