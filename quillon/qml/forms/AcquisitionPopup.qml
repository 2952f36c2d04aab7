import QtQuick
import QtQuick.Controls

// The frame of the acquisition forms: a modal popup centred over the main
// window that only its own buttons close. A form reports acceptance with
// onOk just before it closes; the opener then takes its acquisition.
Popup {
    signal onOk()

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 24
    visible: false
    palette.windowText: "#EAF2FF"
    palette.text: "#EAF2FF"
    palette.buttonText: "#EAF2FF"

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }
}
