// A saved web page archive (MHTML) of the evidence: only the archived page and the resources it
// embeds. The engine ends the load of a malformed archive with an empty page and says so only
// on its console, so that message of the shown archive counts as a failure.
import QtQuick
import QtWebEngine

EvidenceWebPreview {
    id: preview

    readonly property string malformedPrefix: "Malformed multipart archive: "

    objectName: "evidenceMhtmlPreview"
    loadFailedText: qsTr("The MHTML file could not be loaded.")
    onJavaScriptConsoleMessage: (level, message, lineNumber, sourceID) => {
        if (level !== WebEngineView.ErrorMessageLevel || !message.startsWith(malformedPrefix))
            return
        const archive = String(Qt.resolvedUrl(message.substring(malformedPrefix.length)))
        if (archive !== shownUrl())
            return
        successfulPreviewUrl = ""
        previewFailed(qsTr("The MHTML archive is invalid and could not be displayed."))
    }
}
