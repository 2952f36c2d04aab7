// The VIDEO page of the review window: the acquisition's recordings by name, the chosen one
// loaded in the review's player without playing. Without a recording it says why.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: page

    // The review window: its palette.
    property var reviewWindow
    property var fileMenu
    readonly property var videos: quillon.videos

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: page.reviewWindow.reviewPanel
        border.width: 1
        border.color: page.reviewWindow.reviewBorder
    }

    QuillonText {
        objectName: "videoEmptyText"
        anchors.fill: parent
        anchors.margins: 5
        visible: !videoGrid.visible
        color: page.reviewWindow.reviewText
        font.pixelSize: 14
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
        // The window's texts: this page is part of its translation context.
        text: config.isVideoEnabled
              ? qsTranslate("EvidenceReview", "Video not found or recorded due an internal error.")
              : qsTranslate("EvidenceReview",
                            "The user disabled the video recording for this acquisition.")
    }

    RowLayout {
        id: videoGrid

        objectName: "videoGrid"
        anchors.fill: parent
        anchors.margins: 10
        spacing: 0
        visible: page.videos.length > 0

        ListView {
            id: listVideos

            readonly property int rowTextPadding: 12

            function loadCurrentVideo() {
                if (currentIndex < 0 || currentIndex >= count)
                    return
                const video = page.videos[currentIndex]
                if (!video || !video.value)
                    return
                reviewVideoPlayer.loadFile(String(video.value).replace(/\\/g, "/"), false)
            }

            objectName: "listVideos"
            Layout.preferredWidth: 300
            Layout.fillHeight: true
            clip: true
            model: page.videos
            ScrollBar.vertical: TrelkScrollBar {}

            onCountChanged: {
                if (count > 0 && currentIndex < 0)
                    currentIndex = 0
            }
            onCurrentIndexChanged: loadCurrentVideo()

            delegate: Item {
                id: videoItem

                objectName: "videoItem"
                width: ListView.view.width
                height: 20

                Column {
                    anchors.fill: parent
                    anchors.leftMargin: listVideos.rowTextPadding
                    anchors.rightMargin: 6

                    QuillonText {
                        objectName: "videoItemText"
                        width: parent.width
                        height: 20
                        text: quillon.reviewFileDisplayName(modelData.value) || modelData.name
                        textFormat: Text.PlainText
                        font.pointSize: 9
                        verticalAlignment: Text.AlignVCenter
                        color: videoItem.ListView.isCurrentItem ? page.reviewWindow.reviewAccent
                                                                : page.reviewWindow.reviewText
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        const path = modelData.value ? String(modelData.value) : ""
                        listVideos.currentIndex = index
                        // Again when the row was current already: a click reloads it.
                        listVideos.loadCurrentVideo()
                        if (mouse.button === Qt.RightButton)
                            page.fileMenu.openForFile(path, true, videoItem, mouse.x, mouse.y)
                    }
                }
            }
        }

        // The frame's corners are rounded by a mask over the player and its outline.
        ReviewMaskedFrame {
            id: videoFrame

            objectName: "videoFrame"
            Layout.preferredWidth: videoGrid.width - 300
            Layout.fillHeight: true
            outlineColor: page.reviewWindow.reviewBorder

            ReviewVideoPlayer {
                id: reviewVideoPlayer

                objectName: "reviewVideoPlayer"
                anchors.fill: parent
            }
        }
    }
}
