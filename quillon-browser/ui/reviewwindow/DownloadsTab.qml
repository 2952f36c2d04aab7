// The DOWNLOADS page of the review window: the files downloaded during the acquisition, the
// chosen one previewed above (the review's player for a video) and its summary below. Both
// views are review views: a downloaded page shows static, and nothing is loaded while the
// page is hidden.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine

Item {
    id: page

    // The review window: its palette and file helpers.
    property var reviewWindow
    property var fileMenu
    readonly property var downloads: quillon.reviewAcquisition
                                     ? quillon.reviewAcquisition.downloads : []

    function showSummaryUnavailable() {
        downloadsWebViewSummary.showHtml(
                    page.reviewWindow.unavailableReviewHtml(qsTr("Summary file not available")))
    }

    // Waits until the row count and visibility have settled.
    function reloadLater() {
        Qt.callLater(downloadList.loadCurrentDownload)
    }

    onVisibleChanged: reloadLater()

    // A preview frame: its content masked to rounded corners, outlined over it.
    component PreviewFrame: ReviewMaskedFrame {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredHeight: 1
        surfaceColor: page.reviewWindow.reviewSurface
        outlineColor: page.reviewWindow.reviewBorder
    }

    // A review view of one file; only that file, once shown, is ever saved.
    component DownloadWebView: ReviewWebView {
        id: view

        property string successfulDownloadUrl: ""
        property string downloadSourcePath: ""
        // The summary view says so when its file went after it was given it.
        property bool summary: false
        // The engine's code of a file that is not there.
        readonly property int fileNotFound: -6

        anchors.fill: parent
        backgroundColor: page.reviewWindow.reviewSurface
        settings.pdfViewerEnabled: true
        settings.pluginsEnabled: true
        onUrlChanged: successfulDownloadUrl = ""
        onLoadingChanged: (loadingInfo) => page.reviewWindow.trackReviewWebLoad(view, loadingInfo)
        onPageLoadEnded: (loadingInfo) => {
            if (loadingInfo.status === WebEngineView.LoadSucceededStatus)
                page.reviewWindow.applyReviewWebContentTheme(view)
            else if (summary && loadingInfo.status === WebEngineView.LoadFailedStatus
                     && loadingInfo.errorCode === view.fileNotFound)
                page.showSummaryUnavailable()
        }

        Connections {
            target: view.profile

            function onDownloadRequested(download) {
                page.reviewWindow.handleReviewWebDownload(download, view, view.downloadSourcePath)
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: page.reviewWindow.reviewPanel
        border.width: 1
        border.color: page.reviewWindow.reviewBorder
    }

    SplitView {
        id: downloadGrid

        objectName: "downloadGrid"
        anchors.fill: parent
        anchors.margins: 10
        orientation: Qt.Horizontal
        handle: ReviewSplitHandle {}

        ListView {
            id: downloadList

            property int rowTextPadding: 14

            function loadCurrentDownload() {
                downloadsVideoPlayer.clear()
                downloadsVideoPlayer.visible = false
                downloadsWebViewImage.visible = false
                downloadsWebViewImage.downloadSourcePath = ""
                downloadsWebViewImage.downloadUrl = ""
                downloadsWebViewImage.show("about:blank")
                downloadsWebViewSummary.downloadSourcePath = ""
                downloadsWebViewSummary.show("about:blank")
                downloadsPreviewError.unavailableMessage = ""
                if (!page.visible || currentIndex < 0 || currentIndex >= count)
                    return
                const item = page.downloads[currentIndex]
                if (!item || !item.filePath)
                    return
                // Resolved as a stored path, so one without the leading separator names the
                // file in the folder, not a sibling of the folder.
                const fullPath = page.reviewWindow.originalReviewFilePath(item.filePath)
                if (fullPath === "")
                    return
                loadPreview(fullPath)
                loadSummary(fullPath + "-summary.json")
            }

            function loadPreview(fullPath) {
                if (!quillon.fileExist(fullPath)) {
                    downloadsPreviewError.unavailableMessage = qsTr("Downloaded file not available")
                    return
                }
                if (page.reviewWindow.isReviewVideoPath(fullPath)) {
                    downloadsVideoPlayer.visible = true
                    downloadsVideoPlayer.loadFile(fullPath, false)
                    return
                }
                const url = quillon.fixFileForWebEngine(fullPath)
                if (!url) {
                    downloadsPreviewError.unavailableMessage = qsTr("Downloaded file not available")
                    return
                }
                downloadsWebViewImage.downloadSourcePath = fullPath
                downloadsWebViewImage.downloadUrl = url
                downloadsWebViewImage.visible = true
                downloadsWebViewImage.show(url)
            }

            function loadSummary(summaryPath) {
                const url = quillon.fileExist(summaryPath) ? quillon.fixFileForWebEngine(summaryPath)
                                                           : ""
                if (!url) {
                    page.showSummaryUnavailable()
                    return
                }
                downloadsWebViewSummary.downloadSourcePath = summaryPath
                downloadsWebViewSummary.show(url)
            }

            objectName: "downloadList"
            SplitView.preferredWidth: 500
            SplitView.minimumWidth: 260
            clip: true
            model: page.downloads
            highlight: null
            ScrollBar.vertical: TrelkScrollBar {}

            Component.onCompleted: page.reloadLater()
            onCountChanged: {
                if (count > 0 && currentIndex < 0)
                    currentIndex = 0
                page.reloadLater()
            }
            onCurrentIndexChanged: loadCurrentDownload()

            delegate: Item {
                id: downloadItem

                objectName: "downloadItem"
                width: ListView.view.width
                height: 20

                QuillonText {
                    objectName: "downloadItemText"
                    x: downloadList.rowTextPadding
                    width: Math.max(0, parent.width - downloadList.rowTextPadding - 8)
                    height: 20
                    clip: true
                    text: quillon.reviewFileDisplayName(
                              page.reviewWindow.originalReviewFilePath(modelData.filePath))
                          || modelData.fileName
                    textFormat: Text.PlainText
                    font.pointSize: 9
                    verticalAlignment: Text.AlignVCenter
                    color: downloadItem.ListView.isCurrentItem ? page.reviewWindow.reviewAccent
                                                               : page.reviewWindow.reviewText
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        const path = page.reviewWindow.originalReviewFilePath(modelData.filePath)
                        downloadList.currentIndex = index
                        // Again when the row was current already: a click reloads it.
                        downloadList.loadCurrentDownload()
                        if (mouse.button === Qt.RightButton)
                            page.fileMenu.openForFile(path, true, downloadItem, mouse.x, mouse.y,
                                                      true)
                    }
                }
            }
        }

        ColumnLayout {
            SplitView.minimumWidth: 350
            SplitView.fillWidth: true
            spacing: 0

            PreviewFrame {
                objectName: "downloadsWebViewImageFrame"

                DownloadWebView {
                    id: downloadsWebViewImage

                    // The URL the page gave the view for its download.
                    property string downloadUrl: ""

                    objectName: "downloadsWebViewImage"
                    visible: false
                    // Only the shown download, once it has loaded, goes to the desktop.
                    onPrintRequested: {
                        const shown = String(url)
                        if (downloadUrl !== "" && shown === downloadUrl
                                && successfulDownloadUrl === shown)
                            quillon.openFile(shown)
                    }
                }

                ReviewVideoPlayer {
                    id: downloadsVideoPlayer

                    objectName: "downloadsVideoPlayer"
                    anchors.fill: parent
                    visible: false
                    // Hidden, with the page too, it lets go of its file.
                    onVisibleChanged: {
                        if (!visible)
                            clear()
                    }
                }

                QuillonText {
                    id: downloadsPreviewError

                    property string unavailableMessage: ""

                    objectName: "downloadsPreviewError"
                    anchors.fill: parent
                    anchors.margins: 18
                    text: unavailableMessage !== ""
                          ? unavailableMessage
                          : (downloadsVideoPlayer.visible ? downloadsVideoPlayer.lastError : "")
                    visible: text !== ""
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: page.reviewWindow.reviewMutedText
                }
            }

            PreviewFrame {
                objectName: "downloadsWebViewSummaryFrame"

                DownloadWebView {
                    id: downloadsWebViewSummary

                    objectName: "downloadsWebViewSummary"
                    summary: true
                }
            }
        }
    }
}
