import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/AcquisitionTimelineScale.js" as TimelineScale

// The recording's stretch around the selected event, played as a range in a player of its
// own, centred on the window and following its size; why the clip cannot play is told over
// the player.
Popup {
    id: eventVideoDialog

    required property Item timeline

    objectName: "eventVideoDialog"
    parent: Overlay.overlay
    // Never pushed inside a window smaller than the dialog: it stays centred and overhangs.
    // Without an implicit size the popup's positioner does not move its edge to the window's.
    implicitWidth: 0
    implicitHeight: 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(960, Math.max(640, parent.width - 80)) : 900
    height: parent ? Math.min(680, Math.max(460, parent.height - 80)) : 620
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle {
        objectName: "eventVideoDim"
        color: "#B306111F"
    }

    background: Rectangle {
        radius: 10
        color: "#071426"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: Column {
        objectName: "eventVideoContent"
        spacing: 0
        focus: true

        // Space reaches the player only while the dialog itself holds the keyboard.
        Keys.onSpacePressed: event => {
            eventVideoPlayer.togglePlayback()
            event.accepted = true
        }

        Item {
            objectName: "eventVideoHeader"
            width: parent.width
            height: 52

            // Inside the dialog's border.
            PanelListHeader {
                x: 1
                y: 1
                width: parent.width - 2
                height: parent.height - 1
                radius: 9
                color: "#142A4B"
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 10
                spacing: 10

                EventIcon {
                    objectName: "eventVideoIcon"
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    eventSource: eventVideoDialog.timeline.safeText(
                                     TimelineScale.field(eventVideoDialog.timeline.selectedSummary,
                                                         "source"))
                    iconKey: eventVideoDialog.timeline.safeText(
                                 TimelineScale.field(eventVideoDialog.timeline.selectedSummary,
                                                     "iconKey"))
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 1

                    Text {
                        readonly property var summary: eventVideoDialog.timeline.selectedSummary
                        objectName: "eventVideoTitle"
                        Layout.fillWidth: true
                        text: qsTranslate("AcquisitionTimeline", "VIDEO CONTEXT · %1").arg(
                                  eventVideoDialog.timeline.safeText(
                                      TimelineScale.field(summary, "title"),
                                      eventVideoDialog.timeline.sourceLabel(
                                          TimelineScale.field(summary, "source"))))
                        color: "#D8E5F7"
                        font.pixelSize: eventVideoDialog.timeline.sectionFontSize
                        font.bold: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "eventVideoDescription"
                        Layout.fillWidth: true
                        text: eventVideoDialog.timeline.videoContextDescription()
                        color: "#8AA0BF"
                        font.family: eventVideoDialog.timeline.monospaceFontFamily
                        font.pixelSize: eventVideoDialog.timeline.secondaryFontSize
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                }

                Button {
                    id: closeVideoButton
                    objectName: "closeVideoButton"
                    readonly property bool lit: hovered || visualFocus
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    padding: 0
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    text: "×"
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTranslate("AcquisitionTimeline", "Close video context")
                    onClicked: eventVideoDialog.close()

                    contentItem: Text {
                        text: closeVideoButton.text
                        color: closeVideoButton.lit ? "#F9C712" : "#D8E5F7"
                        font.pixelSize: 20
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 6
                        color: closeVideoButton.hovered ? "#284A79" : "transparent"
                        border.width: closeVideoButton.lit ? 1 : 0
                        border.color: "#F9C712"
                    }
                }
            }
        }

        Item {
            objectName: "eventVideoBody"
            width: parent.width
            height: parent.height - 52

            ReviewVideoPlayer {
                id: eventVideoPlayer
                objectName: "eventVideoPlayer"
                anchors.fill: parent
                anchors.margins: 12
            }

            Rectangle {
                objectName: "eventVideoErrorBox"
                anchors.centerIn: parent
                width: Math.min(parent.width - 60, 520)
                height: errorText.implicitHeight + 30
                visible: eventVideoPlayer.lastError !== ""
                radius: 8
                color: "#E60A1628"
                border.width: 1
                border.color: "#A84C58"

                Text {
                    id: errorText
                    objectName: "errorText"
                    anchors.fill: parent
                    anchors.margins: 15
                    text: eventVideoPlayer.lastError
                    color: "#FFB0AA"
                    font.pixelSize: eventVideoDialog.timeline.bodyFontSize
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                }
            }
        }
    }

    onOpened: {
        const clip = eventVideoDialog.timeline.selectedVideoClip
        eventVideoPlayer.loadRange(
            eventVideoDialog.timeline.safeText(TimelineScale.field(clip, "filePath")),
            Number(TimelineScale.field(clip, "clipStartMs")),
            Number(TimelineScale.field(clip, "clipEndMs")),
            Number(TimelineScale.field(clip, "eventPositionMs")),
            true)
        contentItem.forceActiveFocus()
    }
    // The preview's player gets its file back a turn later, unless the selection moved on.
    onClosed: {
        eventVideoPlayer.clear()
        Qt.callLater(eventVideoDialog.timeline.syncArtifactVideoPreview,
                     eventVideoDialog.timeline.previewRequestGeneration)
    }
}
