import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The HAR review's root over the real HAR review model: size, duration and ratio texts, the
// column model and its drags, the selection with the model's raw response, the filter handed
// over once per pause in typing, what clears the selection, the detail toggle, and the header
// cells and notice banner that follow the model.
Item {
    id: scene
    width: 1110
    height: 420

    HarReview {
        id: screen
        width: parent.width
        height: parent.height
        harModel: harReviewModel
    }

    SignalSpy { id: filterDelaySpy; signalName: "triggered" }
    SignalSpy { id: modelFilterSpy; target: harReviewModel; signalName: "filterChanged" }
    SignalSpy { id: rawLoadingSpy; target: harReviewModel; signalName: "rawResponseLoadingChanged" }
    SignalSpy { id: rawSpy; target: harReviewModel; signalName: "rawResponseChanged" }
    SignalSpy { id: entrySpy; target: screen; signalName: "selectedEntryChanged" }
    SignalSpy { id: widthsSpy; target: screen; signalName: "columnWidthsChanged" }
    SignalSpy { id: toggleClicks; signalName: "clicked" }

    HarReviewCase {
        name: "HarReview"

        readonly property var defaults: [155, 72, 78, 190, 90, 65, 65, 105]

        function flick() { return findChild(screen, "tableHorizontalFlick") }
        function headerCell(column) { return findChild(screen, "headerCell" + column) }
        function banner() { return findChild(screen, "harNoticeBanner") }
        function bannerText() { return findChild(screen, "harNoticeText") }
        function scrolls() { return flick().contentWidth > flick().width + 1 }
        function toggle(mode) {
            const row = findChild(screen, "detailModeRow")
            const toggles = []
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].label !== undefined)
                    toggles.push(row.children[i])
            }
            return toggles[mode]
        }

        function expectNothingSelected(what) {
            compare(screen.selectedRow, -1, what + ": row")
            compare(Object.keys(screen.selectedEntry).length, 0, what + ": entry")
        }

        function initTestCase() {
            loadAndWait(harReviewModel, "requests")
        }

        // Each case starts from the four recorded requests in file order, unfiltered, with
        // nothing selected, the default widths and the scene's width.
        function init() {
            screen.harModel = harReviewModel
            if (harReviewModel.filter !== "")
                harReviewModel.filter = ""
            if (!harReviewModel.loaded || harReviewModel.totalRequestCount !== 4)
                loadAndWait(harReviewModel, "requests")
            sortBy(harReviewModel, 0, Qt.AscendingOrder)
            screen.columnWidths = defaults.slice()
            screen.detailMode = 0
            scene.width = 1110
            screen.clearSelection()
            waitForRendering(screen)
        }

        function test_bytes_data() {
            return [
                { tag: "zero", value: 0, text: "0 B" },
                { tag: "largest bytes", value: 1023, text: "1023 B" },
                { tag: "half a byte up", value: 1022.5, text: "1023 B" },
                { tag: "one kilobyte", value: 1024, text: "1.0 KB" },
                { tag: "one and a half kilobytes", value: 1536, text: "1.5 KB" },
                { tag: "largest kilobytes", value: 1048575, text: "1024.0 KB" },
                { tag: "one megabyte", value: 1048576, text: "1.0 MB" },
                { tag: "one gigabyte", value: 1073741824, text: "1.0 GB" },
                { tag: "no larger unit", value: Math.pow(2, 41), text: "2048.0 GB" },
                { tag: "numeric text", value: "2048", text: "2.0 KB" },
                { tag: "empty text", value: "", text: "0 B" },
                { tag: "null", value: null, text: "0 B" },
                { tag: "negative", value: -1, text: "Unknown" },
                { tag: "missing", value: undefined, text: "Unknown" },
                { tag: "not numeric", value: "large", text: "Unknown" },
                { tag: "infinite", value: Infinity, text: "Unknown" },
                { tag: "not a number", value: NaN, text: "Unknown" }
            ]
        }

        function test_bytes(data) {
            compare(screen.formatBytes(data.value), data.text)
        }

        function test_durations_data() {
            return [
                { tag: "zero", value: 0, text: "0 ms" },
                { tag: "milliseconds", value: 250, text: "250 ms" },
                { tag: "half up to a second", value: 999.5, text: "1000 ms" },
                { tag: "one second", value: 1000, text: "1.00 s" },
                { tag: "two decimals", value: 1250, text: "1.25 s" },
                { tag: "rounded up to ten", value: 9999, text: "10.00 s" },
                { tag: "ten seconds", value: 10000, text: "10.0 s" },
                { tag: "no minutes", value: 125000, text: "125.0 s" },
                { tag: "null", value: null, text: "0 ms" },
                { tag: "negative", value: -0.5, text: "Unknown" },
                { tag: "not numeric", value: "slow", text: "Unknown" },
                { tag: "infinite", value: Infinity, text: "Unknown" },
                { tag: "missing", value: undefined, text: "Unknown" }
            ]
        }

        function test_durations(data) {
            compare(screen.formatDuration(data.value), data.text)
        }

        function test_ratios_data() {
            return [
                { tag: "below", value: -0.5, ratio: 0 },
                { tag: "inside", value: 0.25, ratio: 0.25 },
                { tag: "above", value: 1.7, ratio: 1 },
                { tag: "numeric text", value: "0.5", ratio: 0.5 },
                { tag: "not numeric", value: "wide", ratio: 0 },
                { tag: "infinite", value: Infinity, ratio: 0 },
                { tag: "missing", value: undefined, ratio: 0 }
            ]
        }

        function test_ratios(data) {
            compare(screen.clampRatio(data.value), data.ratio)
        }

        // Each stored width comes in a new array: a change in place would reach no binding.
        function test_resizeStores_data() {
            return [
                { tag: "narrower than the least", column: 0, width: 10, stored: 50 },
                { tag: "half up", column: 1, width: 123.5, stored: 124 },
                { tag: "below half down", column: 2, width: 123.4, stored: 123 },
                { tag: "no upper limit", column: 7, width: 5000, stored: 5000 },
                { tag: "url column", column: 3, width: 10, stored: 50 }
            ]
        }

        function test_resizeStores(data) {
            const before = screen.columnWidths
            widthsSpy.clear()
            screen.resizeColumn(data.column, data.width)
            compare(widthsSpy.count, 1)
            verify(screen.columnWidths !== before, "a new array")
            compare(screen.columnWidths[data.column], data.stored)
            compare(before[data.column], defaults[data.column], "the old array untouched")
            if (data.column !== 3)
                compare(screen.effectiveColumnWidth(data.column), data.stored)
            screen.resetColumnWidth(data.column)
            compare(screen.columnWidths, defaults)
        }

        function test_columnIndexOutside_data() {
            return [{ tag: "below", column: -1 }, { tag: "past the last", column: 8 }]
        }

        function test_columnIndexOutside(data) {
            widthsSpy.clear()
            screen.resizeColumn(data.column, 300)
            screen.resetColumnWidth(data.column)
            compare(widthsSpy.count, 0)
            compare(screen.columnWidths, defaults)
            compare(screen.effectiveColumnWidth(data.column), 50)
        }

        function test_unreadableStoredWidth() {
            screen.columnWidths = [155, "wide", 78, 190, 90, 65, 65, 105]
            compare(screen.effectiveColumnWidth(1), 50)
            compare(screen.fixedColumnsWidth, 630 - 72 + 50)
        }

        // The URL column takes what the other columns, gaps and margins leave, and no less
        // than its stored width.
        function test_frameWidths_data() {
            return [
                { tag: "just fits", frame: 900, url: 190, scrolls: false },
                { tag: "wider", frame: 1110, url: 400, scrolls: false },
                { tag: "narrower", frame: 700, url: 190, scrolls: true }
            ]
        }

        function test_frameWidths(data) {
            scene.width = data.frame
            tryCompare(flick(), "width", data.frame)
            compare(screen.effectiveUrlColumnWidth, data.url)
            tryCompare(headerCell(3), "width", data.url)
            compare(scrolls(), data.scrolls)
            compare(flick().contentWidth, Math.max(data.frame, 630 + data.url + 56 + 24))
        }

        function test_widerColumnNarrowsUrl() {
            screen.resizeColumn(0, 255)
            compare(screen.effectiveUrlColumnWidth, 300)
            verify(!scrolls())
            screen.resizeColumn(0, 455)
            compare(screen.effectiveUrlColumnWidth, 190)
            verify(scrolls())
        }

        function dragHandle(column, dx) {
            const handle = findChild(headerCell(column), "headerResizeHandle")
            mousePress(handle, 4, handle.height / 2)
            mouseMove(handle, 4 + dx, handle.height / 2, -1, Qt.LeftButton)
            mouseRelease(handle, 4 + dx, handle.height / 2)
        }

        // The frame leaves the URL column 400 px: dragged to 600 it scrolls; a double click on
        // its handle brings back 190, which again just fills the free space.
        function test_urlDragAndReset() {
            compare(screen.effectiveUrlColumnWidth, 400)
            dragHandle(3, 200)
            compare(screen.columnWidths[3], 600)
            tryCompare(headerCell(3), "width", 600)
            verify(scrolls())
            const handle = findChild(headerCell(3), "headerResizeHandle")
            mouseDoubleClickSequence(handle, 4, handle.height / 2)
            compare(screen.columnWidths[3], 190)
            tryCompare(headerCell(3), "width", 400)
            verify(!scrolls())
        }

        function test_dragStopsAtLeast() {
            dragHandle(0, -140)
            compare(screen.columnWidths[0], 50)
            tryCompare(headerCell(0), "width", 50)
        }

        // While it only fills the free space, the stored width is a minimum nobody sees.
        function test_urlDragLeftInFreeSpace() {
            dragHandle(3, -150)
            compare(screen.columnWidths[3], 250)
            tryCompare(headerCell(3), "width", 400)
        }

        function test_resizeWithoutModel() {
            screen.harModel = null
            dragHandle(1, 40)
            compare(screen.columnWidths[1], 112)
        }

        // One get, one raw response read; the same row again asks for nothing.
        function test_clickSelects() {
            rawLoadingSpy.clear()
            rawSpy.clear()
            entrySpy.clear()
            screen.selectEntry(1)
            compare(screen.selectedRow, 1)
            compare(screen.selectedEntry, harReviewModel.get(1))
            compare(screen.selectedEntry.url, "https://alpha.test/form")
            compare(entrySpy.count, 1)
            verify(harReviewModel.rawResponseLoading)
            while (!harReviewModel.rawResponseLoaded)
                rawSpy.wait(10000)
            compare(harReviewModel.rawResponseText, "missing")
            const reads = rawLoadingSpy.count
            const rawChanges = rawSpy.count
            const entry = screen.selectedEntry
            screen.selectEntry(1)
            compare(entrySpy.count, 1)
            verify(screen.selectedEntry === entry)
            compare(rawLoadingSpy.count, reads)
            compare(rawSpy.count, rawChanges)
            verify(harReviewModel.rawResponseLoaded)
        }

        function test_rowNoLongerThere() {
            screen.selectEntry(0)
            compare(screen.selectedRow, 0)
            screen.selectEntry(9)
            expectNothingSelected("a row past the last")
            verify(!harReviewModel.rawResponseLoaded)
            verify(!harReviewModel.rawResponseLoading)
        }

        function test_selectedEntryIsACopy() {
            screen.selectEntry(3)
            const url = screen.selectedEntry.url
            screen.selectedEntry.url = "changed"
            compare(harReviewModel.get(3).url, url)
        }

        // Three keystrokes in one burst: the selection goes at each, the model filters once
        // with all three when the pause has passed.
        function test_typingFiltersOnce() {
            const delay = findChild(screen, "filterDelay")
            filterDelaySpy.target = delay
            filterDelaySpy.clear()
            modelFilterSpy.clear()
            for (const text of ["b", "be", "bet"]) {
                screen.selectEntry(0)
                compare(screen.selectedRow, 0)
                screen.filterText = text
                expectNothingSelected("after \"" + text + "\"")
                verify(delay.running)
            }
            compare(modelFilterSpy.count, 0)
            filterDelaySpy.wait(5000)
            compare(filterDelaySpy.count, 1)
            compare(modelFilterSpy.count, 1)
            compare(harReviewModel.filter, "bet")
            compare(harReviewModel.visibleRequestCount, 2)
            screen.filterText = ""
            filterDelaySpy.wait(5000)
            compare(harReviewModel.filter, "")
            compare(harReviewModel.visibleRequestCount, 4)
        }

        // The text goes to the model as typed; cutting, trimming and matching are the model's.
        function test_filterHandedOverUnchanged() {
            filterDelaySpy.target = findChild(screen, "filterDelay")
            filterDelaySpy.clear()
            screen.filterText = "  ALPHA  "
            filterDelaySpy.wait(5000)
            compare(harReviewModel.filter, "  ALPHA  ")
            compare(harReviewModel.visibleRequestCount, 2)
            screen.filterText = ""
            filterDelaySpy.wait(5000)
        }

        // What changes the rows or the model leaves nothing selected, the raw response gone.
        function test_clearedBy_data() {
            return [
                { tag: "sort", change: () => harReviewModel.sortByColumn(2) },
                { tag: "model's own filter", change: () => { harReviewModel.filter = "gamma" } },
                { tag: "load start", change: () => harFiles.load(harReviewModel, "other") },
                { tag: "emptied", change: () => harFiles.clear(harReviewModel) },
                { tag: "new model", change: () => { screen.harModel = spareHarModel } }
            ]
        }

        function test_clearedBy(data) {
            screen.selectEntry(2)
            compare(screen.selectedRow, 2)
            verify(harReviewModel.rawResponseLoading || harReviewModel.rawResponseLoaded)
            data.change()
            expectNothingSelected(data.tag)
            verify(!harReviewModel.rawResponseLoading && !harReviewModel.rawResponseLoaded)
        }

        // A new source with its rows: the load's end brings the reset that clears again.
        function test_clearedByLoadEnd() {
            screen.selectEntry(0)
            loadAndWait(harReviewModel, "other")
            expectNothingSelected("after the load")
            compare(harReviewModel.totalRequestCount, 2)
        }

        // Without a model nothing is asked and nothing from the old one arrives.
        function test_nullModel() {
            screen.selectEntry(1)
            screen.harModel = null
            expectNothingSelected("model gone")
            screen.selectEntry(0)
            expectNothingSelected("select without a model")
            screen.selectedRow = 2
            harReviewModel.sortByColumn(1)
            compare(screen.selectedRow, 2, "the old model's reset reaches nothing")
            filterDelaySpy.target = findChild(screen, "filterDelay")
            filterDelaySpy.clear()
            modelFilterSpy.clear()
            screen.filterText = "alpha"
            filterDelaySpy.wait(5000)
            compare(modelFilterSpy.count, 0)
            verify(!banner().visible)
            compare(headerCell(0).activeSort, false)
            compare(findChild(headerCell(1), "sortArrow").text, "")
            verify(!findChild(headerCell(1), "headerMouse").enabled)
            screen.filterText = ""
            filterDelaySpy.wait(5000)
        }

        // A model set later gets the search text only at the next change of it.
        function test_modelSetLaterWaitsForText() {
            filterDelaySpy.target = findChild(screen, "filterDelay")
            filterDelaySpy.clear()
            screen.harModel = null
            screen.filterText = "beta"
            filterDelaySpy.wait(5000)
            screen.harModel = harReviewModel
            compare(harReviewModel.filter, "")
            screen.filterText = "beta "
            filterDelaySpy.wait(5000)
            compare(harReviewModel.filter, "beta ")
            screen.filterText = ""
            filterDelaySpy.wait(5000)
        }

        function test_detailToggleColours_data() {
            return [
                { tag: "at rest", mode: 2, hover: false,
                  fill: "#142A4B", border: "#315783", text: "#D8E5F7" },
                { tag: "hovered", mode: 2, hover: true,
                  fill: "#213C66", border: "#4A90E2", text: "#D8E5F7" },
                { tag: "checked", mode: 0, hover: false,
                  fill: "#F9C712", border: "#FFE066", text: "#06111F" },
                { tag: "checked wins over hover", mode: 0, hover: true,
                  fill: "#F9C712", border: "#FFE066", text: "#06111F" }
            ]
        }

        function test_detailToggleColours(data) {
            const item = toggle(data.mode)
            mouseMove(item, item.width / 2, -40)
            if (data.hover)
                mouseMove(item, item.width / 2, 2)
            tryCompare(findChild(item, "toggleMouse"), "containsMouse", data.hover)
            waitForRendering(item)
            const image = grabScene()
            expectPixel(image, item, 6, item.height / 2, data.fill, "fill")
            expectPixel(image, item, item.width / 2, 0, data.border, "border")
            expectTextColour(image, item, Qt.rect(8, 4, item.width - 16, item.height - 8),
                             data.text, "label")
            mouseMove(item, item.width / 2, -40)
        }

        function test_detailToggleSize() {
            const shortest = toggle(0)
            compare(shortest.label, "REQUEST")
            compare(shortest.width, 112)
            compare(shortest.height, 24)
            const longest = toggle(2)
            longest.label = "A label far longer than the smallest width of a toggle"
            waitForRendering(screen)
            const label = findChild(longest, "labelText")
            compare(longest.width, label.implicitWidth + 24)
            verify(longest.width > 112)
            longest.label = "TIMINGS"
            tryCompare(longest, "width", 112)
        }

        // A left click asks for the mode; the mode then stays through what clears the
        // selection.
        function test_detailToggleClicks() {
            toggleClicks.target = toggle(1)
            toggleClicks.clear()
            mouseClick(toggle(1), 5, 5, Qt.RightButton)
            compare(toggleClicks.count, 0)
            compare(screen.detailMode, 0)
            mouseClick(toggle(1))
            compare(toggleClicks.count, 1)
            compare(screen.detailMode, 1)
            verify(toggle(1).checked && !toggle(0).checked && !toggle(2).checked)
            screen.selectEntry(0)
            harReviewModel.sortByColumn(2)
            screen.harModel = spareHarModel
            compare(screen.detailMode, 1)
        }

        // The model's initial sort shows before its first load, but no title sorts yet.
        function test_headerBeforeLoad() {
            screen.harModel = spareHarModel
            verify(!spareHarModel.loaded)
            verify(headerCell(0).activeSort)
            compare(findChild(headerCell(0), "sortArrow").text, "\u2191")
            const sortArea = findChild(headerCell(1), "headerMouse")
            verify(!sortArea.enabled)
            compare(sortArea.cursorShape, Qt.ArrowCursor)
            mouseClick(sortArea)
            compare(spareHarModel.sortColumn, 0)
        }

        function test_headerClicksSort() {
            const click = column => mouseClick(findChild(headerCell(column), "headerMouse"))
            const arrow = column => findChild(headerCell(column), "sortArrow").text
            compare(findChild(headerCell(1), "headerMouse").cursorShape, Qt.PointingHandCursor)
            const steps = [[1, "\u2191"], [1, "\u2193"], [1, "\u2191"], [2, "\u2191"],
                           [7, "\u2191"]]
            for (const [column, expected] of steps) {
                screen.selectEntry(0)
                click(column)
                compare(harReviewModel.sortColumn, column)
                compare(arrow(column), expected)
                verify(headerCell(column).activeSort)
                expectNothingSelected("sorting by " + column)
            }
            compare(arrow(1), "")
            verify(!headerCell(1).activeSort)
            const urls = [0, 1, 2, 3].map(row => harReviewModel.get(row).url)
            compare(urls, ["https://alpha.test/page", "https://alpha.test/form",
                           "https://beta.test/style", "https://beta.test/data"],
                    "waterfall orders by start, as timestamp does")
        }

        // Only the sort area lights the cell; the handle and the 3 px before it do not.
        function test_headerHover_data() {
            return [
                { tag: "title", fromRight: 40, sortArea: true, fill: "#213C66" },
                { tag: "between the areas", fromRight: 9.5, sortArea: false, fill: "#142A4B" },
                { tag: "resize handle", fromRight: 4, sortArea: false, fill: "#142A4B" }
            ]
        }

        function test_headerHover(data) {
            const cell = headerCell(4)
            const sortArea = findChild(cell, "headerMouse")
            const handle = findChild(cell, "headerResizeHandle")
            mouseMove(cell, cell.width / 2, cell.height + 60)
            mouseMove(cell, cell.width - data.fromRight, cell.height / 2)
            tryCompare(sortArea, "containsMouse", data.sortArea)
            compare(handle.containsMouse, data.fromRight <= 8)
            compare(handle.cursorShape, Qt.SplitHCursor)
            const image = grabScene()
            expectPixel(image, cell, 6, cell.height / 2, data.fill, "header cell")
            mouseMove(cell, cell.width / 2, cell.height + 60)
        }

        function test_banner_data() {
            return [
                { tag: "every request", har: "requests", filter: "", shown: false },
                { tag: "filtered", har: "requests", filter: "alpha.test/page", shown: true,
                  fill: "#102B43", colour: "#8AA0BF", text: "Showing 1 of 4 requests." },
                { tag: "limited", har: "limited", filter: "", shown: true,
                  fill: "#3B2E18", colour: "#FFD166",
                  text: "Some display fields were limited. Showing 2 of 2 requests." },
                { tag: "limited and filtered", har: "limited", filter: "short", shown: true,
                  fill: "#3B2E18", colour: "#FFD166",
                  text: "Some display fields were limited. Showing 1 of 2 requests." }
            ]
        }

        function test_banner(data) {
            loadAndWait(harReviewModel, data.har)
            harReviewModel.filter = data.filter
            waitForRendering(screen)
            compare(banner().visible, data.shown)
            if (!data.shown)
                return
            compare(banner().height, 25)
            compare(bannerText().text, data.text)
            const image = grabScene()
            expectPixel(image, banner(), banner().width - 4, 3, data.fill, "banner")
            expectTextColour(image, bannerText(), Qt.rect(0, 0, 200, bannerText().height),
                             data.colour, "banner text")
            keep(image, "banner-" + data.tag.replace(/ /g, "-") + ".png")
        }

        function test_bannerHiddenWhileLoading() {
            harReviewModel.filter = "alpha"
            verify(banner().visible)
            harFiles.load(harReviewModel, "requests")
            verify(!banner().visible)
            loadAndWait(harReviewModel, "requests")
        }

        function test_grab() {
            harReviewModel.filter = "alpha"
            screen.resizeColumn(0, 180)
            waitForRendering(screen)
            const image = grabScene()
            keep(image, "harreview.png")
            expectPixel(image, headerCell(0), headerCell(0).width / 2, 5, "#F9C712",
                        "active sort border")
            expectPixel(image, headerCell(1), 6, 16, "#142A4B", "header cell")
        }
    }
}
