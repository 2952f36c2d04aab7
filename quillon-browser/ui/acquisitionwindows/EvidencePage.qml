import QtQuick
import QtQuick.Layouts

// The A4 evidence page of the acquisition windows: white while a capture is taken, else the
// corner glow, and inside the A4 margins `container` holding `grid`, the item every capture
// takes, with the header line, the window's own row (its side action column and its area)
// and the footer with the chain of custody. The windows reach the parts through properties.
Item {
    id: page

    property int headHeight: 20
    property int footHeight: 135
    property alias dailyDuration: header.dailyDuration
    property alias footerBlocked: footer.blocked
    readonly property alias container: container
    readonly property alias grid: grid
    readonly property alias header: header
    readonly property alias footer: footer
    default property alias row: row.data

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

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                ContainerHeader {
                    id: header
                    Layout.fillWidth: true
                    Layout.preferredHeight: page.headHeight
                }

                RowLayout {
                    id: row
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: page.height - page.footHeight - page.headHeight
                    spacing: 0
                }

                ContainerFooter {
                    id: footer
                    Layout.fillWidth: true
                    Layout.preferredHeight: page.footHeight
                    welcomeShown: header.videoDurationMilliseconds <= 10000
                }
            }
        }
    }
}
