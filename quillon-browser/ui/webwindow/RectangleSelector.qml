// The in-window overlay that marks a rectangle of the acquisition window and takes exactly
// that region as a manual screenshot. It hides before it asks the controller, so that none
// of it shows in the evidence, and offers the last region taken again, finished, the next
// time it is shown. Coordinates are the window content's logical pixels. The host names its
// capture area `grid` and, in a web acquisition, its main browser `browser`.
import QtQuick
import "qrc:/RegionGeometry.js" as RegionGeometry

Rectangle {
    id: selector

    property bool finishing: false
    property Rectangle highlightItem: null
    property var selectionTargets: []
    property Item activeSelectionTarget: null
    property var lastSelection: null
    property real resizeHitWidth: 8
    property real minimumSelectionSize: 4
    property real minimumDrawSize: 2

    anchors.fill: parent
    color: "transparent"

    function targetRect(target) {
        if (target === selector)
            return { x: 0, y: 0, width: width, height: height }
        const corner = target.mapToItem(selector, 0, 0)
        return { x: corner.x, y: corner.y, width: target.width, height: target.height }
    }

    function usableTarget(target) {
        return !!target && target.visible && target.width > 0 && target.height > 0
    }

    function targetAt(x, y) {
        if (!selectionTargets || selectionTargets.length === 0)
            return selector
        for (let i = 0; i < selectionTargets.length; ++i) {
            const target = selectionTargets[i]
            if (!usableTarget(target))
                continue
            const r = targetRect(target)
            if (x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height)
                return target
        }
        return null
    }

    function clampToTarget(target, x, y) {
        const r = targetRect(target)
        return { x: clampValue(x, r.x, r.x + r.width), y: clampValue(y, r.y, r.y + r.height) }
    }

    function selectionBounds() {
        return activeSelectionTarget ? targetRect(activeSelectionTarget) : null
    }

    function clampValue(value, minimum, maximum) {
        return RegionGeometry.clamp(value, minimum, maximum)
    }

    // The inner band never reaches half a side, so opposite bands never meet.
    function innerBand(side) {
        return Math.min(resizeHitWidth, Math.max(0, Math.min(side / 4, (side - 1) / 2)))
    }

    function selectionOperationAt(x, y) {
        if (!finishing || !highlightItem)
            return ""
        return RegionGeometry.operationAt(highlightItem, x, y, resizeHitWidth, innerBand)
    }

    function cursorForOperation(operation) {
        return RegionGeometry.cursorForOperation(operation)
    }

    function selectionIsLargeEnough() {
        return !!highlightItem && highlightItem.width >= minimumDrawSize
               && highlightItem.height >= minimumDrawSize
    }

    function clearSelection() {
        selectArea.activeOperation = ""
        selectArea.drawWasDragged = false
        if (highlightItem) {
            // Gone from the scene now; the object itself at the end of the turn.
            highlightItem.visible = false
            highlightItem.destroy()
        }
        highlightItem = null
        finishing = false
        activeSelectionTarget = null
    }

    function createHighlight(x, y, w, h) {
        highlightItem = highlightComponent.createObject(selectArea, { x: x, y: y, width: w,
                                                                      height: h })
    }

    function rememberSelection() {
        if (!activeSelectionTarget || !selectionIsLargeEnough())
            return
        const r = targetRect(activeSelectionTarget)
        const index = selectionTargets ? selectionTargets.indexOf(activeSelectionTarget) : -1
        lastSelection = { x: highlightItem.x - r.x, y: highlightItem.y - r.y,
                          width: highlightItem.width, height: highlightItem.height,
                          targetIndex: index }
    }

    function restoreTarget() {
        if (!selectionTargets || selectionTargets.length === 0)
            return selector
        const remembered = selectionTargets[lastSelection.targetIndex]
        if (lastSelection.targetIndex >= 0 && usableTarget(remembered))
            return remembered
        for (let i = 0; i < selectionTargets.length; ++i) {
            if (usableTarget(selectionTargets[i]))
                return selectionTargets[i]
        }
        return null
    }

    function restoreSelection() {
        if (!lastSelection || highlightItem)
            return
        const target = restoreTarget()
        if (!target)
            return
        const r = targetRect(target)
        const w = Math.min(lastSelection.width, r.width)
        const h = Math.min(lastSelection.height, r.height)
        if (w < minimumDrawSize || h < minimumDrawSize)
            return
        createHighlight(r.x + clampValue(lastSelection.x, 0, r.width - w),
                        r.y + clampValue(lastSelection.y, 0, r.height - h), w, h)
        activeSelectionTarget = target
        finishing = true
    }

    function takeEvidence() {
        const x = highlightItem.x, y = highlightItem.y
        const w = highlightItem.width, h = highlightItem.height
        const web = config.isWeb
        const view = !web ? null
                          : activeSelectionTarget && activeSelectionTarget !== selector
                            ? activeSelectionTarget : browser.currentTab()
        rememberSelection()
        clearSelection()
        selector.visible = false
        if (web)
            quillon.manualScreenshotWeb(grid, view, x, y, w, h)
        else
            quillon.manualScreenshot(grid, x, y, w, h)
    }

    onVisibleChanged: {
        if (visible)
            restoreSelection()
        else
            clearSelection()
    }

    MouseArea {
        id: selectArea
        objectName: "selectionMouseArea"

        property real startX: 0
        property real startY: 0
        property bool drawWasDragged: false
        property string activeOperation: ""
        property real pressX: 0
        property real pressY: 0
        property real originalX: 0
        property real originalY: 0
        property real originalWidth: 0
        property real originalHeight: 0

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        preventStealing: true
        cursorShape: {
            if (activeOperation !== "")
                return selector.cursorForOperation(activeOperation)
            if (selector.finishing)
                return selector.cursorForOperation(selector.selectionOperationAt(mouseX, mouseY))
            return selector.targetAt(mouseX, mouseY) ? Qt.BlankCursor : Qt.ArrowCursor
        }

        function startSelection(x, y) {
            const target = selector.targetAt(x, y)
            if (!target)
                return
            const anchor = selector.clampToTarget(target, x, y)
            startX = anchor.x
            startY = anchor.y
            selector.activeSelectionTarget = target
            selector.createHighlight(anchor.x, anchor.y, 0, 0)
            drawWasDragged = false
        }

        function followPointer(x, y) {
            const point = selector.clampToTarget(selector.activeSelectionTarget, x, y)
            if (pressed && (Math.abs(point.x - startX) >= 2 || Math.abs(point.y - startY) >= 2))
                drawWasDragged = true
            const h = selector.highlightItem
            h.x = Math.min(startX, point.x)
            h.y = Math.min(startY, point.y)
            h.width = Math.abs(point.x - startX)
            h.height = Math.abs(point.y - startY)
        }

        function beginTransform(x, y) {
            activeOperation = selector.selectionOperationAt(x, y)
            if (activeOperation === "")
                return
            const h = selector.highlightItem
            pressX = x
            pressY = y
            originalX = h.x
            originalY = h.y
            originalWidth = h.width
            originalHeight = h.height
        }

        function updateTransform(x, y) {
            const b = selector.selectionBounds()
            if (!b)
                return
            const dx = x - pressX, dy = y - pressY
            const right = originalX + originalWidth, bottom = originalY + originalHeight
            const h = selector.highlightItem
            if (activeOperation === "move") {
                h.x = selector.clampValue(originalX + dx, b.x,
                                          Math.max(b.x, b.x + b.width - originalWidth))
                h.y = selector.clampValue(originalY + dy, b.y,
                                          Math.max(b.y, b.y + b.height - originalHeight))
                return
            }
            const minWidth = Math.min(selector.minimumSelectionSize, b.width)
            const minHeight = Math.min(selector.minimumSelectionSize, b.height)
            const op = activeOperation
            let newLeft = originalX, newTop = originalY, newRight = right, newBottom = bottom
            if (op === "left" || op === "top-left" || op === "bottom-left")
                newLeft = selector.clampValue(originalX + dx, b.x, Math.max(b.x, right - minWidth))
            if (op === "right" || op === "top-right" || op === "bottom-right")
                newRight = selector.clampValue(right + dx, Math.min(b.x + b.width,
                                                                    originalX + minWidth),
                                               b.x + b.width)
            if (op === "top" || op === "top-left" || op === "top-right")
                newTop = selector.clampValue(originalY + dy, b.y, Math.max(b.y, bottom - minHeight))
            if (op === "bottom" || op === "bottom-left" || op === "bottom-right")
                newBottom = selector.clampValue(bottom + dy, Math.min(b.y + b.height,
                                                                      originalY + minHeight),
                                                b.y + b.height)
            h.x = newLeft
            h.y = newTop
            h.width = Math.max(0, newRight - newLeft)
            h.height = Math.max(0, newBottom - newTop)
        }

        function cancelTransform() {
            if (activeOperation !== "") {
                const h = selector.highlightItem
                h.x = originalX
                h.y = originalY
                h.width = originalWidth
                h.height = originalHeight
                activeOperation = ""
            } else if (selector.highlightItem && !selector.finishing) {
                selector.clearSelection()
            }
        }

        onPressed: mouse => {
            if (!selector.highlightItem) {
                startSelection(mouse.x, mouse.y)
            } else if (!selector.finishing) {
                if (selector.selectionIsLargeEnough()) {
                    selector.finishing = true
                } else {
                    selector.clearSelection()
                    startSelection(mouse.x, mouse.y)
                }
            } else {
                beginTransform(mouse.x, mouse.y)
            }
        }
        onPositionChanged: mouse => {
            if (activeOperation !== "") {
                if (pressed)
                    updateTransform(mouse.x, mouse.y)
            } else if (selector.highlightItem && !selector.finishing) {
                followPointer(mouse.x, mouse.y)
            }
        }
        onReleased: {
            if (activeOperation !== "") {
                activeOperation = ""
            } else if (selector.highlightItem && !selector.finishing && drawWasDragged) {
                if (selector.selectionIsLargeEnough())
                    selector.finishing = true
                else
                    selector.clearSelection()
            }
        }
        onCanceled: cancelTransform()
    }

    Item {
        id: customCrosshair
        objectName: "customCrosshair"
        x: selectArea.mouseX
        y: selectArea.mouseY
        z: 20
        width: 18
        height: 18
        visible: selectArea.containsMouse && !selector.finishing
                 && selector.targetAt(selectArea.mouseX, selectArea.mouseY) !== null

        Rectangle {
            x: -9
            y: 0
            width: 18
            height: 1
            color: "#F9C712"
        }
        Rectangle {
            x: 0
            y: -9
            width: 1
            height: 18
            color: "#F9C712"
        }
    }

    Component {
        id: highlightComponent

        Rectangle {
            id: highlight
            objectName: "selectionHighlight"

            property real handleSize: 8
            // Where the toolbar goes, in the selector's coordinates.
            readonly property real toolbarLeft: Math.max(4, Math.min(x + 6, selector.width
                                                                     - toolbar.width - 4))
            readonly property real toolbarTop: {
                const above = y - toolbar.height - 6
                if (above >= 4)
                    return above
                const below = y + height + 6
                if (below + toolbar.height <= selector.height - 4)
                    return below
                return selector.clampValue(y + 6, 4, Math.max(4, selector.height - toolbar.height - 4))
            }

            color: "#1AF9C712"
            border.color: "#F9C712"
            border.width: selector.finishing ? 2 : 1

            Repeater {
                model: 4
                Rectangle {
                    objectName: "selectionHandle" + index
                    x: (index % 2 ? highlight.width : 0) - width / 2
                    y: (index >= 2 ? highlight.height : 0) - height / 2
                    z: 1
                    width: highlight.handleSize
                    height: highlight.handleSize
                    radius: 1
                    color: "#142A4B"
                    border.width: 1
                    border.color: "#F9C712"
                    visible: selector.finishing
                }
            }

            Rectangle {
                objectName: "selectionToolbarPlate"
                x: toolbar.x - 4
                y: toolbar.y - 4
                z: 2
                width: toolbar.width + 8
                height: toolbar.height + 8
                radius: 6
                color: "#142A4B"
                border.width: 1
                border.color: "#315783"
                visible: selector.finishing

                // Presses on the plate never reach the drawing below.
                MouseArea {
                    objectName: "toolbarInputArea"
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: true
                    preventStealing: true
                }
            }

            Row {
                id: toolbar
                objectName: "selectionToolbar"
                x: highlight.toolbarLeft - highlight.x
                y: highlight.toolbarTop - highlight.y
                z: 3
                spacing: 6
                visible: selector.finishing

                ChromeIconButton {
                    objectName: "deleteAreaButton"
                    iconSource: "qrc:/svg/bin.svg"
                    toolTipText: qsTr("Delete")
                    onClicked: {
                        selector.lastSelection = null
                        selector.clearSelection()
                        selector.visible = false
                    }
                }
                ChromeIconButton {
                    objectName: "redefineAreaButton"
                    iconSource: "qrc:/svg/refresh.svg"
                    toolTipText: qsTr("Redefine Area")
                    onClicked: selector.clearSelection()
                }
                ChromeIconButton {
                    objectName: "takeEvidenceButton"
                    iconSource: "qrc:/svg/page_snapshot.svg"
                    toolTipText: qsTr("Take Evidence")
                    onClicked: selector.takeEvidence()
                }
            }
        }
    }
}
