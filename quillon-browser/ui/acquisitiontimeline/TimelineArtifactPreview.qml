import QtQuick
import QtQuick.Controls

// The selected evidence's artifact: its image, its text in a read-only editor or its video
// paused in a review player, or why it cannot be shown.
Rectangle {
    id: artifactPreviewPane

    required property Item timeline
    readonly property alias textFlick: previewTextFlick
    readonly property alias editorLoader: previewEditorLoader
    readonly property alias video: artifactPreviewVideo

    objectName: "artifactPreviewPane"
    readonly property bool imageShown: artifactPreviewPane.timeline.selectedPreviewKind === "image"
                                       && artifactPreviewPane.timeline.selectedPreviewAvailable
    readonly property bool videoShown: artifactPreviewPane.timeline.selectedPreviewKind === "video"
                                       && artifactPreviewPane.timeline.selectedPreviewAvailable
    readonly property bool textShown: artifactPreviewPane.timeline.selectedPreviewKind === "text"
                                      && artifactPreviewPane.timeline.selectedPreviewAvailable
    readonly property bool imageFailed: imageShown
        && (artifactPreviewPane.timeline.selectedPreviewSource === "" || artifactPreviewImage.status === Image.Error)
    readonly property bool videoFailed: videoShown && artifactPreviewVideo.lastError !== ""
    visible: artifactPreviewPane.timeline.selectedPreviewRecognized
    width: Math.min(680, Math.max(artifactPreviewPane.timeline.selectedPreviewKind === "video" ? 520 : 340,
                                  0.4 * (parent ? parent.width : 0)))
    radius: 7
    color: "#08172A"
    border.width: 1
    border.color: "#315783"
    clip: true
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Selected evidence artifact preview")

    Row {
        x: 9
        width: parent.width - 18
        height: 36
        spacing: 7

        Text {
            id: previewTitle
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("ARTIFACT PREVIEW")
            color: "#D8E5F7"
            font.pixelSize: artifactPreviewPane.timeline.bodyFontSize
            font.bold: true
        }
        Text {
            width: parent.width - previewTitle.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: artifactPreviewPane.timeline.selectedPreviewFileName
            color: "#8AA0BF"
            font.family: artifactPreviewPane.timeline.monospaceFontFamily
            font.pixelSize: artifactPreviewPane.timeline.secondaryFontSize
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            Accessible.name: qsTr("Preview file: %1").arg(artifactPreviewPane.timeline.selectedPreviewFileName)
        }
    }

    Item {
        id: previewBody
        anchors.fill: parent
        anchors.topMargin: 37
        anchors.margins: 1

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
            Accessible.name: qsTr("Image preview of %1").arg(artifactPreviewPane.timeline.selectedPreviewFileName)
        }
        ReviewVideoPlayer {
            id: artifactPreviewVideo
            objectName: "artifactPreviewVideo"
            anchors.fill: parent
            anchors.margins: 8
            visible: artifactPreviewPane.videoShown
            Accessible.role: Accessible.Pane
            Accessible.name: qsTr("Video artifact preview of %1")
                             .arg(artifactPreviewPane.timeline.selectedPreviewFileName)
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
                    Accessible.name: qsTr("Plain text preview of %1")
                                     .arg(artifactPreviewPane.timeline.selectedPreviewFileName)
                }
            }
        }
        ReviewFlickScrollBar {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: 12
            target: previewTextFlick
            visible: previewTextFlick.visible
                     && previewTextFlick.contentHeight > previewTextFlick.height + 1
        }
        Column {
            objectName: "previewStatus"
            anchors.centerIn: parent
            width: Math.min(parent.width - 40, 430)
            spacing: 7
            visible: artifactPreviewPane.timeline.selectedPreviewLoading || !artifactPreviewPane.timeline.selectedPreviewAvailable
                     || artifactPreviewPane.imageFailed || artifactPreviewPane.videoFailed

            Text {
                objectName: "previewStatusTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: artifactPreviewPane.timeline.selectedPreviewLoading
                      ? qsTr("LOADING ARTIFACT PREVIEW")
                      : artifactPreviewPane.timeline.selectedPreviewIntegrity === "mismatch"
                        ? qsTr("ARTIFACT INTEGRITY MISMATCH")
                        : qsTr("ARTIFACT PREVIEW UNAVAILABLE")
                color: artifactPreviewPane.timeline.selectedPreviewIntegrity === "mismatch" ? "#FF9B96"
                                                                    : "#8AA0BF"
                font.pixelSize: artifactPreviewPane.timeline.sectionFontSize
                font.bold: true
            }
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
                        ? qsTr("The evidence image could not be decoded.")
                        : artifactPreviewPane.timeline.selectedPreviewError
                color: "#6F819D"
                font.pixelSize: artifactPreviewPane.timeline.secondaryFontSize
            }
        }
    }
}
