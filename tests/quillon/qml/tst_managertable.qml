import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 1100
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

    ThemeCase {
        id: testCase
        name: "ManagerTable"

        property var events: []

        function initTestCase() {
            compare(tables.error, "", "the tables' data folders")
        }

        function init() {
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

        function makeTable(model, properties) {
            const table = createTemporaryObject(tableComponent, root,
                                                Object.assign({ model: model }, properties || {}))
            verify(table)
            table.selectionChanged.connect(row => events.push("selectionChanged " + row))
            table.sort.connect(col => events.push("sort " + col))
            table.context.connect((x, y) => events.push("context " + Math.round(x) + " "
                                                        + Math.round(y)))
            table.rowDoubleClicked.connect(row => events.push("rowDoubleClicked " + row))
            waitForRendering(table)
            return table
        }

        function caseTable(count, properties) {
            const model = tables.cases(caseDescriptions(count))
            verify(model, tables.error)
            return makeTable(model, properties)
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
            const last = cellText(table, data.drawn - 1, 0)
            compare(last.text, "")
            if (data.count > 0)
                compare(cellText(table, 0, 5).text, "case " + data.count)
        }
    }
}
