import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 240
    height: 160
    color: "#0A182B"

    WebToolButton {
        id: button
        x: 100
        y: 40
        source: "qrc:/svg/go.svg"
    }

    // Where the pointer rests when it is on no button.
    readonly property point away: Qt.point(5, 150)

    ThemeCase {
        name: "WebToolButton"

        function square() {
            const side = button.background.children[0]
            compare(side.objectName, "webToolButtonSquare")
            return side
        }

        function init() {
            mouseMove(root, away.x, away.y)
            tryCompare(button, "hovered", false)
            button.active = false
            button.width = 28
            button.height = 28
            button.ToolTip.text = ""
        }

        function tipOf(item) {
            for (let i = 0; i < item.data.length; ++i)
                if (item.data[i].objectName === "rrToolTip")
                    return item.data[i]
            return null
        }

        function test_looks_data() {
            return [{ tag: "rest", active: false, hover: false, icon: "#D8E5F7",
                      fill: root.color, border: root.color },
                    { tag: "active", active: true, hover: false, icon: "#F9C712",
                      fill: root.color, border: root.color },
                    { tag: "hovered", active: false, hover: true, icon: "#F9C712",
                      fill: "#284A79", border: "#F9C712" },
                    { tag: "pressed-by-space", active: false, hover: false, space: true,
                      icon: "#F9C712", fill: root.color, border: "#F9C712" }]
        }
        function test_looks(data) {
            button.active = data.active
            if (data.hover) {
                mouseMove(button, 14, 14)
                tryCompare(button, "hovered", true)
            }
            if (data.space) {
                button.forceActiveFocus()
                keyPress(Qt.Key_Space)
                verify(button.pressed)
            }
            const image = grabScene()
            keep(image, "webtoolbutton-" + data.tag + ".png")
            if (data.space)
                keyRelease(Qt.Key_Space)
            const side = square()
            expectColourIn(image, button, Qt.rect(6, 6, 16, 16), data.icon, "icon")
            expectPixel(image, side, 3, 12, data.fill, "square fill")
            expectPixel(image, side, 0, side.height / 2, data.border, "square border")
        }

        function test_squareOfSmallerSide_data() {
            return [{ tag: "wide", width: 60, height: 28, side: 24 },
                    { tag: "tall", width: 30, height: 50, side: 26 },
                    { tag: "5 px", width: 5, height: 40, side: 1 },
                    { tag: "4 px", width: 40, height: 4, side: 0 }]
        }
        function test_squareOfSmallerSide(data) {
            button.width = data.width
            button.height = data.height
            mouseMove(button, data.width / 2, data.height / 2)
            tryCompare(button, "hovered", true)
            const side = square()
            compare(Qt.size(side.width, side.height), Qt.size(data.side, data.side))
            compare(side.visible, data.side > 0)
            const centre = side.mapToItem(button, side.width / 2, side.height / 2)
            // Centred to the whole pixel.
            fuzzyCompare(centre.x, data.width / 2, 0.5)
            fuzzyCompare(centre.y, data.height / 2, 0.5)
            if (data.side === 0) {
                const image = grabScene()
                expectPixel(image, button, 0, 2, root.color, "nothing drawn")
            }
        }

        function test_toolTipOnlyWithText_data() {
            return [{ tag: "with text", text: "Zoom in", shown: true },
                    { tag: "empty", text: "", shown: false }]
        }
        function test_toolTipOnlyWithText(data) {
            const tip = tipOf(button)
            verify(tip)
            tip.delay = 0
            button.ToolTip.text = data.text
            mouseMove(button, 14, 14)
            tryCompare(button, "hovered", true)
            if (data.shown) {
                tryCompare(tip, "opened", true)
                compare(tip.text, data.text)
                verify(tip.y >= button.height, "below the button")
                keep(grabScene(), "webtoolbutton-tooltip.png")
            } else {
                wait(0)
                verify(!tip.visible)
            }
            verify(!button.ToolTip.visible, "the attached tool tip never shows")
            verify(!button.ToolTip.toolTip.visible)
        }
    }
}
