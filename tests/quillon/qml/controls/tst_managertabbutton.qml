import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 520
    height: 160
    color: "#10233C"

    // The settings window's row: four tabs, the first checked.
    Component {
        id: rowComponent
        Row {
            x: 40
            y: 40
            spacing: 1
            Repeater {
                model: ["General", "Report", "Expander", "Proxy"]
                QuillonUi.CustomTabButton {
                    width: 100
                    height: QuillonUi.Style.settingsControlHeight
                    text: modelData
                    checked: index === 0
                }
            }
        }
    }

    // The label's text at 8 points, bold or not.
    Text {
        id: eightPoints
        visible: false
        font.pointSize: 8
    }

    ThemeCase {
        name: "ManagerTabButton"

        property var row: null

        function tab(i) {
            return row.children[i]
        }

        function init() {
            failOnWarning(/.*/)
            mouseMove(root, 10 + Math.random() * 10, 140 + Math.random() * 10)
            row = createTemporaryObject(rowComponent, root)
            tryCompare(row.children, "length", 5)
        }

        function test_looks_data() {
            return [
                { tag: "checked", index: 0, fill: "#F9C712", border: "#FFE066",
                  label: "#071426", bold: true },
                { tag: "checked under the pointer", index: 0, hover: true, fill: "#F9C712",
                  border: "#FFE066", label: "#071426", bold: true },
                { tag: "hovered", index: 1, hover: true, fill: "#284A79", border: "#7FA2D0",
                  label: "#EAF2FF", bold: false },
                { tag: "at rest", index: 2, fill: "#19345A", border: "#42699A",
                  label: "#EAF2FF", bold: false }
            ]
        }

        function test_looks(data) {
            const t = tab(data.index)
            if (data.hover) {
                mouseMove(t, 50, t.height / 2)
                tryCompare(t, "hovered", true)
            }
            const image = grabScene()
            keep(image, "tabbutton-" + data.tag.replace(/ /g, "-") + ".png")
            expectPixel(image, t, 6, t.height / 2, data.fill, data.tag + " fill")
            expectPixel(image, t, t.width / 2, 0, data.border, data.tag + " border")
            expectTextColour(image, t, Qt.rect(20, 4, 60, t.height - 8), data.label,
                             data.tag + " label")
            compare(t.contentItem.font.bold, data.bold)
            eightPoints.font.bold = data.bold
            eightPoints.text = t.text
            compare(t.contentItem.implicitWidth, eightPoints.implicitWidth, "drawn at 8 points")
        }

        function test_labelSize_data() {
            return [
                { tag: "caller's 12 points", pointSize: 12 },
                { tag: "caller's 5 points", pointSize: 5 },
                { tag: "caller's 20 pixels", pixelSize: 20 }
            ]
        }

        function test_labelSize(data) {
            const t = tab(1)
            if (data.pointSize)
                t.font.pointSize = data.pointSize
            else
                t.font.pixelSize = data.pixelSize
            compare(t.contentItem.font.pointSize, 8)
            eightPoints.font.bold = false
            eightPoints.text = t.text
            compare(t.contentItem.implicitWidth, eightPoints.implicitWidth)
        }

        function test_elision() {
            const t = tab(2)
            t.text = "Expander and crawler settings"
            verify(t.contentItem.truncated)
            verify(t.contentItem.contentWidth <= t.contentItem.width)
            compare(t.width, 100, "the tab keeps its width")
            const image = grabScene()
            keep(image, "tabbutton-elided.png")
            // Nothing of the label spills onto the next tab.
            expectPixel(image, tab(3), 6, tab(3).height / 2, "#19345A", "the next tab's fill")
        }

        function test_clickChecks_data() {
            return [
                { tag: "the third", index: 2 },
                { tag: "the last", index: 3 }
            ]
        }

        function test_clickChecks(data) {
            const t = tab(data.index)
            mouseClick(t, 50, t.height / 2)
            const checked = [0, 1, 2, 3].map(i => tab(i).checked)
            compare(checked, [0, 1, 2, 3].map(i => i === data.index))
            // Clicking the checked one again leaves it checked.
            mouseClick(t, 50, t.height / 2)
            verify(t.checked)
            mouseMove(root, 10, 140)
            tryCompare(t, "hovered", false)
            const image = grabScene()
            keep(image, "tabbutton-clicked-" + data.tag.replace(/ /g, "-") + ".png")
            expectPixel(image, t, 6, t.height / 2, "#F9C712", "the clicked tab's fill")
            expectPixel(image, tab(0), 6, tab(0).height / 2, "#19345A", "the first tab's fill")
        }
    }
}
