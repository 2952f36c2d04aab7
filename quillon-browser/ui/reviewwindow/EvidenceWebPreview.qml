// A web view locked to one evidence file of the acquisition, the body of the PDF and MHTML
// previews: it navigates nowhere but to its file, reaches no network under its review profile,
// and never lets the engine write a download. A download of the shown document, once it has
// loaded, becomes a request to save the evidence file, which the host carries out.
import QtQuick
import QtWebEngine
import Sablonet.ReviewWeb

WebEngineView {
    id: view

    property url sourceUrl
    property string sourcePath: ""
    // The source URL once its load has succeeded; empty at every other time.
    property string successfulPreviewUrl: ""
    // What a failed load of the source says.
    property string loadFailedText: ""

    signal previewFailed(string message)
    signal downloadRequested(string path)

    function shownUrl() {
        return String(sourceUrl)
    }

    function previewLoaded() {
        return successfulPreviewUrl !== "" && successfulPreviewUrl === shownUrl()
    }

    function handleDownload(download) {
        const current = shownUrl()
        const savePath = sourcePath !== "" && previewLoaded() && String(download.url) === current
                         ? sourcePath : ""
        download.cancel()
        if (savePath !== "")
            downloadRequested(savePath)
    }

    url: shownUrl() !== "" ? sourceUrl : "about:blank"
    backgroundColor: "#071426"
    settings.localContentCanAccessRemoteUrls: false
    settings.localContentCanAccessFileUrls: false
    settings.allowRunningInsecureContent: false
    settings.javascriptCanOpenWindows: false
    profile: ReviewWebProfile {}
    onSourceUrlChanged: successfulPreviewUrl = ""
    // A navigation still under way when its QML goes crashes the engine.
    Component.onDestruction: stop()
    onNavigationRequested: (request) => {
        const target = String(request.url)
        if (target === shownUrl() || target === "about:blank")
            request.accept()
        else
            request.reject()
    }
    onLoadingChanged: (loadingInfo) => {
        if (String(loadingInfo.url) !== shownUrl())
            return
        if (loadingInfo.status === WebEngineView.LoadSucceededStatus) {
            successfulPreviewUrl = shownUrl()
            return
        }
        successfulPreviewUrl = ""
        if (loadingInfo.status === WebEngineView.LoadFailedStatus)
            previewFailed(loadFailedText)
    }

    Connections {
        target: view.profile

        function onDownloadRequested(download) {
            view.handleDownload(download)
        }
    }
}
