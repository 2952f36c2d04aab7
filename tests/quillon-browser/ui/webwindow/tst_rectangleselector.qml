import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 900
    height: 600
    color: "#071426"

    // What the host and the controller give the selector, by the names it reads.
    QtObject {
        id: config
        property bool isWeb: true
    }
    QtObject {
        id: quillon
        property var calls: []
        function manualScreenshotWeb(control, web, x, y, w, h) {
            calls = calls.concat([{ name: "web", control: control, web: web,
                                    rect: [x, y, w, h], selectorVisible: selector.visible }])
        }
        function manualScreenshot(control, x, y, w, h) {
            calls = calls.concat([{ name: "plain", control: control, rect: [x, y, w, h],
                                    selectorVisible: selector.visible }])
        }
    }
    QtObject {
        id: browser
        function currentTab() { return leftView }
    }

    Item {
        id: grid
        anchors.fill: parent

        // Two views side by side, coloured so that the grabs tell them apart.
        Rectangle {
            id: leftView
            objectName: "leftView"
            x: 0
            y: 40
            width: 450
            height: 560
            color: "#3A7D44"
        }
        Rectangle {
            id: rightView
            objectName: "rightView"
            x: 450
            y: 40
            width: 450
            height: 560
            color: "#2F5DA8"
        }
        Rectangle {
            id: smallView
            x: 20
            y: 60
            width: 100
            height: 80
            visible: false
            color: "#A83232"
        }
    }

    RectangleSelector {
        id: selector
        visible: false
        z: 20
    }

    ThemeCase {
        id: testCase
        name: "RectangleSelector"

        function init() {
            config.isWeb = true
            quillon.calls = []
            selector.lastSelection = null
            selector.selectionTargets = [leftView, rightView]
            smallView.visible = false
            selector.visible = true
        }

        function cleanup() {
            selector.visible = false
            mouseMove(root, 890, 10)
        }

        function highlight() { return selector.highlightItem }
        function area() { return findChild(selector, "selectionMouseArea") }

        function geometry() {
            const h = selector.highlightItem
            return h ? [h.x, h.y, h.width, h.height] : null
        }

        function drag(from, to) {
            mousePress(root, from[0], from[1])
            mouseMove(root, (from[0] + to[0]) / 2, (from[1] + to[1]) / 2, -1, Qt.LeftButton)
            mouseMove(root, to[0], to[1], -1, Qt.LeftButton)
            mouseRelease(root, to[0], to[1])
        }

        // A finished rectangle in the left view.
        function finished(x, y, w, h) {
            drag([x, y], [x + w, y + h])
            verify(selector.finishing, "finished")
            compare(geometry(), [x, y, w, h])
        }

        function button(name) {
            const found = findChild(selector.highlightItem, name)
            verify(found, name)
            return found
        }

        function shot(name) {
            grabScene().save(artifactDir + "/rectangle-selector-" + name + ".png")
        }

        function test_idle() {
            mouseMove(root, 200, 200)
            const cross = findChild(selector, "customCrosshair")
            verify(cross.visible)
            compare(area().cursorShape, Qt.BlankCursor)
            shot("idle")
            // Above the views no target lies: the arrow, and no crosshair.
            mouseMove(root, 200, 20)
            verify(!cross.visible)
            compare(area().cursorShape, Qt.ArrowCursor)
            mousePress(root, 200, 20)
            mouseRelease(root, 200, 20)
            verify(!highlight())
        }

        function test_drawByDrag() {
            mousePress(root, 100, 100)
            mouseMove(root, 160, 150, -1, Qt.LeftButton)
            mouseMove(root, 200, 180, -1, Qt.LeftButton)
            compare(highlight().border.width, 1)
            shot("drawing")
            mouseRelease(root, 200, 180)
            verify(selector.finishing)
            compare(geometry(), [100, 100, 100, 80])
            compare(highlight().border.width, 2)
            compare(selector.activeSelectionTarget, leftView)
            verify(button("selectionToolbar").visible)
            verify(!findChild(selector, "customCrosshair").visible)
            shot("finished")
        }

        function test_drawByClicks() {
            mouseClick(root, 100, 100)
            mouseMove(root, 130, 140)
            mouseMove(root, 150, 160)
            verify(!selector.finishing, "a click leaves it drawing")
            compare(geometry(), [100, 100, 50, 60])
            mouseClick(root, 150, 160)
            verify(selector.finishing)
            compare(geometry(), [100, 100, 50, 60])
        }

        function test_tooSmallClickStartsAgain() {
            mouseClick(root, 100, 100)
            mouseMove(root, 101, 130)
            mouseClick(root, 300, 300)
            verify(!selector.finishing)
            compare(geometry(), [300, 300, 0, 0])
        }

        function test_onePixelDragKeepsDrawing() {
            mousePress(root, 100, 100)
            mouseMove(root, 101, 101, -1, Qt.LeftButton)
            mouseRelease(root, 101, 101)
            verify(highlight(), "still there")
            verify(!selector.finishing)
            verify(!area().drawWasDragged)
            mouseMove(root, 120, 125)
            mouseMove(root, 140, 150)
            compare(geometry(), [100, 100, 40, 50])
        }

        function test_dragStopsAtTheViewEdge() {
            drag([400, 100], [700, 200])
            compare(geometry(), [400, 100, 50, 100])
            compare(selector.activeSelectionTarget, leftView)
        }

        function test_noUsableTarget_data() {
            return [
                { tag: "no targets named", targets: () => [null] },
                { tag: "hidden target", targets: () => [smallView] },
            ]
        }

        function test_noUsableTarget(data) {
            selector.selectionTargets = data.targets()
            mousePress(root, 50, 100)
            mouseMove(root, 100, 130, -1, Qt.LeftButton)
            mouseRelease(root, 100, 130)
            verify(!highlight())
            compare(area().cursorShape, Qt.ArrowCursor)
        }

        function test_wholeSelectorWithoutTargets() {
            selector.selectionTargets = []
            drag([10, 10], [60, 30])
            compare(selector.activeSelectionTarget, selector)
            compare(geometry(), [10, 10, 50, 20])
        }

        function test_hitTest_data() {
            return [
                { tag: "corner 8 out", rect: [100, 100, 20, 100], at: [92, 92], op: "top-left" },
                { tag: "corner 9 out", rect: [100, 100, 20, 100], at: [91, 91], op: "" },
                { tag: "bottom-right 8 out", rect: [100, 100, 20, 100], at: [128, 208],
                  op: "bottom-right" },
                { tag: "5 inside the left edge", rect: [100, 100, 20, 100], at: [105, 150],
                  op: "left" },
                { tag: "6 inside the left edge", rect: [100, 100, 20, 100], at: [106, 150],
                  op: "move" },
                { tag: "5 inside the right edge", rect: [100, 100, 20, 100], at: [115, 150],
                  op: "right" },
                { tag: "8 inside the top of a tall one", rect: [100, 100, 20, 100], at: [110, 108],
                  op: "top" },
                { tag: "9 inside the top of a tall one", rect: [100, 100, 20, 100], at: [110, 109],
                  op: "move" },
                { tag: "1 px wide: left edge", rect: [100, 100, 1, 100], at: [100, 150],
                  op: "left" },
                { tag: "1 px wide: right edge", rect: [100, 100, 1, 100], at: [101, 150],
                  op: "right" },
                { tag: "1 px wide: no band", rect: [100, 100, 1, 100], at: [100.5, 150],
                  op: "move" },
            ]
        }

        function test_hitTest(data) {
            compare(selector.selectionOperationAt(110, 150), "", "nothing before a rectangle")
            selector.selectionTargets = []
            selector.createHighlight(data.rect[0], data.rect[1], data.rect[2], data.rect[3])
            selector.activeSelectionTarget = selector
            selector.finishing = true
            compare(selector.selectionOperationAt(data.at[0], data.at[1]), data.op)
        }

        function test_transform_data() {
            return [
                { tag: "2 px wide widened to the minimum", rect: [100, 100, 2, 50],
                  press: [102, 125], to: [103, 125], result: [100, 100, 4, 50] },
                { tag: "left shrunk to the minimum", rect: [100, 100, 50, 50],
                  press: [101, 125], to: [300, 125], result: [146, 100, 4, 50] },
                { tag: "top-left outward to the view", rect: [100, 100, 50, 50],
                  press: [100, 100], to: [-50, -50], result: [0, 40, 150, 110] },
                { tag: "bottom past the view", rect: [100, 500, 50, 50],
                  press: [125, 550], to: [125, 700], result: [100, 500, 50, 100] },
                { tag: "moved flush left", rect: [100, 100, 50, 50], press: [125, 125],
                  to: [-400, 125], result: [0, 100, 50, 50] },
                { tag: "moved flush right", rect: [100, 100, 50, 50], press: [125, 125],
                  to: [880, 125], result: [400, 100, 50, 50] },
                { tag: "press away changes nothing", rect: [100, 100, 50, 50], press: [300, 300],
                  to: [320, 320], result: [100, 100, 50, 50] },
            ]
        }

        function test_transform(data) {
            const r = data.rect
            finished(r[0], r[1], r[2], r[3])
            mousePress(root, data.press[0], data.press[1])
            mouseMove(root, data.to[0], data.to[1], -1, Qt.LeftButton)
            if (data.tag === "moved flush right") {
                compare(area().cursorShape, Qt.SizeAllCursor)
                shot("adjusting")
            }
            mouseRelease(root, data.to[0], data.to[1])
            compare(geometry(), data.result)
            verify(selector.finishing)
            compare(area().activeOperation, "")
        }

        // A smaller target limits the next move to its new bounds.
        function test_shrunkTargetLimitsTheMove() {
            finished(300, 100, 100, 50)
            leftView.width = 350
            mousePress(root, 350, 125)
            mouseMove(root, 500, 125, -1, Qt.LeftButton)
            mouseRelease(root, 500, 125)
            compare(geometry(), [250, 100, 100, 50])
            leftView.width = 450
        }

        function test_hoverCursors_data() {
            return [
                { tag: "move", at: [150, 130], cursor: Qt.SizeAllCursor },
                { tag: "left", at: [101, 130], cursor: Qt.SizeHorCursor },
                { tag: "bottom", at: [150, 159], cursor: Qt.SizeVerCursor },
                { tag: "top-left", at: [97, 97], cursor: Qt.SizeFDiagCursor },
                { tag: "bottom-left", at: [97, 163], cursor: Qt.SizeBDiagCursor },
                { tag: "away", at: [300, 300], cursor: Qt.ArrowCursor },
            ]
        }

        function test_hoverCursors(data) {
            finished(100, 100, 100, 60)
            mouseMove(root, data.at[0], data.at[1])
            compare(area().cursorShape, data.cursor)
        }

        function test_cancelledGrab() {
            finished(100, 100, 100, 60)
            mousePress(root, 200, 130)
            mouseMove(root, 260, 130, -1, Qt.LeftButton)
            compare(geometry(), [100, 100, 160, 60])
            mouseGrab.cancel(area())
            compare(geometry(), [100, 100, 100, 60])
            verify(selector.finishing)
            compare(area().activeOperation, "")
            mouseRelease(root, 260, 130)

            selector.clearSelection()
            mousePress(root, 300, 300)
            mouseMove(root, 350, 350, -1, Qt.LeftButton)
            mouseGrab.cancel(area())
            verify(!highlight(), "a drawing is dropped")
            mouseRelease(root, 350, 350)
        }

        function test_toolbar_data() {
            return [
                { tag: "above", rect: [100, 200, 100, 100], at: [106, 166] },
                { tag: "near the top", rect: [100, 20, 100, 100], at: [106, 126] },
                { tag: "no room above or below", rect: [100, 5, 100, 590], at: [106, 11] },
                { tag: "near the right", rect: [850, 300, 40, 40], at: [800, 266] },
            ]
        }

        // Over the whole selector, so that a rectangle can reach the window's top.
        function test_toolbar(data) {
            selector.selectionTargets = []
            const r = data.rect
            finished(r[0], r[1], r[2], r[3])
            const toolbar = button("selectionToolbar")
            const at = toolbar.mapToItem(selector, 0, 0)
            compare([at.x, at.y], data.at)
            compare([toolbar.width, toolbar.height], [96, 28])
            const plate = button("selectionToolbarPlate")
            compare([plate.width, plate.height], [104, 36])
            if (data.tag === "near the right")
                shot("toolbar-right")
        }

        // The selector hides before it calls; the view is the one drawn in.
        function test_takeEvidence_data() {
            return [
                { tag: "left view", from: [100, 100], to: [200, 180], web: "leftView" },
                { tag: "right view", from: [500, 100], to: [650, 200], web: "rightView" },
            ]
        }

        function test_takeEvidence(data) {
            drag(data.from, data.to)
            const rect = geometry()
            mouseClick(button("takeEvidenceButton"))
            verify(!selector.visible)
            verify(!highlight())
            compare(quillon.calls.length, 1)
            const call = quillon.calls[0]
            compare(call.name, "web")
            compare(call.control, grid)
            compare(call.web.objectName, data.web)
            compare(call.rect, rect)
            verify(!call.selectorVisible, "hidden before the call")
        }

        function test_takeEvidenceNotWeb() {
            config.isWeb = false
            selector.selectionTargets = [leftView]
            finished(100, 100, 50, 50)
            mouseClick(button("takeEvidenceButton"))
            compare(quillon.calls.length, 1)
            compare(quillon.calls[0].name, "plain")
            compare(quillon.calls[0].rect, [100, 100, 50, 50])
        }

        function test_takeEvidenceWholeSelector() {
            selector.selectionTargets = []
            finished(100, 100, 50, 50)
            mouseClick(button("takeEvidenceButton"))
            compare(quillon.calls[0].web, leftView, "the browser's current tab")
            compare(selector.lastSelection.targetIndex, -1)
        }

        // The region comes back at its place relative to the target at the same index.
        function test_restore() {
            drag([500, 100], [650, 200])
            mouseClick(button("takeEvidenceButton"))
            compare(selector.lastSelection, { x: 50, y: 60, width: 150, height: 100,
                                              targetIndex: 1 })
            selector.selectionTargets = [rightView, leftView]
            selector.visible = true
            verify(selector.finishing)
            compare(selector.activeSelectionTarget, leftView)
            compare(geometry(), [50, 100, 150, 100])
            shot("restored")

            // Redefine keeps the memory for the next showing; Delete forgets it.
            mouseClick(button("redefineAreaButton"))
            verify(selector.visible)
            verify(!highlight())
            selector.visible = false
            selector.visible = true
            compare(geometry(), [50, 100, 150, 100])
            mouseClick(button("deleteAreaButton"))
            verify(!selector.visible)
            compare(selector.lastSelection, null)
            selector.visible = true
            verify(!highlight())
        }

        function test_restoreFallsBack_data() {
            return [
                { tag: "index gone: first usable", last: { x: 10, y: 10, width: 50, height: 50,
                                                           targetIndex: 4 },
                  result: [10, 50, 50, 50] },
                { tag: "hidden target: first usable", targets: "hidden first",
                  last: { x: 10, y: 10, width: 50, height: 50, targetIndex: 0 },
                  result: [460, 50, 50, 50] },
                { tag: "too large: cut and pulled in", last: { x: 400, y: 500, width: 600,
                                                               height: 100, targetIndex: 0 },
                  result: [0, 500, 450, 100] },
                { tag: "cut below 2 px", targets: "small", last: { x: 0, y: 0, width: 1,
                                                                  height: 50, targetIndex: 0 },
                  result: null },
            ]
        }

        function test_restoreFallsBack(data) {
            selector.visible = false
            if (data.targets === "hidden first")
                selector.selectionTargets = [smallView, rightView]
            else if (data.targets === "small")
                selector.selectionTargets = [leftView]
            selector.lastSelection = data.last
            selector.visible = true
            compare(geometry(), data.result)
            compare(selector.finishing, data.result !== null)
        }

        function test_hidingDuringResizeClears() {
            finished(100, 100, 100, 60)
            mousePress(root, 199, 130)
            mouseMove(root, 260, 130, -1, Qt.LeftButton)
            selector.visible = false
            verify(!highlight())
            verify(!selector.finishing)
            compare(area().activeOperation, "")
            compare(selector.lastSelection, null)
            mouseRelease(root, 260, 130)
        }

        function test_toolbarPlateKeepsPresses() {
            finished(100, 200, 100, 100)
            const plate = button("selectionToolbarPlate")
            const p = plate.mapToItem(root, 2, 2)
            mousePress(root, p.x, p.y)
            mouseMove(root, p.x + 50, p.y, -1, Qt.LeftButton)
            mouseRelease(root, p.x + 50, p.y)
            compare(geometry(), [100, 200, 100, 100])
        }
    }
}
