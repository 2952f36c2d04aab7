import QtQuick
import Qt5Compat.GraphicalEffects

// A page of one web view: the page background and, inside it, the view's frame, rounded by a
// mask and outlined over it. The view goes in as the frame's child and fills it.
Rectangle {
    id: page

    default property alias content: surface.data
    property alias frameName: frame.objectName

    color: window.reviewPanel
    radius: 5
    border.color: window.reviewBorder
    border.width: 1

    Item {
        id: frame

        anchors.fill: parent
        anchors.margins: 10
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
            color: window.reviewSurface
        }
    }

    Rectangle {
        anchors.fill: frame
        radius: 8
        color: "transparent"
        border.color: window.reviewBorder
        border.width: 1
    }
}
