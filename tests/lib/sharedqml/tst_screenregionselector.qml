import QtQuick
import QtQuick.Window
import ThemeTesting
import "qrc:/"

Item {
    id: root
    width: 200
    height: 100

    readonly property url snapshot: Qt.resolvedUrl("data/snapshot-2000x1000.svg")

    Component {
        id: selectorComponent
        ScreenRegionSelector {
            deleteToolTip: "Delete"
            redefineToolTip: "Redefine Area"
            takeToolTip: "Take Evidence"
        }
    }

    ThemeCase {
        id: testCase
        name: "ScreenRegionSelector"

        property var selector: null
        // The selector's signals as they came: [name, region].
        property var outcomes: []

        readonly property var liveBounds: Qt.rect(100, 50, 800, 450)
        readonly property var livePixels: Qt.size(1600, 900)

        function cleanup() {
            if (selector) {
                selector.visible = false
                selector.destroy()
                selector = null
            }
            outcomes = []
        }

        function open(properties, shown) {
            selector = selectorComponent.createObject(root, properties || {})
            verify(selector)
            selector.selected.connect(region => { outcomes = outcomes.concat([["selected", region]]) })
            selector.cancelled.connect(() => { outcomes = outcomes.concat([["cancelled"]]) })
            selector.erased.connect(() => { outcomes = outcomes.concat([["erased"]]) })
            if (shown === undefined || shown)
                selector.showForSelection()
            else
                selector.visible = true
            tryVerify(() => selector.visible && selector.active, 10000, "shown and active")
            waitForRendering(selector.contentItem)
            return selector
        }

        function live(extra) {
            return open(Object.assign({ liveSelection: true, confirmSelection: true,
                                        selectionBounds: liveBounds,
                                        selectionPixelSize: livePixels }, extra || {}))
        }

        // The 2000 x 1000 snapshot in a 1000 x 800 window: painted 1000 x 500 at y 150.
        function frozen(extra) {
            const made = open(Object.assign({ imageSource: root.snapshot, width: 1000, height: 800 },
                                            extra || {}), false)
            tryCompare(findChild(made.contentItem, "regionPreview"), "status", Image.Ready, 10000)
            return made
        }

        function item() { return selector.contentItem }
        function mouse() { return findChild(item(), "screenRegionSelectionMouse") }

        function drag(from, to) {
            mousePress(item(), from.x, from.y)
            mouseMove(item(), (from.x + to.x) / 2, (from.y + to.y) / 2, -1, Qt.LeftButton)
            mouseMove(item(), to.x, to.y, -1, Qt.LeftButton)
            mouseRelease(item(), to.x, to.y)
        }

        function compareRect(actual, expected, what) {
            compare([actual.x, actual.y, actual.width, actual.height],
                    [expected.x, expected.y, expected.width, expected.height], what)
        }

        function shot(name) {
            waitForRendering(item())
            grabImage(item()).save(artifactDir + "/screen-region-" + name + ".png")
        }

        function test_windowOverTheScreen() {
            open({})
            const screen = Qt.application.screens[0]
            compare(selector.x, screen.virtualX)
            compare(selector.width, screen.width)
            compare(selector.height, screen.height)
            verify(selector.flags & Qt.Tool)
            verify(selector.flags & Qt.FramelessWindowHint)
            verify(selector.flags & Qt.WindowStaysOnTopHint)
            // X11 without an image: shown normally, past the window manager.
            compare(Qt.platform.pluginName, "xcb")
            verify(selector.flags & Qt.X11BypassWindowManagerHint)
            compare(selector.visibility, Window.Windowed)
            compare(selector.color, Qt.rgba(0, 0, 0, 0x22 / 255))
            compare(mouse().cursorShape, Qt.CrossCursor)
            shot("plain-idle")
        }

        // Without confirmation a release reports at once, in window coordinates, unrounded.
        function test_plainDrag() {
            open({})
            drag(Qt.point(300, 200), Qt.point(100, 50))
            compare(outcomes.length, 1)
            compare(outcomes[0][0], "selected")
            compareRect(outcomes[0][1], Qt.rect(100, 50, 200, 150), "reversed drag")
            verify(!selector.finishing)
            verify(selector.visible, "the creator hides it")
        }

        function test_thinDragGivesNothing() {
            open({})
            drag(Qt.point(10, 10), Qt.point(11, 300))
            compare(outcomes, [])
            compareRect(selector.selection, Qt.rect(10, 10, 1, 290), "thin outline kept")
            shot("plain-thin")
            mousePress(item(), 400, 300)
            compareRect(selector.selection, Qt.rect(400, 300, 0, 0), "replaced by the next press")
            mouseRelease(item(), 400, 300)
        }

        function test_liveRegion_data() {
            return [
                { tag: "fractional width", selection: Qt.rect(150, 100, 200.3, 100),
                  region: Qt.rect(100, 100, 401, 200) },
                { tag: "cut at the bounds", selection: Qt.rect(50, 40, 200, 100),
                  region: Qt.rect(0, 0, 300, 180) },
                { tag: "outside the bounds", selection: Qt.rect(0, 0, 90, 40),
                  region: Qt.rect(0, 0, 0, 0) },
                { tag: "under 2 wide", selection: Qt.rect(200, 100, 1.9, 100),
                  region: Qt.rect(0, 0, 0, 0) },
                { tag: "no pixel size", selection: Qt.rect(150, 100, 200, 100),
                  pixels: Qt.size(0, 900), region: Qt.rect(0, 0, 0, 0) },
            ]
        }

        function test_liveRegion(data) {
            live(data.pixels ? { selectionPixelSize: data.pixels } : {})
            selector.selection = data.selection
            compareRect(selector.selectedRegion(), data.region, "result")
        }

        // The last region comes back ready and is taken unchanged.
        function test_liveInitialRegion() {
            live({ initialRegion: Qt.rect(100, 100, 400, 200) })
            verify(selector.finishing)
            compareRect(selector.selection, Qt.rect(150, 100, 200, 100), "on screen")
            verify(findChild(item(), "selectionToolbar").visible)
            verify(findChild(item(), "screenRegionResizeHandle3"))
            shot("live-restored")
            mouseClick(findChild(item(), "takeEvidenceButton"))
            compare(outcomes.length, 1)
            compareRect(outcomes[0][1], Qt.rect(100, 100, 400, 200), "taken unchanged")
        }

        function test_initialRegionIgnored_data() {
            return [
                { tag: "too small", region: Qt.rect(10, 10, 1, 50) },
                { tag: "negative", region: Qt.rect(-1, 10, 50, 50) },
                { tag: "larger than the capture", region: Qt.rect(1500, 0, 200, 50) },
                { tag: "without confirmation", region: Qt.rect(10, 10, 50, 50), confirm: false },
            ]
        }

        function test_initialRegionIgnored(data) {
            live({ initialRegion: data.region,
                   confirmSelection: data.confirm === undefined ? true : data.confirm })
            verify(!selector.finishing)
            compareRect(selector.selection, Qt.rect(0, 0, 0, 0), "nothing shown")
        }

        // Only the capture area takes a new rectangle, and only there is the cross.
        function test_liveDrawing() {
            live()
            const area = mouse()
            compareRect(Qt.rect(area.x, area.y, area.width, area.height), liveBounds, "input area")
            verify(!area.contains(area.mapFromItem(item(), 50, 20)), "no input outside")
            mousePress(item(), 50, 20)
            mouseRelease(item(), 50, 20)
            compareRect(selector.selection, Qt.rect(0, 0, 0, 0), "press outside did nothing")
            compare(area.cursorShape, Qt.CrossCursor)
            // Dragged past the bounds: held at their edge.
            drag(Qt.point(700, 300), Qt.point(1100, 700))
            compareRect(selector.selection, Qt.rect(700, 300, 200, 200), "held in the bounds")
            verify(selector.finishing)
            compareRect(Qt.rect(area.x, area.y, area.width, area.height),
                        Qt.rect(0, 0, selector.width, selector.height), "adjusting: whole window")
            compare(selector.color, Qt.rgba(0, 0, 0, 0))
            shot("live-adjusting")
        }

        function test_frozenRegion() {
            frozen({ confirmSelection: true })
            const preview = findChild(item(), "regionPreview")
            compare(preview.paintedWidth, 1000)
            compare(preview.paintedHeight, 500)
            compareRect(selector.contentBounds(), Qt.rect(0, 150, 1000, 500), "painted image")
            selector.selection = Qt.rect(0, 100, 500, 300)
            compareRect(selector.selectedRegion(), Qt.rect(0, 0, 1000, 500), "image pixels")
            selector.selection = Qt.rect(0, 0, 0, 0)
            drag(Qt.point(0, 100), Qt.point(500, 400))
            compareRect(selector.selection, Qt.rect(0, 150, 500, 250), "clipped on screen first")
            verify(selector.finishing)
            compare(selector.color, Qt.color("#06111F"))
            verify(!(selector.flags & Qt.X11BypassWindowManagerHint))
            shot("frozen-adjusting")
            mouseClick(findChild(item(), "takeEvidenceButton"))
            compareRect(outcomes[0][1], Qt.rect(0, 0, 1000, 500), "taken")
        }

        function test_frozenInitialRegion() {
            frozen({ confirmSelection: true, initialRegion: Qt.rect(200, 100, 400, 200) })
            tryVerify(() => selector.finishing, 10000, "restored once the image is ready")
            compareRect(selector.selection, Qt.rect(100, 200, 200, 100), "on screen")
        }

        function test_frozenImageMissing() {
            open({ imageSource: Qt.resolvedUrl("data/missing.png"), width: 1000, height: 800,
                   confirmSelection: true }, false)
            tryCompare(findChild(item(), "regionPreview"), "status", Image.Error, 10000)
            drag(Qt.point(100, 100), Qt.point(500, 500))
            verify(!selector.finishing)
            compare(outcomes, [])
        }

        function test_operationAt_data() {
            return [
                { tag: "inside the corner band", x: 101, y: 101, operation: "top-left" },
                { tag: "centre", x: 110, y: 110, operation: "move" },
                { tag: "8 outside the left", x: 92, y: 110, operation: "left" },
                { tag: "outside the corner", x: 93, y: 93, operation: "top-left" },
                { tag: "9 outside the left", x: 91, y: 110, operation: "" },
                { tag: "beyond the right", x: 130, y: 110, operation: "" },
                { tag: "right band", x: 115, y: 110, operation: "right" },
                { tag: "just inside the right band", x: 114, y: 110, operation: "move" },
                { tag: "bottom", x: 110, y: 126, operation: "bottom" },
                { tag: "bottom right", x: 125, y: 125, operation: "bottom-right" },
                { tag: "top right", x: 127, y: 94, operation: "top-right" },
                { tag: "bottom left", x: 95, y: 121, operation: "bottom-left" },
            ]
        }

        function test_operationAt(data) {
            open({ confirmSelection: true })
            compare(selector.operationAt(110, 110), "", "nothing before adjusting")
            selector.selection = Qt.rect(100, 100, 20, 20)
            selector.finishing = true
            compare(selector.operationAt(data.x, data.y), data.operation)
        }

        function test_cursors_data() {
            return [
                { tag: "move", x: 150, y: 150, cursor: Qt.SizeAllCursor },
                { tag: "left", x: 101, y: 150, cursor: Qt.SizeHorCursor },
                { tag: "bottom", x: 150, y: 199, cursor: Qt.SizeVerCursor },
                { tag: "top-left", x: 98, y: 98, cursor: Qt.SizeFDiagCursor },
                { tag: "top-right", x: 201, y: 99, cursor: Qt.SizeBDiagCursor },
                { tag: "away", x: 400, y: 400, cursor: Qt.ArrowCursor },
            ]
        }

        function test_cursors(data) {
            open({ confirmSelection: true })
            selector.selection = Qt.rect(100, 100, 100, 100)
            selector.finishing = true
            mouseMove(item(), data.x, data.y)
            compare(mouse().cursorShape, data.cursor)
        }

        function test_transform_data() {
            return [
                { tag: "right past the left edge", press: Qt.point(119, 110), to: Qt.point(0, 110),
                  result: Qt.rect(100, 100, 2, 20) },
                { tag: "left past the right edge", press: Qt.point(100, 110), to: Qt.point(400, 110),
                  result: Qt.rect(118, 100, 2, 20) },
                { tag: "bottom-right outward", press: Qt.point(121, 121), to: Qt.point(161, 131),
                  result: Qt.rect(100, 100, 60, 30) },
                { tag: "top past the screen", press: Qt.point(110, 100), to: Qt.point(110, -50),
                  result: Qt.rect(100, 0, 20, 120) },
                { tag: "move past the top left", press: Qt.point(110, 110), to: Qt.point(-400, -400),
                  result: Qt.rect(0, 0, 20, 20) },
                { tag: "move past the bottom right", press: Qt.point(110, 110),
                  to: Qt.point(5000, 5000), farEdge: true },
                { tag: "press away does nothing", press: Qt.point(300, 300), to: Qt.point(500, 500),
                  result: Qt.rect(100, 100, 20, 20) },
            ]
        }

        function test_transform(data) {
            open({ confirmSelection: true })
            selector.selection = Qt.rect(100, 100, 20, 20)
            selector.finishing = true
            drag(data.press, data.to)
            const expected = data.farEdge
                ? Qt.rect(selector.width - 20, selector.height - 20, 20, 20) : data.result
            compareRect(selector.selection, expected, "after the drag")
            verify(selector.finishing)
            compare(outcomes, [])
        }

        // The system takes the grab: a move snaps back, a drawing stays as drawn.
        function test_cancelledGrab() {
            open({ confirmSelection: true })
            selector.selection = Qt.rect(100, 100, 40, 40)
            selector.finishing = true
            mousePress(item(), 120, 120)
            mouseMove(item(), 300, 300, -1, Qt.LeftButton)
            compareRect(selector.selection, Qt.rect(280, 280, 40, 40), "moving")
            mouseGrab.cancel(mouse())
            compareRect(selector.selection, Qt.rect(100, 100, 40, 40), "back at the press")
            compare(mouse().activeOperation, "")
            mouseRelease(item(), 300, 300)

            selector.finishing = false
            selector.selection = Qt.rect(0, 0, 0, 0)
            mousePress(item(), 400, 400)
            mouseMove(item(), 500, 450, -1, Qt.LeftButton)
            mouseGrab.cancel(mouse())
            compareRect(selector.selection, Qt.rect(400, 400, 100, 50), "drawn so far")
            verify(!selector.finishing)
            compare(outcomes, [])
            mouseRelease(item(), 500, 450)
        }

        function test_toolbar_data() {
            return [
                { tag: "above", rect: [200, 200, 100, 100], at: (w, h) => [202, 158] },
                { tag: "touching the top", rect: [100, 0, 200, 100], at: (w, h) => [102, 106] },
                { tag: "whole screen", rect: (w, h) => [0, 0, w, h], at: (w, h) => [4, 6] },
                { tag: "near the right", rect: (w, h) => [w - 50, 300, 40, 40],
                  at: (w, h) => [w - 108, 258] },
                { tag: "full height near the bottom", rect: (w, h) => [10, 20, 100, h - 20],
                  at: (w, h) => [12, 26] },
            ]
        }

        function test_toolbar(data) {
            open({ confirmSelection: true })
            const w = selector.width, h = selector.height
            const r = typeof data.rect === "function" ? data.rect(w, h) : data.rect
            selector.selection = Qt.rect(r[0], r[1], r[2], r[3])
            selector.finishing = true
            const toolbar = findChild(item(), "selectionToolbar")
            compare([toolbar.x, toolbar.y], data.at(w, h))
            compare([toolbar.width, toolbar.height], [104, 36])
            if (data.tag === "above")
                shot("toolbar")
        }

        function test_delete() {
            live({ initialRegion: Qt.rect(100, 100, 400, 200) })
            mouseClick(findChild(item(), "deleteAreaButton"))
            compare(outcomes, [["erased"], ["cancelled"]])
            verify(selector.visible)
        }

        function test_redefine() {
            live({ initialRegion: Qt.rect(100, 100, 400, 200) })
            mouseClick(findChild(item(), "redefineAreaButton"))
            verify(!selector.finishing)
            compareRect(selector.selection, Qt.rect(0, 0, 0, 0), "cleared")
            compareRect(selector.initialRegion, Qt.rect(0, 0, 0, 0), "forgotten for restores")
            verify(!findChild(item(), "selectionToolbar").visible)
            verify(!findChild(item(), "screenRegionResizeHandle0"))
            compare(outcomes, [])
            shot("live-redefined")
        }

        function test_cancelRequests_data() {
            return [
                { tag: "Escape", request: () => keyClick(Qt.Key_Escape) },
                { tag: "close", request: () => selector.close() },
            ]
        }

        function test_cancelRequests(data) {
            open({ confirmSelection: true })
            data.request()
            compare(outcomes, [["cancelled"]])
            verify(selector.visible, "stays until its creator closes it")
        }

        function test_enterDoesNotTake() {
            live({ initialRegion: Qt.rect(100, 100, 400, 200) })
            keyClick(Qt.Key_Return)
            compare(outcomes, [])
        }

        function test_missingScreenCoversTheFirst() {
            open({ screenIndex: 5 })
            compare(selector.x, Qt.application.screens[0].virtualX)
            compare(selector.width, Qt.application.screens[0].width)
        }
    }
}
