import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

// The web window's capture menu over a content of the test's own without a tab: the
// discovery settles at once, and the cases set the state it would leave.
Rectangle {
    id: root
    width: 820
    height: 520
    color: "#5A5A5A"

    Item {
        id: window
        width: 800
        height: 500

        property var stages: []
        function traceElementStage(stage, attempt, state) {
            stages = stages.concat([stage])
        }

        Item {
            id: grid
            anchors.fill: parent
        }

        QtObject {
            id: browser
            readonly property QtObject tabStack: QtObject {
                property var currentTab: null
            }
            function currentTab() {
                return 0
            }
        }

        QtObject {
            id: splitBrowser
            function currentTab() {
                return 0
            }
        }

        QtObject {
            id: quillon
            property bool isDualShown: false
        }

        CaptureOptions {
            id: menu
            z: 20
            centerX: 105
        }
    }

    property var emitted: []
    Connections {
        target: menu
        function onDoScreenshot() { root.emitted.push(["doScreenshot", menu.visible]) }
        function onDoManualScreenshot() { root.emitted.push(["doManualScreenshot", menu.visible]) }
        function onDoPageshot() { root.emitted.push(["doPageshot", menu.visible]) }
        function onDoPage() { root.emitted.push(["doPage", menu.visible]) }
        function onDoFrame() { root.emitted.push(["doFrame", menu.visible]) }
        function onDoCrawl() { root.emitted.push(["doCrawl", menu.visible]) }
    }

    FontMetrics {
        id: metrics
        font.pixelSize: 12
    }

    ThemeCase {
        name: "CaptureOptions"

        readonly property color dim: "#52647D"
        readonly property color dimLit: "#8EA0B8"
        readonly property color normal: "#D8E5F7"
        readonly property color lit: "#F9C712"

        function panel() {
            return findChild(menu, "captureMenuPanel")
        }

        function label(index) {
            return findChild(menu, "captureLabel" + index)
        }

        // The entry that holds a label: label, row, entry.
        function entry(index) {
            return label(index).parent.parent
        }

        function open(centerX, centerY) {
            menu.centerX = centerX
            menu.centerY = centerY
            menu.visible = true
            compare(menu.discoveryPending, false, "no tab: settled at once")
            waitForRendering(menu)
        }

        // What a discovery would leave: the cases stand for its outcomes.
        function settle(state) {
            menu.discoveryPending = state.pending || false
            menu.facebookModalDetected = state.modal || false
            menu.elementAvailable = state.element !== undefined ? state.element : true
            menu.autoScrollRecommendation = state.recommendation || "neutral"
        }

        function centreOf(item) {
            return item.mapToItem(window, item.width / 2, item.height / 2)
        }

        function init() {
            window.width = 800
            window.height = 500
            window.stages = []
            root.emitted = []
            pseudoTranslation.enabled = false
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function cleanup() {
            menu.visible = false
            pseudoTranslation.enabled = false
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function test_entryHidesBeforeItsSignal_data() {
            return [
                { tag: "Screenshot", index: 0, signal: "doScreenshot" },
                { tag: "Manual Region", index: 1, signal: "doManualScreenshot" },
                { tag: "Pageshot", index: 2, signal: "doPageshot" },
                { tag: "Autoscroll Page", index: 3, signal: "doPage" },
                { tag: "Autoscroll Element", index: 4, signal: "doFrame",
                  stages: ["menu-opened", "menu-click", "menu-closed"] },
                { tag: "Web Crawler", index: 5, signal: "doCrawl" },
            ]
        }

        function test_entryHidesBeforeItsSignal(data) {
            open(105, 250)
            settle({})
            const target = entry(data.index)
            mouseMove(target, 60, 25)
            mouseClick(target, 60, 25)
            compare(root.emitted, [[data.signal, false]])
            compare(window.stages, data.stages || ["menu-opened", "menu-closed"])
        }

        function test_clickOnADisabledEntryClosesTheMenu_data() {
            return [
                { tag: "Autoscroll Page while pending", index: 3, state: { pending: true } },
                { tag: "Autoscroll Page under a modal", index: 3,
                  state: { modal: true, recommendation: "element" } },
                { tag: "Autoscroll Element without element", index: 4,
                  state: { element: false } },
            ]
        }

        function test_clickOnADisabledEntryClosesTheMenu(data) {
            open(105, 250)
            settle(data.state)
            mouseMove(entry(data.index), 60, 25)
            mouseClick(entry(data.index), 60, 25)
            verify(!menu.visible, "the click fell through to the backdrop")
            compare(root.emitted, [])
        }

        // Icon and label of entries 4 and 5 at rest, and with the pointer on one of them.
        function test_autoScrollColours_data() {
            return [
                { tag: "discovery pending", state: { pending: true },
                  page: [dim, dim], element: [dim, dim] },
                { tag: "modal detected", state: { modal: true, recommendation: "element" },
                  page: [dim, dim], element: [normal, normal] },
                { tag: "recommendation element", state: { recommendation: "element" },
                  page: [normal, dim], element: [normal, normal] },
                { tag: "no scrollable element", state: { element: false, recommendation: "page" },
                  page: [normal, normal], element: [dim, dim] },
                { tag: "otherwise", state: {}, page: [normal, normal], element: [normal, normal] },
                { tag: "recommendation element, page hovered",
                  state: { recommendation: "element" }, hover: 3,
                  page: [lit, dimLit], element: [normal, normal] },
                { tag: "otherwise, element hovered", state: {}, hover: 4,
                  page: [normal, normal], element: [lit, lit] },
            ]
        }

        function test_autoScrollColours(data) {
            open(105, 250)
            settle(data.state)
            if (data.hover !== undefined)
                mouseMove(entry(data.hover), 100, 25)
            const image = grabScene()
            keep(image, "captureoptions-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
            const kinds = [[3, "capturePageIconTint", data.page],
                           [4, "captureElementIconTint", data.element]]
            for (const [index, tint, colours] of kinds) {
                const icon = findChild(menu, tint)
                expectColourIn(image, icon, Qt.rect(0, 0, 32, 32), colours[0], tint)
                expectTextColour(image, label(index), Qt.rect(0, 0, label(index).width,
                                                              label(index).height),
                                 colours[1], "label " + index)
                const background = data.hover === index ? "#284A79" : "#142A4B"
                expectPixel(image, entry(index), entry(index).width - 4, 25, background,
                            "background " + index)
            }
        }

        // Area sizes and requested places; the panel keeps 8 px from every edge.
        function test_placement_data() {
            return [
                { tag: "default", w: 800, h: 500, cx: 105, cy: 250, x: 105, y: 75 },
                { tag: "centerX near the right edge", w: 800, h: 500, cx: 700, cy: 250,
                  x: 800 - 175 - 8, y: 75 },
                { tag: "centerY near the top", w: 800, h: 500, cx: 105, cy: 30, x: 105, y: 8 },
                { tag: "centerY near the bottom", w: 800, h: 500, cx: 105, cy: 490, x: 105,
                  y: 500 - 350 - 8 },
                { tag: "area narrower than the panel plus 16 px", w: 180, h: 500, cx: 105,
                  cy: 250, x: 8, width: 164 },
                { tag: "area lower than the column", w: 800, h: 220, cx: 105, cy: 110, x: 105,
                  y: 8, height: 204, scrolls: true },
            ]
        }

        function test_placement(data) {
            window.width = data.w
            window.height = data.h
            open(data.cx, data.cy)
            const bar = findChild(menu, "captureMenuViewport").ScrollBar.vertical
            compare(bar.visible, !!data.scrolls, "scroll bar shown")
            const width = data.width !== undefined ? data.width
                                                   : 175 + (data.scrolls ? bar.width : 0)
            verify(!data.scrolls || bar.width > 0)
            compare(panel().x, data.x)
            compare(panel().width, width)
            if (data.y !== undefined)
                compare(panel().y, data.y)
            compare(panel().height, data.height !== undefined ? data.height : 350)
            const image = grabScene()
            keep(image, "captureoptions-placement-" + data.tag.replace(/ /g, "-") + ".png")
            expectPixel(image, panel(), panel().width / 2, 2, "#142A4B", "panel")
        }

        function widestLine(texts) {
            let widest = 0
            for (const text of texts)
                widest = Math.max(widest, metrics.advanceWidth(text))
            return Math.ceil(widest)
        }

        function test_pseudoTranslationWidensAndWraps() {
            pseudoTranslation.enabled = true
            compare(menu.actionTexts[4], "[Autoscroll Element Autoscroll Element]")
            open(105, 250)
            const texts = menu.actionTexts.concat(menu.videoTexts)
            compare(panel().width, widestLine(texts) + 58)
            for (let i = 0; i < 7; ++i)
                compare(label(i).lineCount, 1, "fits on one line: " + i)
            keep(grabScene(), "captureoptions-pseudo-translation.png")

            window.width = 150
            waitForRendering(menu)
            compare(panel().width, 134)
            verify(label(4).lineCount > 1, "the longest label wraps")
            verify(entry(4).height > 50, "and makes its entry higher")
            keep(grabScene(), "captureoptions-pseudo-translation-wrapped.png")
        }

        function test_videoLabelsNeverResize() {
            open(105, 250)
            const before = panel().width
            pseudoTranslation.enabled = true
            const widened = panel().width
            verify(widened > before)
            compare(widened, widestLine(menu.actionTexts.concat(menu.videoTexts)) + 58)
        }

        // Pointer moves from the capture button (the corridor's left end) and from the panel.
        // Coming onto the backdrop is no movement on it: each path ends with one.
        function test_closing_data() {
            return [
                { tag: "through the corridor into the panel",
                  path: [[-120, 0], [-60, 15], [-1, -20], [10, 0]], open: true },
                { tag: "corridor, 21 px off its line", path: [[-60, 0], [-60, 21]], open: false },
                { tag: "left of the corridor", path: [[-60, 0], [-121, 0]], open: false },
                { tag: "up out of the panel", path: [[60, 0], [60, "top-1"], [60, "top-2"]],
                  open: false },
                { tag: "down out of the panel",
                  path: [[60, 0], [60, "bottom+1"], [60, "bottom+2"]], open: false },
                { tag: "25 px right of the panel",
                  path: [[60, 0], ["right+24", 0], ["right+25", 0]], open: true },
                { tag: "26 px right of the panel",
                  path: [[60, 0], ["right+25", 0], ["right+26", 0]], open: false },
            ]
        }

        function coordinate(value, base, edges) {
            if (typeof value === "number")
                return base + value
            const parts = /^([a-z]+)([+-][0-9]+)$/.exec(value)
            return edges[parts[1]] + Number(parts[2])
        }

        function test_closing(data) {
            open(200, 250)
            settle({})
            const p = panel()
            const edges = { top: p.y, bottom: p.y + p.height, right: p.x + p.width }
            for (const [dx, dy] of data.path) {
                mouseMove(window, coordinate(dx, menu.centerX, edges),
                          coordinate(dy, menu.centerY, edges))
            }
            compare(menu.visible, data.open)
        }

        function test_toolTips_data() {
            return [
                { tag: "Screenshot", index: 0, state: {},
                  text: "Take a picture of the current app window\nShortcut: Ctrl+Alt+S" },
                { tag: "Autoscroll Element", index: 4, state: {},
                  text: "Automatically scroll and capture the full content of a scrollable "
                        + "element\nShortcut: Ctrl+Alt+E" },
                { tag: "video entry without a tab", index: 6, state: {},
                  text: "Check whether the current page contains a downloadable video" },
                { tag: "disabled Autoscroll Page", index: 3, state: { pending: true } },
            ]
        }

        function test_toolTips(data) {
            open(105, 250)
            settle(data.state)
            mouseMove(entry(data.index), 100, 25)
            const tip = findChild(entry(data.index), "rrToolTip")
            if (data.text === undefined) {
                verify(!tip.visible, "no tip on a disabled entry")
                verify(!tip.opened)
                return
            }
            compare(tip.text, data.text)
            compare(tip.delay, 500)
            tryVerify(() => tip.opened, 5000, "the tip opens after its delay")
            keep(grabScene(), "captureoptions-tooltip-" + data.tag.replace(/ /g, "-") + ".png")
        }
    }
}
