// The web view of the summary's preview pane, for a file of the acquisition that is not plain
// text, a PDF above all. It is locked to the one URL asked for: it navigates nowhere else,
// shows itself only once that URL has loaded, and never lets the engine write a download. A
// download of the shown PDF becomes a save request for its file; a file the engine would only
// download is marked as not previewable instead.
import QtQuick
import QtWebEngine
import Sablonet.ReviewWeb

WebEngineView {
    id: view

    property string path: ""
    property url requestedUrl: "about:blank"
    property bool previewActive: false
    // The requested URL once it has loaded successfully; empty at every other time.
    property string successfulPreviewUrl: ""
    property bool previewUnavailable: false
    // The unavailability comes from a stop before success: a later success of the same URL,
    // an old stop reported after a retry began, still recovers the preview.
    property bool stoppedPreview: false
    // The engine has reported the requested URL's load as started. One asked for while an
    // earlier load was still under way can be dropped by the engine without a report.
    property bool requestStarted: false

    signal downloadRequested(string filePath)

    function urlText(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function isRequestedUrl(candidateUrl) {
        return candidateUrl !== undefined && candidateUrl !== null
                && String(candidateUrl) === String(requestedUrl)
    }

    function markUnavailable(stopped) {
        successfulPreviewUrl = ""
        previewUnavailable = true
        stoppedPreview = stopped
        visible = false
    }

    function clearPreview() {
        stop()
        previewActive = false
        successfulPreviewUrl = ""
        previewUnavailable = false
        stoppedPreview = false
        requestStarted = false
        visible = false
        path = ""
        requestedUrl = "about:blank"
        // A view that has loaded nothing has nothing to blank; a navigation started for
        // nothing would only be under way when the view goes.
        if (String(url) !== "")
            url = requestedUrl
    }

    function showPreview(filePath, previewUrl) {
        const next = urlText(previewUrl)
        const file = urlText(filePath)
        if (previewActive && path === file && next === String(requestedUrl)
                && !previewUnavailable && (loading || successfulPreviewUrl !== ""))
            return
        stop()
        previewActive = true
        successfulPreviewUrl = ""
        previewUnavailable = next === ""
        stoppedPreview = false
        visible = false
        path = file
        requestedUrl = next
        requestStarted = false
        if (next === "")
            url = "about:blank"
        else
            loadRequested()
    }

    function loadRequested() {
        if (String(url) === String(requestedUrl))
            reload()
        else
            url = requestedUrl
    }

    // Each load report of the view, by its URL and status.
    function handleLoadStatus(loadUrl, status) {
        if (!previewActive)
            return
        if (!isRequestedUrl(loadUrl)) {
            retryDroppedRequest(status)
            return
        }
        switch (status) {
        case WebEngineView.LoadStartedStatus:
            requestStarted = true
            successfulPreviewUrl = ""
            previewUnavailable = false
            stoppedPreview = false
            visible = false
            break
        case WebEngineView.LoadSucceededStatus:
            // A success after the engine turned the request into a download stays refused.
            if (previewUnavailable && !stoppedPreview)
                return
            previewUnavailable = false
            stoppedPreview = false
            successfulPreviewUrl = String(requestedUrl)
            visible = true
            break
        case WebEngineView.LoadFailedStatus:
            markUnavailable(false)
            break
        case WebEngineView.LoadStoppedStatus:
            // The PDF viewer's cancelled download can stop a load that has already succeeded.
            if (successfulPreviewUrl === "")
                markUnavailable(true)
            break
        }
    }

    // An earlier load has ended and the requested one never started: it was dropped, and is
    // asked for again.
    function retryDroppedRequest(status) {
        if (status !== WebEngineView.LoadStartedStatus && !requestStarted && !previewUnavailable
                && !loading)
            loadRequested()
    }

    function handlePreviewDownload(download) {
        const current = previewActive && isRequestedUrl(download.url)
        const pdf = /\.pdf$/i.test(path) || String(download.mimeType) === "application/pdf"
        const savePath = current && pdf && successfulPreviewUrl !== ""
                && successfulPreviewUrl === String(requestedUrl) ? path : ""
        download.cancel()
        if (savePath !== "")
            downloadRequested(savePath)
        else if (current)
            markUnavailable(false)
    }

    visible: false
    backgroundColor: "#071426"
    settings.pdfViewerEnabled: true
    settings.pluginsEnabled: true
    settings.localContentCanAccessRemoteUrls: false
    settings.localContentCanAccessFileUrls: false
    settings.allowRunningInsecureContent: false
    settings.javascriptCanOpenWindows: false
    profile: ReviewWebProfile {}
    // A navigation still under way when its QML goes crashes the engine.
    Component.onDestruction: stop()
    onNavigationRequested: (request) => {
        if (isRequestedUrl(request.url))
            request.accept()
        else
            request.reject()
    }
    onLoadingChanged: (loadingInfo) => handleLoadStatus(loadingInfo.url, loadingInfo.status)

    Connections {
        target: view.profile

        function onDownloadRequested(download) {
            view.handlePreviewDownload(download)
        }
    }
}
