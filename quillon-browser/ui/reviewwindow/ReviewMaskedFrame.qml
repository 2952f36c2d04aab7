// The frame of a viewer on a review page: its content masked to a rounded rectangle of
// radius 8, on an optional surface, with a 1-px outline drawn over it.
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: frame

    default property alias content: surface.data
    property color surfaceColor: "transparent"
    property color outlineColor: "transparent"

    layer.enabled: true
    layer.smooth: true
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: frame.width
            height: frame.height
            radius: 8
        }
    }

    Rectangle {
        id: surface

        anchors.fill: parent
        radius: 8
        color: frame.surfaceColor
    }

    Rectangle {
        anchors.fill: parent
        z: 1
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: frame.outlineColor
    }
}
