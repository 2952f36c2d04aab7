import QtQuick
import QtQuick.Controls

// The frame of the main window's popups: modal without dimming the window,
// centred over its parent, the dark gradient within a rounded blue edge. Only
// its creator or its own buttons close it, unless a popup lets Escape do so.
Popup {
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 18
    visible: false

    background: Rectangle {
        radius: 14
        border.width: 1
        border.color: "#42699A"
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#243A5C" }
            GradientStop { position: 1.0; color: "#071426" }
        }
    }
}
