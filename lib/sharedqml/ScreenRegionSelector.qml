// The full-screen region selector: a frameless top window over one screen in which a
// rectangle is dragged and, with confirmation, adjusted before it is taken. It reports the
// region in the space of what is captured: the recording's pixels (live), the still image's
// pixels (frozen) or its own coordinates (plain). It never hides itself: every outcome is a
// signal, and the creator hides and destroys it.
import QtQuick
import QtQuick.Window
import "RegionGeometry.js" as RegionGeometry

Window {
    id: selector

    property int screenIndex: 0
    property url imageSource: ""
    property point origin: Qt.point(0, 0)
    property rect selection: Qt.rect(0, 0, 0, 0)
    property bool confirmSelection: false
    property rect initialRegion: Qt.rect(0, 0, 0, 0)
    property bool finishing: false
    property string deleteToolTip: ""
    property string redefineToolTip: ""
    property string takeToolTip: ""
    property bool liveSelection: false
    property rect selectionBounds: Qt.rect(0, 0, width, height)
    property size selectionPixelSize: Qt.size(0, 0)

    signal selected(rect region)
    signal cancelled()
    signal erased()

    readonly property var coveredScreen: Qt.application.screens[screenIndex]
                                         || Qt.application.screens[0]
    readonly property bool hasImage: imageSource.toString() !== ""
    readonly property bool frozen: hasImage && !liveSelection

    screen: coveredScreen
    x: coveredScreen.virtualX
    y: coveredScreen.virtualY
    width: coveredScreen.width
    height: coveredScreen.height
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
           | (Qt.platform.pluginName === "xcb" && !hasImage ? Qt.X11BypassWindowManagerHint : 0)
    color: liveSelection ? "transparent" : hasImage ? "#06111F" : "#22000000"

    // A normal show keeps the live desktop: full screen hides X11 panels and makes a
    // separate macOS Space.
    function showForSelection() {
        if (!hasImage && (Qt.platform.os === "osx" || Qt.platform.pluginName === "xcb"))
            showNormal()
        else
            showFullScreen()
    }

    function contentBounds() {
        if (liveSelection)
            return selectionBounds
        if (hasImage)
            return Qt.rect((width - preview.paintedWidth) / 2, (height - preview.paintedHeight) / 2,
                           preview.paintedWidth, preview.paintedHeight)
        return Qt.rect(0, 0, width, height)
    }

    function clamp(value, minimum, maximum) {
        return RegionGeometry.clamp(value, minimum, maximum)
    }

    function operationAt(x, y) {
        if (!finishing)
            return ""
        return RegionGeometry.operationAt(selection, x, y, 8, side => Math.min(8, side / 4))
    }

    function cursorForOperation(operation) {
        return RegionGeometry.cursorForOperation(operation)
    }

    // Halves round up.
    function nearest(value) {
        return Math.floor(value + 0.5)
    }

    function selectedRegion() {
        const r = selection
        const none = Qt.rect(0, 0, 0, 0)
        if (r.width < 2 || r.height < 2)
            return none
        if (liveSelection)
            return liveRegion(r, none)
        if (frozen)
            return imageRegion(r, none)
        return r
    }

    // Each edge mapped into the recording's pixels and rounded on its own.
    function liveRegion(r, none) {
        const b = selectionBounds
        const p = selectionPixelSize
        if (b.width <= 0 || b.height <= 0 || p.width <= 0 || p.height <= 0)
            return none
        const x1 = Math.max(b.x, r.x), y1 = Math.max(b.y, r.y)
        const x2 = Math.min(b.x + b.width, r.x + r.width)
        const y2 = Math.min(b.y + b.height, r.y + r.height)
        if (x2 <= x1 || y2 <= y1)
            return none
        const left = nearest((x1 - b.x) * p.width / b.width)
        const right = nearest((x2 - b.x) * p.width / b.width)
        const top = nearest((y1 - b.y) * p.height / b.height)
        const bottom = nearest((y2 - b.y) * p.height / b.height)
        return Qt.rect(left, top, right - left, bottom - top)
    }

    // The part over the painted image in the image's own pixels; the size rounded directly.
    function imageRegion(r, none) {
        if (preview.status !== Image.Ready || preview.paintedWidth <= 0 || preview.paintedHeight <= 0)
            return none
        const painted = contentBounds()
        const left = Math.max(r.x, painted.x), top = Math.max(r.y, painted.y)
        const right = Math.min(r.x + r.width, painted.x + painted.width)
        const bottom = Math.min(r.y + r.height, painted.y + painted.height)
        if (right <= left || bottom <= top)
            return none
        const sx = preview.sourceSize.width / preview.paintedWidth
        const sy = preview.sourceSize.height / preview.paintedHeight
        return Qt.rect(nearest((left - painted.x) * sx), nearest((top - painted.y) * sy),
                       nearest((right - left) * sx), nearest((bottom - top) * sy))
    }

    function restoreRegion() {
        const r = initialRegion
        if (!confirmSelection || r.width < 2 || r.height < 2 || r.x < 0 || r.y < 0)
            return
        if (liveSelection) {
            const b = selectionBounds
            const p = selectionPixelSize
            if (r.x + r.width > p.width || r.y + r.height > p.height)
                return
            selection = Qt.rect(b.x + r.x * b.width / p.width, b.y + r.y * b.height / p.height,
                                r.width * b.width / p.width, r.height * b.height / p.height)
            finishing = true
            return
        }
        if (preview.status !== Image.Ready || preview.paintedWidth <= 0 || preview.paintedHeight <= 0)
            return
        const natural = preview.sourceSize
        if (r.x + r.width > natural.width || r.y + r.height > natural.height)
            return
        const painted = contentBounds()
        selection = Qt.rect(painted.x + r.x * painted.width / natural.width,
                            painted.y + r.y * painted.height / natural.height,
                            r.width * painted.width / natural.width,
                            r.height * painted.height / natural.height)
        finishing = true
    }

    onVisibleChanged: {
        if (!visible)
            return
        raise()
        requestActivate()
        selectionInput.forceActiveFocus()
    }
    onActiveChanged: {
        if (active)
            selectionInput.forceActiveFocus()
    }
    onClosing: close => {
        close.accepted = false
        selector.cancelled()
    }
    Component.onCompleted: restoreRegion()

    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        enabled: selector.visible
        onActivated: selector.cancelled()
    }

    Image {
        id: preview
        objectName: "regionPreview"
        anchors.fill: parent
        source: selector.imageSource
        fillMode: Image.PreserveAspectFit
        cache: false
        onStatusChanged: selector.restoreRegion()
        onPaintedWidthChanged: selector.restoreRegion()
        onPaintedHeightChanged: selector.restoreRegion()
    }

    Item {
        id: selectionInput
        anchors.fill: parent
        focus: true

        MouseArea {
            id: selectionMouse
            objectName: "screenRegionSelectionMouse"

            property string activeOperation: ""
            property rect originalSelection: Qt.rect(0, 0, 0, 0)
            property string hoveredOperation: ""
            readonly property bool coversBounds: selector.liveSelection && !selector.finishing

            x: coversBounds ? selector.selectionBounds.x : 0
            y: coversBounds ? selector.selectionBounds.y : 0
            width: coversBounds ? selector.selectionBounds.width : selector.width
            height: coversBounds ? selector.selectionBounds.height : selector.height
            hoverEnabled: true
            preventStealing: true
            acceptedButtons: Qt.LeftButton
            cursorShape: !selector.finishing
                         ? Qt.CrossCursor
                         : selector.cursorForOperation(activeOperation !== "" ? activeOperation
                                                                              : hoveredOperation)

            function windowPoint(mouse) {
                return Qt.point(x + mouse.x, y + mouse.y)
            }

            function updateSelection(mouse) {
                const px = selector.clamp(mouse.x, 0, width) + x
                const py = selector.clamp(mouse.y, 0, height) + y
                const o = selector.origin
                selector.selection = Qt.rect(Math.min(o.x, px), Math.min(o.y, py),
                                             Math.abs(px - o.x), Math.abs(py - o.y))
            }

            function updateTransform(mouse) {
                const b = selector.contentBounds()
                const r = originalSelection
                const p = windowPoint(mouse)
                const dx = p.x - selector.origin.x
                const dy = p.y - selector.origin.y
                if (activeOperation === "move") {
                    selector.selection = Qt.rect(
                        selector.clamp(r.x + dx, b.x, b.x + b.width - r.width),
                        selector.clamp(r.y + dy, b.y, b.y + b.height - r.height),
                        r.width, r.height)
                    return
                }
                let left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height
                if (activeOperation.indexOf("left") >= 0)
                    left = selector.clamp(left + dx, b.x, right - 2)
                if (activeOperation.indexOf("right") >= 0)
                    right = selector.clamp(right + dx, left + 2, b.x + b.width)
                if (activeOperation.indexOf("top") >= 0)
                    top = selector.clamp(top + dy, b.y, bottom - 2)
                if (activeOperation.indexOf("bottom") >= 0)
                    bottom = selector.clamp(bottom + dy, top + 2, b.y + b.height)
                selector.selection = Qt.rect(left, top, right - left, bottom - top)
            }

            // With confirmation the drawn rectangle is kept to what can be captured.
            function finishDrawing() {
                const region = selector.selectedRegion()
                if (region.width < 2 || region.height < 2)
                    return
                if (!selector.confirmSelection) {
                    selector.selected(region)
                    return
                }
                const b = selector.contentBounds()
                const s = selector.selection
                const left = Math.max(s.x, b.x), top = Math.max(s.y, b.y)
                const right = Math.min(s.x + s.width, b.x + b.width)
                const bottom = Math.min(s.y + s.height, b.y + b.height)
                selector.selection = Qt.rect(left, top, right - left, bottom - top)
                if (right - left < 2 || bottom - top < 2)
                    return
                selector.finishing = true
            }

            onPressed: mouse => {
                selector.origin = windowPoint(mouse)
                if (selector.finishing) {
                    activeOperation = selector.operationAt(selector.origin.x, selector.origin.y)
                    originalSelection = selector.selection
                } else {
                    selector.selection = Qt.rect(selector.origin.x, selector.origin.y, 0, 0)
                }
            }
            onPositionChanged: mouse => {
                if (selector.finishing) {
                    if (!pressed) {
                        const p = windowPoint(mouse)
                        hoveredOperation = selector.operationAt(p.x, p.y)
                    } else if (activeOperation !== "") {
                        updateTransform(mouse)
                    }
                } else if (pressed) {
                    updateSelection(mouse)
                }
            }
            onReleased: mouse => {
                if (selector.finishing) {
                    if (activeOperation !== "") {
                        updateTransform(mouse)
                        activeOperation = ""
                    }
                    return
                }
                updateSelection(mouse)
                finishDrawing()
            }
            onCanceled: {
                if (selector.finishing && activeOperation !== "") {
                    selector.selection = originalSelection
                    activeOperation = ""
                }
            }
        }
    }

    Rectangle {
        id: outline
        objectName: "screenRegionSelectionOutline"
        x: selector.selection.x
        y: selector.selection.y
        width: selector.selection.width
        height: selector.selection.height
        color: "transparent"
        border.width: 2
        border.color: "#F9C712"

        Repeater {
            model: selector.confirmSelection && selector.finishing ? 4 : 0
            Rectangle {
                objectName: "screenRegionResizeHandle" + index
                x: (index % 2 ? outline.width : 0) - width / 2
                y: (index >= 2 ? outline.height : 0) - height / 2
                width: 8
                height: 8
                radius: 1
                color: "#142A4B"
                border.width: 1
                border.color: "#F9C712"
            }
        }
    }

    Rectangle {
        id: toolbar
        objectName: "selectionToolbar"

        readonly property rect s: selector.selection

        visible: selector.confirmSelection && selector.finishing
        width: 104
        height: 36
        x: Math.max(4, Math.min(s.x + 2, selector.width - width - 4))
        y: {
            const above = s.y - height - 6
            if (above >= 4)
                return above
            const below = s.y + s.height + 6
            if (below + height <= selector.height - 4)
                return below
            return Math.max(4, Math.min(s.y + 6, selector.height - height - 4))
        }
        radius: 6
        color: "#142A4B"
        border.width: 1
        border.color: "#315783"

        Row {
            anchors.centerIn: parent
            spacing: 6

            ChromeIconButton {
                objectName: "deleteAreaButton"
                iconSource: "qrc:/svg/bin.svg"
                toolTipText: selector.deleteToolTip
                onClicked: {
                    selector.erased()
                    selector.cancelled()
                }
            }
            ChromeIconButton {
                objectName: "redefineAreaButton"
                iconSource: "qrc:/svg/refresh.svg"
                toolTipText: selector.redefineToolTip
                onClicked: {
                    selector.initialRegion = Qt.rect(0, 0, 0, 0)
                    selector.selection = Qt.rect(0, 0, 0, 0)
                    selector.finishing = false
                }
            }
            ChromeIconButton {
                objectName: "takeEvidenceButton"
                iconSource: "qrc:/svg/page_snapshot.svg"
                toolTipText: selector.takeToolTip
                onClicked: selector.selected(selector.selectedRegion())
            }
        }
    }
}
