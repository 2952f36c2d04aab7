import QtQuick
import QtQuick.Controls
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 900
    height: 140
    color: "#404040"

    readonly property string favicon: Qt.resolvedUrl("data/favicon.svg")
    property var tabs: []
    property var closedTabs: []

    // A browser tab as a button reads it; its close action is disabled while the controller
    // is busy, and the strip closes the tab when it is triggered.
    Component {
        id: tabComponent

        QtObject {
            id: tabObject

            property int index: 0
            property string title: ""
            property bool loading: false
            property string favicon: root.favicon
            property int closeRequests: 0
            property Action closeAction: Action {
                text: "Close"
                enabled: !quillon.isBusy
                onTriggered: {
                    ++tabObject.closeRequests
                    root.closeTab(tabObject.index)
                }
            }
        }
    }

    Component {
        id: buttonComponent
        WebTabButton {}
    }

    // The strip's tab bar, with room on both sides for the canvas to overflow.
    TabBar {
        id: tabBar
        x: 60
        y: 40
        width: 4 * 204
        height: 39
        spacing: -1
        background: Rectangle { color: root.color }
    }

    function showTabs(titles, current) {
        while (tabBar.count > 0)
            tabBar.takeItem(0).destroy()
        for (const tab of tabs.concat(closedTabs))
            tab.destroy()
        closedTabs = []
        const made = []
        titles.forEach((title, i) => {
            const tab = tabComponent.createObject(root, { index: i, title: title })
            made.push(tab)
            tabBar.addItem(buttonComponent.createObject(tabBar, { tab: tab }))
        })
        tabs = made
        tabBar.currentIndex = current
    }

    function closeTab(index) {
        tabBar.takeItem(index).destroy()
        closedTabs.push(tabs.splice(index, 1)[0])
        tabs.forEach((tab, i) => tab.index = i)
    }

    ThemeCase {
        id: testCase
        name: "WebTabButton"

        readonly property color selectedFill: "#183762"
        readonly property color inactiveFill: "#08172B"
        readonly property color baselineColour: over(inactiveFill, Qt.rgba(0x4A / 255, 0x75 / 255,
                                                                       0xAA / 255, 0.85))

        function button(i) {
            return tabBar.itemAt(i)
        }

        function child(i, objectName) {
            return findChild(button(i), objectName)
        }

        function init() {
            quillon.isScreenshot = false
            quillon.isBusy = false
            quillon.loader = Qt.resolvedUrl("data/loading.gif")
        }

        function cleanup() {
            mouseMove(root, root.width - 1, root.height - 1)
        }

        // The canvas's own pixel, alone, without what other buttons draw over it.
        function canvasPixel(canvas, x, y) {
            const data = canvas.getContext("2d").getImageData(x, y, 1, 1).data
            return Qt.rgba(data[0] / 255, data[1] / 255, data[2] / 255, data[3] / 255)
        }

        function expectCanvasPixel(canvas, x, y, expected, what) {
            fuzzyCompare(canvasPixel(canvas, x, y), expected, tolerance,
                         what + " at (" + x + ", " + y + ")")
        }

        // The bottom line of an inactive tab, read on its canvas: drawn from left to right
        // (pixel centres), its fill showing beyond.
        function expectBaseline(canvas, left, right, what) {
            const row = canvas.height - 1
            expectCanvasPixel(canvas, left + 2, row, baselineColour, what + " start")
            expectCanvasPixel(canvas, right - 2, row, baselineColour, what + " end")
            if (left > 1)
                expectCanvasPixel(canvas, left - 2, row, inactiveFill, what + " before")
            if (right < canvas.width - 1)
                expectCanvasPixel(canvas, right + 2, row, inactiveFill, what + " after")
        }

        function test_edgeCases_data() {
            const w = 204
            return [
                { tag: "one selected tab", titles: ["Only"], current: 0,
                  paddings: [32, 24], offsets: [0, w], overflow: [0, 0], baselines: [] },
                { tag: "selected between two", titles: ["Left", "Middle", "Right"], current: 1,
                  paddings: [12, 10], offsets: [-19, w + 19], overflow: [24, 24],
                  baselines: [[0, 0.5, w - 19.5], [2, 19.5, w - 0.5]] },
                { tag: "selected first of three", titles: ["First", "Second", "Third"],
                  current: 0, paddings: [32, 10], offsets: [0, w + 19], overflow: [0, 24],
                  baselines: [[1, 19.5, w - 0.5], [2, 0.5, w - 0.5]] },
                { tag: "selected last of three", titles: ["First", "Second", "Third"],
                  current: 2, paddings: [12, 24], offsets: [-19, w], overflow: [24, 0],
                  baselines: [[0, 0.5, w - 0.5], [1, 0.5, w - 19.5]] },
            ]
        }

        function test_edgeCases(data) {
            root.showTabs(data.titles, data.current)
            const selected = button(data.current)
            const canvas = child(data.current, "webTabShape")
            const w = selected.width
            const h = selected.height
            compare(Qt.size(w, h), Qt.size(204, 39))
            compare([selected.leftPadding, selected.rightPadding], data.paddings, "paddings")
            compare([selected.activeBaselineLeftOffset, selected.activeBaselineRightOffset],
                    data.offsets, "baseline offsets")
            compare([canvas.x, canvas.width], [-data.overflow[0], w + data.overflow[0]
                                                                  + data.overflow[1]])
            compare(selected.z, 100)

            const image = grabScene()
            keep(image, "webtabbutton-" + data.tag.replace(/ /g, "-") + ".png")

            // The raised body: filled between the shoulders from 3 px below the top.
            expectPixel(image, selected, selected.leftPadding - 6, 20, selectedFill, "body")
            expectPixel(image, selected, w / 2, 4, selectedFill, "body top")
            expectPixel(image, selected, w / 2, 2, root.color, "above the body")
            // A shoulder flares from the body's foot into the bottom line: over the bar
            // where the tab has no neighbour, over the neighbour where it has one.
            if (data.overflow[0] === 0) {
                expectPixel(image, selected, 22, 20, root.color, "left of the body")
                expectPixel(image, selected, 20, h - 2, selectedFill, "left shoulder")
            } else {
                expectPixel(image, selected, -2, h - 3, selectedFill, "left shoulder")
                expectPixel(image, selected, -2, 12, inactiveFill, "neighbour above it")
            }
            if (data.overflow[1] === 0) {
                expectPixel(image, selected, w - 22, 20, root.color, "right of the body")
                expectPixel(image, selected, w - 20, h - 2, selectedFill, "right shoulder")
            } else {
                expectPixel(image, selected, w + 2, h - 3, selectedFill, "right shoulder")
                expectPixel(image, selected, w + 2, 12, inactiveFill, "neighbour above it")
            }

            for (const [i, left, right] of data.baselines) {
                compare(button(i).z, 1)
                const neighbourCanvas = child(i, "webTabShape")
                neighbourCanvas.save(artifactDir + "/webtabbutton-" +
                                     data.tag.replace(/ /g, "-") + "-canvas" + i + ".png")
                expectBaseline(neighbourCanvas, left, right, "bottom line of tab " + i)
            }
        }

        // A neighbour that is hidden or has no width is no neighbour: the selected tab keeps
        // its shoulder inside and the next shown button takes the shared side.
        function test_hiddenNeighbour_data() {
            return [
                { tag: "hidden", hide: tab => tab.visible = false },
                { tag: "no width", hide: tab => tab.width = 0 },
            ]
        }

        function test_hiddenNeighbour(data) {
            root.showTabs(["First", "Second", "Third", "Fourth"], 1)
            const selected = button(1)
            data.hide(button(0))
            compare([selected.leftPadding, selected.activeBaselineLeftOffset], [32, 0])
            compare(child(1, "webTabShape").x, 0)
            data.hide(button(2))
            compare([selected.rightPadding, selected.activeBaselineRightOffset],
                    [10, selected.width + 19], "the fourth tab is the next shown one")
            compare(button(3).inactiveBaselineLeftInset, 19)
            data.hide(button(3))
            compare([selected.rightPadding, selected.activeBaselineRightOffset],
                    [24, selected.width])
        }

        function test_screenshotPalette() {
            root.showTabs(["Left", "Middle", "Right"], 1)
            quillon.isScreenshot = true
            const image = grabScene()
            keep(image, "webtabbutton-screenshot-palette.png")
            for (let i = 0; i < 3; ++i) {
                const tab = button(i)
                const top = tab.selected ? 3 : 6
                expectPixel(image, tab, 6, 20, "white", "fill of tab " + i)
                expectPixel(image, tab, tab.width / 2, top, "black", "outline of tab " + i)
                expectTextColour(image, child(i, "webTabTitle"),
                                 Qt.rect(0, 0, 30, child(i, "webTabTitle").height), "black",
                                 "title of tab " + i)
            }
            // No bottom line: the fill reaches the canvas's foot.
            for (const i of [0, 2])
                expectCanvasPixel(child(i, "webTabShape"), 100, child(i, "webTabShape").height - 1,
                                  "white", "foot of tab " + i)
        }

        // Neither hovering nor a change of the current tab asks for a repaint from the
        // test: the buttons must repaint by themselves.
        function test_hoverColours() {
            root.showTabs(["Left", "Middle", "Right"], 1)
            waitForRendering(root)
            const inactive = button(0)
            mouseMove(inactive, inactive.width / 2, 20)
            tryVerify(() => inactive.hovered)
            tryVerify(() => {
                const image = grabImage(root)
                return Qt.colorEqual(pixelAt(image, inactive, 6, 20), "#102A4B")
            }, 2000, "hovered fill")
            const image = grabImage(root)
            keep(image, "webtabbutton-hovered-inactive.png")
            expectPixel(image, inactive, inactive.width / 2, 6, "#315783", "hovered outline")
            expectTextColour(image, child(0, "webTabTitle"),
                             Qt.rect(0, 0, 30, child(0, "webTabTitle").height), "#9FAEC6",
                             "hovered title")

            const selected = button(1)
            mouseMove(selected, selected.width / 2, 20)
            tryVerify(() => selected.hovered && !inactive.hovered)
            tryVerify(() => Qt.colorEqual(pixelAt(grabImage(root), inactive, 6, 20),
                                          inactiveFill), 2000, "fill after leaving")
            const onSelected = grabImage(root)
            keep(onSelected, "webtabbutton-hovered-selected.png")
            expectPixel(onSelected, selected, 6, 20, selectedFill, "selected fill")
            expectPixel(onSelected, selected, selected.width / 2, 3, "#4A75AA",
                        "selected outline")
        }

        function test_clickSelectsAndRepaints() {
            root.showTabs(["Left", "Middle", "Right"], 1)
            waitForRendering(root)
            mouseClick(button(2), 60, 20)
            compare(tabBar.currentIndex, 2)
            verify(button(2).selected && !button(1).selected)
            tryVerify(() => {
                const image = grabImage(root)
                return Qt.colorEqual(pixelAt(image, button(1), 100, 20), inactiveFill)
                    && Qt.colorEqual(pixelAt(image, button(2), 100, 20), selectedFill)
            }, 2000, "the old and the new selected tab repainted")
            compare([button(2).leftPadding, button(2).rightPadding], [12, 24])
            compare(button(1).inactiveBaselineRightInset, 19)
            keep(grabImage(root), "webtabbutton-after-click.png")
        }

        function test_iconCell() {
            root.showTabs(["Loading"], 0)
            const loader = child(0, "webTabLoader")
            const icon = child(0, "webTabIcon")
            root.tabs[0].loading = true
            verify(loader.visible && !icon.visible)
            compare(Qt.size(loader.width, loader.height), Qt.size(16, 16))
            tryCompare(loader, "status", AnimatedImage.Ready)
            compare(loader.frameCount, 2)
            verify(loader.playing)
            const firstFrame = loader.currentFrame
            tryVerify(() => loader.currentFrame !== firstFrame, 3000, "the animation plays")
            const loading = grabScene()
            keep(loading, "webtabbutton-loading.png")
            const frameColour = pixelAt(loading, loader, 8, 8)
            verify(Qt.colorEqual(frameColour, "#FF0000") || Qt.colorEqual(frameColour, "#00C800"),
                   "a frame of the animation: " + frameColour)

            root.tabs[0].loading = false
            verify(icon.visible && !loader.visible)
            tryCompare(icon, "status", Image.Ready)
            compare(Qt.size(icon.width, icon.height), Qt.size(16, 16))
            const loaded = grabScene()
            keep(loaded, "webtabbutton-loaded.png")
            expectPixel(loaded, icon, 8, 8, "#0000FF", "page icon")
        }

        function test_longTitleAndToolTip() {
            const longTitle = "A page title far too long for one tab button of the strip to show"
            root.showTabs([longTitle, ""], 0)
            const title = child(0, "webTabTitle")
            verify(title.truncated, "elided")
            verify(title.width < title.implicitWidth)
            keep(grabScene(), "webtabbutton-long-title.png")

            const tip = findChild(button(0), "webTabToolTip")
            const shownAt = Date.now()
            mouseMove(button(0), 60, 20)
            tryCompare(tip, "opened", true, 5000)
            // A coarse timer may fire up to 5 % early.
            verify(Date.now() - shownAt >= 950, "opened after its delay of a second")
            compare(tip.text, longTitle)
            keep(grabImage(root), "webtabbutton-tooltip.png")

            mouseMove(button(1), 60, 20)
            tryVerify(() => button(1).hovered)
            const emptyTip = findChild(button(1), "webTabToolTip")
            verify(!emptyTip.visible, "no tip for an empty title")
        }

        function test_closeButton_data() {
            return [
                { tag: "busy", busy: true, requests: 0, count: 2 },
                { tag: "idle", busy: false, requests: 1, count: 1 },
            ]
        }

        function test_closeButton(data) {
            root.showTabs(["First", "Second"], 0)
            const tab = root.tabs[0]
            quillon.isBusy = data.busy
            const close = child(0, "webTabClose")
            verify(close.enabled, "the close button stays enabled")
            mouseMove(close, close.width / 2, close.height / 2)
            mouseClick(close, close.width / 2, close.height / 2)
            compare(tab.closeRequests, data.requests)
            compare(tabBar.count, data.count)
        }
    }
}
