// The SUMMARY page of the review window: every file of the acquisition folder in a tree, the
// chosen one previewed beside it, a video in the review's player instead. One of the two holds
// a file at a time: each handler empties the other first.
import QtQuick
import QtQuick.Controls

Item {
    id: acquisitionSummaryTab

    // The review window: its palette and its video test.
    property var reviewWindow
    // True while the window is visible with this page current.
    property bool active: false

    // Called by the window when the page becomes current.
    function refreshView() {
        scrollView.refreshView()
    }

    // Called by the window as it closes: the pane forgets its file too.
    function clearPreview() {
        allFilesWebView.clearPreview()
    }

    function showFolder() {
        allFilesWebView.clearPreview()
        allFilesVideoPlayer.visible = false
        allFilesVideoPlayer.clear()
    }

    function showFile(filePath) {
        if (reviewWindow.isReviewVideoPath(filePath)) {
            allFilesWebView.clearPreview()
            allFilesVideoPlayer.visible = true
            allFilesVideoPlayer.loadFile(filePath, false)
            return
        }
        allFilesVideoPlayer.visible = false
        allFilesVideoPlayer.clear()
        allFilesWebView.showPreview(filePath)
    }

    Rectangle {
        width: parent.width
        height: parent.height
        radius: 5
        color: acquisitionSummaryTab.reviewWindow.reviewPanel
        border.width: 1
        border.color: acquisitionSummaryTab.reviewWindow.reviewBorder
    }

    SplitView {
        id: allFilesGrid

        objectName: "allFilesGrid"
        anchors.fill: parent
        anchors.margins: 10
        orientation: Qt.Horizontal
        handle: ReviewSplitHandle {}

        ScrolledTreeView {
            id: scrollView

            objectName: "scrollView"
            SplitView.preferredWidth: 300
            SplitView.minimumWidth: 250
            SplitView.fillHeight: true

            onFolderSelected: acquisitionSummaryTab.showFolder()
            onFileActivated: (filePath) => acquisitionSummaryTab.showFile(filePath)
            onDownloadRequested: (filePath) => quillon.saveFileAs(filePath)
        }

        Item {
            id: previewPane

            objectName: "previewPane"
            SplitView.minimumWidth: 250
            SplitView.fillWidth: true
            SplitView.fillHeight: true

            ReviewMaskedFrame {
                id: allFilesWebViewFrame

                objectName: "allFilesWebViewFrame"
                anchors.fill: parent
                surfaceColor: acquisitionSummaryTab.reviewWindow.reviewSurface
                outlineColor: acquisitionSummaryTab.reviewWindow.reviewBorder

                SummaryPreviewPane {
                    id: allFilesWebView

                    objectName: "allFilesWebView"
                    anchors.fill: parent
                    active: acquisitionSummaryTab.active
                    textModel: quillon.summaryTextPreviewModel
                    onPrintRequested: (fileUrl) => quillon.openFile(fileUrl)
                    onDownloadRequested: (filePath) => quillon.saveFileAs(filePath)
                }

                ReviewVideoPlayer {
                    id: allFilesVideoPlayer

                    objectName: "allFilesVideoPlayer"
                    anchors.fill: parent
                    visible: false
                }
            }
        }
    }
}
