import QtQuick
import QtQuick.Controls
import "qrc:/AcquisitionTimelineScale.js" as TimelineScale

// Below the track: the selected event's complete record in a read-only editor, with COPY ALL
// and VIDEO, beside the preview of its evidence artifact.
Item {
    id: detailsArea

    required property Item timeline
    readonly property alias flick: detailsFlick
    readonly property alias editorLoader: detailsEditorLoader
    readonly property alias preview: artifactPreviewPane

    Rectangle {
        id: detailsPanel
        objectName: "detailsPanel"
        visible: detailsArea.timeline.hasSelection
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width - (artifactPreviewPane.visible ? artifactPreviewPane.width + 8 : 0)
        radius: 7
        color: "#08172A"
        border.width: 1
        border.color: "#315783"
        clip: true

        Row {
            id: detailsHeader
            x: 9
            y: 6
            width: parent.width - 18
            height: 24
            spacing: 8

            Text {
                width: parent.width - copyButton.width - videoButton.width
                       - (videoButton.visible ? 2 : 1) * parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: detailsArea.timeline.actionMessage !== ""
                      ? detailsArea.timeline.actionMessage
                      : detailsArea.timeline.safeText(TimelineScale.field(detailsArea.timeline.selectedSummary, "title"))
                color: detailsArea.timeline.actionMessage !== "" ? "#68C5A1" : "#D8E5F7"
                font.pixelSize: detailsArea.timeline.bodyFontSize
                font.bold: detailsArea.timeline.actionMessage === ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Button {
                id: copyButton
                objectName: "copyDetailsButton"
                height: parent.height
                text: qsTr("COPY ALL")
                focusPolicy: Qt.NoFocus
                enabled: detailsArea.timeline.selectedDetailText !== "" && detailsEditorLoader.editor !== null
                onClicked: detailsArea.timeline.copyDetails()
            }
            Button {
                id: videoButton
                objectName: "videoButton"
                height: parent.height
                text: qsTr("VIDEO")
                focusPolicy: Qt.NoFocus
                visible: detailsArea.timeline.selectedVideoAvailable
                onClicked: detailsArea.timeline.openSelectedVideo()
            }
        }

        Item {
            id: detailRecordPane
            anchors.fill: parent
            anchors.topMargin: 36
            anchors.margins: 1

            Flickable {
                id: detailsFlick
                objectName: "detailsFlick"
                anchors.fill: parent
                anchors.rightMargin: 12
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
                    width: detailsFlick.width
                    active: false
                    sourceComponent: TimelineReadOnlyEditor {
                        objectName: "detailsEditor"
                        width: detailsFlick.width
                        height: Math.max(detailsFlick.height, implicitHeight)
                        text: detailsArea.timeline.selectedDetailText
                        font.family: detailsArea.timeline.monospaceFontFamily
                        font.pixelSize: detailsArea.timeline.bodyFontSize
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 10
                        bottomPadding: 10
                        activeFocusOnTab: false
                        Accessible.name: qsTr("Complete selected timeline event details")
                    }
                }
            }
            ReviewFlickScrollBar {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 12
                target: detailsFlick
                visible: detailsArea.timeline.hasSelection
            }
        }
    }

    TimelineArtifactPreview {
        id: artifactPreviewPane
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        timeline: detailsArea.timeline
    }
}
