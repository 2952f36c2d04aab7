import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 800
    height: 600
    color: "white"

    // A tall page beneath that counts the input reaching it and scrolls by the wheel.
    Flickable {
        id: page
        property int presses: 0
        property int moves: 0
        property int wheels: 0
        anchors.fill: parent
        contentHeight: 5000

        MouseArea {
            width: page.width
            height: page.contentHeight
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onPressed: ++page.presses
            onPositionChanged: ++page.moves
            // Counted, then left to the flickable, which scrolls.
            onWheel: (wheel) => {
                ++page.wheels
                wheel.accepted = false
            }
        }
    }

    FrameSelect {
        id: picker
        z: 20
    }

    ThemeCase {
        id: testCase
        name: "FrameSelect"

        // ok and the hiding as they came: { name, args }.
        property var events: []

        // Two nested elements, handed smaller first so that the sort has work to do.
        readonly property var inner: ({ rectX: 200, rectY: 150, rectWidth: 100, rectHeight: 80,
                                        area: 8000, rawx: 150, rawy: 110, i: 1,
                                        className: "inner box" })
        readonly property var outer: ({ rectX: 100, rectY: 100, rectWidth: 400, rectHeight: 300,
                                        area: 120000, rawx: 50, rawy: 60, i: 0,
                                        className: "" })

        function initTestCase() {
            picker.ok.connect(function () {
                events.push({ name: "ok", args: Array.from(arguments) })
            })
            picker.visibleChanged.connect(() => {
                if (!picker.visible)
                    events.push({ name: "hidden", args: [] })
            })
        }

        function init() {
            page.contentY = 0
            page.presses = 0
            page.moves = 0
            page.wheels = 0
            picker.clearModel()
            picker.sortAndSet([Object.assign({}, inner), Object.assign({}, outer)])
            picker.visible = true
            events = []
        }

        function cleanup() {
            picker.visible = false
        }

        function rect(i) {
            const found = findChild(picker, "frameSelectRect" + i)
            verify(found, "rectangle " + i)
            return found
        }

        // The rectangles from bottom to top.
        function stacking() {
            const names = []
            for (let index = 0; index < picker.children.length; ++index) {
                const child = picker.children[index]
                if (child.objectName.startsWith("frameSelectRect"))
                    names.push(child.className || String(child.i))
            }
            return names
        }

        // What the picker let through would have reached the page before this.
        function expectPageUntouched() {
            compare(page.contentY, 0)
            compare(page.presses, 0)
            compare(page.moves, 0)
            compare(page.wheels, 0)
            picker.visible = false
            mouseWheel(page, 600, 500, 0, -120)
            compare(page.wheels, 1)
            tryVerify(() => page.contentY > 0, 5000, "the page scrolls without the picker")
            mouseClick(page, 600, 500)
            compare(page.presses, 1)
        }

        function test_pick_data() {
            return [
                { tag: "inside the inner", x: 250, y: 190, entry: "inner" },
                { tag: "outer beside the inner", x: 120, y: 380, entry: "outer" },
                { tag: "inner's corner", x: 200, y: 150, entry: "inner" },
            ]
        }

        function test_pick(data) {
            const entry = testCase[data.entry]
            mouseClick(root, data.x, data.y)
            compare(events, [
                { name: "ok", args: [entry.rawx, entry.rawy, entry.rectWidth, entry.rectHeight,
                                     entry.i, entry.className] },
                { name: "hidden", args: [] },
            ])
            verify(!picker.visible)
            // Hiding keeps the entries: shown again, the picker shows them.
            compare(stacking(), ["0", "inner box"])
            picker.visible = true
            mouseClick(root, data.x, data.y)
            compare(events.length, 4)
        }

        function test_veilClick() {
            mouseClick(root, 700, 500)
            compare(events, [{ name: "hidden", args: [] }])
        }

        // Neither the other buttons nor the wheel report, hide or reach the page.
        function test_keptFromThePage_data() {
            return [
                { tag: "right on the veil", button: Qt.RightButton, x: 700, y: 500 },
                { tag: "right on a rectangle", button: Qt.RightButton, x: 250, y: 190 },
                { tag: "middle on a rectangle", button: Qt.MiddleButton, x: 150, y: 120 },
                { tag: "wheel on a rectangle", wheel: true, x: 250, y: 190 },
                { tag: "wheel on the veil", wheel: true, x: 700, y: 500 },
            ]
        }

        function test_keptFromThePage(data) {
            for (let turn = 0; turn < 3; ++turn) {
                if (data.wheel)
                    mouseWheel(root, data.x, data.y, 0, -120)
                else
                    mouseClick(root, data.x, data.y, data.button)
            }
            verify(picker.visible)
            compare(events, [])
            expectPageUntouched()
        }

        function test_hover() {
            mouseMove(root, 700, 500)
            mouseMove(root, 250, 190)
            tryCompare(rect(1), "color", Qt.color("#33F9C712"))
            compare(rect(0).color, Qt.color("#1AF9C712"))
            const image = grabImage(root)
            keep(image, "frameselect-hover.png")
            // The yellow outlines over the page's white, the hovered fill darker.
            expectPixel(image, rect(0), 0, 20, "#F9C712", "outer border")
            expectPixel(image, rect(1), rect(1).width - 1, 20, "#F9C712", "inner border")
            const innerFill = pixelAt(image, rect(1), 50, 40)
            const outerFill = pixelAt(image, rect(0), 20, 20)
            verify(innerFill.b < outerFill.b, innerFill + " over " + outerFill)
            mouseMove(root, 120, 380)
            tryCompare(rect(1), "color", Qt.color("#1AF9C712"))
            compare(rect(0).color, Qt.color("#33F9C712"))
            mouseMove(root, 700, 500)
            tryCompare(rect(0), "color", Qt.color("#1AF9C712"))
            expectPageUntouched()
        }

        function test_sortAndSet_data() {
            const entry = (name, area) => ({ rectX: 10, rectY: 10, rectWidth: 10, rectHeight: 10,
                                             area: area, rawx: 0, rawy: 0, i: 9,
                                             className: name })
            return [
                { tag: "one call", calls: [[entry("a", 100), entry("b", 500), entry("c", 300)]],
                  order: ["b", "c", "a"] },
                { tag: "two calls", calls: [[entry("a", 100), entry("b", 500)],
                                            [entry("c", 50), entry("d", 1000)]],
                  order: ["b", "a", "d", "c"] },
            ]
        }

        function test_sortAndSet(data) {
            picker.clearModel()
            compare(stacking(), [])
            for (const call of data.calls)
                picker.sortAndSet(call)
            compare(stacking(), data.order)
        }

        // Of two equal areas either may lie on top; the click reports the one on top.
        function test_equalAreas() {
            picker.clearModel()
            const entry = (i, x) => ({ rectX: x, rectY: 100, rectWidth: 200, rectHeight: 200,
                                       area: 40000, rawx: x, rawy: 100, i: i, className: "e" + i })
            picker.sortAndSet([entry(5, 100), entry(6, 200)])
            const names = stacking()
            mouseClick(root, 250, 200)
            compare(events[0].args[5], names[names.length - 1])
        }

        function test_clearModel() {
            mouseClick(root, 250, 190)
            picker.clearModel()
            compare(stacking(), [])
            picker.visible = true
            const image = grabImage(root)
            keep(image, "frameselect-veil-only.png")
            mouseClick(root, 250, 190)
            compare(events, [events[0], events[1], { name: "hidden", args: [] }])
        }
    }
}
