import QtQuick

// The A4 evidence page of the acquisition windows: white while a capture is taken, else the
// corner glow, and inside the A4 margins `container` holding `grid`, the item every capture
// takes, with the window's content. The windows name both by id, through their own
// properties.
Item {
    id: page

    readonly property alias container: container
    readonly property alias grid: grid
    default property alias content: grid.data

    Rectangle {
        anchors.fill: parent
        color: "white"
        visible: quillon.isScreenshot
    }

    CornerGlowBackground {
        anchors.fill: parent
        strength: 0.95
        visible: !quillon.isScreenshot
    }

    Item {
        id: container
        objectName: "container"

        property int widthMargin: 0
        property int heightMargin: 0

        anchors.fill: parent
        anchors.topMargin: heightMargin
        anchors.bottomMargin: heightMargin
        anchors.leftMargin: widthMargin
        anchors.rightMargin: widthMargin

        Rectangle {
            id: grid
            objectName: "grid"
            anchors.fill: parent
            color: quillon.isScreenshot ? "white" : "transparent"
        }
    }
}
