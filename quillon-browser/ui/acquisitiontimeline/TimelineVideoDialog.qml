import QtQuick
import QtQuick.Controls
import "qrc:/AcquisitionTimelineScale.js" as TimelineScale

// The recording's stretch around the selected event, played as a range in a player of its
// own.
Popup {
    id: eventVideoDialog

    required property Item timeline

    objectName: "eventVideoDialog"
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(parent.width - 40, 900) : 900
    height: parent ? Math.min(parent.height - 40, 620) : 620
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 12

    background: Rectangle {
        radius: 8
        color: "#08172A"
        border.width: 1
        border.color: "#315783"
    }

    contentItem: Column {
        spacing: 8

        Row {
            width: parent.width
            height: 28
            spacing: 8

            Text {
                width: parent.width - closeVideoButton.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: eventVideoDialog.opened ? eventVideoDialog.timeline.videoContextDescription() : ""
                color: "#8AA0BF"
                font.pixelSize: eventVideoDialog.timeline.secondaryFontSize
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Button {
                id: closeVideoButton
                objectName: "closeVideoButton"
                height: parent.height
                text: "×"
                Accessible.name: qsTr("Close video context")
                onClicked: eventVideoDialog.close()
            }
        }
        Text {
            objectName: "eventVideoError"
            width: parent.width
            visible: text !== ""
            text: eventVideoPlayer.lastError
            color: "#FF9B96"
            font.pixelSize: eventVideoDialog.timeline.bodyFontSize
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            textFormat: Text.PlainText
        }
        ReviewVideoPlayer {
            id: eventVideoPlayer
            objectName: "eventVideoPlayer"
            width: parent.width
            height: eventVideoDialog.availableHeight - y
        }
    }

    onOpened: {
        const clip = eventVideoDialog.timeline.selectedVideoClip
        eventVideoPlayer.loadRange(eventVideoDialog.timeline.safeText(TimelineScale.field(clip, "filePath")),
                                   Number(TimelineScale.field(clip, "clipStartMs")),
                                   Number(TimelineScale.field(clip, "clipEndMs")),
                                   Number(TimelineScale.field(clip, "eventPositionMs")),
                                   true)
        eventVideoDialog.forceActiveFocus()
    }
    onClosed: {
        eventVideoPlayer.clear()
        Qt.callLater(eventVideoDialog.timeline.syncArtifactVideoPreview, eventVideoDialog.timeline.previewRequestGeneration)
    }
}
