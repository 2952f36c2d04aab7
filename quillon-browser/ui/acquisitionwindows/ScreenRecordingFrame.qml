// The outline around the region a screen acquisition records: a thin band just outside it,
// at least one physical pixel clear of what is captured, on a transparent window over the
// whole screen that every click and key passes through.
import QtQuick
import QtQuick.Window

Window {
    id: frame

    property int screenIndex: 0
    property rect recordingRegion: Qt.rect(0, 0, 0, 0)

    readonly property var targetScreen: {
        const screens = Qt.application.screens
        return screenIndex >= 0 && screenIndex < screens.length ? screens[screenIndex] : screens[0]
    }

    screen: targetScreen
    x: targetScreen ? targetScreen.virtualX : 0
    y: targetScreen ? targetScreen.virtualY : 0
    width: targetScreen ? targetScreen.width : 0
    height: targetScreen ? targetScreen.height : 0
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
           | Qt.WindowTransparentForInput | Qt.WindowDoesNotAcceptFocus
           | (Qt.platform.pluginName === "xcb" ? Qt.BypassWindowManagerHint : 0)
    color: "transparent"

    Rectangle {
        id: outline
        objectName: "recordingRegionOutline"

        readonly property real physicalPixel: 1 / (frame.targetScreen ? frame.targetScreen.devicePixelRatio : 1)
        readonly property real innerLeft: Math.floor(frame.recordingRegion.x / physicalPixel)
                                          * physicalPixel - physicalPixel
        readonly property real innerTop: Math.floor(frame.recordingRegion.y / physicalPixel)
                                         * physicalPixel - physicalPixel
        readonly property real innerRight: Math.ceil((frame.recordingRegion.x
                                                      + frame.recordingRegion.width) / physicalPixel)
                                           * physicalPixel + physicalPixel
        readonly property real innerBottom: Math.ceil((frame.recordingRegion.y
                                                       + frame.recordingRegion.height) / physicalPixel)
                                            * physicalPixel + physicalPixel
        // Placed from the screen's origin and corrected by where the window really is.
        readonly property real originX: frame.targetScreen ? frame.targetScreen.virtualX : 0
        readonly property real originY: frame.targetScreen ? frame.targetScreen.virtualY : 0

        x: originX + innerLeft - frame.x - border.width
        y: originY + innerTop - frame.y - border.width
        width: innerRight - innerLeft + 2 * border.width
        height: innerBottom - innerTop + 2 * border.width
        color: "transparent"
        border.color: "#F9C712"
        border.width: 2
        antialiasing: false
    }
}
