import QtQuick
import QtQuick.Controls

// The start-up splash: shown while the case manager starts, closed by the
// controller once its window is ready.
ApplicationWindow {
    id: splashWindow
    width: 400
    height: 200
    visible: false
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"

    function closeWindow() {
        splashWindow.close()
    }

    AnimatedImage {
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        source: splash
        playing: splashWindow.visible
    }
}
