import QtQuick
import QtQuick.Layouts
import "qrc:/AcquisitionTimelineScale.js" as TimelineScale

// Below the track: the selected event's header with COPY ALL and VIDEO, its complete record
// in a read-only editor and, beside it, the preview of its evidence artifact; a hint while
// nothing is selected. Everything shown is the root's: the panel keeps no state.
Rectangle {
    id: detailsPanel

    required property Item timeline
    readonly property alias flick: detailsFlick
    readonly property alias editorLoader: detailsEditorLoader
    readonly property alias preview: artifactPreviewPane
    readonly property var summary: timeline.selectedSummary
    readonly property string eventTitle:
        timeline.safeText(TimelineScale.field(summary, "title"),
                          timeline.sourceLabel(TimelineScale.field(summary, "source")))
    readonly property bool previewShown: timeline.selectedPreviewRecognized

    objectName: "detailsPanel"
    radius: 8
    color: "#071426"
    border.width: 1
    border.color: "#315783"
    clip: true

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        Item {
            objectName: "detailsHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 44

            PanelListHeader {
                anchors.fill: parent
                radius: 7
                color: "#142A4B"
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 8
                spacing: 9

                EventIcon {
                    objectName: "detailsEventIcon"
                    visible: detailsPanel.timeline.hasSelection
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    eventSource: detailsPanel.timeline.safeText(
                                     TimelineScale.field(detailsPanel.summary, "source"))
                    iconKey: detailsPanel.timeline.safeText(
                                 TimelineScale.field(detailsPanel.summary, "iconKey"))
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 0

                    Text {
                        objectName: "detailsTitle"
                        Layout.fillWidth: true
                        text: detailsPanel.timeline.hasSelection
                              ? detailsPanel.eventTitle
                              : qsTranslate("AcquisitionTimeline", "EVENT DETAILS")
                        color: "#D8E5F7"
                        font.pixelSize: detailsPanel.timeline.sectionFontSize
                        font.bold: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "detailsSubtitle"
                        Layout.fillWidth: true
                        visible: detailsPanel.timeline.hasSelection
                        text: [detailsPanel.timeline.sourceLabel(
                                   TimelineScale.field(detailsPanel.summary, "source")),
                               detailsPanel.timeline.safeText(
                                   TimelineScale.field(detailsPanel.summary, "subtype")),
                               detailsPanel.timeline.safeText(
                                   TimelineScale.field(detailsPanel.summary, "timestampUtc"))]
                              .join(" · ")
                        color: "#8AA0BF"
                        font.family: detailsPanel.timeline.monospaceFontFamily
                        font.pixelSize: detailsPanel.timeline.secondaryFontSize
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                }

                Text {
                    objectName: "detailsActionMessage"
                    visible: text !== ""
                    Layout.preferredWidth: implicitWidth
                    Layout.maximumWidth: 280
                    text: detailsPanel.timeline.actionMessage
                    color: "#68C5A1"
                    font.pixelSize: detailsPanel.timeline.secondaryFontSize
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }

                TimelineHeaderButton {
                    id: videoButton
                    objectName: "videoButton"
                    timeline: detailsPanel.timeline
                    visible: detailsPanel.timeline.selectedVideoAvailable
                    enabled: visible
                    Layout.preferredWidth: 76
                    Layout.preferredHeight: 28
                    text: qsTranslate("AcquisitionTimeline", "VIDEO")
                    Accessible.name: qsTranslate("AcquisitionTimeline", "Show video for %1")
                                         .arg(detailsPanel.eventTitle)
                    onClicked: detailsPanel.timeline.openSelectedVideo()
                }

                TimelineHeaderButton {
                    id: copyButton
                    objectName: "copyDetailsButton"
                    timeline: detailsPanel.timeline
                    visible: detailsPanel.timeline.hasSelection
                    enabled: detailsPanel.timeline.selectedDetailText !== ""
                             && detailsEditorLoader.editor !== null
                    Layout.preferredWidth: 84
                    Layout.preferredHeight: 28
                    text: qsTranslate("AcquisitionTimeline", "COPY ALL")
                    Accessible.name: qsTranslate("AcquisitionTimeline",
                                                 "Copy complete event details")
                    onClicked: detailsPanel.timeline.copyDetails()
                }
            }
        }

        // The record pane and the preview share the row by hand: the preview's own width rule
        // reads its parent's width, which is the whole panel's.
        Item {
            id: detailsBody
            objectName: "detailsBody"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Item {
                id: detailRecordPane
                objectName: "detailRecordPane"
                width: detailsPanel.previewShown
                       ? Math.max(360, detailsBody.width - artifactPreviewPane.width - 8)
                       : detailsBody.width
                height: detailsBody.height

                Flickable {
                    id: detailsFlick
                    objectName: "detailsFlick"
                    anchors.fill: parent
                    anchors.rightMargin: 12
                    visible: detailsPanel.timeline.hasSelection
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    contentWidth: width
                    contentHeight: detailsEditorLoader.editor
                                   ? Math.max(height, detailsEditorLoader.editor.height) : height

                    Loader {
                        id: detailsEditorLoader
                        objectName: "detailsEditorLoader"
                        readonly property Item editor: item
                        y: 0
                        width: detailsFlick.width
                        active: false
                        sourceComponent: TimelineReadOnlyEditor {
                            objectName: "detailsEditor"
                            width: detailsFlick.width
                            height: Math.max(detailsFlick.height, implicitHeight)
                            text: detailsPanel.timeline.selectedDetailText
                            font.family: detailsPanel.timeline.monospaceFontFamily
                            font.pixelSize: detailsPanel.timeline.bodyFontSize
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 10
                            bottomPadding: 10
                            activeFocusOnTab: false
                            Accessible.name: qsTranslate(
                                "AcquisitionTimeline", "Complete selected timeline event details")
                        }
                    }
                }

                ReviewFlickScrollBar {
                    objectName: "detailsScrollBar"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    width: 12
                    target: detailsFlick
                    visible: detailsPanel.timeline.hasSelection
                }

                Column {
                    objectName: "detailsEmptyState"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 50, 600)
                    spacing: 8
                    visible: !detailsPanel.timeline.hasSelection

                    Text {
                        width: parent.width
                        text: qsTranslate("AcquisitionTimeline", "SELECT AN EVENT ON THE TIMELINE")
                        color: "#8AA0BF"
                        font.pixelSize: detailsPanel.timeline.titleFontSize
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                    Text {
                        width: parent.width
                        text: qsTranslate("AcquisitionTimeline",
                                          "Choose a cookie event, runtime TLS certificate "
                                          + "observation, video recording boundary, or primary "
                                          + "evidence artifact to inspect its complete source "
                                          + "record. Visual proximity does not by itself "
                                          + "establish causality.")
                        color: "#6F819D"
                        font.pixelSize: detailsPanel.timeline.bodyFontSize
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                }
            }

            Item {
                objectName: "artifactPreviewSlot"
                x: detailRecordPane.width + 8
                width: detailsPanel.width
                height: detailsBody.height

                TimelineArtifactPreview {
                    id: artifactPreviewPane
                    height: parent.height
                    timeline: detailsPanel.timeline
                }
            }
        }
    }
}
