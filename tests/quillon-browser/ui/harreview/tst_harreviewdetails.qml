import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The HAR review's details pane over the real HAR review model: the selected request's
// headers and timings by detail mode, its request line, the raw response in each of the
// model's states and the download button that hands the row to the controller.
Item {
    id: scene
    width: 1110
    height: 560

    HarReview {
        id: screen
        width: parent.width
        height: parent.height
        harModel: harReviewModel
    }

    SignalSpy { id: rawSpy; target: harReviewModel; signalName: "rawResponseChanged" }

    HarReviewCase {
        name: "HarReviewDetails"

        function pane() { return findChild(screen, "harDetailsPane") }
        function headerText(mode) { return findChild(screen, "headerText" + mode) }
        function headerEditor(mode) { return findChild(headerText(mode), "scrolledTextEditor") }
        function rawArea() { return findChild(screen, "rawResponseText") }
        function rawEditor() { return findChild(rawArea(), "scrolledTextEditor") }
        function requestLine() { return findChild(screen, "requestLine") }
        function downloadButton() { return findChild(screen, "downloadButton") }
        function toggle(mode) {
            const row = findChild(screen, "detailModeRow")
            const toggles = []
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].label !== undefined)
                    toggles.push(row.children[i])
            }
            return toggles[mode]
        }

        function rowOfUrl(url) {
            for (let i = 0; i < harReviewModel.visibleRequestCount; ++i) {
                if (harReviewModel.get(i).url === url)
                    return i
            }
            fail("no row shows " + url)
        }

        function selectUrl(har, url) {
            showHar(harReviewModel, har)
            const row = rowOfUrl(url)
            screen.selectEntry(row)
            compare(screen.selectedRow, row)
            return row
        }

        function expectColour(actual, expected, what) {
            verify(Qt.colorEqual(actual, expected), what + ": " + actual)
        }

        property var splitState

        function initTestCase() {
            splitState = findChild(screen, "detailsSplit").saveState()
        }

        // Each case starts from the four recorded requests, nothing selected, the first
        // mode, the sides at their first widths and the pointer away from the pane.
        function init() {
            findChild(screen, "detailsSplit").restoreState(splitState)
            mouseMove(screen, 5, 5)
            screen.harModel = harReviewModel
            showHar(harReviewModel, "requests")
            screen.detailMode = 0
            scene.width = 1110
            screen.clearSelection()
            quillon.reset()
            waitForRendering(screen)
        }

        function test_nothingSelected() {
            for (let mode = 0; mode < 3; ++mode) {
                screen.detailMode = mode
                compare(headerText(mode).text, "", "mode " + mode)
            }
            compare(rawArea().text, "")
            compare(requestLine().text, "Select a request")
            expectColour(requestLine().color, "#8AA0BF", "request line")
            verify(!downloadButton().enabled)
            const image = grabScene()
            expectTextColour(image, requestLine(), Qt.rect(0, 0, requestLine().width,
                                                           requestLine().height),
                             "#8AA0BF", "request line")
            keep(image, "harreview-details-empty.png")
        }

        // Each of the model's raw-response states in the area, and whether the body can be
        // saved. Texts from the HAR are shown as written.
        function test_rawResponseArea_data() {
            return [
                { tag: "text", har: "requests", url: "https://alpha.test/page",
                  text: "<p>alpha</p>", download: true },
                { tag: "captured prefix", har: "partial", url: "https://partial.test/prefix.txt",
                  text: "[Response preview truncated]\n\nbody", download: true },
                { tag: "preview limit", har: "bodies", url: "https://bodies.test/long.txt",
                  text: "[Response preview truncated]\n\n" + "l".repeat(131072),
                  download: true },
                { tag: "binary in base64", har: "bodies", url: "https://bodies.test/pixel.png",
                  text: "[Binary response body (image/png); base64 preview]\n"
                        + "iVBORw0KGgoAAAANSUhEUg==", download: true, grab: "binary" },
                { tag: "binary as text", har: "partial", url: "https://partial.test/raw.png",
                  text: "[Binary response body (image/png); no safe text preview is "
                        + "available.]", download: false },
                { tag: "no body", har: "partial", url: "https://partial.test/bare",
                  text: "[Response body is not available in this HAR entry.]",
                  download: false },
                { tag: "capture state", har: "partial", url: "https://partial.test/stated",
                  text: "[Response body is not available; capture state: not-captured.]",
                  download: false },
                { tag: "body never came", har: "statuses", url: "https://cut.test/",
                  text: "[Response body is not available; capture state: not-observed.]",
                  download: false },
                { tag: "empty body", har: "bodies", url: "https://bodies.test/empty",
                  text: "", download: true },
                { tag: "unknown charset", har: "partial",
                  url: "https://partial.test/charset.txt",
                  text: "The selected HAR response uses an unsupported text charset: "
                        + "x-nobody-knows.", download: true, grab: "error" }
            ]
        }

        function test_rawResponseArea(data) {
            selectUrl(data.har, data.url)
            compare(rawArea().text, "Loading raw response...")
            verify(!downloadButton().enabled, "no download while the body is read")
            waitForRawResponse(harReviewModel)
            compare(rawArea().text, data.text)
            compare(rawEditor().textFormat, TextEdit.PlainText)
            compare(downloadButton().enabled, data.download)
            compare(downloadButton().enabled, harReviewModel.rawResponseDownloadAvailable)
            expectColour(rawEditor().color, "#D8E5F7", "the area's own colour")
            if (data.grab) {
                const image = grabScene()
                keep(image, "harreview-details-" + data.grab + ".png")
            }
        }

        // The loading text stands until the newer selection's result arrives.
        function test_loadingThroughAnotherSelection() {
            screen.selectEntry(0)
            screen.selectEntry(2)
            compare(rawArea().text, "Loading raw response...")
            rawSpy.clear()
            waitForRawResponse(harReviewModel)
            compare(rawArea().text, "body{}")
            verify(rawSpy.count > 0)
            compare(requestLine().text, "GET  https://beta.test/style")
        }

        function test_detailModes_data() {
            return [
                { tag: "request", mode: 0, key: "requestHeaders" },
                { tag: "response", mode: 1, key: "responseHeaders" },
                { tag: "timings", mode: 2, key: "timings" }
            ]
        }

        // The toggle shows its text and hides the others; the raw side does not change.
        function test_detailModes(data) {
            const row = selectUrl("requests", "https://alpha.test/form")
            waitForRawResponse(harReviewModel)
            const entry = harReviewModel.get(row)
            mouseClick(toggle(data.mode))
            compare(screen.detailMode, data.mode)
            verify(toggle(data.mode).checked)
            for (let mode = 0; mode < 3; ++mode)
                compare(headerText(mode).visible, mode === data.mode, "area " + mode)
            compare(headerText(data.mode).text, entry[data.key])
            verify(entry[data.key].length > 0, "the entry has " + data.key)
            compare(headerEditor(data.mode).textFormat, TextEdit.PlainText)
            compare(rawArea().text, "missing")
            compare(requestLine().text, "POST  https://alpha.test/form")
            expectColour(requestLine().color, "#D8E5F7", "request line")
            const image = grabScene()
            expectTextColour(image, headerText(data.mode), Qt.rect(8, 6, 200, 14),
                             "#D8E5F7", "header text")
            keep(image, "harreview-details-" + data.tag + ".png")
        }

        function test_timingsHaveSevenPhases() {
            selectUrl("requests", "https://alpha.test/page")
            screen.detailMode = 2
            compare(headerText(2).text.split("\n").length, 7)
            compare(headerText(2).text, harReviewModel.get(0).timings)
            waitForRawResponse(harReviewModel)
        }

        // The mode belongs to the screen: another selection, a sort, a filter and another
        // model keep it, and a new selection opens in it.
        function test_modeKept() {
            mouseClick(toggle(2))
            screen.selectEntry(1)
            compare(headerText(2).text, harReviewModel.get(1).timings)
            screen.selectEntry(3)
            compare(screen.detailMode, 2)
            compare(headerText(2).text, harReviewModel.get(3).timings)
            harReviewModel.sortByColumn(2)
            harReviewModel.filter = "beta"
            screen.harModel = spareHarModel
            screen.harModel = harReviewModel
            harReviewModel.filter = ""
            compare(screen.detailMode, 2)
            verify(toggle(2).checked && headerText(2).visible)
            screen.selectEntry(0)
            compare(headerText(2).text, harReviewModel.get(0).timings)
            waitForRawResponse(harReviewModel)
        }

        // Switching modes while the body is read leaves the raw side as it is.
        function test_modesWhileLoading() {
            screen.selectEntry(1)
            for (let mode of [1, 2, 0]) {
                mouseClick(toggle(mode))
                compare(screen.detailMode, mode)
            }
            waitForRawResponse(harReviewModel)
            compare(rawArea().text, "missing")
        }

        // What clears the selection empties every area and the request line.
        function test_clearedSelection_data() {
            return [
                { tag: "clear", change: () => screen.clearSelection() },
                { tag: "filter", change: () => { harReviewModel.filter = "alpha" } },
                { tag: "sort", change: () => harReviewModel.sortByColumn(1) },
                { tag: "new model", change: () => { screen.harModel = spareHarModel } }
            ]
        }

        function test_clearedSelection(data) {
            selectUrl("requests", "https://alpha.test/page")
            waitForRawResponse(harReviewModel)
            verify(downloadButton().enabled)
            verify(headerText(0).text.length > 0)
            data.change()
            for (let mode = 0; mode < 3; ++mode)
                compare(headerText(mode).text, "", "area " + mode)
            compare(rawArea().text, "")
            compare(requestLine().text, "Select a request")
            verify(!downloadButton().enabled)
        }

        // An entry without a key shows nothing for it, never a word for an undefined value.
        function test_missingKeys() {
            selectUrl("requests", "https://alpha.test/page")
            screen.selectedEntry = { method: "", url: "https://alpha.test/page" }
            for (let mode = 0; mode < 3; ++mode)
                compare(headerText(mode).text, "", "area " + mode)
            compare(requestLine().text, "  https://alpha.test/page")
            screen.selectedEntry = {}
            compare(requestLine().text, "  ")
            waitForRawResponse(harReviewModel)
        }

        function test_noModel() {
            screen.harModel = null
            screen.selectedRow = 0
            compare(rawArea().text, "")
            verify(!downloadButton().enabled)
        }

        // The button hands the visible row to the controller, and only while it is enabled.
        function test_download_data() {
            return [
                { tag: "text", har: "requests", url: "https://beta.test/data", saves: true },
                { tag: "captured prefix", har: "partial", url: "https://partial.test/prefix.txt",
                  saves: true },
                { tag: "binary as text", har: "partial", url: "https://partial.test/raw.png",
                  saves: false },
                { tag: "unknown charset", har: "partial",
                  url: "https://partial.test/charset.txt", saves: true }
            ]
        }

        function test_download(data) {
            const row = selectUrl(data.har, data.url)
            waitForRawResponse(harReviewModel)
            const button = downloadButton()
            compare(button.width, 24)
            compare(button.height, 24)
            compare(button.iconSize, 18)
            compare(button.visualImageSource, "qrc:/svg/download.svg")
            compare(button.toolTipText, "Download raw response")
            const text = rawArea().text
            mouseClick(button)
            compare(quillon.savedRows, data.saves ? [row] : [])
            compare(screen.selectedRow, row, "the pane stays as it was")
            compare(rawArea().text, text)
        }

        // The enabled icon is lit, the disabled one drawn in the disabled colour.
        function test_downloadIcon_data() {
            return [
                { tag: "enabled", url: "https://partial.test/prefix.txt", colour: "#D8E5F7" },
                { tag: "disabled", url: "https://partial.test/bare", colour: "#6F86A6" }
            ]
        }

        function test_downloadIcon(data) {
            selectUrl("partial", data.url)
            waitForRawResponse(harReviewModel)
            const button = downloadButton()
            mouseMove(button, 12, 12)
            mouseMove(screen, 5, 5)
            tryCompare(button, "containsMouse", false)
            waitForRendering(screen)
            const image = grabScene()
            expectTextColour(image, button, Qt.rect(3, 3, 18, 18), data.colour, "icon")
        }

        function test_paneLayout() {
            compare(pane().height, 210)
            compare(pane().y, screen.height - 210)
            const split = findChild(screen, "detailsSplit")
            compare(split.mapToItem(pane(), 0, 0), Qt.point(6, 6))
            compare(split.width, pane().width - 12)
            const headers = findChild(screen, "headersSide")
            compare(headers.width, 560)
            const mode = findChild(screen, "detailModeRow")
            compare(mode.height, 26)
            compare(mode.mapToItem(headers, 0, 0).x, 5)
            const title = findChild(screen, "rawResponseTitleRow")
            compare(title.height, 26)
            const raw = findChild(screen, "rawResponseSide")
            compare(rawArea().mapToItem(raw, 0, 0).x, 5)
            compare(rawArea().x + rawArea().width, raw.width)
            compare(requestLine().horizontalAlignment, Text.AlignRight)
            compare(requestLine().elide, Text.ElideMiddle)
        }

        // The split handle stops where either side would become too narrow.
        function test_splitLimits_data() {
            return [
                { tag: "to the left", by: -600 },
                { tag: "to the right", by: 600 }
            ]
        }

        function test_splitLimits(data) {
            const handle = findChild(findChild(screen, "detailsSplit"), "reviewSplitHandle")
            verify(handle, "the handle")
            const headers = findChild(screen, "headersSide")
            const raw = findChild(screen, "rawResponseSide")
            mousePress(handle, handle.width / 2, handle.height / 2)
            for (let step = 1; step <= 10; ++step)
                mouseMove(handle, handle.width / 2 + data.by * step / 10, handle.height / 2)
            mouseRelease(handle, handle.width / 2 + data.by, handle.height / 2)
            tryVerify(() => data.by < 0 ? headers.width === 420 : raw.width === 250, 5000,
                      "the side stops at its least width: " + headers.width + ", " + raw.width)
            verify(headers.width >= 420 && raw.width >= 250)
        }
    }
}
