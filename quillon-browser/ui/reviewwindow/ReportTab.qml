import QtQuick
import QtWebEngine
import Sablonet.ReviewWeb

// The REPORT page: the acquisition's PDF report in the engine's PDF viewer, loaded at the
// first visit of the page and never again. A link in the report leads nowhere, a print opens
// the shown report in the desktop's PDF program, a download saves a copy of the report.
ReviewWebFrame {
    id: reportPage

    // The report's path; its view gets the URL only when the page is current.
    property string reportPath
    property bool current: false

    function loadOnVisit() {
        if (current && !reportImage.loaded)
            reportImage.url = quillon.reviewFileUrl(reportPath)
    }

    frameName: "reportFrame"
    onCurrentChanged: loadOnVisit()
    Component.onCompleted: loadOnVisit()

    WebEngineView {
        id: reportImage

        // Set by the first navigation, the report's own; no later one is let through.
        property bool loaded: false
        property string successfulDownloadUrl: ""

        objectName: "reportImage"
        anchors.fill: parent
        settings.pluginsEnabled: true
        settings.pdfViewerEnabled: true
        profile: ReviewWebProfile {}
        onUrlChanged: successfulDownloadUrl = ""
        // A navigation still under way when the window's QML goes crashes the engine.
        Component.onDestruction: stop()
        onLoadingChanged: (loadingInfo) => window.trackReviewWebLoad(reportImage, loadingInfo)
        onNavigationRequested: (request) => {
            if (loaded) {
                request.reject()
                return
            }
            request.accept()
            loaded = true
        }
        // Only the shown report, once it has loaded, goes to the desktop.
        onPrintRequested: {
            const shown = String(url)
            if (shown !== "" && successfulDownloadUrl === shown)
                quillon.openFile(shown)
        }

        Connections {
            target: reportImage.profile

            function onDownloadRequested(download) {
                window.handleReviewWebDownload(download, reportImage, String(reportImage.url))
            }
        }
    }
}
