import QtQuick
import QtTest
import QtWebEngine
import ThemeTesting
import "qrc:/"

// The summary's web preview and its preview pane in the real engine under the review mode of
// the case's engine, the pane over the real summary text preview model: what each shows and
// when, which requests load anything, where a download goes, and that hostile content reaches
// no listener and reads no canary.
Item {
    id: host

    width: 900
    height: 640

    // The summary's preview frame the pane lies on.
    Rectangle {
        anchors.fill: parent
        color: "#071426"
    }

    Component {
        id: webComponent
        SummaryFilePreview {
            anchors.fill: parent
        }
    }

    Component {
        id: paneComponent
        SummaryPreviewPane {
            anchors.fill: parent
            textModel: textPreviewModel
        }
    }

    // A download as the web preview reads one: its URL and type, and whether it was cancelled.
    Component {
        id: fakeDownload
        QtObject {
            property url url
            property string mimeType: ""
            property bool cancelled: false
            function cancel() { cancelled = true }
        }
    }

    TextEdit {
        id: pasted
        visible: false
    }

    ReviewWebTesting {
        id: webTesting

        // Some pixel of the host shows the colour, the documents' page colour unless given.
        function drawn(image, colour) {
            return shows(image, host.width, host.height, colour === undefined ? pageColour
                                                                               : colour)
        }
    }

    ThemeCase {
        id: webCase

        name: "SummaryFilePreview"

        property var view: null
        // Shown states seen, each with the URL then marked as loaded.
        property var shownWith: []
        // Called at each load start of the view while set.
        property var onStart: null

        SignalSpy { id: downloads; target: webCase.view; signalName: "downloadRequested" }
        SignalSpy { id: loads; target: webCase.view; signalName: "loadingChanged" }
        SignalSpy { id: navigations; target: webCase.view; signalName: "navigationRequested" }

        Connections {
            target: webCase.view

            function onVisibleChanged() {
                if (webCase.view.visible)
                    webCase.shownWith.push(webCase.view.successfulPreviewUrl)
            }
            function onLoadingChanged(loadingInfo) {
                if (webCase.onStart && loadingInfo.status === WebEngineView.LoadStartedStatus)
                    webCase.onStart()
            }
        }

        function init() {
            view = createTemporaryObject(webComponent, host)
            verify(view)
            shownWith = []
            onStart = null
            downloads.clear()
            loads.clear()
            navigations.clear()
        }

        function cleanup() {
            onStart = null
            view = null
        }

        function show(name) {
            view.showPreview(previewFiles[name].path, previewFiles[name].url)
        }

        function shown(name) {
            show(name)
            tryCompare(view, "successfulPreviewUrl", previewFiles[name].url, 60000)
        }

        function starts() {
            let count = 0
            for (let i = 0; i < loads.count; ++i) {
                if (loads.signalArguments[i][0].status === WebEngineView.LoadStartedStatus)
                    ++count
            }
            return count
        }

        function succeeded(url) {
            for (let i = 0; i < loads.count; ++i) {
                const info = loads.signalArguments[i][0]
                if (String(info.url) === url && info.status === WebEngineView.LoadSucceededStatus)
                    return true
            }
            return false
        }

        function test_startsCleared() {
            verify(!view.visible)
            compare(String(view.requestedUrl), "about:blank")
            view.clearPreview()
            compare(String(view.url), "", "nothing loaded for a clear of an unused view")
            verify(!view.previewActive)
            verify(!view.previewUnavailable)
            compare(view.successfulPreviewUrl, "")
        }

        function test_pdfShownOnlyAfterSuccess() {
            show("plain.pdf")
            verify(!view.visible, "hidden while loading")
            verify(view.previewActive)
            verify(!view.previewUnavailable)
            compare(view.path, previewFiles["plain.pdf"].path)
            tryVerify(() => view.visible, 60000, "shown")
            compare(shownWith, [previewFiles["plain.pdf"].url], "shown once, when loaded")
            tryVerify(() => webTesting.drawn(grabScene()), 60000, "the PDF drawn")
        }

        function test_downloadOfTheShownPdf() {
            shown("plain.pdf")
            const download = webTesting.engineDownload(view)
            tryCompare(downloads, "count", 1)
            compare(downloads.signalArguments[0][0], previewFiles["plain.pdf"].path)
            compare(download.state, WebEngineDownloadRequest.DownloadCancelled,
                    "the engine writes nothing")
            verify(view.visible, "the PDF stays")
            verify(!view.previewUnavailable)
        }

        function test_downloadsWithoutSave_data() {
            return [
                { tag: "of another URL", shown: true, url: "other.pdf", unavailable: false },
                { tag: "before the success", shown: false, url: "plain.pdf", unavailable: true },
                { tag: "after a clear", shown: true, cleared: true, url: "plain.pdf",
                  unavailable: false },
            ]
        }
        function test_downloadsWithoutSave(data) {
            if (data.shown)
                shown("plain.pdf")
            else
                show("plain.pdf")
            if (data.cleared)
                view.clearPreview()
            const download = createTemporaryObject(fakeDownload, webCase, {
                url: previewFiles[data.url].url, mimeType: "application/pdf" })
            view.handlePreviewDownload(download)
            verify(download.cancelled, "cancelled")
            compare(downloads.count, 0)
            compare(view.previewUnavailable, data.unavailable)
        }

        // The same request again starts nothing while it loads or once it is shown.
        function test_repeatedRequest_data() {
            return [{ tag: "while loading", whileLoading: true },
                    { tag: "after the success", whileLoading: false }]
        }
        function test_repeatedRequest(data) {
            let repeatedWhileLoading = false
            if (data.whileLoading) {
                onStart = () => {
                    onStart = null
                    repeatedWhileLoading = view.loading
                    show("plain.pdf")
                }
            }
            shown("plain.pdf")
            if (data.whileLoading)
                verify(repeatedWhileLoading, "asked again during the load")
            else
                show("plain.pdf")
            const started = starts()
            const navigated = navigations.count
            wait(0)
            verify(view.visible)
            compare(starts(), started, "no load started")
            compare(navigations.count, navigated, "no navigation")
            compare(started, 1)
        }

        // A failed request is tried again, by a reload since the view is already at its URL.
        function test_requestAfterFailureReloads() {
            show("missing.pdf")
            tryVerify(() => view.previewUnavailable, 60000, "failed")
            verify(!view.stoppedPreview)
            const started = starts()
            show("missing.pdf")
            verify(!view.previewUnavailable, "asked for again")
            tryVerify(() => starts() > started, 60000, "loaded again")
            tryVerify(() => view.previewUnavailable, 60000, "failed again")
            verify(!view.visible)
        }

        function test_downloadOnlyTypeStaysUnavailable() {
            const spy = Qt.createQmlObject("import QtTest; SignalSpy { signalName: "
                                           + "'downloadRequested' }", webCase)
            spy.target = view.profile
            show("archive.zip")
            spy.wait(60000)
            tryCompare(spy.signalArguments[0][0], "state",
                       WebEngineDownloadRequest.DownloadCancelled)
            verify(view.previewUnavailable)
            verify(!view.stoppedPreview)
            view.handleLoadStatus(previewFiles["archive.zip"].url,
                                  WebEngineView.LoadSucceededStatus)
            verify(view.previewUnavailable, "a later success does not revive it")
            verify(!view.visible)
            compare(view.successfulPreviewUrl, "")
            compare(downloads.count, 0, "nothing to save")
            spy.destroy()
        }

        function test_linkDoesNotNavigate() {
            shown("link.html")
            tryVerify(() => webTesting.drawn(grabScene()), 60000, "the link drawn")
            const asked = navigations.count
            mouseClick(view, view.width / 2, view.height / 2)
            tryVerify(() => navigations.count > asked, 30000, "the link followed")
            const request = navigations.signalArguments[navigations.count - 1][0]
            compare(String(request.url), previewFiles["other.pdf"].url)
            tryVerify(() => !view.loading, 30000)
            verify(!succeeded(previewFiles["other.pdf"].url), "the other file did not load")
            compare(String(view.url), previewFiles["link.html"].url)
            compare(view.successfulPreviewUrl, previewFiles["link.html"].url)
            verify(view.visible)
        }

        function test_noUrlUnavailableAtOnce_data() {
            return [{ tag: "empty", url: "" }, { tag: "null", url: null },
                    { tag: "undefined", url: undefined }]
        }
        function test_noUrlUnavailableAtOnce(data) {
            shown("plain.pdf")
            view.showPreview(previewFiles["other.pdf"].path, data.url)
            verify(view.previewActive)
            verify(view.previewUnavailable)
            verify(!view.stoppedPreview)
            verify(!view.visible)
            compare(String(view.requestedUrl), "")
            compare(view.path, previewFiles["other.pdf"].path)
        }

        // Late load reports after a shown PDF, as the engine may send them: by status and URL.
        function test_lateReports_data() {
            const plain = "plain.pdf"
            return [
                { tag: "stop after success", reports: [["stopped", plain]], visible: true,
                  unavailable: false, stopped: false },
                { tag: "stop of a retry", reports: [["started", plain], ["stopped", plain]],
                  visible: false, unavailable: true, stopped: true },
                { tag: "success after a stop",
                  reports: [["started", plain], ["stopped", plain], ["succeeded", plain]],
                  visible: true, unavailable: false, stopped: false },
                { tag: "success after a failure",
                  reports: [["failed", plain], ["succeeded", plain]], visible: false, unavailable: true, stopped: false },
                { tag: "another URL", reports: [["started", "other.pdf"], ["failed", "other.pdf"]],
                  visible: true, unavailable: false, stopped: false },
            ]
        }
        function test_lateReports(data) {
            const statuses = { started: WebEngineView.LoadStartedStatus,
                               stopped: WebEngineView.LoadStoppedStatus,
                               succeeded: WebEngineView.LoadSucceededStatus,
                               failed: WebEngineView.LoadFailedStatus }
            shown("plain.pdf")
            tryVerify(() => !view.loading, 30000)
            for (const report of data.reports)
                view.handleLoadStatus(previewFiles[report[1]].url, statuses[report[0]])
            compare(view.visible, data.visible)
            compare(view.previewUnavailable, data.unavailable)
            compare(view.stoppedPreview, data.stopped)
            compare(view.successfulPreviewUrl, data.visible ? previewFiles["plain.pdf"].url : "")
        }

        // A request made while the blank page of a clear still loads is not lost: the engine
        // drops it when the load under way ends.
        function test_requestWhileTheBlankPageLoads() {
            shown("other.pdf")
            tryVerify(() => !view.loading, 30000)
            let askedWhileLoading = false
            onStart = () => {
                onStart = null
                askedWhileLoading = view.loading
                show("plain.pdf")
            }
            view.clearPreview()
            tryCompare(view, "successfulPreviewUrl", previewFiles["plain.pdf"].url, 60000)
            verify(askedWhileLoading, "asked for during the blank page's load")
            verify(view.visible)
            verify(succeeded(previewFiles["plain.pdf"].url))
        }

        function test_clearBlanks() {
            shown("plain.pdf")
            view.clearPreview()
            verify(!view.visible)
            verify(!view.previewActive)
            compare(view.path, "")
            compare(view.successfulPreviewUrl, "")
            compare(String(view.requestedUrl), "about:blank")
            compare(String(view.url), "about:blank")
            tryVerify(() => succeeded("about:blank"), 30000, "the blank page loaded")
            verify(!view.visible, "a blank page is not a preview")
        }
    }

    ThemeCase {
        id: paneCase

        name: "SummaryPreviewPane"

        readonly property string unavailableText: "Preview is not available for this file. "
                                                  + "Use Download in the file's context menu "
                                                  + "to save it."
        property var pane: null

        SignalSpy { id: started; target: textPreviewModel; signalName: "requestStarted" }
        SignalSpy { id: paneDownloads; target: paneCase.pane; signalName: "downloadRequested" }
        SignalSpy { id: prints; target: paneCase.pane; signalName: "printRequested" }

        function init() {
            previewWatch.reset()
            pane = createTemporaryObject(paneComponent, host)
            verify(pane)
            started.clear()
            paneDownloads.clear()
            prints.clear()
        }

        function cleanup() {
            pane = null
            previewRoots.useFirst()
        }

        function item(name) {
            return findChild(pane, name)
        }

        function busyShown() {
            const busy = item("summaryPreviewBusy")
            return busy !== null && busy.visible && busy.running
        }

        function textShown() {
            return item("summaryNativeText").visible
        }

        function activate(name) {
            pane.showPreview(previewFiles[name].path)
        }

        function settled(name) {
            tryVerify(() => !pane.busy && textPreviewModel.path === previewFiles[name].path,
                      60000, name + " settled")
        }

        function showText(name) {
            activate(name)
            settled(name)
            verify(textShown(), "the text view")
        }

        function showWeb(name) {
            activate(name)
            tryCompare(pane.webView, "successfulPreviewUrl", previewFiles[name].url, 60000)
            tryVerify(() => !pane.busy, 30000)
        }

        function test_startsIdle() {
            verify(pane.ready)
            compare(pane.path, "")
            verify(!pane.busy)
            verify(!textShown())
            verify(!busyShown())
            verify(!item("summaryPreviewError").visible)
            verify(!pane.webView.visible)
            const debounce = pane.debounceTimer
            compare(debounce.interval, 100)
            verify(!debounce.repeat)
        }

        function test_textShownPlain() {
            showText("notes.txt")
            const text = item("summaryNativeText")
            compare(text.text, "first line\nsecond line\n")
            compare(text.textFormat, TextEdit.PlainText)
            verify(text.readOnly)
            verify(!item("summaryTruncationNotice").visible)
            verify(!item("summaryPreviewError").visible)
            verify(!pane.webView.visible)
            const image = grabScene()
            keep(image, "summary-preview-text.png")
            expectTextColour(image, text, Qt.rect(10, 10, 70, 14), "#D8E5F7", "the text")
        }

        // Selections in quick succession load the last one only, after the pause.
        function test_quickSelectionsLoadOnce() {
            for (const name of ["notes.txt", "other.txt", "wide.log"])
                activate(name)
            verify(pane.selectionPending)
            verify(pane.busy)
            verify(pane.debounceTimer.running)
            compare(textPreviewModel.path, "", "nothing asked yet")
            settled("wide.log")
            compare(started.count, 1)
            compare(started.signalArguments[0][0], previewFiles["wide.log"].path)
            verify(item("summaryNativeText").text.startsWith("wide line 0 "))
        }

        // A PDF shown stays as it is when chosen again; chosen while it waits, it is asked again.
        function test_samePdfAgain() {
            activate("plain.pdf")
            activate("plain.pdf")
            verify(pane.selectionPending, "asked again while waiting")
            tryCompare(pane.webView, "successfulPreviewUrl", previewFiles["plain.pdf"].url, 60000)
            tryVerify(() => !pane.busy, 30000)
            compare(started.count, 1)
            tryVerify(() => webTesting.drawn(grabScene()), 60000, "the PDF drawn")
            keep(grabScene(), "summary-preview-pdf.png")
            activate("plain.pdf")
            verify(!pane.selectionPending)
            verify(!pane.debounceTimer.running)
            verify(!pane.busy)
            verify(pane.webView.visible)
            compare(textPreviewModel.path, previewFiles["plain.pdf"].path)
            compare(started.count, 1, "not read again")
        }

        function test_pdfRequestsPassedOn() {
            showWeb("plain.pdf")
            const download = webTesting.engineDownload(pane.webView)
            tryCompare(paneDownloads, "count", 1)
            compare(paneDownloads.signalArguments[0][0], previewFiles["plain.pdf"].path)
            compare(download.state, WebEngineDownloadRequest.DownloadCancelled)
            pane.webView.printRequested()
            compare(prints.count, 1)
            compare(String(prints.signalArguments[0][0]), previewFiles["plain.pdf"].url)
        }

        function test_largeTextTruncated() {
            showText("large.json")
            const notice = item("summaryTruncationNotice")
            verify(notice.visible)
            compare(notice.text, "Preview limited to the first 1 MiB. The original file is "
                                 + "unchanged.")
            const text = item("summaryNativeText")
            compare(text.length, 1048576)
            verify(text.text.startsWith("[\n  {\"line\": 0, "))
            // Placed once the column has laid out the notice above it.
            tryVerify(() => text.mapToItem(pane, 0, 0).y >= notice.y + notice.height, 5000,
                      "the text below the notice")
            keep(grabScene(), "summary-preview-truncated-text.png")
        }

        // A file the engine only downloads turns busy, then says it cannot be shown.
        function test_downloadOnlyType() {
            const requests = Qt.createQmlObject("import QtTest; SignalSpy { signalName: "
                                                + "'downloadRequested' }", paneCase)
            requests.target = pane.webView.profile
            activate("archive.zip")
            verify(pane.busy)
            verify(busyShown())
            verify(!item("summaryPreviewError").visible)
            tryCompare(pane, "errorText", unavailableText, 60000)
            tryVerify(() => !pane.busy, 30000)
            verify(pane.webRequested)
            verify(!busyShown())
            verify(!pane.webView.visible)
            const error = item("summaryPreviewError")
            verify(error.visible)
            compare(error.text, unavailableText)
            compare(error.textFormat, Text.PlainText)
            keep(grabScene(), "summary-preview-error.png")
            // The engine ends the cancelled download on threads of its own; the pane and its
            // profile go only once it has.
            tryVerify(() => requests.count > 0, 60000, "the download asked for")
            const download = requests.signalArguments[0][0]
            tryVerify(() => download.isFinished, 60000, "the cancelled download finished")
            compare(download.state, WebEngineDownloadRequest.DownloadCancelled)
            requests.destroy()
        }

        // Drawn on every spell, also after a spell shorter than the indicator's fade.
        function test_busyWhileWaiting_data() {
            return [{ tag: "first spell", before: "" },
                    { tag: "after a short spell", before: "other.txt" }]
        }
        function test_busyWhileWaiting(data) {
            if (data.before !== "")
                showText(data.before)
            activate("notes.txt")
            pane.debounceTimer.stop()
            verify(pane.selectionPending)
            verify(busyShown())
            const busy = item("summaryPreviewBusy")
            // The indicator fades in.
            const rect = Qt.rect(0, 0, busy.width, busy.height)
            tryVerify(() => nearestColour(grabScene(), busy, rect, "#F9C712").difference
                      <= tolerance, 5000, "the indicator drawn")
            if (data.before === "")
                keep(grabScene(), "summary-preview-busy.png")
            verify(!textShown())
            pane.clearPreview()
        }

        // Busy from the choice until the verdict, without a gap in which nothing shows.
        function test_busyUntilTheVerdict_data() {
            return [{ tag: "text", name: "notes.txt" }, { tag: "pdf", name: "plain.pdf" },
                    { tag: "download only", name: "archive.zip" },
                    { tag: "model error", name: "broken.txt" }]
        }
        function test_busyUntilTheVerdict(data) {
            const seen = []
            const record = () => seen.push(pane.busy)
            pane.busyChanged.connect(record)
            activate(data.name)
            tryVerify(() => !pane.busy && textPreviewModel.path === previewFiles[data.name].path,
                      60000, "settled")
            pane.busyChanged.disconnect(record)
            compare(seen, [true, false])
            verify(textShown() || pane.webView.visible || item("summaryPreviewError").visible,
                   "something shown")
        }

        function test_modelErrors_data() {
            return [
                { tag: "outside the acquisition", name: "outside",
                  error: "The selected file is not an available local file in this acquisition." },
                { tag: "missing", name: "missing.pdf",
                  error: "The selected file is not an available local file in this acquisition." },
                { tag: "not text", name: "broken.txt",
                  error: "The selected file could not be decoded as text." },
            ]
        }
        function test_modelErrors(data) {
            activate(data.name)
            settled(data.name)
            const error = item("summaryPreviewError")
            verify(error.visible)
            compare(error.text, data.error)
            compare(pane.errorText, data.error)
            verify(!textShown())
            verify(!pane.webRequested, "no web preview for an error")
            verify(!pane.webView.visible)
        }

        // Leaving the tab empties the pane but keeps the file, which comes back on return.
        function test_leavingAndReturning() {
            showText("notes.txt")
            pane.active = false
            compare(pane.path, previewFiles["notes.txt"].path)
            compare(textPreviewModel.path, "")
            compare(item("summaryNativeText").text, "")
            verify(!textShown())
            verify(!busyShown())
            pane.active = true
            verify(pane.selectionPending)
            verify(pane.debounceTimer.running)
            settled("notes.txt")
            compare(started.count, 2)
            compare(item("summaryNativeText").text, "first line\nsecond line\n")
        }

        // A folder or video chosen, and another acquisition folder, empty the pane and forget.
        function test_forgotten_data() {
            return [
                { tag: "text, then a folder or video", name: "notes.txt", root: false },
                { tag: "PDF, then a folder or video", name: "plain.pdf", root: false },
                { tag: "text, then another acquisition", name: "notes.txt", root: true },
                { tag: "PDF, then another acquisition", name: "plain.pdf", root: true },
            ]
        }
        function test_forgotten(data) {
            if (data.name.endsWith(".pdf"))
                showWeb(data.name)
            else
                showText(data.name)
            if (data.root)
                previewRoots.useSecond()
            else
                pane.clearPreview()
            compare(pane.path, "")
            verify(!pane.webRequested)
            verify(!pane.selectionPending)
            compare(textPreviewModel.path, "")
            verify(!textShown())
            verify(!pane.webView.visible)
            verify(!pane.busy)
            // Blanked once it has shown a page; a view that never loaded stays unloaded.
            compare(String(pane.webView.url), data.name.endsWith(".pdf") ? "about:blank" : "")
        }

        // A result for another file than the pane's changes nothing.
        function test_resultOfAnotherFileIgnored() {
            showText("notes.txt")
            textPreviewModel.load(previewFiles["plain.pdf"].path)
            tryVerify(() => !textPreviewModel.loading, 60000)
            verify(!pane.webRequested)
            verify(!pane.webView.previewActive)
        }

        function test_copyMenu() {
            showText("notes.txt")
            const text = item("summaryNativeText")
            text.select(0, 5)
            mouseClick(text, 40, 14, Qt.RightButton)
            const menu = findChild(text, "readOnlyCopyMenu")
            verify(menu, "the copy menu")
            tryCompare(menu, "opened", true)
            compare(menu.itemAt(0).text, "Copy")
            compare(text.selectedText, "first")
            menu.itemAt(0).triggered()
            pasted.text = ""
            pasted.paste()
            compare(pasted.text, "first")
            menu.close()
        }

        function test_newTextAtTopLeft() {
            showText("wide.log")
            const flick = item("summaryTextFlickable")
            verify(flick.contentWidth > flick.width && flick.contentHeight > flick.height,
                   "room to scroll both ways")
            verify(item("summaryVerticalScrollBar").visible)
            verify(item("summaryHorizontalScrollBar").visible)
            flick.contentX = 300
            flick.contentY = 500
            showText("notes.txt")
            compare(flick.contentX, 0)
            compare(flick.contentY, 0)
        }

        function test_captureShowsItsSummary() {
            showText("A.pcapng")
            compare(item("summaryNativeText").text, "{\"packets\": 12}\n")
        }

        // Captured content shows as it was stored and reaches nothing.
        function test_hostileContentStaysIn_data() {
            return [
                { tag: "page", name: "hostile.html", web: true },
                { tag: "web archive", name: "hostile.mhtml", web: true },
                { tag: "pdf", name: "hostile.pdf", web: true },
                { tag: "text", name: "hostile.txt", web: false },
            ]
        }
        function test_hostileContentStaysIn(data) {
            if (data.web) {
                showWeb(data.name)
                tryVerify(() => webTesting.drawn(grabScene()), 60000, "the document drawn")
                tryVerify(() => !pane.webView.loading, 30000)
                const image = grabScene()
                verify(!webTesting.drawn(image, scriptColour), "no page script ran")
                verify(!webTesting.drawn(image, canaryColour), "no canary shown")
                verify(pane.webView.title !== scriptTitle, "no page script ran")
            } else {
                showText(data.name)
                verify(item("summaryNativeText").text.indexOf("<title>hostile page</title>") >= 0,
                       "the markup shown as text")
                waitForRendering(pane)
            }
            compare(previewWatch.reached(), 0, "nothing reached the listener")
            compare(previewWatch.canariesRead(), [], "no canary read")
        }

        function test_noFileChosen_data() {
            return [{ tag: "empty", file: "" }, { tag: "null", file: null },
                    { tag: "undefined", file: undefined }]
        }
        function test_noFileChosen(data) {
            showText("notes.txt")
            pane.showPreview(data.file)
            compare(pane.path, "")
            verify(!pane.selectionPending)
            verify(!pane.debounceTimer.running)
            compare(textPreviewModel.path, "")
            verify(!textShown())
        }

        // A pane made inactive holds nothing; a file chosen meanwhile loads once it is active.
        function test_inactiveFromTheStart() {
            const inactive = createTemporaryObject(paneComponent, host, { active: false })
            verify(inactive.ready)
            inactive.showPreview(previewFiles["notes.txt"].path)
            compare(inactive.path, previewFiles["notes.txt"].path)
            verify(!inactive.selectionPending)
            verify(!inactive.busy)
            inactive.active = true
            verify(inactive.selectionPending)
            tryVerify(() => !inactive.busy && textPreviewModel.path === inactive.path, 60000)
            compare(findChild(inactive, "summaryNativeText").text, "first line\nsecond line\n")
        }

        function test_goingClearsTheModel() {
            showText("notes.txt")
            pane.destroy()
            tryCompare(textPreviewModel, "path", "")
            verify(!textPreviewModel.loading)
            compare(textPreviewModel.text, "")
        }

        function test_withoutModel() {
            pane.textModel = null
            activate("notes.txt")
            verify(pane.selectionPending)
            tryVerify(() => !pane.selectionPending, 30000)
            compare(textPreviewModel.path, "")
            compare(started.count, 0)
            verify(!pane.busy)
            compare(pane.errorText, "")
            verify(!textShown())
        }
    }
}
