import QtQuick
import QtQuick.Controls

// The start-up splash: shown centred by the start-up code while the case
// manager starts, closed through closeWindow() by name once its window is
// ready. The window is transparent; only the rounded frame is drawn.
ApplicationWindow {
    id: mainSpinner

    title: "Sablonet"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 400
    height: 200
    visible: false
    color: "transparent"

    function closeWindow() {
        mainSpinner.close()
    }

    Rectangle {
        objectName: "splashFrame"
        anchors.fill: parent
        color: "white"
        border.color: "#1c365e"
        border.width: 5
        radius: 15

        AnimatedImage {
            objectName: "splashAnimation"
            anchors.fill: parent
            anchors.leftMargin: 15
            anchors.rightMargin: 15
            anchors.topMargin: 5
            anchors.bottomMargin: 5
            source: typeof splash !== "undefined" ? splash : ""
        }
    }
}
