import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 1240
    height: 560
    color: "#10233C"

    Component {
        id: tableComponent

        QuillonUi.Table {
            x: 20
            y: 20
            width: 1000
            height: 360
            // As the case manager page does through controller.sort.
            onSort: col => tables.sort(model, col)
        }
    }

    // Something else to take the focus.
    Rectangle {
        id: elsewhere
        x: 20
        y: 520
        width: 40
        height: 20
        activeFocusOnTab: true
        color: "transparent"
    }

    // A label of the program's own in its automatic format, showing what a
    // cell would fetch if it read its text as markup.
    Component {
        id: markupLabel
        QuillonUi.QuillonText {
            x: 20
            y: 500
            font.pointSize: 9
        }
    }

    // The model's fit: the longest text in "times" at 11 points.
    TextMetrics {
        id: fitMetrics
        font.family: "times"
        font.pointSize: 11
    }

    ThemeCase {
        id: testCase
        name: "ManagerTable"

        property var events: []

        function initTestCase() {
            compare(tables.error, "", "the tables' data folders")
        }

        function init() {
            // Acquisitions read back unpackaged, and their loading says so.
            failOnWarning(/^(?!FileDigests::ofFile .*-summary\.json cannot open)/)
            events = []
            elsewhere.forceActiveFocus()
            mouseMove(root, root.width - 5, root.height - 5)
        }

        function caseDescriptions(count) {
            const texts = []
            for (let i = 0; i < count; ++i)
                texts.push("case " + (i + 1))
            return texts
        }

        function record(table) {
            table.selectionChanged.connect(row => events.push("selectionChanged " + row))
            table.sort.connect(col => events.push("sort " + col))
            table.context.connect((x, y) => events.push("context " + Math.round(x) + " "
                                                        + Math.round(y)))
            table.rowDoubleClicked.connect(row => events.push("rowDoubleClicked " + row))
        }

        function makeTable(model, properties) {
            const table = createTemporaryObject(tableComponent, root,
                                                Object.assign({ model: model }, properties || {}))
            verify(table)
            record(table)
            laidOut(table)
            return table
        }

        function modelOf(kind, count) {
            const model = kind === "acquisitions" ? tables.acquisitions(count)
                        : kind === "evidence" ? tables.evidence(count)
                        : tables.cases(caseDescriptions(count))
            verify(model, tables.error)
            return model
        }

        function caseTable(count, properties) {
            return makeTable(modelOf("cases", count), properties)
        }

        // The body and the header laid out (after a reset, built again).
        function laidOut(table) {
            waitForItemPolished(body(table))
            waitForItemPolished(findChild(table, "tableHeader"))
        }

        function body(table) {
            return findChild(table, "tableBody")
        }

        function cell(table, row, column) {
            const item = body(table).itemAtCell(Qt.point(column, row))
            verify(item, "cell " + row + ", " + column)
            return item
        }

        function cellText(table, row, column) {
            return findChild(cell(table, row, column), "tableCellText")
        }

        function head(table, column) {
            const item = findChild(table, "tableHeader").itemAtCell(Qt.point(column, 0))
            verify(item, "header of column " + column)
            return item
        }

        function part(table, column, name) {
            return findChild(head(table, column), name)
        }

        function storedWidth(model, column) {
            return model.data(model.index(0, column), Qt.SizeHintRole)
        }

        function storedWidths(model) {
            const widths = []
            for (let c = 0; c < model.columnCount(); ++c)
                widths.push(storedWidth(model, c))
            return widths
        }

        // Of the columns in view (all unless fewer are given).
        function drawnWidths(table, count) {
            laidOut(table)
            const widths = []
            for (let c = 0; c < (count || table.model.columnCount()); ++c) {
                compare(cell(table, 0, c).width, head(table, c).width, "column " + c)
                widths.push(head(table, c).width)
            }
            return widths
        }

        function clickCell(table, row, column, button) {
            const item = cell(table, row, column)
            mouseClick(item, item.width / 2, 12, button || Qt.LeftButton)
        }

        // Tinted pixels of the icon's left third (the arrow), in its top half
        // and its bottom half.
        function arrowPixels(image, icon, colour) {
            const wanted = Qt.color(colour)
            const counts = { top: 0, bottom: 0 }
            for (let y = 0; y < 24; ++y) {
                for (let x = 0; x < 10; ++x) {
                    const c = pixelAt(image, icon, x, y)
                    if (Math.max(Math.abs(c.r - wanted.r), Math.abs(c.g - wanted.g),
                                 Math.abs(c.b - wanted.b)) * 255 <= 60)
                        ++counts[y < 12 ? "top" : "bottom"]
                }
            }
            return counts
        }

        // The window once the icon shows the tint: a recoloured icon is drawn
        // again after its image is.
        function grabTinted(icon, colour) {
            let image
            tryVerify(() => {
                image = grabScene()
                const counts = arrowPixels(image, icon, colour)
                return counts.top + counts.bottom > 10
            }, 5000, "the icon draws in " + colour)
            return image
        }

        // The arrow's head is its heavier end.
        function arrowPointsUp(image, icon, colour) {
            const counts = arrowPixels(image, icon, colour)
            verify(counts.top + counts.bottom > 10, "the icon draws in " + colour)
            return counts.top > counts.bottom
        }

        // Rows.

        function test_rowsDrawn_data() {
            return [
                { tag: "no cases", count: 0, drawn: 10 },
                { tag: "three cases", count: 3, drawn: 10 },
                { tag: "twelve cases", count: 12, drawn: 13 }
            ]
        }

        function test_rowsDrawn(data) {
            const table = caseTable(data.count, { height: 420 })
            compare(body(table).rows, data.drawn)
            const image = grabScene()
            keep(image, "table-rows-" + data.count + ".png")
            for (let row = data.count; row < data.drawn; ++row)
                compare(cellText(table, row, 0).text, "", "filler row " + row)
            if (data.count > 0)
                compare(cellText(table, 0, 5).text, "case " + data.count, "newest first")
            const header = head(table, 1)
            compare(header.height, 32)
            expectPixel(image, header, header.width / 2, 1, "#071426", "inset above the face")
            expectPixel(image, header, 40, 5, "#142A4B", "header face")
            expectTextColour(image, header, Qt.rect(40, 8, header.width - 50, 16), "#EAF2FF",
                             "header title")
            const filler = cell(table, data.drawn - 1, 0)
            expectPixel(image, filler, 10, 12, "#0B1728", "filler face")
            expectPixel(image, filler, 10, 0, "#315783", "filler line")
        }

        function test_rowColours_data() {
            return [
                { tag: "case", kind: "cases", face: "#0B1728", text: "#D8E5F7" },
                { tag: "selected acquisition", kind: "acquisitions", selected: true,
                  face: "#193A62", text: "#F9C712" },
                { tag: "altered evidence", kind: "evidence", altered: true,
                  face: "#0B1728", text: "#FF7777" },
                { tag: "altered and selected case", kind: "cases", altered: true,
                  selected: true, face: "#193A62", text: "#FF7777" },
                { tag: "altered then verified acquisition", kind: "acquisitions",
                  altered: true, verified: true, selected: true,
                  face: "#193A62", text: "#F9C712" }
            ]
        }

        function test_rowColours(data) {
            const model = modelOf(data.kind, 3)
            const table = makeTable(model)
            if (data.altered)
                tables.markAltered(model, 1, true)
            if (data.verified)
                tables.markAltered(model, 1, false)
            compare(tables.error, "")
            if (data.selected)
                table.selectedRow = 1
            const image = grabScene()
            keep(image, "table-colours-" + data.tag.replace(/ /g, "-") + ".png")
            const item = cell(table, 1, 0)
            expectPixel(image, item, 4, 12, data.face, "face")
            expectTextColour(image, item, Qt.rect(10, 4, item.width - 20, 17), data.text, "text")
            // The neighbours keep the plain look.
            expectPixel(image, cell(table, 0, 0), 4, 12, "#0B1728", "row above")
            expectTextColour(image, cell(table, 2, 0), Qt.rect(10, 4, item.width - 20, 17),
                             "#D8E5F7", "row below")
        }

        function test_cellsShowPlainText() {
            const markup = "<b>x</b>"
            const picture = "<img src=\"" + tables.imageUrl("markup") + "\" width=40 height=20>"
            const table = makeTable(tables.cases(["plain", markup, picture]))
            // Newest first: the picture, the markup, the plain text.
            compare(cellText(table, 0, 5).text, picture)
            compare(cellText(table, 1, 5).text, markup)
            const rich = createTemporaryObject(markupLabel, root, { text: markup })
            const plain = createTemporaryObject(markupLabel, root, { x: 200, text: markup,
                                                                     textFormat: Text.PlainText })
            verify(cellText(table, 1, 5).contentWidth > rich.contentWidth, "the tags are shown")
            fuzzyCompare(cellText(table, 1, 5).contentWidth, plain.contentWidth, 1)
            keep(grabScene(), "table-plain-text.png")
            // The same text in the automatic format fetches the picture: a cell
            // that read markup would have asked for it by now.
            createTemporaryObject(markupLabel, root, { x: 400, text: picture })
            tryVerify(() => tables.imageRequests("markup") > 0, 5000, "the label's request")
            laidOut(table)
            compare(tables.imageRequests("markup"), 1, "only the label asked for the picture")
        }

        function test_imageCells() {
            const url = tables.imageUrl("cell")
            const model = tables.cases([url, url])
            tables.showAsImages(model, 5)
            const table = makeTable(model)
            const picture = cell(table, 0, 5)
            compare(picture.height, 60)
            compare(cell(table, 0, 0).height, 60, "the row takes the picture's height")
            // The kind is the column's: filler rows hold empty pictures.
            compare(cell(table, 4, 5).height, 60)
            compare(cell(table, 4, 5).display, "")
            tryVerify(() => tables.imageRequests("cell") > 0, 5000, "the picture asked for")
            let image
            tryVerify(() => {
                image = grabScene()
                return nearestColour(image, picture, Qt.rect(picture.width / 2 - 20, 10, 40, 40),
                                     "#FF0000").difference <= 6
            }, 5000, "the picture drawn")
            keep(image, "table-image-cells.png")
            expectPixel(image, picture, picture.width / 2, 30, "#FF0000", "fitted picture")
            expectPixel(image, picture, 4, 30, "#0B1728", "face")
            expectPixel(image, picture, 4, 59, "#315783", "line below")
            mouseClick(picture, picture.width / 2, 30)
            mouseClick(picture, picture.width / 2, 30, Qt.RightButton)
            compare(events, [], "pictures take no pointer input")
            compare(table.selectedRow, -1)
        }

        // Columns.

        function test_columnWidths_data() {
            return [
                { tag: "stored widths", width: 1000, content: 1000,
                  drawn: [200, 200, 150, 150, 100, 200] },
                { tag: "wider control", width: 1200, content: 1200,
                  drawn: [200, 200, 150, 150, 100, 400] },
                { tag: "narrower control scrolls", width: 800, content: 1000,
                  drawn: [200, 200, 150, 150, 100, 200] },
                { tag: "column without a width", width: 1000, content: 1000, forget: 2,
                  drawn: [200, 200, 166, 150, 100, 184] },
                { tag: "others wider than the control", width: 1000, content: 1000,
                  widerFirst: 2000, first: 1300, drawn: [1300], lastDrawn: 50 }
            ]
        }

        function test_columnWidths(data) {
            const model = modelOf("cases", 3)
            if (data.forget !== undefined)
                tables.forgetWidth(model, data.forget)
            const table = makeTable(model, { width: data.widerFirst || data.width })
            // Widened in a wide control, which then shrinks.
            if (data.first) {
                model.setData(model.index(0, 0), data.first, Qt.SizeHintRole)
                table.width = data.width
            }
            compare(table.contentWidth, data.content)
            compare(body(table).width, data.content)
            const drawn = drawnWidths(table, data.drawn.length)
            for (let c = 0; c < drawn.length; ++c)
                fuzzyCompare(drawn[c], data.drawn[c], 1, "column " + c)
            if (data.lastDrawn)
                compare(body(table).columnWidthProvider(5), data.lastDrawn, "at least 50")
            const stored = storedWidths(model)
            const last = stored.length - 1
            // Written back: the share of a column without a width, and the rest
            // for the last one, which the model keeps at 100 or more.
            if (data.forget !== undefined)
                fuzzyCompare(stored[data.forget], data.content / 6, 1, "share written back")
            const others = stored.slice(0, last).reduce((sum, w) => sum + w, 0)
            compare(stored[last], Math.max(100, data.content - others), "rest written back")
            keep(grabScene(), "table-columns-" + data.tag.replace(/ /g, "-") + ".png")
            if (data.content > data.width) {
                mouseDrag(body(table), 700, 150, -400, 0)
                tryCompare(table, "contentX", data.content - data.width)
                // Neighbours overlap by their one-pixel line.
                fuzzyCompare(head(table, last).mapToItem(table, 0, 0).x + drawn[last],
                             data.width - last, 1, "the last column ends at the right edge")
                keep(grabScene(), "table-columns-scrolled.png")
            }
        }

        function test_noModel() {
            const table = makeTable(undefined)
            compare(body(table).columns, 0)
            compare(table.columnWidth(0), 0)
            compare(table.imagePathProvider(0), "")
            keep(grabScene(), "table-no-model.png")
        }

        // Sorting.

        function test_sortButton() {
            const model = modelOf("cases", 20)
            const table = makeTable(model)
            clickCell(table, 2, 0)
            mouseWheel(body(table), 300, 150, 0, -120)
            tryVerify(() => !body(table).moving && body(table).contentY > 0, 5000, "scrolled")
            events = []
            const icon = part(table, 5, "sortIcon")
            compare(icon.source, "qrc:/svg/order_ascending", "never sorted")
            let image = grabScene()
            verify(arrowPointsUp(image, icon, "#7FA2D0"), "ascending, at rest")
            verify(!arrowPointsUp(image, part(table, 0, "sortIcon"), "#F9C712"),
                   "the first column, sorted descending and highlighted")

            const button = part(table, 5, "sortButton")
            mouseClick(button, 12, 12)
            compare(events, ["selectionChanged -1", "sort 5"])
            compare(table.selectedRow, -1)
            compare(table.sortIndex, 5)
            compare(body(table).contentY, body(table).originY, "scrolled to the top")
            laidOut(table)
            mouseMove(root, root.width - 5, root.height - 5)
            image = grabTinted(part(table, 0, "sortIcon"), "#7FA2D0")
            keep(image, "table-sorted-descending.png")
            compare(part(table, 5, "sortIcon").source, "qrc:/svg/order_descending")
            verify(!arrowPointsUp(image, part(table, 5, "sortIcon"), "#F9C712"),
                   "descending, highlighted")
            verify(!arrowPointsUp(image, part(table, 0, "sortIcon"), "#7FA2D0"),
                   "the first column no longer highlighted")
            // As text, greatest first.
            compare(cellText(table, 0, 5).text, "case 9")
            compare(cellText(table, 1, 5).text, "case 8")
        }

        function test_sortTogglesAndTitleDoesNot() {
            const model = modelOf("cases", 3)
            const table = makeTable(model)
            mouseClick(part(table, 4, "sortButton"), 12, 12)
            // The header is built again after the model's reset.
            laidOut(table)
            mouseClick(part(table, 4, "sortButton"), 12, 12)
            laidOut(table)
            compare(part(table, 4, "sortIcon").source, "qrc:/svg/order_ascending", "toggled back")
            events = []
            const face = part(table, 3, "headerFace")
            mouseClick(face, face.width / 2, face.height / 2)
            mouseClick(face, 30, 3)
            compare(events, [], "the title and the face's edge do not sort")
            compare(table.sortIndex, 4)
            compare(part(table, 3, "sortIcon").source, "qrc:/svg/order_ascending")
            // The button's area is all that sorts, hovered in the accent colour.
            mouseMove(part(table, 3, "sortButton"), 12, 12)
            tryCompare(part(table, 3, "sortArea"), "containsMouse", true)
            const image = grabTinted(part(table, 3, "sortIcon"), "#F9C712")
            keep(image, "table-sort-hovered.png")
            verify(arrowPointsUp(image, part(table, 3, "sortIcon"), "#F9C712"), "hovered")
        }

        // Resizing.

        function test_dividerDrag_data() {
            return [
                { tag: "wider", distance: 60, first: 254, last: 146 },
                { tag: "narrower", distance: -50, first: 144, last: 256 },
                { tag: "kept at 100", distance: -180, first: 100, last: 300 },
                { tag: "last column kept at 100", distance: 200, first: 300, last: 100 }
            ]
        }

        // Each move writes the face width (the column less its insets) plus the
        // pointer's way from the press: the column ends up 6 pixels short of it.
        function test_dividerDrag(data) {
            const model = modelOf("cases", 3)
            const table = makeTable(model)
            const handle = part(table, 0, "headerResizeHandle")
            const pressAt = handle.mapToItem(root, 2, 10)
            mouseMove(root, pressAt.x, pressAt.y)
            mousePress(root, pressAt.x, pressAt.y)
            compare(pointerCursor.shape(table), Qt.SplitHCursor)
            for (let i = 1; i <= 4; ++i)
                mouseMove(root, pressAt.x + data.distance * i / 4, pressAt.y)
            compare(pointerCursor.shape(table), Qt.SplitHCursor, "throughout the drag")
            mouseRelease(root, pressAt.x + data.distance, pressAt.y)
            compare(storedWidth(model, 0), data.first)
            compare(storedWidth(model, 5), data.last)
            const drawn = drawnWidths(table)
            compare(drawn[0], data.first)
            compare(drawn.reduce((sum, w) => sum + w, 0), 1000, "the columns fill the body")
            keep(grabScene(), "table-divider-" + data.tag.replace(/ /g, "-") + ".png")
        }

        function test_dividers() {
            const model = modelOf("cases", 3)
            const table = makeTable(model)
            const last = model.columnCount() - 1
            for (let c = 0; c < last; ++c)
                verify(part(table, c, "headerResizeHandle").enabled, "divider " + c)
            verify(!part(table, last, "headerResizeHandle").enabled, "none on the last column")
            mouseMove(part(table, 1, "headerResizeHandle"), 2, 10)
            tryVerify(() => pointerCursor.shape(table) === Qt.SplitHCursor, 5000, "split cursor")
            const lastHandle = part(table, last, "headerResizeHandle")
            mouseMove(lastHandle, 2, 10)
            compare(pointerCursor.shape(table), Qt.ArrowCursor)
            mouseMove(root, root.width - 5, root.height - 5)

            // A double click fits the column to its longest text.
            fitMetrics.text = cellText(table, 0, 0).text
            mouseDoubleClickSequence(part(table, 0, "headerResizeHandle"), 2, 10)
            fuzzyCompare(storedWidth(model, 0), Math.max(100, fitMetrics.advanceWidth), 1)
            const drawn = drawnWidths(table)
            compare(drawn[0], storedWidth(model, 0))
            compare(drawn.reduce((sum, w) => sum + w, 0), 1000)
            keep(grabScene(), "table-divider-fitted.png")
        }

        function test_fitWithoutRows() {
            const model = modelOf("evidence", 0)
            const table = makeTable(model)
            mouseDoubleClickSequence(part(table, 1, "headerResizeHandle"), 2, 10)
            // The model's rule: at least 100 pixels; the last column takes the rest.
            compare(storedWidth(model, 1), 100)
            const drawn = drawnWidths(table)
            compare(drawn[1], 100)
            compare(drawn.reduce((sum, w) => sum + w, 0), 1000)
        }
        // Pointer and keys.

        function test_clicks_data() {
            return [
                { tag: "left on a row", row: 1, events: ["selectionChanged 1"] },
                { tag: "left on the selected row", row: 1, selected: 1,
                  events: ["selectionChanged 1"] },
                { tag: "left on a filler row", row: 6, events: ["selectionChanged 6"] },
                { tag: "right on a row", row: 2, right: true,
                  events: ["selectionChanged 2", "context"] },
                { tag: "right on the selected row", row: 2, selected: 2, right: true,
                  events: ["selectionChanged 2", "context"] },
                { tag: "right on a filler row", row: 8, right: true,
                  events: ["selectionChanged 8", "context"] },
                { tag: "right after a sideways scroll", row: 0, right: true, width: 800,
                  scroll: 150, events: ["selectionChanged 0", "context"] }
            ]
        }

        function test_clicks(data) {
            const table = makeTable(modelOf("acquisitions", 3), { width: data.width || 1000 })
            if (data.selected !== undefined)
                table.selectedRow = data.selected
            if (data.scroll)
                table.contentX = data.scroll
            laidOut(table)
            // A point of the fourth column, wherever it shows.
            const item = cell(table, data.row, 3)
            const at = item.mapToItem(root, 17, 9)
            mouseClick(root, at.x, at.y, data.right ? Qt.RightButton : Qt.LeftButton)
            const expected = data.events.map(e => e !== "context" ? e
                : "context " + Math.round(at.x - table.x) + " " + Math.round(at.y - table.y))
            compare(events, expected)
            compare(table.selectedRow, data.row)
            verify(body(table).activeFocus, "the body takes the focus")
            keep(grabScene(), "table-click-" + data.tag.replace(/ /g, "-") + ".png")
        }

        function test_doubleClicks_data() {
            return [
                { tag: "real row", row: 1,
                  events: ["selectionChanged 1", "rowDoubleClicked 1"] },
                { tag: "selected real row", row: 0, selected: 0,
                  events: ["selectionChanged 0", "rowDoubleClicked 0"] },
                { tag: "filler row", row: 4, events: ["selectionChanged 4"] },
                { tag: "filler row of an empty table", row: 0, count: 0,
                  events: ["selectionChanged 0"] },
                { tag: "right button", row: 1, right: true,
                  events: ["selectionChanged 1", "context"] }
            ]
        }

        function test_doubleClicks(data) {
            const table = makeTable(modelOf("evidence", data.count === undefined ? 2
                                                                                    : data.count))
            if (data.selected !== undefined)
                table.selectedRow = data.selected
            const item = cell(table, data.row, 1)
            mouseDoubleClickSequence(item, 20, 12, data.right ? Qt.RightButton : Qt.LeftButton)
            compare(events.map(e => e.startsWith("context") ? "context" : e), data.events)
            compare(table.selectedRow, data.row)
        }

        function test_keys_data() {
            return [
                { tag: "down without a selection", start: -1, key: Qt.Key_Down, row: -1,
                  events: [] },
                { tag: "down from the first row", start: 0, key: Qt.Key_Down, row: 1,
                  events: ["selectionChanged 1"] },
                { tag: "down on the last real row", start: 2, key: Qt.Key_Down, row: 2,
                  events: [] },
                { tag: "down on a filler row", start: 6, key: Qt.Key_Down, row: 6, events: [] },
                { tag: "up on a filler row", start: 6, key: Qt.Key_Up, row: 5,
                  events: ["selectionChanged 5"] },
                { tag: "up from the last real row", start: 2, key: Qt.Key_Up, row: 1,
                  events: ["selectionChanged 1"] },
                { tag: "up on the first row", start: 0, key: Qt.Key_Up, row: 0, events: [] },
                { tag: "down in an empty table", count: 0, start: 3, key: Qt.Key_Down,
                  row: 3, events: [] },
                { tag: "another key", start: 1, key: Qt.Key_PageDown, row: 1, events: [] }
            ]
        }

        function test_keys(data) {
            const table = caseTable(data.count === undefined ? 3 : data.count)
            clickCell(table, 0, 1)
            table.selectedRow = data.start
            events = []
            keyClick(data.key)
            compare(table.selectedRow, data.row)
            compare(events, data.events)
        }

        function test_wheel() {
            const table = caseTable(40)
            const view = body(table)
            const distance = Math.round(500 * 500 / (2 * view.flickDeceleration))
            mouseWheel(view, 300, 100, 0, -120)
            tryVerify(() => !view.moving && view.contentY > 0, 5000, "flicked down")
            fuzzyCompare(view.contentY - view.originY, distance, 2, "500 pixels a second")
            keep(grabScene(), "table-wheel-down.png")
            mouseWheel(view, 300, 100, 0, 120)
            tryVerify(() => !view.moving && view.contentY === view.originY, 5000,
                      "flicked back up")
            // The body itself takes no drag.
            mouseDrag(view, 300, 200, 0, -100)
            compare(view.contentY, view.originY)
        }

        // Scroll bars.

        function test_scrollBars() {
            const table = caseTable(40, { width: 800 })
            const horizontal = findChild(root, "tableHorizontalBar")
            const vertical = findChild(table, "tableVerticalBar")
            verify(horizontal && vertical)
            verify(!horizontal.visible && !vertical.visible, "hidden before the focus")
            let image = grabScene()
            keep(image, "table-bars-hidden.png")
            expectPixel(image, root, table.x + 400, table.y + table.height + 5, "#10233C",
                        "no bar below")

            clickCell(table, 1, 1)
            verify(horizontal.visible && vertical.visible, "shown with the focus")
            compare(horizontal.parent, table.parent)
            compare(horizontal.y, table.y + table.height)
            compare(horizontal.x + horizontal.width, table.x + table.width)
            compare(horizontal.width, table.width - 10)
            compare(horizontal.height, 10)
            compare(vertical.width, 10)
            compare(vertical.mapToItem(table, 0, 0).x, -1, "along the left edge")
            table.contentX = 120
            compare(vertical.mapToItem(table, 0, 0).x, -1, "follows the sideways scroll")
            table.contentX = 0
            mouseMove(root, root.width - 5, root.height - 5)
            image = grabScene()
            keep(image, "table-bars-shown.png")
            // Track, and the handle at rest at the start of each bar.
            expectPixel(image, horizontal, horizontal.width - 20, 5, "#071426", "track")
            expectPixel(image, horizontal, horizontal.width / 2, 0, "#315783", "track border")
            expectPixel(image, horizontal, 20, 5, "#4F6F9A", "horizontal handle")
            expectPixel(image, vertical, 5, 20, "#4F6F9A", "vertical handle")
            mouseMove(horizontal, 20, 5)
            tryCompare(horizontal, "hovered", true)
            image = grabScene()
            keep(image, "table-bars-hovered.png")
            expectPixel(image, horizontal, 20, 5, "#7FA2D0", "hovered handle")
            expectPixel(image, horizontal, 100, 0, "#9CB9DE", "hovered handle border")

            // The bars move the content: the body's only way besides the wheel.
            mouseDrag(horizontal, 20, 5, 100, 0)
            verify(table.contentX > 0, "scrolled by the bar")
            mouseDrag(vertical, 5, 20, 0, 100)
            verify(body(table).contentY > 0, "scrolled by the body's bar")

            elsewhere.forceActiveFocus()
            verify(!horizontal.visible && !vertical.visible, "hidden again")
        }

        // The using document resets what it wants; the control keeps its own.
        function test_modelChangeKeepsState() {
            const table = caseTable(3)
            clickCell(table, 1, 0)
            mouseClick(part(table, 2, "sortButton"), 12, 12)
            table.selectedRow = 1
            events = []
            table.model = modelOf("evidence", 4)
            laidOut(table)
            compare(events, [])
            compare(table.selectedRow, 1)
            compare(table.sortIndex, 2)
            compare(head(table, 0).display, "Evidence ID")
            const image = grabTinted(part(table, 2, "sortIcon"), "#F9C712")
            keep(image, "table-model-changed.png")
            expectPixel(image, cell(table, 1, 1), 4, 12, "#193A62", "the same row highlighted")
        }

        function test_resetSelection() {
            const table = caseTable(40)
            clickCell(table, 3, 0)
            const view = body(table)
            mouseWheel(view, 300, 100, 0, -120)
            tryVerify(() => !view.moving && view.contentY > 0, 5000, "flicked down")
            // As the page resets a dependent table, whose bars are hidden.
            elsewhere.forceActiveFocus()
            events = []
            table.resetSelection()
            compare(events, ["selectionChanged -1"])
            compare(table.selectedRow, -1)
            compare(view.contentY, view.originY)
        }
    }
}
