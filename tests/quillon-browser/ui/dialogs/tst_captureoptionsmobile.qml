import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The mobile window's capture menu over a content of the test's own: the side action column
// with the capture button, and the mirrored screen beside it.
Rectangle {
    id: root
    width: 700
    height: 520
    color: "#1E1E1E"

    // The menu fills the content, whose left margin lies before the action column.
    Item {
        id: content
        width: 660
        height: 480

        Rectangle {
            id: actionColumn
            x: 20
            width: 100
            height: parent.height
            color: "#0A182B"
            Rectangle {
                id: captureButton
                property int clicks: 0
                x: 30
                y: 140
                width: 40
                height: 35
                color: "#F9C712"
                MouseArea {
                    anchors.fill: parent
                    onClicked: ++captureButton.clicks
                }
            }
        }

        Rectangle {
            x: 120
            width: parent.width - 120
            height: parent.height
            color: "#3A6EA5"
        }

        CaptureOptionsMobile {
            id: menu
            z: 20
            centerX: 120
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
        name: "CaptureOptionsMobile"

        function row(name) {
            return findChild(menu, name)
        }

        // As the window opens it: centred on the capture button's lower edge.
        function open(centerY) {
            menu.centerY = centerY === undefined ? captureButton.y + 35 : centerY
            menu.visible = true
            waitForRendering(menu)
        }

        function init() {
            content.height = 480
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

        function test_menuY_data() {
            return [
                { tag: "centerY 0", centerY: 0, contentHeight: 480, y: 8 },
                { tag: "at the button", centerY: 175, contentHeight: 480, y: 123 },
                { tag: "near the bottom", centerY: 470, contentHeight: 480, y: 480 - 104 - 8 },
                { tag: "content lower than the panel", centerY: 60, contentHeight: 100, y: 8 },
            ]
        }

        function test_menuY(data) {
            content.height = data.contentHeight
            open(data.centerY)
            compare(menu.menuY, data.y)
            compare(Qt.rect(menu.panel.x, menu.panel.y, menu.panel.width, menu.panel.height),
                    Qt.rect(120, data.y, 220, 104))
            keep(grabScene(), "captureoptionsmobile-" + data.tag.replace(/ /g, "-") + ".png")
        }

        // Pointer positions beside the panel: the corridor reaches 24 px beyond its right,
        // top and bottom edges and 110 px left of it, over the action column.
        function test_corridor_data() {
            return [
                { tag: "over the capture button", x: 50, y: 52, open: true },
                { tag: "110 px left", x: -110, y: 52, open: true },
                { tag: "111 px left", x: -111, y: 52, open: false },
                { tag: "24 px right", x: 220 + 24, y: 52, open: true },
                { tag: "25 px right", x: 220 + 25, y: 52, open: false },
                { tag: "24 px above", x: 110, y: -24, open: true },
                { tag: "25 px above", x: 110, y: -25, open: false },
                { tag: "24 px below", x: 110, y: 104 + 24, open: true },
                { tag: "25 px below", x: 110, y: 104 + 25, open: false },
            ]
        }

        function test_corridor(data) {
            open()
            const x = data.tag !== "over the capture button"
                      ? data.x : actionColumn.x + captureButton.x + 20 - menu.centerX
            mouseMove(content, menu.centerX + 110, menu.menuY - 10)
            verify(menu.visible)
            mouseMove(content, menu.centerX + x, menu.menuY + data.y)
            compare(menu.visible, data.open)
        }

        function test_onlyTheEntryUnderThePointerIsLit_data() {
            return [
                { tag: "Screenshot", lit: "screenshotRow", dark: "manualRow" },
                { tag: "Manual Region", lit: "manualRow", dark: "screenshotRow" },
            ]
        }

        function test_onlyTheEntryUnderThePointerIsLit(data) {
            open()
            mouseMove(row(data.lit), 150, 26)
            const image = grabScene()
            keep(image, "captureoptionsmobile-lit-" + data.tag.replace(/ /g, "-") + ".png")
            expectPixel(image, row(data.lit), 200, 26, "#284A79", "lit row")
            expectPixel(image, row(data.dark), 200, 26, "#142A4B", "other row")
            expectColourIn(image, row(data.lit), Qt.rect(12, 10, 32, 32), "#F9C712", "lit icon")
            expectTextColour(image, row(data.dark), Qt.rect(60, 10, 150, 32), "#D8E5F7",
                             "resting label")
            mouseMove(content, menu.centerX + 110, menu.menuY - 10)
            const outside = grabScene()
            expectPixel(outside, row(data.lit), 200, 26, "#142A4B", "pointer off the panel")
        }

        function test_backdropClickEmitsNothing() {
            open()
            mouseClick(captureButton, 20, 17)
            verify(!menu.visible)
            compare(captureButton.clicks, 0, "the button under the backdrop got nothing")
            compare(screenshotSpy.count + manualSpy.count, 0)
        }

        function test_entryHidesBeforeItsSignal_data() {
            return [
                { tag: "Screenshot", row: "screenshotRow", spy: screenshotSpy, other: manualSpy },
                { tag: "Manual Region", row: "manualRow", spy: manualSpy, other: screenshotSpy },
            ]
        }

        function test_entryHidesBeforeItsSignal(data) {
            open()
            mouseMove(row(data.row), 100, 26)
            mouseClick(row(data.row), 100, 26)
            compare(data.spy.count, 1)
            compare(data.other.count, 0)
            compare(root.visibleAtSignal, [false])
        }
    }
}
