import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 1100
    height: 640
    color: "#0A182B"

    // The body is the table less 10 px on the left and 14 on the right.
    readonly property int bodyInset: 24

    Component {
        id: tableComponent

        Table {
            x: 20
            y: 20
            width: 824
            height: 400
            // As both owners do: the model sorts.
            onSort: col => model.sort(col)
        }
    }

    // A plain label of the cells' font, for the width their texts take when shown as written.
    QuillonText {
        id: plainReference
        visible: false
        textFormat: Text.PlainText
        font.pointSize: 9
    }

    ThemeCase {
        id: testCase
        name: "Table"

        property var events: []

        function initTestCase() {
            compare(tables.error, "", "the acquisition database of the request table")
        }

        function init() {
            events = []
            quillon.isScreenshot = false
            quillon.mailController = null
            mouseMove(root, root.width - 5, root.height - 5)
        }

        function part(table, name) {
            return findChild(table, name)
        }

        function body(table) {
            return part(table, "tableView")
        }

        // A table drawn and laid out, whose signals go into `events`.
        function makeTable(model, properties) {
            const table = createTemporaryObject(tableComponent, root,
                                                Object.assign({ model: model }, properties))
            verify(table)
            table.selectionChanged.connect(row => events.push("selectionChanged " + row))
            table.sort.connect(col => events.push("sort " + col))
            waitForRendering(table)
            return table
        }

        function mailTable(count, properties) {
            const controller = tables.mailController(count)
            return { controller: controller,
                     table: makeTable(controller.model, properties || {}) }
        }

        function head(table, column) {
            const header = part(table, "horizontalHeader")
            const item = header.itemAtCell(Qt.point(column, 0))
            verify(item, "header cell " + column)
            return item
        }

        function headPart(table, column, name) {
            return findChild(head(table, column), name)
        }

        // The header reloads its cells a frame or more after the model's reset.
        function tryHeadValue(table, column, name, property, value) {
            const header = part(table, "horizontalHeader")
            tryVerify(() => {
                const item = header.itemAtCell(Qt.point(column, 0))
                const found = item ? findChild(item, name) : null
                return found !== null && String(found[property]) === value
            }, 5000, "header cell " + column + ": " + name + "." + property + " " + value)
        }

        function cell(table, column, row) {
            const item = body(table).itemAtCell(Qt.point(column, row))
            verify(item, "cell " + column + ", " + row)
            return item
        }

        function cellPart(table, column, row, name) {
            return findChild(cell(table, column, row), name)
        }

        function clickCell(table, column, row) {
            const target = cellPart(table, column, row, "cellMouse")
            mouseClick(target, 60, target.height / 2)
        }

        function storedWidth(table, column) {
            return table.model.headerData(column, Qt.Horizontal, Qt.SizeHintRole)
        }

        // The widths the body lays out, of the columns it has loaded, and the ones it would.
        function shownWidths(table) {
            const view = body(table)
            let widths = []
            for (let c = 0; c < table.model.columnCount(); ++c)
                widths.push(view.isColumnLoaded(c) ? view.columnWidth(c)
                                                   : view.columnWidthProvider(c))
            return widths
        }

        function compareWidths(actual, expected, what) {
            compare(actual.length, expected.length, what + ": columns")
            for (let c = 0; c < expected.length; ++c)
                fuzzyCompare(actual[c], expected[c], 0.01, what + ": column " + c)
        }

        // The pointer travels by steps from the point to the point moved by dx, then lets go.
        function drag(item, x, y, dx) {
            const start = item.mapToItem(root, x, y)
            mousePress(root, start.x, start.y)
            const steps = 8
            for (let i = 1; i <= steps; ++i)
                mouseMove(root, start.x + dx * i / steps, start.y, -1, Qt.LeftButton)
            mouseRelease(root, start.x + dx, start.y)
        }

        function dragHandle(table, column, dx) {
            const handle = table.reviewStyle ? headPart(table, column, "reviewResizeHandle")
                                             : headPart(table, column, "headerResizeHandle")
            drag(handle, Math.floor(handle.width / 2), handle.height / 2, dx)
            waitForRendering(table)
        }

        // The Part's cases: the first columns keep their stored widths and the last takes the
        // rest; a resize settles in the one layout the body does at once.
        function test_columnWidths_data() {
            return [
                { tag: "review, 800 px", review: true, table: "request", body: 800,
                  shown: [150, 100, 100, 150, 100, 200] },
                { tag: "review, 500 px", review: true, table: "request", body: 500,
                  shown: [150, 100, 100, 150, 100, 500 / 6] },
                { tag: "review, no widths, 1000 px", review: true, table: "plain", body: 1000,
                  shown: [250, 250, 250, 250], stored: [-1, -1, -1, -1] },
                { tag: "standard, 700 px", review: false, table: "mail", body: 700,
                  shown: [100, 150, 150, 150, 150, 50], stored: [100, 150, 150, 150, 150, 0] },
                { tag: "standard, 900 px", review: false, table: "mail", body: 900,
                  shown: [100, 150, 150, 150, 150, 200],
                  stored: [100, 150, 150, 150, 150, 200] }
            ]
        }
        function test_columnWidths(data) {
            const model = data.table === "request" ? tables.requestTable()
                        : data.table === "plain" ? tables.plainTable(4)
                        : tables.mailController(3).model
            const table = makeTable(model, { reviewStyle: data.review,
                                             width: data.body + root.bodyInset + 250 })
            table.width = data.body + root.bodyInset
            compare(body(table).width, data.body)
            compareWidths(shownWidths(table), data.shown, "right after the resize")
            waitForRendering(table)
            compareWidths(shownWidths(table), data.shown, "drawn")
            for (let c = 0; c < data.shown.length; ++c) {
                if (body(table).isColumnLoaded(c))
                    fuzzyCompare(head(table, c).width, data.shown[c], 0.01, "header cell " + c)
            }
            if (data.stored) {
                for (let c = 0; c < data.stored.length; ++c)
                    compare(storedWidth(table, c), data.stored[c], "stored width " + c)
            }
            const total = data.shown.reduce((a, b) => a + b, 0) - (data.shown.length - 1)
            compare(part(table, "tableHorizontalBar").visible, data.review && total > data.body + 1)
        }

        function test_emptyModel() {
            const table = mailTable(0).table
            compare(body(table).rows, 0)
            compare(part(table, "horizontalHeader").columns, 6, "the header row alone")
            table.resetSelection()
            compare(events, ["selectionChanged -1"])
            keyClick(Qt.Key_Down)
            compare(table.selectedRow, -1)
        }

        function test_imageCellShowsText() {
            const table = makeTable(tables.plainTable(2), { reviewStyle: true })
            compare(table.model.data(table.model.index(0, 1), Qt.WhatsThisRole), "image")
            const shown = cellPart(table, 1, 0, "cellText")
            compare(shown.text, "first B")
            verify(shown.visible)
        }

        function test_withoutModel() {
            const table = makeTable(undefined, { reviewStyle: true })
            compare(body(table).columns, 0)
            table.resetSelection()
            compare(events, ["selectionChanged -1"])
        }

        // The request table opens newest first: its arrow points down; a click sorts oldest
        // first and points it up. Only sortIndex is framed and carries the arrow.
        function test_reviewHeaderClickSorts() {
            const table = makeTable(tables.requestTable(), { reviewStyle: true })
            const model = table.model
            compare(model.getProperty(0, 3), "text/<i>html</i>", "newest first")
            compare(headPart(table, 0, "sortArrow").text, "\u2193")
            clickCell(table, 1, 3)
            compare(table.selectedRow, 3)
            events = []

            body(table).contentY = 60
            mouseClick(headPart(table, 0, "reviewHeaderMouse"))
            compare(events, ["selectionChanged -1", "sort 0"])
            compare(table.sortIndex, 0)
            compare(table.selectedRow, -1)
            compare(body(table).contentY, body(table).originY, "back at the first row")
            compare(model.getProperty(0, 3), "text/plain", "oldest first")
            tryCompare(table, "hoveredRow", -1, 5000, "the hovered row's cells are gone")
            tryHeadValue(table, 0, "sortArrow", "text", "\u2191")

            events = []
            mouseClick(headPart(table, 2, "reviewHeaderMouse"))
            compare(events, ["selectionChanged -1", "sort 2"])
            compare(table.sortIndex, 2)
            compare(model.getProperty(0, 2), "500", "the first sort of a text column descends")
            tryHeadValue(table, 2, "sortArrow", "text", "\u2193")
            for (let c = 0; c < model.columnCount(); ++c) {
                const current = c === 2
                compare(headPart(table, c, "sortArrow").visible, current, "arrow " + c)
                compare(headPart(table, c, "headBackground").border.width, current ? 1 : 0,
                        "frame " + c)
            }
            compare(headPart(table, 2, "sortArrow").text, "\u2193")
            const image = grabScene()
            keep(image, "table-review-sorted-by-status.png")
            const frame = headPart(table, 2, "headBackground")
            expectPixel(image, frame, frame.width / 2, 0, "#F9C712", "frame of the sort column")
        }

        // The mail list is ordered by time, yet only column 0, sortIndex, is highlighted; the
        // icon button sorts, and its icon loads from the name without extension.
        function test_standardHeaderSortButton() {
            const made = mailTable(5)
            const table = made.table
            const model = table.model
            const icon = c => headPart(table, c, "sortIcon")
            for (let c = 0; c < model.columnCount(); ++c) {
                compare(icon(c).status, Image.Ready, "icon " + c)
                compare(icon(c).color, Qt.color(c === 0 ? "#F9C712" : "#7FA2D0"), "tint " + c)
            }
            compare(icon(1).source, "qrc:/svg/order_ascending")
            compare(model.getProperty(0, 5), "Invoice March", "oldest first")

            mouseClick(headPart(table, 1, "sortMouse"))
            compare(events, ["selectionChanged -1", "sort 1"])
            compare(table.sortIndex, 1)
            tryHeadValue(table, 1, "sortIcon", "source", "qrc:/svg/order_descending")
            compare(icon(1).status, Image.Ready)
            compare(model.getProperty(0, 5), "Photos", "newest first")
            mouseMove(root, root.width - 5, root.height - 5)
            for (let c = 0; c < model.columnCount(); ++c)
                compare(icon(c).color, Qt.color(c === 1 ? "#F9C712" : "#7FA2D0"), "tint " + c)
            mouseMove(icon(3), 12, 12)
            tryCompare(icon(3), "color", Qt.color("#F9C712"))
            const image = grabScene()
            keep(image, "table-standard-sorted-by-time.png")
            expectColourIn(image, icon(1), Qt.rect(2, 2, 20, 20), "#F9C712", "current icon")
            expectColourIn(image, icon(2), Qt.rect(2, 2, 20, 20), "#7FA2D0", "icon at rest")
        }

        function test_reviewHandles() {
            const table = makeTable(tables.requestTable(), { reviewStyle: true, width: 824 })
            const automatic = Math.max(50, 800 / 6)
            dragHandle(table, 1, -300)
            compare(storedWidth(table, 1), 50)
            compare(body(table).columnWidth(1), 50)

            const handle = headPart(table, 1, "reviewResizeHandle")
            mouseDoubleClickSequence(handle, 4, 10)
            waitForRendering(table)
            compare(storedWidth(table, 1), -1)
            fuzzyCompare(body(table).columnWidth(1), automatic, 0.01)

            // The last column: never narrower than the space left, wider shows the bar.
            const restored = tables.requestTable()
            table.model = restored
            waitForRendering(table)
            compare(body(table).columnWidth(5), 200)
            dragHandle(table, 5, -80)
            compare(body(table).columnWidth(5), 200)
            verify(!part(table, "tableHorizontalBar").visible)
            dragHandle(table, 5, 150)
            compare(storedWidth(table, 5), 350)
            compare(body(table).columnWidth(5), 350)
            verify(part(table, "tableHorizontalBar").visible, "the columns overflow the body")
            keep(grabScene(), "table-review-last-column-wide.png")
        }

        function test_standardHandles() {
            const table = mailTable(3).table
            verify(!headPart(table, 0, "headerResizeHandle").visible, "no handle on column 0")
            verify(headPart(table, 1, "headerResizeHandle").visible)

            const handle = headPart(table, 2, "headerResizeHandle")
            mousePress(handle, 2, 10)
            mouseRelease(handle, 2, 10)
            compare(storedWidth(table, 2), 150, "a press without movement")

            dragHandle(table, 2, 40)
            compare(storedWidth(table, 2), 184)
            const back = headPart(table, 2, "headerResizeHandle")
            // Out and back: the column ends 6 px narrower than at the press.
            const start = back.mapToItem(root, 2, 10)
            mousePress(root, start.x, start.y)
            mouseMove(root, start.x + 30, start.y, -1, Qt.LeftButton)
            mouseMove(root, start.x, start.y, -1, Qt.LeftButton)
            mouseRelease(root, start.x, start.y)
            compare(storedWidth(table, 2), 178)
            compare(body(table).columnWidth(2), 178)

            // The last column takes the rest at every layout, whatever its handle did.
            const rest = 800 - (100 + 150 + 178 + 150 + 150)
            compare(storedWidth(table, 5), rest)
            dragHandle(table, 5, -30)
            compare(storedWidth(table, 5), rest)
            compare(body(table).columnWidth(5), rest)
        }

        function test_keys() {
            const table = mailTable(4).table
            body(table).forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(events, [], "no selection: Down does nothing")
            clickCell(table, 2, 0)
            verify(body(table).activeFocus, "a click gives the body the focus")
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(events, ["selectionChanged 0", "selectionChanged 1", "selectionChanged 2"])
            clickCell(table, 5, 3)
            events = []
            keyClick(Qt.Key_Down)
            compare(events, [], "Down on the last row")
            compare(table.selectedRow, 3)
            keyClick(Qt.Key_Up)
            compare(events, ["selectionChanged 2"])
        }

        // A flick of 500 px/s runs v² / 2a before the deceleration stops it.
        function test_wheel_data() {
            return [{ tag: "down", x: 0, y: -120, first: 0, towardsEnd: true },
                    { tag: "horizontal", x: -120, y: 0, first: 0, towardsEnd: true },
                    { tag: "up", x: 0, y: 120, first: 300, towardsEnd: false },
                    { tag: "up at the top", x: 0, y: 120, first: 0, towardsEnd: false }]
        }
        function test_wheel(data) {
            const table = mailTable(40).table
            const view = body(table)
            verify(view.contentHeight > view.height + 300)
            view.contentY = data.first
            const travel = 500 * 500 / (2 * view.flickDeceleration)
            const expected = data.towardsEnd ? data.first + travel
                                             : Math.max(0, data.first - travel)
            mouseWheel(view, 100, 100, data.x, data.y)
            tryVerify(() => !view.moving && Math.abs(view.contentY - expected) <= 2, 5000,
                      "the flick ends at " + expected)
            compare(table.selectedRow, -1, "the wheel selects nothing")
        }

        function test_hoverAndStripes() {
            const table = makeTable(tables.requestTable(), { reviewStyle: true })
            const colourOf = row => cellPart(table, 3, row, "cellBackground").color
            compare(colourOf(0), Qt.color("#071426"))
            compare(colourOf(1), Qt.color("#0B1A2E"))
            mouseMove(cellPart(table, 1, 2, "cellMouse"), 20, 10)
            tryCompare(table, "hoveredRow", 2)
            mouseMove(cellPart(table, 2, 2, "cellMouse"), 20, 10)
            compare(table.hoveredRow, 2, "from cell to cell of one row")
            mouseMove(cellPart(table, 2, 3, "cellMouse"), 20, 10)
            tryCompare(table, "hoveredRow", 3)
            compare(colourOf(3), Qt.color("#172D4B"))
            clickCell(table, 3, 1)
            compare(colourOf(1), Qt.color("#29466F"), "the selection over the pointer")
            mouseMove(cellPart(table, 0, 4, "cellMouse"), 20, 10)
            tryCompare(table, "hoveredRow", 4)
            const image = grabScene()
            keep(image, "table-review-hover.png")
            const fill = row => cellPart(table, 3, row, "cellBackground")
            expectPixel(image, fill(1), 60, 2, "#29466F", "selected")
            expectPixel(image, fill(2), 60, 2, "#071426", "even row")
            expectPixel(image, fill(3), 60, 2, "#0B1A2E", "stripe")
            expectPixel(image, fill(4), 60, 2, "#172D4B", "hovered")
            expectPixel(image, fill(3), 60, -1, "#1C3557", "separator")
            mouseMove(root, root.width - 5, root.height - 5)
            tryCompare(table, "hoveredRow", -1)

            // The header cell lightens under the pointer, but not over its resize strip.
            const title = headPart(table, 3, "headBackground")
            mouseMove(title, title.width - 3, title.height / 2)
            wait(0)
            compare(title.color, Qt.color("#142A4B"), "over the resize strip")
            mouseMove(title, title.width / 2, title.height / 2)
            tryCompare(title, "color", Qt.color("#213C66"))

            const standard = mailTable(3).table
            mouseMove(cellPart(standard, 2, 1, "cellMouse"), 20, 10)
            wait(0)
            compare(standard.hoveredRow, -1, "the standard style does not follow the pointer")
            compare(cellPart(standard, 2, 1, "cellBackground").color, Qt.color("#071426"))
        }

        function test_checkBoxWrites() {
            const made = mailTable(5)
            const table = made.table
            quillon.mailController = made.controller
            const marks = createTemporaryObject(spyComponent, testCase,
                                                { target: made.controller,
                                                  signalName: "selectedChanged" })
            const box = cellPart(table, 0, 0, "cellCheckBox")
            verify(!box.checked)
            clickCell(table, 0, 0)
            compare(marks.count, 1)
            compare(table.model.getProperty(0, 0), "1")
            verify(box.checked)
            compare(table.selectedRow, 0)
            compare(events, ["selectionChanged 0"])

            clickCell(table, 0, 1)
            compare(table.model.getProperty(1, 0), "0", "a marked message unmarked")
            verify(!cellPart(table, 0, 1, "cellCheckBox").checked)
            compare(table.selectedRow, 1)

            // While captured, the painted tick follows the mark.
            table.screenshotMode = true
            const square = cellPart(table, 0, 3, "screenshotCheck")
            expectPixel(grabImage(root), square, 7, 9, "white", "unmarked")
            clickCell(table, 0, 3)
            compare(table.model.getProperty(3, 0), "1")
            const image = grabScene()
            keep(image, "table-check-while-captured.png")
            expectColourIn(image, square, Qt.rect(4, 4, 6, 6), "black", "tick")
        }

        function test_checkBoxWithoutMailModel_data() {
            return [{ tag: "no mail controller", controller: "none" },
                    { tag: "controller without model", controller: "placeholder" }]
        }
        function test_checkBoxWithoutMailModel(data) {
            const table = mailTable(5).table
            quillon.mailController = data.controller === "none" ? null
                                                                : tables.controllerWithoutModel()
            failOnWarning(/.*/)
            clickCell(table, 0, 0)
            compare(table.model.getProperty(0, 0), "0")
            verify(!cellPart(table, 0, 0, "cellCheckBox").checked)
            compare(table.selectedRow, 0, "the row is still selected")
        }

        function test_looks_data() {
            return [{ tag: "standard", review: false, screenshot: false },
                    { tag: "standard-screenshot", review: false, screenshot: true },
                    { tag: "review", review: true, screenshot: false },
                    { tag: "review-screenshot", review: true, screenshot: true }]
        }
        function test_looks(data) {
            quillon.isScreenshot = data.screenshot
            const table = data.review ? makeTable(tables.requestTable(), { reviewStyle: true })
                                      : mailTable(8).table
            table.screenshotMode = data.screenshot
            table.height = 300
            clickCell(table, 2, 2)
            waitForRendering(table)
            const image = grabScene()
            keep(image, "table-" + data.tag + ".png")

            const selected = cellPart(table, 2, 2, "cellBackground")
            const plain = cellPart(table, 2, 4, "cellBackground")
            const selectedFill = data.screenshot ? "white" : data.review ? "#29466F" : "#142A4B"
            expectPixel(image, selected, selected.width - 3, 3, selectedFill, "selected row")
            expectPixel(image, plain, plain.width - 3, 3, data.screenshot ? "white" : "#071426",
                        "row 4")
            const separator = data.screenshot ? "white" : data.review ? "#1C3557" : "#253B5A"
            expectPixel(image, plain, plain.width - 3, -1, separator, "separator")
            const text = cellPart(table, 2, 2, "cellText")
            const textColour = data.screenshot ? "black" : data.review ? "#D8E5F7" : "#F9C712"
            expectTextColour(image, text, Qt.rect(0, 0, text.contentWidth, text.height),
                             textColour, "selected row's text")
            const title = headPart(table, 1, "headBackground")
            expectPixel(image, title, 4, title.height / 2,
                        data.screenshot ? "white" : "#142A4B", "header cell")
            expectPixel(image, table, table.width / 2, table.height - 1,
                        data.screenshot ? "black" : "#315783", "panel border")
            if (!data.review) {
                const box = cellPart(table, 0, 1, "screenshotCheck")
                compare(box.visible, data.screenshot)
                compare(cellPart(table, 0, 1, "cellCheckBox").visible, !data.screenshot)
                if (data.screenshot) {
                    expectColourIn(image, box, Qt.rect(4, 4, 6, 6), "black", "tick")
                    expectPixel(image, cellPart(table, 0, 0, "screenshotCheck"), 7, 9, "white",
                                "no tick on an unmarked row")
                }
            }
        }

        // Captured text is shown as received: the brackets are there, no bold face.
        function test_markupShowsAsText() {
            const table = mailTable(5, { height: 190 }).table
            const subject = cellPart(table, 5, 2, "cellText")
            compare(subject.text, "<b>urgent</b>")
            plainReference.text = subject.text
            // Unelided widths: a narrow column elides either.
            compare(subject.implicitWidth - subject.rightPadding, plainReference.implicitWidth,
                    "the subject as written")
            const reviewTable = makeTable(tables.requestTable(), { reviewStyle: true, y: 230 })
            const mime = cellPart(reviewTable, 3, 0, "cellText")
            compare(mime.text, "text/<i>html</i>")
            plainReference.text = mime.text
            compare(mime.implicitWidth - mime.rightPadding, plainReference.implicitWidth,
                    "the MIME type as written")
            keep(grabScene(), "table-markup-as-text.png")
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
