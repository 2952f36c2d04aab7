// A PDF evidence file in the engine's PDF viewer; a print asks the host to open the shown file
// outside the window, nothing is printed inside it.
import QtQuick

EvidenceWebPreview {
    id: preview

    signal openPdfRequested(string fileUrl)

    loadFailedText: qsTr("The PDF file could not be loaded.")
    settings.pdfViewerEnabled: true
    settings.pluginsEnabled: true
    onPrintRequested: {
        if (previewLoaded())
            openPdfRequested(shownUrl())
    }
}
