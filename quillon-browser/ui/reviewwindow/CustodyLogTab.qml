import QtQuick
import QtWebEngine
import Sablonet.ReviewWeb
import "qrc:/CustodyLogRows.js" as CustodyLogRows

// The COC page: the acquisition's chain-of-custody log, loaded with the window. Its page
// scripts never run, so the program draws the log's rows itself once the page has loaded;
// a download of the page saves a copy of the log.
ReviewWebFrame {
    id: logPage

    property string logPath
    // Rows drawn into the shown log; -1 until they are.
    property int drawnRows: -1

    signal rowsDrawn(int count)

    function drawRows() {
        logView.runJavaScript(CustodyLogRows.drawScript, WebEngineScript.ApplicationWorld,
                              function(count) {
                                  logPage.drawnRows = count === undefined ? 0 : count
                                  logPage.rowsDrawn(logPage.drawnRows)
                              })
    }

    frameName: "logFrame"

    WebEngineView {
        id: logView

        property string successfulDownloadUrl: ""

        objectName: "logView"
        anchors.fill: parent
        url: quillon.reviewFileUrl(logPage.logPath)
        profile: ReviewWebProfile {}
        onUrlChanged: successfulDownloadUrl = ""
        // A navigation still under way when the window's QML goes crashes the engine.
        Component.onDestruction: stop()
        onLoadingChanged: (loadingInfo) => {
            window.trackReviewWebLoad(logView, loadingInfo)
            if (successfulDownloadUrl !== "" && successfulDownloadUrl === String(loadingInfo.url))
                logPage.drawRows()
        }

        Connections {
            target: logView.profile

            function onDownloadRequested(download) {
                window.handleReviewWebDownload(download, logView, logPage.logPath)
            }
        }
    }
}
