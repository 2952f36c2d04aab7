import QtQuick
import QtWebEngine

// The engine's own PDF viewer over one local preview file and nothing else.
// Its download and print commands become requests to the host, which saves or
// opens the file through the controller; the view keeps no download itself.
WebEngineView {
    id: view

    property url sourceUrl: ""
    // The text of sourceUrl once that very file has loaded; empty otherwise.
    property string successfulPreviewUrl: ""

    signal previewFailed(string message)
    signal downloadRequested(string fileUrl)
    signal openPdfRequested(string fileUrl)

    function sourceIsFile() {
        return sourceUrl.toString().startsWith("file:")
    }

    function canUseCurrentPreview() {
        return sourceIsFile() && successfulPreviewUrl !== ""
                && successfulPreviewUrl === sourceUrl.toString()
    }

    function handleDownload(download) {
        const wanted = canUseCurrentPreview() && download.url.toString() === sourceUrl.toString()
        download.cancel()
        if (wanted)
            downloadRequested(sourceUrl.toString())
    }

    // The engine's PDF toolbar has no download or print button here; the host's
    // buttons make the page raise the same requests its buttons would. The
    // engine holds a request made while loading until the load has ended, so
    // one made before the file is shown is dropped here.
    function requestDownload() {
        if (canUseCurrentPreview())
            triggerWebAction(WebEngineView.SavePage)
    }

    function requestPrint() {
        if (canUseCurrentPreview())
            runJavaScript("window.print()")
    }

    url: sourceIsFile() ? sourceUrl : "about:blank"
    backgroundColor: "#071426"

    settings.pdfViewerEnabled: true
    settings.pluginsEnabled: true
    settings.localContentCanAccessRemoteUrls: false
    settings.localContentCanAccessFileUrls: false
    settings.allowRunningInsecureContent: false
    settings.javascriptCanOpenWindows: false

    // Without a storage name the profile is off the record: nothing on disk.
    profile: WebEngineProfile {
        offTheRecord: true
        onDownloadRequested: download => view.handleDownload(download)
    }

    onSourceUrlChanged: successfulPreviewUrl = ""

    onLoadingChanged: loadingInfo => {
        // A late report of a file replaced meanwhile changes nothing.
        if (loadingInfo.url.toString() !== sourceUrl.toString())
            return
        if (loadingInfo.status === WebEngineView.LoadSucceededStatus) {
            successfulPreviewUrl = sourceIsFile() ? sourceUrl.toString() : ""
            return
        }
        successfulPreviewUrl = ""
        if (loadingInfo.status === WebEngineView.LoadFailedStatus)
            previewFailed(qsTranslate("ReportCustomization", "The PDF preview could not be loaded."))
    }

    onNavigationRequested: request => {
        const target = request.url.toString()
        if (target === "about:blank" || (sourceIsFile() && target === sourceUrl.toString()))
            request.accept()
        else
            request.reject()
    }

    // Unhandled, a new-window request is dropped by the engine.
    onContextMenuRequested: request => request.accepted = true

    onPrintRequested: {
        if (canUseCurrentPreview())
            openPdfRequested(sourceUrl.toString())
    }
}
