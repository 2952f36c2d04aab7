// The preview of one evidence file in the evidence browser: by the row's kind a picture, a
// video, a PDF, a saved web page or the beginning of a text file, or one muted line where
// nothing can be shown. It saves and opens nothing: its viewers' requests leave it as signals.
// The web engine is only brought in for a PDF or an archive: their views are documents of
// their own that an inner loader makes by name.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: preview

    property var file: null
    property var reviewModel: null
    property bool active: true
    property bool ready: false
    property string previewError: ""
    property string textContent: ""
    property bool textTruncated: false

    signal downloadRequested(string path)
    signal openPdfRequested(string fileUrl)

    function fileField(name) {
        const value = file ? file[name] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    function viewerFor(kind) {
        switch (kind) {
        case "image": return imageViewer
        case "video": return videoViewer
        case "pdf": return pdfViewer
        case "mhtml": return mhtmlViewer
        default: return null
        }
    }

    function readText() {
        const read = reviewModel.readTextPreview(fileField("path"))
        previewError = read.error === undefined || read.error === null ? "" : String(read.error)
        textContent = read.text === undefined || read.text === null ? "" : String(read.text)
        textTruncated = Boolean(read.truncated)
        if (previewError === "")
            viewerLoader.sourceComponent = textViewer
    }

    function refreshPreview() {
        if (!ready)
            return
        viewerLoader.sourceComponent = undefined
        previewError = ""
        textContent = ""
        textTruncated = false
        if (!active || file === null || file === undefined)
            return
        if (file.available !== true) {
            previewError = qsTr("This file is not available in the extracted acquisition.")
            return
        }
        const kind = fileField("kind")
        if (kind === "text") {
            if (reviewModel)
                readText()
            return
        }
        const viewer = viewerFor(kind)
        if (viewer)
            viewerLoader.sourceComponent = viewer
        else
            previewError = qsTr("Preview is not available for this file type. You can save the "
                                + "original file using the download button.")
    }

    onFileChanged: refreshPreview()
    onReviewModelChanged: refreshPreview()
    onActiveChanged: refreshPreview()
    Component.onCompleted: {
        ready = true
        refreshPreview()
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "#071426"
    }

    Loader {
        id: viewerLoader

        objectName: "evidencePreviewLoader"
        anchors.fill: parent
        anchors.margins: 8
    }

    Text {
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 48)
        visible: preview.previewError !== "" || preview.file === null || preview.file === undefined
        text: preview.previewError !== "" ? preview.previewError : qsTr("Select a file to preview")
        textFormat: Text.PlainText
        color: "#8AA0BF"
        font.pixelSize: 13
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    Component {
        id: imageViewer

        CustomImage {
            source: preview.fileField("url")
            downloadPath: preview.fileField("path")
            onDownloadRequested: (path) => preview.downloadRequested(path)
            onStatusChanged: {
                if (status === Image.Error)
                    preview.previewError = qsTr("The image could not be loaded.")
            }
        }
    }

    Component {
        id: videoViewer

        ReviewVideoPlayer {
            onLastErrorChanged: preview.previewError = lastError
            Component.onCompleted: loadFile(preview.fileField("path"), false)
        }
    }

    // A web preview by its document's name: its save path goes in before its source.
    component WebPreviewLoader: Loader {
        id: webLoader

        property string failureText: ""

        onLoaded: {
            item.sourcePath = preview.fileField("path")
            item.sourceUrl = preview.fileField("url")
        }
        onStatusChanged: {
            if (status === Loader.Error)
                preview.previewError = failureText
        }

        Connections {
            target: webLoader.item
            ignoreUnknownSignals: true

            function onPreviewFailed(message) { preview.previewError = message }
            function onDownloadRequested(path) { preview.downloadRequested(path) }
            function onOpenPdfRequested(fileUrl) { preview.openPdfRequested(fileUrl) }
        }
    }

    Component {
        id: pdfViewer

        WebPreviewLoader {
            source: "EvidencePdfPreview.qml"
            failureText: qsTr("The PDF preview could not be initialized.")
        }
    }

    Component {
        id: mhtmlViewer

        WebPreviewLoader {
            source: "EvidenceMhtmlPreview.qml"
            failureText: qsTr("The MHTML preview could not be initialized.")
        }
    }

    Component {
        id: textViewer

        ColumnLayout {
            spacing: 8

            Text {
                Layout.fillWidth: true
                visible: preview.textTruncated
                text: qsTr("Preview limited to the first 1 MiB. The original file is unchanged.")
                textFormat: Text.PlainText
                color: "#F9C712"
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Flickable {
                    id: textFlickable

                    objectName: "evidenceTextFlickable"
                    anchors.fill: parent
                    anchors.rightMargin: 12
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    contentWidth: width
                    contentHeight: Math.max(height, textArea.contentHeight + textArea.topPadding
                                                    + textArea.bottomPadding)

                    TextArea {
                        id: textArea

                        objectName: "evidenceTextPreview"
                        width: textFlickable.width
                        height: Math.max(textFlickable.height,
                                         contentHeight + topPadding + bottomPadding)
                        text: preview.textContent
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        persistentSelection: true
                        color: "#D8E5F7"
                        selectedTextColor: "#EAF2FF"
                        selectionColor: "#4A90E2"
                        font.family: "Consolas"
                        font.pixelSize: 12
                        padding: 10
                        background: null

                        ReadOnlyCopyMenu {
                            target: textArea
                        }
                    }
                }

                ReviewFlickScrollBar {
                    objectName: "evidenceTextScrollBar"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    width: 12
                    target: textFlickable
                }
            }
        }
    }
}
