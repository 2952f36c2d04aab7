import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 800
    height: 480
    color: "#5A5A5A"

    Item {
        id: host
        width: 600
        height: 400

        // The mail window's capture button, under the open menu.
        Rectangle {
            id: captureButton
            property int clicks: 0
            x: 40
            y: 180
            width: 50
            height: 40
            color: "#2E7D32"
            MouseArea {
                anchors.fill: parent
                onClicked: ++captureButton.clicks
            }
        }

        CaptureOptionsMail {
            id: menu
            z: 20
            centerX: 120
            centerY: 200
        }
    }

    SignalSpy { id: screenshotSpy; target: menu; signalName: "screenshot" }
    SignalSpy { id: manualSpy; target: menu; signalName: "manualScreenshot" }

    property var visibleAtSignal: []
    Connections {
        target: menu
        function onScreenshot() { root.visibleAtSignal.push(menu.visible) }
        function onManualScreenshot() { root.visibleAtSignal.push(menu.visible) }
    }

    ThemeCase {
        name: "CaptureOptionsMail"

        readonly property color dimmed: over(root.color, Qt.rgba(0, 0, 0, 0.1))

        function panel() {
            return menu.panel
        }

        function row(name) {
            return findChild(menu, name)
        }

        function open(centerX, centerY) {
            menu.centerX = centerX
            menu.centerY = centerY
            menu.visible = true
            waitForRendering(menu)
        }

        function init() {
            host.width = 600
            host.height = 400
            screenshotSpy.clear()
            manualSpy.clear()
            root.visibleAtSignal = []
            captureButton.clicks = 0
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function cleanup() {
            menu.visible = false
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function test_placement_data() {
            return [
                { tag: "defaults", hostHeight: 400, centerX: 120, centerY: 200, y: 148 },
                { tag: "centerY below 60", hostHeight: 400, centerX: 120, centerY: 40, y: 8 },
                { tag: "near the bottom", hostHeight: 400, centerX: 120, centerY: 380, y: 288 },
                { tag: "host under 120 px", hostHeight: 100, centerX: 120, centerY: 50, y: 8 },
                { tag: "past the right edge", hostHeight: 400, centerX: 500, centerY: 200,
                  y: 148 },
            ]
        }

        function test_placement(data) {
            host.height = data.hostHeight
            open(data.centerX, data.centerY)
            compare(Qt.rect(panel().x, panel().y, panel().width, panel().height),
                    Qt.rect(data.centerX, data.y, 220, 104))
            compare(menu.menuY, data.y)
            const image = grabScene()
            keep(image, "captureoptionsmail-" + data.tag.replace(/ /g, "-") + ".png")
            expectPixel(image, panel(), 110, 2, "#142A4B", "panel")
            expectPixel(image, panel(), 0, 0, dimmed, "rounded corner")
        }

        // Offsets from the keep zone's edges: the panel grown by 110 px to the left and
        // 24 px on the other sides, bounds included.
        function test_keepZone_data() {
            return [
                { tag: "left bound", x: "left", dx: 0, y: 52, open: true },
                { tag: "left of it", x: "left", dx: -1, y: 52, open: false },
                { tag: "right bound", x: "right", dx: 0, y: 52, open: true },
                { tag: "right of it", x: "right", dx: 1, y: 52, open: false },
                { tag: "top bound", x: "middle", dx: 0, y: -24, open: true },
                { tag: "above it", x: "middle", dx: 0, y: -25, open: false },
                { tag: "bottom bound", x: "middle", dx: 0, y: 104 + 24, open: true },
                { tag: "below it", x: "middle", dx: 0, y: 104 + 25, open: false },
            ]
        }

        function test_keepZone(data) {
            open(200, 200)
            const left = menu.centerX - 110
            const right = menu.centerX + 220 + 24
            const x = (data.x === "left" ? left : data.x === "right" ? right
                                                                      : menu.centerX + 110)
                      + data.dx
            mouseMove(host, menu.centerX - 50, menu.menuY + 52)
            verify(menu.visible)
            mouseMove(host, x, menu.menuY + data.y)
            compare(menu.visible, data.open)
        }

        function test_rowClick_data() {
            return [
                { tag: "Screenshot", row: "screenshotRow", spy: screenshotSpy, other: manualSpy },
                { tag: "Manual Region", row: "manualRow", spy: manualSpy, other: screenshotSpy },
            ]
        }

        function test_rowClick(data) {
            open(120, 200)
            mouseMove(row(data.row), 60, 26)
            mouseClick(row(data.row), 60, 26)
            compare(data.spy.count, 1)
            compare(data.other.count, 0)
            compare(root.visibleAtSignal, [false], "hidden when the signal went out")
        }

        function test_dimmingLayerClick() {
            open(120, 200)
            mouseClick(captureButton, 25, 20)
            verify(!menu.visible)
            compare(captureButton.clicks, 0, "the button under the layer got nothing")
            compare(screenshotSpy.count + manualSpy.count, 0)
        }

        // The highlight is rounded at the panel's outer corners only: square where the
        // two rows meet.
        function test_hoverHighlight_data() {
            return [
                { tag: "top row", row: "screenshotRow", round: 0, square: 51 },
                { tag: "bottom row", row: "manualRow", round: 51, square: 0 },
            ]
        }

        function test_hoverHighlight(data) {
            open(120, 200)
            const target = row(data.row)
            mouseMove(target, 100, 26)
            const image = grabScene()
            keep(image, "captureoptionsmail-hovered-" + data.tag.replace(/ /g, "-") + ".png")
            expectPixel(image, target, 212, 26, "#284A79", "highlight")
            expectPixel(image, target, 0, data.round, dimmed, "outer corner")
            expectPixel(image, target, 219, data.round, dimmed, "outer corner")
            expectPixel(image, target, 0, data.square, "#284A79", "inner corner")
            expectPixel(image, target, 219, data.square, "#284A79", "inner corner")
            const other = row(data.row === "screenshotRow" ? "manualRow" : "screenshotRow")
            expectPixel(image, other, 212, 26, "#142A4B", "the other row")
            expectColourIn(image, target, Qt.rect(12, 10, 32, 32), "#F9C712", "icon")
            expectTextColour(image, target, Qt.rect(60, 10, 150, 32), "#F9C712", "label")
            expectColourIn(image, other, Qt.rect(12, 10, 32, 32), "#D8E5F7", "resting icon")
            expectTextColour(image, other, Qt.rect(60, 10, 150, 32), "#D8E5F7", "resting label")
        }
    }
}
