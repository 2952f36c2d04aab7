// The dark background of the frameless windows: a flat base with light glowing in from the
// corners, stronger from the upper two, and a darker shade behind the content in the middle.
// Decoration only: it takes no input, and windows being captured hide it.
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: background

    property color baseColor: "#06111F"
    property real strength: 1.0

    // A coloured stop, its alpha scaled by the strength and kept within what a colour holds.
    function stop(red, green, blue, alpha) {
        return Qt.rgba(red, green, blue, Math.min(1, Math.max(0, alpha * strength)))
    }

    component Glow: RadialGradient {
        required property point centre
        required property real widthFactor
        required property real heightFactor

        anchors.fill: parent
        angle: 0
        horizontalOffset: centre.x - width / 2
        verticalOffset: centre.y - height / 2
        horizontalRadius: Math.max(widthFactor * width, 1)
        verticalRadius: Math.max(heightFactor * height, 1)
    }

    clip: true

    Gradient {
        id: cornerGradient
        GradientStop { position: 0.00; color: background.stop(0.02, 0.48, 0.82, 0.88) }
        GradientStop { position: 0.32; color: background.stop(0.03, 0.29, 0.52, 0.64) }
        GradientStop { position: 0.68; color: background.stop(0.02, 0.11, 0.23, 0.24) }
        GradientStop { position: 1.00; color: "#00000000" }
    }

    Gradient {
        id: lowerCornerGradient
        GradientStop { position: 0.00; color: background.stop(0.00, 0.35, 0.65, 0.48) }
        GradientStop { position: 0.42; color: background.stop(0.02, 0.19, 0.38, 0.28) }
        GradientStop { position: 1.00; color: "#00000000" }
    }

    Rectangle {
        objectName: "glowBase"
        anchors.fill: parent
        color: background.baseColor
    }

    Glow {
        objectName: "topLeftGlow"
        centre: Qt.point(0, 0)
        widthFactor: 0.72
        heightFactor: 1.35
        gradient: cornerGradient
    }
    Glow {
        objectName: "topRightGlow"
        centre: Qt.point(width, 0)
        widthFactor: 0.72
        heightFactor: 1.35
        gradient: cornerGradient
    }
    Glow {
        objectName: "bottomLeftGlow"
        centre: Qt.point(0, height)
        widthFactor: 0.62
        heightFactor: 1.15
        gradient: lowerCornerGradient
    }
    Glow {
        objectName: "bottomRightGlow"
        centre: Qt.point(width, height)
        widthFactor: 0.62
        heightFactor: 1.15
        gradient: lowerCornerGradient
    }
    Glow {
        objectName: "centreShade"
        centre: Qt.point(width / 2, height / 2)
        widthFactor: 0.42
        heightFactor: 0.62
        gradient: Gradient {
            GradientStop { position: 0.00; color: background.stop(0.015, 0.04, 0.08, 0.78) }
            GradientStop { position: 0.62; color: background.stop(0.015, 0.04, 0.08, 0.42) }
            GradientStop { position: 1.00; color: "#00000000" }
        }
    }
}
