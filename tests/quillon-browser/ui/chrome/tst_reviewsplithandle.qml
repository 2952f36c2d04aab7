import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 560
    height: 340
    color: "#0A182B"

    readonly property color strip: "#071426"

    SplitView {
        id: split
        x: 20
        y: 20
        width: 500
        height: 300
        orientation: Qt.Horizontal
        handle: ReviewSplitHandle {}

        Rectangle { id: leftPane; SplitView.preferredWidth: 200; color: "#1A3151" }
        Rectangle { id: rightPane; SplitView.fillWidth: true; color: "#10233C" }
    }

    ThemeCase {
        name: "ReviewSplitHandle"

        function handle() {
            const found = findChild(split, "reviewSplitHandle")
            verify(found, "the split view made its handle")
            return found
        }

        function grip() {
            return findChild(handle(), "reviewSplitGrip")
        }

        function init() {
            mouseMove(root, 5, 5)
            split.height = 300
            leftPane.SplitView.preferredWidth = 200
            tryCompare(leftPane, "width", 200)
            tryCompare(handle().SplitHandle, "hovered", false)
        }

        // Grip colour and width, and that the strip shows on both sides of it.
        function expectGrip(image, colour, width, what) {
            const h = handle()
            const middle = h.height / 2
            const left = (h.width - width) / 2
            expectPixel(image, h, left, middle, colour, what + ": grip's left column")
            expectPixel(image, h, left + width - 1, middle, colour, what + ": grip's right column")
            expectPixel(image, h, left - 1, middle, root.strip, what + ": strip left of the grip")
            expectPixel(image, h, left + width, middle, root.strip, what + ": strip right of it")
        }

        function test_looks_data() {
            return [{ tag: "rest", width: 2, colour: "#315783" },
                    { tag: "hover", hover: true, width: 4, colour: "#4A90E2" },
                    { tag: "drag", hover: true, drag: 60, width: 4, colour: "#F9C712" }]
        }
        function test_looks(data) {
            const h = handle()
            compare(Qt.size(h.width, h.height), Qt.size(12, 300))
            compare(h.mapToItem(split, 0, 0), Qt.point(200, 0))
            if (data.hover) {
                // The split view finds its hovered handle on a move inside it, not on entering.
                mouseMove(h, 6, 150)
                mouseMove(h, 7, 151)
                tryCompare(h.SplitHandle, "hovered", true)
            }
            if (data.drag) {
                mousePress(h, 6, 150)
                mouseMove(h, 6 + data.drag / 2, 150)
                mouseMove(split, 206 + data.drag, 150)
                verify(h.SplitHandle.pressed)
            }
            const g = grip()
            compare(Qt.rect(g.x, g.y, g.width, g.height), Qt.rect((12 - data.width) / 2, 4,
                                                                  data.width, 292))
            compare(g.radius, data.width / 2)
            const image = grabScene()
            keep(image, "reviewsplithandle-" + data.tag + ".png")
            expectGrip(image, data.colour, data.width, data.tag)
            expectPixel(image, h, 6, 1, root.strip, "strip above the grip")
            expectPixel(image, h, 0, 0, root.color, "rounded corner")
            if (data.drag) {
                mouseRelease(split, 206 + data.drag, 150)
                compare(leftPane.width, 200 + data.drag, "the drag resized the left pane")
                compare(rightPane.width, 500 - 12 - 200 - data.drag)
                tryCompare(h.SplitHandle, "pressed", false)
            }
        }

        function test_lowSplitViewHasNoGripHeight_data() {
            return [{ tag: "8 px", height: 8 }, { tag: "5 px", height: 5 }]
        }
        function test_lowSplitViewHasNoGripHeight(data) {
            split.height = data.height
            const g = grip()
            tryCompare(handle(), "height", data.height)
            compare(g.height, 0)
            const image = grabScene()
            expectPixel(image, handle(), 6, data.height / 2, root.strip, "no grip")
        }
    }
}
