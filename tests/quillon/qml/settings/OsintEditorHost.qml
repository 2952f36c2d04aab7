import QtQuick
import QtQuick.Controls
import "qrc:/" as QuillonUi

// Stands for the settings window's Expander tab: the editor at its preferred
// width on a popup of the main window, made anew for each case as the
// window is for each opening.
Popup {
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 740
    height: 520
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 20

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: QuillonUi.OsintEditor {
        objectName: "osintEditor"
    }
}
