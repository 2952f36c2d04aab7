import QtQuick
import QtQuick.Templates as T

// The thin scroll bar of the case files list and of the import prompt's
// comment: shown only while there is more than fits.
T.ScrollBar {
    id: bar

    implicitWidth: 12
    implicitHeight: 12
    padding: 3
    minimumSize: 0.08
    hoverEnabled: true
    visible: size < 1

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 4
        color: bar.pressed ? "#F9C712" : bar.hovered ? "#7FA2D0" : "#4F6F9A"
    }

    background: Rectangle {
        radius: 6
        color: "#071426"
    }
}
