import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The selected evidence's artifact beside its record: its image, its text in a read-only
// editor or its video paused in a review player, with the file's name and badges above, or
// why it cannot be shown. It only binds: the root creates, resets and releases the editor,
// the text's viewport and the player by their ids.
Rectangle {
    id: artifactPreviewPane

    required property Item timeline
    // The details panel's width, which the preferred width follows.
    property real panelWidth: parent ? parent.width : 0
    readonly property alias textFlick: previewTextFlick
    readonly property alias editorLoader: previewEditorLoader
    readonly property alias video: artifactPreviewVideo

    readonly property bool shown: timeline.selectedPreviewRecognized
    readonly property real minimumWidth:
        shown ? (timeline.selectedPreviewKind === "video" ? 520 : 340) : 0
    readonly property real preferredWidth:
        shown ? Math.max(minimumWidth, Math.min(680, 0.4 * panelWidth)) : 0
    readonly property real maximumWidth: shown ? 680 : 0

    readonly property bool imageShown: timeline.selectedPreviewKind === "image"
                                       && timeline.selectedPreviewAvailable
    readonly property bool videoShown: timeline.selectedPreviewKind === "video"
                                       && timeline.selectedPreviewAvailable
    readonly property bool textShown: timeline.selectedPreviewKind === "text"
                                      && timeline.selectedPreviewAvailable
    readonly property bool imageFailed: imageShown
        && (timeline.selectedPreviewSource === "" || artifactPreviewImage.status === Image.Error)
    readonly property bool videoFailed: videoShown && artifactPreviewVideo.lastError !== ""
    readonly property bool verified: timeline.selectedPreviewIntegrity === "verified"
    readonly property bool mismatch: timeline.selectedPreviewIntegrity === "mismatch"
    readonly property string fileName: timeline.selectedPreviewFileName

    objectName: "artifactPreviewPane"
    visible: shown
    implicitWidth: preferredWidth
    Layout.minimumWidth: minimumWidth
    Layout.preferredWidth: preferredWidth
    Layout.maximumWidth: maximumWidth
    Layout.fillWidth: false
    Layout.fillHeight: true
    radius: 7
    color: "#08172A"
    border.width: 1
    border.color: "#315783"
    clip: true
    Accessible.role: Accessible.Pane
    Accessible.name: qsTranslate("AcquisitionTimeline", "Selected evidence artifact preview")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        PanelListHeader {
            id: previewHeader
            objectName: "previewHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            radius: 6
            color: "#132947"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                spacing: 7

                Text {
                    objectName: "previewTitle"
                    text: qsTranslate("AcquisitionTimeline", "ARTIFACT PREVIEW")
                    color: "#D8E5F7"
                    font.pixelSize: artifactPreviewPane.timeline.bodyFontSize
                    font.bold: true
                }
                // The name comes from the acquisition: plain text.
                Text {
                    objectName: "previewFileName"
                    Layout.fillWidth: true
                    text: artifactPreviewPane.fileName
                    color: "#8AA0BF"
                    font.family: artifactPreviewPane.timeline.monospaceFontFamily
                    font.pixelSize: artifactPreviewPane.timeline.secondaryFontSize
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                    Accessible.name: qsTranslate("AcquisitionTimeline", "Preview file: %1")
                                     .arg(artifactPreviewPane.fileName)
                }
                PreviewBadge {
                    objectName: "truncatedBadge"
                    labelName: "truncatedLabel"
                    visible: artifactPreviewPane.timeline.selectedPreviewTruncated
                    label: qsTranslate("AcquisitionTimeline", "TRUNCATED")
                    fill: "#1A355A"
                    edge: "#4F6F9A"
                    ink: "#D8E5F7"
                }
                PreviewBadge {
                    objectName: "hashVerifiedBadge"
                    labelName: "hashVerifiedLabel"
                    visible: artifactPreviewPane.verified
                    label: qsTranslate("AcquisitionTimeline", "HASH VERIFIED")
                    fill: "#14372F"
                    edge: "#4C977D"
                    ink: "#8ED7BB"
                }
            }
        }

        Item {
            id: previewBody
            objectName: "previewBody"
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Bound only while shown and never cached, so that hiding it drops the image data.
            Image {
                id: artifactPreviewImage
                objectName: "artifactPreviewImage"
                anchors.fill: parent
                anchors.margins: 8
                visible: artifactPreviewPane.imageShown
                source: visible ? artifactPreviewPane.timeline.selectedPreviewSource : ""
                fillMode: Image.PreserveAspectFit
                smooth: true
                asynchronous: true
                cache: false
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTranslate("AcquisitionTimeline", "Image preview of %1")
                                 .arg(artifactPreviewPane.fileName)
                Accessible.description: artifactPreviewPane.verified
                    ? qsTranslate("AcquisitionTimeline", "Hash-verified evidence image preview")
                    : qsTranslate("AcquisitionTimeline",
                                  "Evidence image preview; no verification hash was available")
            }
            Text {
                objectName: "imageLoadingNotice"
                anchors.centerIn: parent
                visible: artifactPreviewImage.visible
                         && artifactPreviewImage.status === Image.Loading
                text: qsTranslate("AcquisitionTimeline", "Loading image preview…")
                color: "#8AA0BF"
                font.pixelSize: artifactPreviewPane.timeline.bodyFontSize
            }
            ReviewVideoPlayer {
                id: artifactPreviewVideo
                objectName: "artifactPreviewVideo"
                anchors.fill: parent
                anchors.margins: 8
                visible: artifactPreviewPane.videoShown
                Accessible.role: Accessible.Pane
                Accessible.name: qsTranslate("AcquisitionTimeline", "Video artifact preview of %1")
                                 .arg(artifactPreviewPane.fileName)
                Accessible.description: artifactPreviewPane.verified
                    ? qsTranslate("AcquisitionTimeline", "Hash-verified evidence video playback")
                    : qsTranslate("AcquisitionTimeline",
                                  "Evidence video playback; no verification hash was available")
            }
            Flickable {
                id: previewTextFlick
                objectName: "previewTextFlick"
                anchors.fill: parent
                anchors.rightMargin: 12
                visible: artifactPreviewPane.textShown
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                contentWidth: width
                contentHeight: previewEditorLoader.editor
                               ? Math.max(height, previewEditorLoader.editor.height) : height

                Loader {
                    id: previewEditorLoader
                    objectName: "previewEditorLoader"
                    readonly property Item editor: item
                    width: previewTextFlick.width
                    active: false
                    sourceComponent: TimelineReadOnlyEditor {
                        objectName: "previewEditor"
                        width: previewTextFlick.width
                        height: Math.max(previewTextFlick.height, implicitHeight)
                        text: artifactPreviewPane.timeline.selectedPreviewText
                        font.family: artifactPreviewPane.timeline.monospaceFontFamily
                        font.pixelSize: artifactPreviewPane.timeline.bodyFontSize
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 9
                        bottomPadding: 9
                        activeFocusOnTab: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: qsTranslate("AcquisitionTimeline",
                                                     "Plain text preview of %1")
                                         .arg(artifactPreviewPane.fileName)
                        Accessible.description:
                            artifactPreviewPane.timeline.selectedPreviewTruncated
                            ? qsTranslate("AcquisitionTimeline",
                                          "The displayed artifact text is truncated")
                            : qsTranslate("AcquisitionTimeline", "Complete artifact text")
                    }
                }
            }
            ReviewFlickScrollBar {
                objectName: "previewScrollBar"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 12
                target: previewTextFlick
                visible: previewTextFlick.visible
                         && previewTextFlick.contentHeight > previewTextFlick.height + 1
            }
            Text {
                objectName: "emptyTextNotice"
                anchors.centerIn: parent
                visible: artifactPreviewPane.textShown
                         && artifactPreviewPane.timeline.selectedPreviewText === ""
                text: qsTranslate("AcquisitionTimeline", "EMPTY TEXT ARTIFACT")
                color: "#8AA0BF"
                font.pixelSize: artifactPreviewPane.timeline.bodyFontSize
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTranslate("AcquisitionTimeline",
                                             "The selected text artifact is empty")
            }
            // No background of its own: drawn straight over whatever lies below.
            Column {
                objectName: "previewStatus"
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 430)
                spacing: 7
                visible: artifactPreviewPane.timeline.selectedPreviewLoading
                         || !artifactPreviewPane.timeline.selectedPreviewAvailable
                         || artifactPreviewPane.imageFailed || artifactPreviewPane.videoFailed

                Text {
                    objectName: "previewStatusTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: artifactPreviewPane.timeline.selectedPreviewLoading
                          ? qsTranslate("AcquisitionTimeline", "LOADING ARTIFACT PREVIEW")
                          : artifactPreviewPane.mismatch
                            ? qsTranslate("AcquisitionTimeline", "ARTIFACT INTEGRITY MISMATCH")
                            : qsTranslate("AcquisitionTimeline", "ARTIFACT PREVIEW UNAVAILABLE")
                    color: artifactPreviewPane.mismatch ? "#FF9B96" : "#8AA0BF"
                    font.pixelSize: artifactPreviewPane.timeline.sectionFontSize
                    font.bold: true
                }
                // Model and player errors may quote what the acquisition holds: plain text.
                Text {
                    objectName: "previewStatusMessage"
                    width: parent.width
                    visible: !artifactPreviewPane.timeline.selectedPreviewLoading
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    textFormat: Text.PlainText
                    text: artifactPreviewPane.videoFailed
                          ? artifactPreviewVideo.lastError
                          : artifactPreviewPane.imageFailed
                            ? qsTranslate("AcquisitionTimeline",
                                          "The evidence image could not be decoded.")
                            : artifactPreviewPane.timeline.selectedPreviewError
                    color: "#6F819D"
                    font.pixelSize: artifactPreviewPane.timeline.secondaryFontSize
                }
            }
        }
    }

    // A header badge: its label and 12 px, 20 px high; no room while hidden.
    component PreviewBadge: Rectangle {
        property alias label: badgeLabel.text
        property alias labelName: badgeLabel.objectName
        property color fill
        property color edge
        property color ink

        Layout.preferredWidth: visible ? badgeLabel.implicitWidth + 12 : 0
        Layout.preferredHeight: 20
        Layout.alignment: Qt.AlignVCenter
        radius: 5
        color: fill
        border.width: 1
        border.color: edge

        Text {
            id: badgeLabel
            anchors.centerIn: parent
            color: parent.ink
            font.pixelSize: artifactPreviewPane.timeline.badgeFontSize
            font.bold: true
        }
    }
}
