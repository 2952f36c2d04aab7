// A plain black-on-white radio button; everything but its indicator is the running style's.
import QtQuick
import QtQuick.Controls

RadioButton {
    id: rb

    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: rb.leftPadding
        y: rb.height / 2 - height / 2
        radius: 13
        border.width: 1
        border.color: "black"

        Rectangle {
            x: 5
            y: 5
            width: 6
            height: 6
            radius: 7
            color: "black"
            visible: rb.checked
        }
    }
}
