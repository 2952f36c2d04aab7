// The outline around the region a screen acquisition records: a thin band just outside it,
// at least one physical pixel clear of what is captured, drawn by four strip windows that
// every click and key passes through. Strips rather than one transparent window over the
// screen: without a compositing manager X11 shows a transparent window black, which would
// hide the desktop and black out what is recorded.
import QtQuick
import QtQuick.Window

QtObject {
    id: frame

    property int screenIndex: 0
    property rect recordingRegion: Qt.rect(0, 0, 0, 0)
    property bool visible: false

    readonly property var targetScreen: {
        const screens = Qt.application.screens
        return screenIndex >= 0 && screenIndex < screens.length ? screens[screenIndex] : screens[0]
    }
    readonly property real bandWidth: 2
    readonly property real physicalPixel: 1 / (targetScreen ? targetScreen.devicePixelRatio : 1)
    readonly property real innerLeft: Math.floor(recordingRegion.x / physicalPixel)
                                      * physicalPixel - physicalPixel
    readonly property real innerTop: Math.floor(recordingRegion.y / physicalPixel)
                                     * physicalPixel - physicalPixel
    readonly property real innerRight: Math.ceil((recordingRegion.x + recordingRegion.width)
                                                 / physicalPixel) * physicalPixel + physicalPixel
    readonly property real innerBottom: Math.ceil((recordingRegion.y + recordingRegion.height)
                                                  / physicalPixel) * physicalPixel + physicalPixel

    // Whole logical units of each strip's window, outer edges rounded outward and the edge
    // towards the region rounded away from it, so that the band keeps clear of the region
    // whatever the device pixel ratio: top, bottom, left and right.
    readonly property var bandWindows: {
        const ox = targetScreen ? targetScreen.virtualX : 0
        const oy = targetScreen ? targetScreen.virtualY : 0
        const outerLeft = Math.floor(ox + innerLeft - bandWidth)
        const outerTop = Math.floor(oy + innerTop - bandWidth)
        const outerRight = Math.ceil(ox + innerRight + bandWidth)
        const outerBottom = Math.ceil(oy + innerBottom + bandWidth)
        const left = Math.floor(ox + innerLeft), top = Math.floor(oy + innerTop)
        const right = Math.ceil(ox + innerRight), bottom = Math.ceil(oy + innerBottom)
        return [
            Qt.rect(outerLeft, outerTop, outerRight - outerLeft, top - outerTop),
            Qt.rect(outerLeft, bottom, outerRight - outerLeft, outerBottom - bottom),
            Qt.rect(outerLeft, top, left - outerLeft, bottom - top),
            Qt.rect(right, top, outerRight - right, bottom - top)
        ]
    }

    property Instantiator bands: Instantiator {
        model: 4

        delegate: Window {
            readonly property rect area: frame.bandWindows[index]

            objectName: "recordingRegionBand" + index
            screen: frame.targetScreen
            x: area.x
            y: area.y
            width: Math.max(1, area.width)
            height: Math.max(1, area.height)
            flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
                   | Qt.WindowTransparentForInput | Qt.WindowDoesNotAcceptFocus
                   | (Qt.platform.pluginName === "xcb" ? Qt.BypassWindowManagerHint : 0)
            color: "#F9C712"
            visible: frame.visible && frame.recordingRegion.width > 0
                     && frame.recordingRegion.height > 0
        }
    }
}
