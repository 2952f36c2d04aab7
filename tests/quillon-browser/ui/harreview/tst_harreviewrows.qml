import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The HAR review's request rows over the real HAR review model: their cells under the header,
// status colours, waterfall bars, background colours, clicks and wheel, the table's scroll
// bars and the message shown when there is nothing to list.
Item {
    id: scene
    width: 1110
    height: 620

    HarReview {
        id: screen
        width: parent.width
        height: parent.height
        harModel: harReviewModel
    }

    SignalSpy { id: rawLoadingSpy; target: harReviewModel; signalName: "rawResponseLoadingChanged" }
    SignalSpy { id: entrySpy; target: screen; signalName: "selectedEntryChanged" }

    HarReviewCase {
        name: "HarReviewRows"

        readonly property var defaults: [155, 72, 78, 190, 90, 65, 65, 105]

        function list() { return findChild(screen, "requestList") }
        function frame() { return findChild(screen, "tableFrame") }
        function flick() { return findChild(screen, "tableHorizontalFlick") }
        function row(index) { return list().itemAtIndex(index) }
        function cell(index, name) { return findChild(row(index), name) }
        function bar(index) { return cell(index, "waterfallBar") }
        function verticalBar() { return findChild(screen, "requestVerticalBar") }
        function horizontalBar() { return findChild(screen, "tableHorizontalBar") }
        function emptyState() { return findChild(screen, "emptyState") }
        function emptyText() { return findChild(screen, "emptyStateText") }
        function headerCell(column) { return findChild(screen, "headerCell" + column) }

        function rowOfUrl(url) {
            for (let i = 0; i < harReviewModel.visibleRequestCount; ++i) {
                if (harReviewModel.get(i).url === url)
                    return i
            }
            fail("no row shows " + url)
        }

        // The rows are laid out once the list has polished; a reused row may still carry
        // the last width.
        function settle() {
            const count = screen.harModel ? screen.harModel.visibleRequestCount : 0
            tryVerify(() => list().count === count
                      && (list().count === 0 || (row(0) && row(0).width === list().width)),
                      5000, "the rows are laid out")
            waitForRendering(screen)
        }

        function moveAway() {
            mouseMove(screen, screen.width / 2, screen.height - 5)
        }

        // Each case starts from the four recorded requests in file order, unfiltered, with
        // nothing selected, the default widths, the list at its top and the table at its left.
        function init() {
            screen.harModel = harReviewModel
            showHar(harReviewModel, "requests")
            screen.columnWidths = defaults.slice()
            scene.width = 1110
            screen.clearSelection()
            moveAway()
            settle()
            list().contentY = list().originY
            flick().contentX = 0
        }

        // Width 105, the default of the waterfall column.
        function test_waterfallGeometry_data() {
            return [
                { tag: "no width", start: 0.25, width: 0, x: 25.75, barWidth: 2 },
                { tag: "start at the end", start: 1, width: 0, x: 103, barWidth: 2 },
                { tag: "whole span", start: 0, width: 1, x: 0, barWidth: 105 },
                { tag: "cut at the edge", start: 0.5, width: 0.8, x: 51.5, barWidth: 53.5 },
                { tag: "inside", start: 0.2, width: 0.5, x: 20.6, barWidth: 52.5 },
                { tag: "negative start", start: -0.5, width: 0.1, x: 0, barWidth: 10.5 },
                { tag: "negative width", start: 0.5, width: -1, x: 51.5, barWidth: 2 },
                { tag: "start not a number", start: NaN, width: 0.1, x: 0, barWidth: 10.5 },
                { tag: "width not a number", start: 0, width: NaN, x: 0, barWidth: 2 },
                { tag: "infinite start", start: Infinity, width: 0.1, x: 0, barWidth: 10.5 },
                { tag: "infinite width", start: 0, width: -Infinity, x: 0, barWidth: 2 },
                { tag: "start past the end", start: 3, width: 1, x: 103, barWidth: 2 },
                { tag: "missing", start: undefined, width: undefined, x: 0, barWidth: 2 }
            ]
        }

        function test_waterfallGeometry(data) {
            const geometry = screen.waterfallBar(data.start, data.width, 105)
            fuzzyCompare(geometry.x, data.x, 1e-9, "x")
            fuzzyCompare(geometry.width, data.barWidth, 1e-9, "width")
        }

        function test_waterfallInNarrowCell() {
            const geometry = screen.waterfallBar(0.5, 0.5, 1)
            compare(geometry.x, 0)
            compare(geometry.width, 1, "never past the cell's edge")
        }

        // The drawn bars place each request on the HAR's span, and a wider column stretches
        // every bar alike.
        function test_waterfallBarsOfTheModel_data() {
            return [{ tag: "default width", width: 105 }, { tag: "widened", width: 300 }]
        }

        function test_waterfallBarsOfTheModel(data) {
            screen.resizeColumn(7, data.width)
            settle()
            tryCompare(cell(0, "waterfall"), "width", data.width)
            for (let i = 0; i < 4; ++i) {
                const entry = harReviewModel.get(i)
                const waterfall = cell(i, "waterfall")
                compare(waterfall.height, 18)
                verify(waterfall.clip)
                compare(waterfall.safeStart, entry.waterfallStartRatio)
                compare(waterfall.safeWidth, entry.waterfallWidthRatio)
                const x = entry.waterfallStartRatio * (data.width - 2)
                fuzzyCompare(bar(i).x, x, 1e-6, "row " + i + " x")
                fuzzyCompare(bar(i).width, Math.min(data.width - x,
                                                    Math.max(2, entry.waterfallWidthRatio
                                                                    * data.width)),
                             1e-6, "row " + i + " width")
                compare(bar(i).height, 8)
                compare(findChild(waterfall, "waterfallTrack").width, data.width)
            }
            verify(bar(1).x > bar(0).x, "the later request starts further right")
        }

        // Cells are as wide as their header cells and stand under them, also with a column
        // widened.
        function test_cellsUnderTheHeader_data() {
            return [{ tag: "default widths", column: -1 }, { tag: "type widened", column: 4 }]
        }

        function test_cellsUnderTheHeader(data) {
            if (data.column >= 0)
                screen.resizeColumn(data.column, 200)
            settle()
            const names = ["timestampCell", "statusCell", "methodCell", "urlCell", "typeCell",
                           "sizeCell", "timeCell", "waterfall"]
            for (let column = 0; column < names.length; ++column) {
                const item = cell(2, names[column])
                const header = headerCell(column)
                tryCompare(item, "width", screen.effectiveColumnWidth(column))
                compare(item.width, header.width, names[column] + " width")
                compare(item.mapToItem(screen, 0, 0).x, header.mapToItem(screen, 0, 0).x,
                        names[column] + " x")
            }
            compare(row(2).width, list().width)
            compare(row(2).height, 34)
        }

        function test_cellTexts() {
            const entry = harReviewModel.get(0)
            const expected = [
                ["timestampCell", entry.startedDateTime, 8, false, "#D8E5F7", Text.ElideRight],
                ["statusCell", "200", 9, true, "#81C784", Text.ElideNone],
                ["methodCell", "GET", 9, true, "#D8E5F7", Text.ElideRight],
                ["urlCell", "https://alpha.test/page", 9, false, "#D8E5F7", Text.ElideMiddle],
                ["typeCell", "text/html", 8, false, "#8AA0BF", Text.ElideRight],
                ["sizeCell", "12 B", 8, false, "#D8E5F7", Text.ElideNone],
                ["timeCell", "3 ms", 8, false, "#D8E5F7", Text.ElideNone]
            ]
            for (const [name, text, points, bold, colour, elide] of expected) {
                const item = cell(0, name)
                compare(item.text, text, name)
                compare(item.font.pointSize, points, name + " size")
                compare(item.font.bold, bold, name + " bold")
                verify(Qt.colorEqual(item.color, colour), name + " colour " + item.color)
                compare(item.elide, elide, name + " elide")
                compare(item.textFormat, Text.PlainText, name + " plain")
                compare(item.maximumLineCount, 1, name + " one line")
            }
            compare(cell(0, "sizeCell").horizontalAlignment, Text.AlignRight)
            compare(cell(0, "timeCell").horizontalAlignment, Text.AlignRight)
            verify(entry.startedDateTime.length > 0)
        }

        // Statuses 1 to 299 green, 300 to 399 yellow, others and flagged entries red.
        function test_statusColours_data() {
            return [
                { tag: "ok", har: "requests", url: "https://alpha.test/page", text: "200",
                  colour: "#81C784", bar: "#F9C712", size: "12 B" },
                { tag: "created", har: "requests", url: "https://beta.test/data", text: "201",
                  colour: "#81C784", bar: "#F9C712", size: "2 B" },
                { tag: "not found", har: "requests", url: "https://alpha.test/form",
                  text: "404", colour: "#FF8A80", bar: "#E57373", size: "7 B" },
                { tag: "redirect", har: "statuses", url: "https://moved.test/", text: "301",
                  colour: "#FFD166", bar: "#F9C712", size: "0 B" },
                { tag: "never answered", har: "statuses", url: "https://silent.test/",
                  text: "ERR", colour: "#FF8A80", bar: "#E57373", size: "Unknown" },
                { tag: "body never came", har: "statuses", url: "https://cut.test/",
                  text: "200", colour: "#FF8A80", bar: "#E57373", size: "Unknown" }
            ]
        }

        function test_statusColours(data) {
            showHar(harReviewModel, data.har)
            settle()
            const index = rowOfUrl(data.url)
            const status = cell(index, "statusCell")
            compare(status.text, data.text)
            verify(Qt.colorEqual(status.color, data.colour), "status " + status.color)
            verify(Qt.colorEqual(bar(index).color, data.bar), "bar " + bar(index).color)
            compare(cell(index, "sizeCell").text, data.size)
            const image = grabScene()
            expectTextColour(image, status, Qt.rect(0, 0, status.width, status.height),
                             data.colour, "status text")
            const drawn = bar(index)
            expectPixel(image, drawn, drawn.width / 2, drawn.height / 2, data.bar, "bar")
            expectPixel(image, cell(index, "waterfall"), 100, 9,
                        drawn.x + drawn.width >= 101 ? data.bar : "#19304E", "track end")
        }

        // Selection over hover over the alternating colours; the first row has the surface.
        function test_rowBackground_data() {
            return [
                { tag: "first", selected: -1, hovered: -1, index: 0, colour: "#071426" },
                { tag: "second", selected: -1, hovered: -1, index: 1, colour: "#0B1A2E" },
                { tag: "third", selected: -1, hovered: -1, index: 2, colour: "#071426" },
                { tag: "hovered", selected: -1, hovered: 1, index: 1, colour: "#172D4B" },
                { tag: "hovered first", selected: -1, hovered: 0, index: 0, colour: "#172D4B" },
                { tag: "beside the hovered", selected: -1, hovered: 2, index: 1,
                  colour: "#0B1A2E" },
                { tag: "selected", selected: 2, hovered: -1, index: 2, colour: "#29466F" },
                { tag: "selected and hovered", selected: 1, hovered: 1, index: 1,
                  colour: "#29466F" },
                { tag: "beside the selected", selected: 2, hovered: -1, index: 3,
                  colour: "#0B1A2E" }
            ]
        }

        function test_rowBackground(data) {
            if (data.selected >= 0)
                screen.selectEntry(data.selected)
            if (data.hovered >= 0) {
                mouseMove(row(data.hovered), 20, 17)
                tryCompare(findChild(row(data.hovered), "rowMouse"), "containsMouse", true)
            }
            const item = row(data.index)
            verify(Qt.colorEqual(item.color, data.colour), "row colour " + item.color)
            const image = grabScene()
            // In the gap after the timestamp, above the text.
            expectPixel(image, item, screen.effectiveColumnWidth(0) + 4, 3, data.colour,
                        "row background")
            expectPixel(image, item, item.width / 2, 33, "#1C3557", "separator")
            if (data.tag === "selected and hovered")
                keep(image, "harreview-rows-selected-hovered.png")
        }

        function test_hoverLeaves() {
            mouseMove(row(1), 20, 17)
            tryVerify(() => Qt.colorEqual(row(1).color, "#172D4B"))
            moveAway()
            tryVerify(() => Qt.colorEqual(row(1).color, "#0B1A2E"), 5000, "hover colour gone")
        }

        // A left click selects and reads the body once; the selected row again asks nothing,
        // and neither does another button.
        function test_clickSelects() {
            rawLoadingSpy.clear()
            entrySpy.clear()
            mouseClick(row(2), 30, 17, Qt.RightButton)
            compare(screen.selectedRow, -1, "a right click selects nothing")
            mouseClick(row(2), 30, 17)
            compare(screen.selectedRow, 2)
            compare(screen.selectedEntry.url, "https://beta.test/style")
            compare(list().currentIndex, 2)
            verify(harReviewModel.rawResponseLoading)
            waitForRawResponse(harReviewModel)
            compare(harReviewModel.rawResponseText, "body{}")
            const loads = rawLoadingSpy.count
            const entries = entrySpy.count
            mouseClick(row(2), 60, 10)
            compare(screen.selectedRow, 2)
            compare(rawLoadingSpy.count, loads, "no second read of the body")
            compare(entrySpy.count, entries, "the entry is not taken again")
            verify(harReviewModel.rawResponseLoaded)
            mouseClick(row(0), 30, 17)
            compare(screen.selectedRow, 0)
            waitForRawResponse(harReviewModel)
            compare(harReviewModel.rawResponseText, "<p>alpha</p>")
        }

        // A click on a row cut by the list's bottom edge brings it fully into view.
        function test_clickShowsRowInFull() {
            showHar(harReviewModel, "many")
            settle()
            const view = list()
            let index = 0
            while ((index + 1) * 34 <= view.height)
                ++index
            verify((index + 1) * 34 > view.height && index * 34 < view.height,
                   "row " + index + " is cut")
            mouseClick(row(index), 30, 5)
            compare(screen.selectedRow, index)
            tryCompare(view, "contentY", (index + 1) * 34 - view.height + view.originY)
            waitForRawResponse(harReviewModel)
        }

        // A press that becomes a drag scrolls instead of selecting: up and down the rows,
        // sideways the whole table.
        function test_dragScrolls_data() {
            return [
                { tag: "vertical", dx: 0, dy: -150 },
                { tag: "sideways", dx: -150, dy: 0 }
            ]
        }

        function test_dragScrolls(data) {
            scene.width = 800
            showHar(harReviewModel, "many")
            settle()
            tryVerify(() => flick().contentWidth > flick().width + 1, 5000, "scrolls sideways")
            rawLoadingSpy.clear()
            mouseDrag(row(4), 200, 17, data.dx, data.dy)
            if (data.dy !== 0)
                tryVerify(() => list().contentY > list().originY + 50, 5000, "the rows moved")
            else
                tryVerify(() => flick().contentX > 50, 5000, "the table moved sideways")
            compare(screen.selectedRow, -1)
            compare(rawLoadingSpy.count, 0, "no body read")
            list().cancelFlick()
            flick().cancelFlick()
        }

        // A wheel event flicks the rows, never the table sideways; no vertical delta flicks
        // towards the end.
        function test_wheel_data() {
            return [
                { tag: "up", x: 0, y: 120, towardsEnd: false },
                { tag: "down", x: 0, y: -120, towardsEnd: true },
                { tag: "sideways tilt", x: 120, y: 0, towardsEnd: true },
                { tag: "sideways the other way", x: -120, y: 0, towardsEnd: true }
            ]
        }

        function test_wheel(data) {
            scene.width = 800
            showHar(harReviewModel, "many")
            settle()
            const view = list()
            tryVerify(() => flick().contentWidth > flick().width + 1, 5000, "scrolls sideways")
            flick().contentX = 20
            const middle = view.originY + (view.contentHeight - view.height) / 2
            view.contentY = middle
            mouseWheel(view, view.width / 2, view.height / 2, data.x, data.y)
            verify(view.flicking || view.moving, "the rows flick")
            if (data.towardsEnd)
                tryVerify(() => view.contentY > middle + 20, 5000, "towards the end")
            else
                tryVerify(() => view.contentY < middle - 20, 5000, "towards the top")
            compare(flick().contentX, 20, "the table stays where it was sideways")
            view.cancelFlick()
        }

        // Rows show in the list alone: in the frame, right of the rows, under the header, or
        // under the notice too.
        function test_verticalBar_data() {
            return [
                { tag: "every request", filter: "", banner: false, top: 34 },
                { tag: "filtered", filter: "item-1", banner: true, top: 59 }
            ]
        }

        function test_verticalBar(data) {
            showHar(harReviewModel, "many")
            harReviewModel.filter = data.filter
            settle()
            const banner = findChild(screen, "harNoticeBanner")
            compare(banner.visible, data.banner)
            const bar = verticalBar()
            tryCompare(bar, "visible", true)
            verify(list().contentHeight > list().height + 1)
            const place = bar.mapToItem(frame(), 0, 0)
            compare(place.y, data.top)
            compare(place.x + bar.width, frame().width - 1)
            compare(bar.width, 12)
            compare(place.y + bar.height, flick().y + flick().height - 2)
            compare(bar.target, list())
            const image = grabScene()
            expectPixel(image, bar, 0, bar.height / 2, "#315783", "track border")
            expectPixel(image, bar, 6, 10, "#4F6F9A", "thumb at the top")
            keep(image, "harreview-rows-scrolled-" + data.tag.replace(/ /g, "-") + ".png")
        }

        // The bar stays in the frame while the table scrolls sideways.
        function test_verticalBarStaysSideways() {
            scene.width = 800
            showHar(harReviewModel, "many")
            settle()
            tryVerify(() => flick().contentWidth > flick().width + 1)
            const before = verticalBar().mapToItem(frame(), 0, 0)
            flick().contentX = flick().contentWidth - flick().width
            compare(verticalBar().mapToItem(frame(), 0, 0), before)
            waitForRendering(screen)
            const image = grabScene()
            keep(image, "harreview-rows-sideways.png")
            expectPixel(image, row(0), row(0).width - 4, 3, "#071426", "the table's right end")
        }

        // The most requests a HAR may hold: the bar's thumb dragged down reaches the last, and
        // rows are made for what shows, not one per request.
        function test_largestHarScrolls() {
            harFiles.load(harReviewModel, "largest")
            tryVerify(() => !harReviewModel.loading, 120000, "the largest HAR read")
            verify(harReviewModel.loaded, harReviewModel.errorString)
            compare(harReviewModel.visibleRequestCount, 100000)
            settle()
            const bar = verticalBar()
            mouseDrag(bar, 6, 4, 0, bar.height)
            tryVerify(() => list().atYEnd, 5000, "the list at its end")
            const last = row(99999)
            verify(last, "the last request has its row")
            compare(findChild(last, "urlCell").text, "https://largest.test/item-99999")
            verify(list().contentItem.children.length < 100,
                   list().contentItem.children.length + " rows made")
            keep(grabScene(), "harreview-rows-largest-end.png")
        }

        function test_noVerticalBarForFewRows() {
            verify(list().contentHeight <= list().height + 1)
            verify(!verticalBar().visible)
        }

        function test_horizontalBar_data() {
            return [
                { tag: "wide", width: 1110, shown: false, flickMargin: 0 },
                { tag: "narrow", width: 800, shown: true, flickMargin: 13 }
            ]
        }

        function test_horizontalBar(data) {
            scene.width = data.width
            settle()
            const bar = horizontalBar()
            tryCompare(bar, "visible", data.shown)
            compare(flick().anchors.bottomMargin, data.flickMargin)
            compare(bar.target, flick())
            if (!data.shown)
                return
            const place = bar.mapToItem(frame(), 0, 0)
            compare(place.x, 10)
            compare(place.x + bar.width, frame().width - 14)
            compare(place.y + bar.height, frame().height - 1)
            compare(bar.height, 12)
        }

        function test_emptyState_data() {
            return [
                { tag: "no model", state: "none", text: "HAR is not available",
                  colour: "#8AA0BF" },
                { tag: "not loaded", state: "spare", text: "HAR is not available",
                  colour: "#8AA0BF" },
                { tag: "broken", state: "broken",
                  text: "Invalid HAR JSON: incomplete document.", colour: "#FF8A80" },
                { tag: "nothing matches", state: "filtered", text: "No matching requests",
                  colour: "#8AA0BF" }
            ]
        }

        function test_emptyState(data) {
            if (data.state === "none")
                screen.harModel = null
            else if (data.state === "spare")
                screen.harModel = spareHarModel
            else if (data.state === "broken")
                loadHar(harReviewModel, "broken")
            else
                harReviewModel.filter = "no request has this"
            settle()
            const message = emptyState()
            tryCompare(message, "visible", true)
            compare(emptyText().text, data.text)
            verify(Qt.colorEqual(emptyText().color, data.colour), "colour " + emptyText().color)
            compare(emptyText().font.pointSize, 11)
            verify(emptyText().font.bold)
            compare(emptyText().textFormat, Text.PlainText)
            compare(emptyText().wrapMode, Text.WordWrap)
            compare(message.width, Math.min(frame().width - 40, 520))
            const centre = message.mapToItem(frame(), message.width / 2, message.height / 2)
            fuzzyCompare(centre.x, frame().width / 2, 1)
            fuzzyCompare(centre.y, frame().height / 2, 1)
            verify(!verticalBar().visible, "no bar over nothing")
            const image = grabScene()
            expectTextColour(image, emptyText(), Qt.rect(0, 0, emptyText().width,
                                                         emptyText().height),
                             data.colour, "message")
            keep(image, "harreview-rows-empty-" + data.tag.replace(/ /g, "-") + ".png")
        }

        // The load's own message stands while it runs, and a good load clears an error.
        function test_emptyStateWhileLoading() {
            loadHar(harReviewModel, "broken")
            verify(emptyState().visible)
            harFiles.load(harReviewModel, "requests")
            verify(harReviewModel.loading)
            compare(emptyText().text, "Loading HAR...")
            verify(Qt.colorEqual(emptyText().color, "#8AA0BF"))
            tryVerify(() => !harReviewModel.loading, 10000)
            settle()
            verify(!emptyState().visible, "rows again, no message")
            compare(list().count, 4)
        }

        // A narrow frame narrows the message's column.
        function test_emptyStateNarrowFrame() {
            scene.width = 300
            screen.harModel = null
            settle()
            compare(emptyState().width, frame().width - 40)
        }

        function test_sortedGrab() {
            sortBy(harReviewModel, 1, Qt.DescendingOrder)
            settle()
            compare(cell(0, "statusCell").text, "404")
            compare(cell(3, "statusCell").text, "200")
            const image = grabScene()
            keep(image, "harreview-rows-sorted.png")
            expectPixel(image, headerCell(1), headerCell(1).width / 2, 5, "#F9C712",
                        "active sort")
        }
    }
}
