import QtQuick
import QtQuick.Layouts
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 520
    height: 340
    // A dialog's panel fill: the frame's own fill and the transparent
    // unframed look both differ from it.
    color: "#10233C"

    // A dialog's table as the integrity dialog lays it out: a header row and
    // the rows in the frame's alternating colours, a list that takes the rest.
    Component {
        id: tableComponent
        QuillonUi.DialogTableFrame {
            id: frame
            x: 20
            y: 20
            width: 300
            height: 260

            readonly property alias header: header
            readonly property alias rows: rows

            Rectangle {
                id: header
                Layout.fillWidth: true
                Layout.preferredHeight: frame.minimumHeaderHeight
                color: frame.headerColor
            }
            ListView {
                id: rows
                Layout.fillWidth: true
                Layout.fillHeight: true
                interactive: false
                model: 3
                delegate: Rectangle {
                    required property int index
                    width: ListView.view.width
                    height: 30
                    color: index % 2 === 0 ? frame.evenRowColor : frame.oddRowColor
                }
            }
        }
    }

    Component {
        id: emptyComponent
        QuillonUi.DialogTableFrame {}
    }

    ThemeCase {
        name: "DialogTableFrame"

        function test_emptySize_data() {
            return [
                { tag: "framed", tableStyle: true, size: 16 },
                { tag: "unframed", tableStyle: false, size: 0 }
            ]
        }

        function test_emptySize(data) {
            const frame = createTemporaryObject(emptyComponent, root,
                                                { tableStyle: data.tableStyle })
            compare(frame.implicitWidth, data.size)
            compare(frame.implicitHeight, data.size)
        }

        function test_metrics() {
            const frame = createTemporaryObject(emptyComponent, root)
            compare(frame.cellPadding, 8)
            compare(frame.columnSpacing, 8)
            compare(frame.minimumHeaderHeight, 36)
            compare(frame.headerColor, Qt.color("#142A4B"))
            compare(frame.evenRowColor, Qt.color("#0B1728"))
            compare(frame.oddRowColor, Qt.color("#071426"))
        }

        // The look a table has in each style, checked on the grab.
        function expectStyle(frame, framed, what) {
            const image = grabScene()
            keep(image, "dialogtableframe-" + what.replace(/ /g, "-") + ".png")
            const inset = framed ? 8 : 0
            compare(frame.contentInset, inset, what + ": inset")
            const headerAt = frame.header.mapToItem(frame, 0, 0)
            compare(headerAt.x, inset, what + ": header left")
            compare(headerAt.y, inset, what + ": header top")
            compare(frame.header.width, frame.width - 2 * inset, what + ": header width")
            const spacing = framed ? 0 : 4
            compare(frame.rows.mapToItem(frame, 0, 0).y, inset + 36 + spacing,
                    what + ": rows below the header")
            // The list fills what the frame has beyond the header and the insets.
            compare(frame.rows.height, frame.height - 2 * inset - 36 - spacing,
                    what + ": the list takes the rest")
            expectPixel(image, frame, frame.width / 2, 0, framed ? "#315783" : "#142A4B",
                        what + ": top edge")
            // Below the rows: the frame's fill, or the panel through an unframed one.
            expectPixel(image, frame, 150, frame.height - 4, framed ? "#071426" : root.color,
                        what + ": fill")
            // Rounded: the corner's very pixel shows the panel behind.
            expectPixel(image, frame, 0, 0, framed ? root.color : "#142A4B",
                        what + ": corner")
            const firstRow = inset + 36 + spacing
            expectPixel(image, frame, 150, firstRow + 15, "#0B1728", what + ": row 0")
            expectPixel(image, frame, 150, firstRow + 45, "#071426", what + ": row 1")
            expectPixel(image, frame, 150, firstRow + 75, "#0B1728", what + ": row 2")
            expectPixel(image, frame, 150, inset + 18, "#142A4B", what + ": header")
        }

        function test_switchStyle_data() {
            return [
                { tag: "framed to unframed", from: true },
                { tag: "unframed to framed", from: false }
            ]
        }

        function test_switchStyle(data) {
            const frame = createTemporaryObject(tableComponent, root,
                                                { tableStyle: data.from })
            expectStyle(frame, data.from, data.tag + " before")
            frame.tableStyle = !data.from
            expectStyle(frame, !data.from, data.tag + " after")
        }

        function test_implicitSize() {
            const frame = createTemporaryObject(tableComponent, root)
            frame.header.Layout.preferredWidth = 200
            tryCompare(frame, "implicitWidth", 216)
            frame.tableStyle = false
            tryCompare(frame, "implicitWidth", 200)
        }
    }
}
