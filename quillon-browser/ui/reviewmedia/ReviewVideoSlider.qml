// A slider of the review video player: a thin rounded track filled from the left and a round
// handle, in the player's colours.
import QtQuick
import QtQuick.Controls

Slider {
    id: slider

    property color accentColor: "#F9C712"
    property color handleColor: accentColor

    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: slider.availableWidth
        height: 4
        radius: 2
        color: "#213C66"

        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: slider.accentColor
        }
    }

    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: 14
        height: 14
        radius: 7
        color: slider.handleColor
        border.width: 1
        border.color: "#FFE066"
    }
}
