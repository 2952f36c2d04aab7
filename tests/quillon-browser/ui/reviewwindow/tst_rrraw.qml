import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

// The raw viewer over the real controller of a review: what a selected request shows of its
// headers and stored body, the header toggles, the pause before the filter, sorting by the
// headers, saving the body of the request shown, and the layout.
Item {
    id: host

    width: 1100
    height: 820

    // The RESOURCES page's panel, which the viewer lies on.
    Rectangle {
        anchors.fill: parent
        color: "#10213A"
    }

    RRRaw {
        id: viewer

        visible: true
    }

    Component {
        id: viewerComponent

        RRRaw {}
    }

    ThemeCase {
        id: testCase

        name: "RRRaw"

        readonly property var model: quillon.rrModel
        readonly property string banner: "[Response preview truncated]"
        readonly property int limit: 131072

        function init() {
            viewer.filterText = ""
            tryCompare(part("rrRawFilterDelay"), "running", false)
            model.filter = ""
            viewer.clearSelection()
            viewer.headerMode = 0
            rrSaves.reset()
            mouseMove(host, host.width - 2, host.height - 2)
        }

        function part(name) {
            const found = findChild(viewer, name)
            verify(found, name + " made")
            return found
        }

        function cells() {
            return findChild(part("rrTable"), "tableView")
        }

        function urlOf(name) {
            return "https://capture.example/" + name
        }

        function rowOf(name) {
            for (let row = 0; row < model.rowCountReal; ++row) {
                if (model.getProperty(row, 5) === urlOf(name))
                    return row
            }
            return -1
        }

        function columnValues(column) {
            let values = []
            for (let row = 0; row < model.rowCountReal; ++row)
                values.push(model.getProperty(row, column))
            return values
        }

        // Clicks the request's first cell, as the investigator picks it.
        function select(name) {
            const row = rowOf(name)
            verify(row >= 0, name + " listed")
            let cell = null
            tryVerify(() => (cell = cells().itemAtCell(Qt.point(0, row))) !== null, 5000,
                      name + " drawn")
            mouseClick(cell)
            compare(part("rrTable").selectedRow, row, name + " selected")
            compare(part("rrTable").selRow, row)
            return row
        }

        function clickHeader(column) {
            let head = null
            tryVerify(() => (head = findChild(part("rrTable"), "horizontalHeader")
                                 .itemAtCell(Qt.point(column, 0))) !== null, 5000,
                      "header " + column + " drawn")
            mouseClick(head, head.width / 2 - 8, head.height / 2)
        }

        function expectPanesEmpty(what) {
            compare(part("rrRawRequestHeaders").text, "", what + ": request headers")
            compare(part("rrRawResponseHeaders").text, "", what + ": response headers")
            compare(part("rrRawResponseBody").text, "", what + ": raw response")
            compare(viewer.rawResponsePreviewTruncated, false, what + ": not truncated")
            compare(part("rrRawSave").enabled, false, what + ": nothing to save")
        }

        // The rows change, events are handled without a frame drawn, and they change back:
        // the click reaches the request under the pointer, not the row the cell held before.
        function test_clickBeforeNextFrame() {
            select("large.txt")
            model.filter = "APPLICATION/OCTET"
            wait(0)
            model.filter = ""
            select("large.txt")
            verify(part("rrRawResponseBody").text.startsWith(banner), "its body shown")
        }

        function test_startsWithoutSelection() {
            const fresh = createTemporaryObject(viewerComponent, host)
            verify(fresh)
            compare(fresh.visible, false, "hidden until its host shows it")
            compare(fresh.width, host.width)
            compare(fresh.height, host.height)
            compare(fresh.headerMode, 0)
            compare(fresh.filterText, "")
            compare(fresh.rawResponsePreviewCodeUnits, limit)
            compare(findChild(fresh, "rrTable").selRow, 0)
            compare(findChild(fresh, "rrTable").selectedRow, -1)
            for (const name of ["rrRawRequestHeaders", "rrRawResponseHeaders",
                                "rrRawResponseBody"])
                compare(findChild(fresh, name).text, "", name)
            compare(findChild(fresh, "rrRawSave").enabled, false)
        }

        function test_bodies_data() {
            return [
                { tag: "300 KB text", name: "large.txt", truncated: true, shown: limit,
                  grab: "rrraw-truncated.png" },
                { tag: "empty", name: "empty", truncated: false, shown: 0,
                  grab: "rrraw-empty.png" },
                { tag: "binary", name: "image.bin", truncated: false, shown: -1 },
                { tag: "exactly the limit", name: "exact.txt", truncated: false, shown: limit },
                { tag: "surrogate pair at the cut", name: "pair.txt", truncated: true,
                  shown: limit - 1 },
            ]
        }

        function test_bodies(data) {
            const body = capturedBodies[urlOf(data.name)].text
            const shown = data.shown < 0 ? body : body.substring(0, data.shown)
            // The pane's text document takes a carriage return for a line break.
            const expected = (data.truncated ? banner + "\n\n" + shown : shown)
                             .replace(/\r/g, "\n")
            select(data.name)
            const text = part("rrRawResponseBody").text
            verify(text === expected,
                   "shows " + expected.length + " code units, not " + text.length
                   + (text.startsWith(banner) ? ", behind the banner" : ""))
            compare(viewer.rawResponsePreviewTruncated, data.truncated)
            compare(part("rrRawSave").enabled, expected !== "")
            verify(part("rrRawRequestHeaders").text.indexOf("X-Asked: " + data.name) >= 0,
                   "the request's headers")
            verify(part("rrRawResponseHeaders").text.indexOf("Content-Length: ") >= 0,
                   "the response's headers")
            if (data.grab) {
                waitForRendering(viewer)
                keep(grabScene(), data.grab)
            }
        }

        function test_headerToggles_data() {
            return [
                { tag: "to the response", from: 0, toggle: "rrRawResponseToggle", mode: 1,
                  pane: "rrRawResponseHeaders",
                  shows: "HTTP/1.1 201 Created\nServer: capture\nSet-Cookie: id=1; <b>bold</b>",
                  grab: "rrraw-response-headers.png" },
                { tag: "to the request", from: 1, toggle: "rrRawRequestToggle", mode: 0,
                  pane: "rrRawRequestHeaders",
                  shows: "Host: capture.example\nAccept: */*\nX-Asked: page.html\n"
                         + "Content-Type: application/json",
                  grab: "rrraw-selected-request.png" },
            ]
        }

        // The other headers show at once and the selection stays.
        function test_headerToggles(data) {
            viewer.headerMode = data.from
            const row = select("page.html")
            const body = part("rrRawResponseBody").text
            compare(body, "<html><body>page</body></html>")
            mouseClick(part(data.toggle))
            compare(viewer.headerMode, data.mode)
            compare(part("rrRawHeaderStack").currentIndex, data.mode)
            verify(part(data.pane).visible, data.pane + " shown")
            // Markup in a recorded header stays text.
            compare(part(data.pane).text, data.shows)
            compare(part("rrTable").selectedRow, row)
            compare(part("rrTable").selRow, row)
            compare(part("rrRawResponseBody").text, body)
            mouseMove(host, host.width - 2, host.height - 2)
            waitForRendering(viewer)
            keep(grabScene(), data.grab)
        }

        function test_toggleColours_data() {
            return [
                { tag: "checked", mode: 0, hovered: true, fill: "#F9C712", border: "#FFE066",
                  text: "#06111F" },
                { tag: "hovered", mode: 1, hovered: true, fill: "#213C66", border: "#4A90E2",
                  text: "#D8E5F7" },
                { tag: "at rest", mode: 1, hovered: false, fill: "#142A4B", border: "#315783",
                  text: "#D8E5F7" },
            ]
        }

        function test_toggleColours(data) {
            viewer.headerMode = data.mode
            const toggle = part("rrRawRequestToggle")
            compare(toggle.width, 78)
            compare(toggle.height, 22)
            compare(toggle.radius, 6)
            compare(toggle.border.width, 1)
            if (data.hovered)
                mouseMove(toggle, 3, toggle.height / 2)
            const label = findChild(toggle, "headerToggleLabel")
            tryVerify(() => Qt.colorEqual(toggle.color, data.fill), 5000, "fill")
            verify(Qt.colorEqual(toggle.border.color, data.border), "border")
            verify(Qt.colorEqual(label.color, data.text), "label")
            verify(label.font.bold, "bold label")
            compare(label.font.pointSize, 8)
            compare(label.text, "REQUEST")
            waitForRendering(toggle)
            const image = grabScene()
            expectPixel(image, toggle, 3, toggle.height / 2, data.fill, "fill")
            expectPixel(image, toggle, toggle.width / 2, 0, data.border, "top border")
            expectPixel(image, toggle, 0, toggle.height / 2, data.border, "left border")
            expectTextColour(image, label, Qt.rect(10, 3, label.width - 20, label.height - 6),
                             data.text, "label")
        }

        function test_filterWaits_data() {
            return [
                { tag: "one character", texts: ["y"], rows: 1 },
                { tag: "typed on", texts: ["p", "pa", "pai", "pair"], rows: 1 },
                { tag: "another column, other case", texts: ["APPLICATION/OCTET"], rows: 1 },
                { tag: "nothing matches", texts: ["no such request"], rows: 0 },
            ]
        }

        // The panes empty at once; the model hears of the text once, after the pause.
        function test_filterWaits(data) {
            filters.clear()
            select("large.txt")
            const delay = part("rrRawFilterDelay")
            compare(delay.interval, 200)
            compare(delay.repeat, false)
            for (const text of data.texts)
                viewer.filterText = text
            expectPanesEmpty("typed")
            compare(part("rrTable").selRow, -1)
            compare(part("rrTable").selectedRow, -1)
            verify(delay.running, "the pause runs")
            compare(model.filter, "", "not filtered yet")
            compare(model.rowCountReal, 6)
            tryCompare(model, "filter", data.texts[data.texts.length - 1])
            compare(filters.count, 1, "filtered once")
            compare(model.rowCountReal, data.rows)
            expectPanesEmpty("filtered")
        }

        SignalSpy {
            id: filters

            target: testCase.model
            signalName: "filterChanged"
        }

        function test_headerClicksSort_data() {
            return [
                { tag: "Size", column: 4, value: text => Number(text) },
                { tag: "URL", column: 5, value: text => text },
            ]
        }

        // Both directions, numbers as numbers, the selection cleared each time.
        function test_headerClicksSort(data) {
            let directions = []
            for (let click = 0; click < 2; ++click) {
                select("image.bin")
                clickHeader(data.column)
                expectPanesEmpty("sorted")
                compare(part("rrTable").selRow, -1)
                compare(part("rrTable").selectedRow, -1)
                const values = columnValues(data.column).map(data.value)
                const ascending = values.every((v, i) => i === 0 || values[i - 1] <= v)
                const descending = values.every((v, i) => i === 0 || values[i - 1] >= v)
                verify(ascending !== descending, "sorted one way: " + values)
                directions.push(ascending)
                // The header's cells are made anew after the reset, on a later frame.
                const arrowText = ascending ? "\u2191" : "\u2193"
                tryVerify(() => {
                    const head = findChild(part("rrTable"), "horizontalHeader")
                                     .itemAtCell(Qt.point(data.column, 0))
                    const arrow = head ? findChild(head, "sortArrow") : null
                    return arrow !== null && arrow.visible && arrow.text === arrowText
                }, 5000, "the sorted column's arrow points " + (ascending ? "up" : "down"))
            }
            verify(directions[0] !== directions[1], "sorted both ways")
        }

        function test_saveExportsTheShownBody_data() {
            return [
                { tag: "filtered and sorted by size", filter: "text/plain", column: 4,
                  name: "exact.txt" },
                { tag: "filtered and sorted by URL", filter: "capture", column: 5,
                  name: "image.bin" },
                { tag: "filtered by method", filter: "post", column: -1, name: "page.html" },
                { tag: "truncated preview, whole body", filter: ".txt", column: 4,
                  name: "large.txt" },
            ]
        }

        function test_saveExportsTheShownBody(data) {
            viewer.filterText = data.filter
            tryCompare(model, "filter", data.filter)
            if (data.column >= 0)
                clickHeader(data.column)
            const row = select(data.name)
            const target = rrSaves.answerWith("saved-" + data.name)
            mouseClick(part("rrRawSave"))
            compare(rrSaves.dialogsShown(), 1)
            compare(rrSaves.messages(), [])
            compare(rrSaves.sha256Of(target), capturedBodies[urlOf(data.name)].sha256)
            compare(part("rrTable").selRow, row, "still selected")
        }

        function test_emptyBodyCannotBeSaved() {
            select("empty")
            compare(part("rrRawSave").enabled, false)
            mouseClick(part("rrRawSave"))
            compare(rrSaves.dialogsShown(), 0)
            compare(rrSaves.messages(), [])
        }

        // Another filter of the shared model renumbers its rows: the shown request and its
        // row number go, so that Save cannot export some other body.
        function test_resetElsewhereClearsTheSelection() {
            select("pair.txt")
            model.filter = "large"
            compare(model.rowCountReal, 1)
            expectPanesEmpty("reset")
            compare(part("rrTable").selRow, -1)
            mouseClick(part("rrRawSave"))
            compare(rrSaves.dialogsShown(), 0)
        }

        function test_layout() {
            compare(viewer.width, host.width)
            compare(viewer.height, host.height)
            compare(viewer.spacing, 4)
            const table = part("rrTable")
            compare(table.width, viewer.width)
            compare(table.height, 400)
            const split = part("rrRawSplit")
            compare(split.y, 404)
            compare(split.height, viewer.height - 404)
            compare(part("rrRawHeadersPane").width, 400)
            for (const name of ["rrRawHeadersTitle", "rrRawResponseTitle"]) {
                const row = part(name)
                compare(row.height, 26, name)
                compare(row.x, 5, name)
                compare(row.width, row.parent.width - 10, name)
            }
            const save = part("rrRawSave")
            compare(save.width, 24)
            compare(save.height, 24)
            compare(save.y, 1)
            compare(part("rrRawResponseBody").x, 5)
            compare(part("rrRawHeaderStack").width, part("rrRawHeadersPane").width - 5)
        }

        function test_splitMinimums_data() {
            return [
                { tag: "headers pane", by: -2000, pane: "rrRawHeadersPane" },
                { tag: "raw response pane", by: 2000, pane: "rrRawResponsePane" },
            ]
        }

        function test_splitMinimums(data) {
            const handle = findChild(part("rrRawSplit"), "reviewSplitHandle")
            verify(handle, "the split's handle")
            compare(handle.width, 12)
            const y = handle.height / 2
            mousePress(handle, 6, y)
            mouseMove(handle, 6 + data.by / 2, y)
            mouseMove(handle, 6 + data.by, y)
            mouseRelease(handle, 6 + data.by, y)
            tryCompare(part(data.pane), "width", 250)
            compare(part("rrRawHeadersPane").width + handle.width
                    + part("rrRawResponsePane").width, part("rrRawSplit").width)
            part("rrRawHeadersPane").SplitView.preferredWidth = 400
        }
    }
}
