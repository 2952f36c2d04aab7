// The preview of the file activated in the summary's file tree. It judges no file type: the
// text preview model reads the file and answers with its text, shown here as plain text, or
// with a file URL, handed to the web preview. Selections in quick succession make one load,
// after a short pause; results for any other file than the pane's are left alone.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic

Item {
    id: pane

    property var textModel: null
    property bool active: true
    property string path: ""
    property bool selectionPending: false
    property bool webRequested: false
    property bool ready: false
    // The web preview has been asked and has given no verdict yet: the engine reports its load
    // a turn after it was asked, and the pane would otherwise show nothing meanwhile.
    readonly property bool webPending: webRequested
                                       && (webPreview.loading
                                           || (webPreview.successfulPreviewUrl === ""
                                               && !webPreview.previewUnavailable))
    readonly property bool busy: selectionPending || Boolean(textModel && textModel.loading)
                                 || webPending
    readonly property bool nativeText: Boolean(textModel && textModel.textPreview)
    readonly property string errorText: {
        const modelError = textModel ? String(textModel.error) : ""
        if (modelError !== "")
            return modelError
        if (webRequested && webPreview.previewUnavailable)
            return qsTr("Preview is not available for this file. Use Download in the file's "
                        + "context menu to save it.")
        return ""
    }
    property alias webView: webPreview
    readonly property Timer debounceTimer: debounce

    signal downloadRequested(string filePath)
    signal printRequested(url fileUrl)

    function clearPreview(forgetPath) {
        debounce.stop()
        selectionPending = false
        webRequested = false
        webPreview.clearPreview()
        if (textModel)
            textModel.clear()
        if (forgetPath !== false)
            path = ""
    }

    function showPreview(filePath) {
        const file = filePath === undefined || filePath === null ? "" : String(filePath)
        // A shown web preview of the same file stays live, its Download control working.
        if (active && path === file && webRequested && !busy
                && webPreview.successfulPreviewUrl !== "" && !webPreview.previewUnavailable)
            return
        clearPreview()
        path = file
        if (active && path !== "") {
            selectionPending = true
            debounce.restart()
        }
    }

    // The model is asked before the selection stops pending, so that busy never drops between.
    function loadSelection() {
        if (active && path !== "" && textModel)
            textModel.load(path)
        selectionPending = false
    }

    // Only the settled, error-free result for this pane's own file leads anywhere: a file URL
    // goes to the web preview once; text is shown by the bindings.
    function modelStateChanged() {
        if (!active || selectionPending || !textModel || textModel.loading
                || String(textModel.path) !== path || String(textModel.error) !== "")
            return
        const previewUrl = String(textModel.previewUrl)
        if (!textModel.textPreview && previewUrl !== "" && !webRequested) {
            webRequested = true
            webPreview.showPreview(path, previewUrl)
        }
    }

    onActiveChanged: {
        if (!ready)
            return
        if (!active)
            clearPreview(false)
        else if (path !== "")
            showPreview(path)
    }
    Component.onCompleted: {
        ready = true
        if (!active)
            clearPreview(false)
    }
    Component.onDestruction: {
        if (textModel)
            textModel.clear()
    }

    Timer {
        id: debounce

        interval: 100
        repeat: false
        onTriggered: pane.loadSelection()
    }

    Connections {
        target: pane.textModel
        ignoreUnknownSignals: true

        function onStateChanged() { pane.modelStateChanged() }
        function onAcquisitionRootChanged() { pane.clearPreview() }
    }

    SummaryFilePreview {
        id: webPreview

        objectName: "summaryWebPreview"
        anchors.fill: parent
        onDownloadRequested: (filePath) => pane.downloadRequested(filePath)
        onPrintRequested: pane.printRequested(url)
    }

    Column {
        anchors.fill: parent
        spacing: 6
        visible: pane.active && pane.nativeText && !pane.busy && pane.errorText === ""

        Text {
            objectName: "summaryTruncationNotice"
            width: parent.width
            visible: Boolean(pane.textModel && pane.textModel.truncated)
            text: qsTr("Preview limited to the first 1 MiB. The original file is unchanged.")
            textFormat: Text.PlainText
            color: "#F9C712"
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }

        Item {
            width: parent.width
            height: parent.height - y

            Flickable {
                id: textFlickable

                objectName: "summaryTextFlickable"
                anchors.fill: parent
                anchors.rightMargin: 12
                anchors.bottomMargin: 12
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.HorizontalAndVerticalFlick
                contentWidth: Math.max(width, nativeText.contentWidth + 20)
                contentHeight: Math.max(height, nativeText.contentHeight + 20)

                TextEdit {
                    id: nativeText

                    objectName: "summaryNativeText"
                    width: Math.max(textFlickable.width, contentWidth + 20)
                    height: Math.max(textFlickable.height, contentHeight + 20)
                    text: pane.active && !pane.selectionPending && pane.textModel
                          ? String(pane.textModel.text) : ""
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    wrapMode: TextEdit.NoWrap
                    selectByMouse: true
                    persistentSelection: true
                    color: "#D8E5F7"
                    selectedTextColor: "#EAF2FF"
                    selectionColor: "#4A90E2"
                    font.family: "Consolas"
                    font.pixelSize: 12
                    padding: 10
                    onTextChanged: {
                        textFlickable.contentX = 0
                        textFlickable.contentY = 0
                    }

                    ReadOnlyCopyMenu {
                        target: nativeText
                    }
                }
            }

            ReviewFlickScrollBar {
                objectName: "summaryVerticalScrollBar"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                width: 12
                target: textFlickable
            }

            ReviewFlickScrollBar {
                objectName: "summaryHorizontalScrollBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: 12
                height: 12
                orientation: Qt.Horizontal
                target: textFlickable
            }
        }
    }

    // A fresh indicator for every spell: one whose running flag came back soon after it
    // went off could stay undrawn (its fade and its turning are the style's own).
    Loader {
        anchors.centerIn: parent
        width: 32
        height: 32
        active: pane.active && pane.busy

        sourceComponent: Basic.BusyIndicator {
            objectName: "summaryPreviewBusy"
            running: true
            // The style's own dark grey hardly shows on the review's surface.
            palette.dark: "#F9C712"
        }
    }

    Text {
        objectName: "summaryPreviewError"
        anchors.centerIn: parent
        width: Math.max(0, pane.width - 48)
        visible: pane.active && !pane.busy && pane.errorText !== ""
        text: pane.errorText
        textFormat: Text.PlainText
        color: "#8AA0BF"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
}
