import QtQuick
import QtTest
import QtWebEngine
import ThemeTesting
import "qrc:/"

// The PDF and MHTML previews of evidence files in the real engine, under the review mode of
// the case's engine: what they show, when a download or a print reaches the host, where they
// may navigate, and that hostile content reaches no listener and reads no canary.
Item {
    id: host

    width: 900
    height: 640

    Component {
        id: pdfComponent
        EvidencePdfPreview {
            anchors.fill: parent
        }
    }

    Component {
        id: mhtmlComponent
        EvidenceMhtmlPreview {
            anchors.fill: parent
        }
    }

    // A download as the views read one: its URL, and whether it was cancelled.
    Component {
        id: fakeDownload
        QtObject {
            property url url
            property bool cancelled: false
            function cancel() { cancelled = true }
        }
    }

    ReviewWebTesting {
        id: webTesting
    }

    ThemeCase {
        id: testCase

        name: "EvidenceWebPreviews"

        property var view: null

        SignalSpy { id: failures; target: testCase.view; signalName: "previewFailed" }
        SignalSpy { id: downloads; target: testCase.view; signalName: "downloadRequested" }
        SignalSpy {
            id: prints
            target: testCase.view && testCase.view.openPdfRequested ? testCase.view : null
            signalName: "openPdfRequested"
        }
        SignalSpy { id: loads; target: testCase.view; signalName: "loadingChanged" }
        SignalSpy { id: navigations; target: testCase.view; signalName: "navigationRequested" }

        function init() {
            previewWatch.reset()
        }

        function cleanup() {
            view = null
            failures.clear()
            downloads.clear()
            prints.clear()
            loads.clear()
        }

        function component(kind) {
            return kind === "pdf" ? pdfComponent : mhtmlComponent
        }

        // A view as the evidence file preview makes one: the path first, then the URL.
        function show(kind, name) {
            view = createTemporaryObject(component(kind), host)
            verify(view)
            failures.clear()
            downloads.clear()
            prints.clear()
            loads.clear()
            view.sourcePath = previewFiles[name].path
            view.sourceUrl = previewFiles[name].url
            return view
        }

        function loaded(kind, name) {
            show(kind, name)
            tryCompare(view, "successfulPreviewUrl", previewFiles[name].url, 20000)
            return view
        }

        function test_showsTheFile_data() {
            return [
                { tag: "pdf", kind: "pdf", name: "plain.pdf" },
                { tag: "mhtml the engine saved", kind: "mhtml", name: "saved.mhtml" },
            ]
        }
        function test_showsTheFile(data) {
            loaded(data.kind, data.name)
            tryVerify(() => pageShown(), 20000, "the document drawn")
            compare(failures.count, 0)
            keep(grabScene(), "evidencewebpreview-" + data.kind + ".png")
        }

        // Some pixel of the view shows the documents' page colour.
        function pageShown() {
            return webTesting.shows(grabScene(), host.width, host.height, pageColour)
        }

        function test_downloadOfTheShownFile_data() {
            return [{ tag: "pdf", kind: "pdf", name: "plain.pdf" },
                    { tag: "mhtml", kind: "mhtml", name: "saved.mhtml" }]
        }
        function test_downloadOfTheShownFile(data) {
            loaded(data.kind, data.name)
            const download = webTesting.engineDownload(view)
            tryCompare(downloads, "count", 1)
            compare(downloads.signalArguments[0][0], previewFiles[data.name].path)
            compare(download.state, WebEngineDownloadRequest.DownloadCancelled,
                    "the engine writes nothing")
        }

        function test_downloadsRefused_data() {
            return [
                { tag: "no source path", name: "plain.pdf", loaded: true, noPath: true },
                { tag: "before the load", name: "plain.pdf", loaded: false },
                { tag: "after a failed load", name: "missing.pdf", failed: true },
                { tag: "another URL", name: "plain.pdf", loaded: true, other: "other.pdf" },
            ]
        }
        function test_downloadsRefused(data) {
            if (data.loaded)
                loaded("pdf", data.name)
            else
                show("pdf", data.name)
            if (data.failed)
                failures.wait(20000)
            if (data.noPath)
                view.sourcePath = ""
            const download = createTemporaryObject(fakeDownload, testCase, {
                url: previewFiles[data.other === undefined ? data.name : data.other].url })
            view.handleDownload(download)
            verify(download.cancelled, "cancelled")
            wait(0)
            compare(downloads.count, 0)
        }

        function test_failedLoad_data() {
            return [
                { tag: "pdf", kind: "pdf", text: "The PDF file could not be loaded." },
                { tag: "mhtml", kind: "mhtml", text: "The MHTML file could not be loaded." },
            ]
        }
        function test_failedLoad(data) {
            show(data.kind, "missing.pdf")
            failures.wait(20000)
            compare(failures.signalArguments[0][0], data.text)
            compare(view.successfulPreviewUrl, "")
        }

        function test_sourceChangeClearsAtOnce() {
            loaded("pdf", "plain.pdf")
            view.sourceUrl = previewFiles["other.pdf"].url
            compare(view.successfulPreviewUrl, "")
            tryCompare(view, "successfulPreviewUrl", previewFiles["other.pdf"].url, 20000)
        }

        // Only the source and the blank page are let through.
        function test_navigationLocked() {
            loaded("pdf", "plain.pdf")
            loads.clear()
            navigations.clear()
            view.url = previewFiles["other.pdf"].url
            navigations.wait(10000)
            tryVerify(() => !view.loading, 10000)
            for (let i = 0; i < loads.count; ++i) {
                const info = loads.signalArguments[i][0]
                verify(!(String(info.url) === previewFiles["other.pdf"].url
                         && info.status === WebEngineView.LoadSucceededStatus),
                       "the other file did not load")
            }
            compare(view.successfulPreviewUrl, previewFiles["plain.pdf"].url)
        }

        function test_blankPageWithoutSource() {
            view = createTemporaryObject(pdfComponent, host)
            compare(String(view.url), "about:blank")
            tryVerify(() => {
                for (let i = 0; i < loads.count; ++i) {
                    const info = loads.signalArguments[i][0]
                    if (String(info.url) === "about:blank"
                            && info.status === WebEngineView.LoadSucceededStatus)
                        return true
                }
                return false
            }, 10000, "the blank page loaded")
            compare(view.successfulPreviewUrl, "")
        }

        function test_printGated() {
            show("pdf", "plain.pdf")
            view.printRequested()
            compare(prints.count, 0, "not before the load")
            tryCompare(view, "successfulPreviewUrl", previewFiles["plain.pdf"].url, 20000)
            view.printRequested()
            compare(prints.count, 1)
            compare(prints.signalArguments[0][0], previewFiles["plain.pdf"].url)
        }

        function test_malformedArchive() {
            show("mhtml", "broken.mhtml")
            failures.wait(20000)
            compare(failures.signalArguments[0][0],
                    "The MHTML archive is invalid and could not be displayed.")
        }

        function test_malformedReportOfAnotherArchiveIgnored() {
            loaded("mhtml", "saved.mhtml")
            view.javaScriptConsoleMessage(WebEngineView.ErrorMessageLevel,
                                          "Malformed multipart archive: "
                                          + previewFiles["hostile.mhtml"].url, 0, "")
            view.javaScriptConsoleMessage(WebEngineView.WarningMessageLevel,
                                          "Malformed multipart archive: "
                                          + previewFiles["saved.mhtml"].url, 0, "")
            compare(failures.count, 0)
            compare(view.successfulPreviewUrl, previewFiles["saved.mhtml"].url)
        }

        function test_hostileContentStaysIn_data() {
            return [
                { tag: "pdf", kind: "pdf", name: "hostile.pdf" },
                { tag: "mhtml", kind: "mhtml", name: "hostile.mhtml" },
            ]
        }
        function test_hostileContentStaysIn(data) {
            loaded(data.kind, data.name)
            tryVerify(() => pageShown(), 20000, "the hostile document drawn")
            keep(grabScene(), "evidencewebpreview-hostile-" + data.kind + ".png")
            tryVerify(() => !view.loading, 10000)
            compare(previewWatch.reached(), 0, "nothing reached the listener")
            compare(previewWatch.canariesRead(), [], "no canary read")
        }
    }
}
