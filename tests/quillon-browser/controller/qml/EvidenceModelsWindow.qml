import QtQuick
import QtQuick.Window

// The tests' review window: the evidences with their comments, the selected
// evidence's files, the summary pane's text and the timeline's events, as the
// review's screens read them.
Window {
    objectName: "testEvidenceModels"
    width: 900
    height: 700
    visible: true
    color: "white"

    readonly property var evidenceModel: quillon.evidenceReviewModel
    readonly property var previewModel: quillon.summaryTextPreviewModel
    readonly property var timelineModel: acquisitionTimelineModel

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Text { text: "Evidences"; font.bold: true; font.pixelSize: 16 }
        Repeater {
            objectName: "evidenceRows"
            model: evidenceModel ? evidenceModel.evidences : []
            delegate: Text {
                required property var modelData
                text: modelData.uid + "  " + modelData.type + "  \u201c" + modelData.comment
                      + "\u201d" + (modelData.commentAvailable ? "" : "  (no comment)")
                font.pixelSize: 13
            }
        }
        Text {
            text: "Files of " + (evidenceModel ? evidenceModel.selectedEvidenceId : "")
                  + (evidenceModel && evidenceModel.loading ? "  (listing)" : "")
            font.bold: true
            font.pixelSize: 16
        }
        Repeater {
            objectName: "fileRows"
            model: evidenceModel && !evidenceModel.loading ? evidenceModel.files : []
            delegate: Text {
                required property var modelData
                text: modelData.displayName + "  " + modelData.kind + "  " + modelData.sizeDisplay
                font.pixelSize: 13
            }
        }
        Text { text: "Summary"; font.bold: true; font.pixelSize: 16 }
        Text {
            objectName: "summaryText"
            width: parent.width
            wrapMode: Text.WrapAnywhere
            text: previewModel ? (previewModel.error || previewModel.text) : ""
            font.family: "monospace"
            font.pixelSize: 12
        }
        Text {
            text: "Timeline" + (timelineModel && !timelineModel.available
                                ? "  (" + timelineModel.error + ")" : "")
            font.bold: true
            font.pixelSize: 16
        }
        ListView {
            objectName: "timelineRows"
            width: parent.width
            height: 120
            model: timelineModel
            delegate: Text {
                required property string timestampUtc
                required property string source
                required property string title
                required property string secondary
                text: timestampUtc + "  " + source + "  " + title + "  " + secondary
                font.pixelSize: 13
            }
        }
    }
}
