// The context menu of a file row of the review screens. It captures the row's path when it
// opens and acts on that path alone, whatever the selection does meanwhile. Whether the file
// exists and whether an unencrypted copy may be made are the owner's functions, asked again
// at the moment of the choice; the downloads themselves are the owner's.
import QtQuick

XAPTMenu {
    id: menu

    property string sourcePath: ""
    property bool sourceAvailable: false
    property var fileExists: null
    property var canDownloadUnencrypted: null
    property bool secureDownload: false

    signal downloadRequested(string path)
    signal unencryptedDownloadRequested(string path)

    // Only an answer of true from the owner counts, as for the row's availability.
    function ownerSays(test) {
        return typeof test === "function" && test(sourcePath) === true
    }

    function canDownload() {
        return sourcePath !== "" && sourceAvailable && ownerSays(fileExists)
    }

    function openForFile(path, available, anchor, x, y, allowUnencrypted) {
        sourcePath = path === undefined || path === null ? "" : String(path)
        sourceAvailable = available === true
        secureDownload = allowUnencrypted === true && canDownload()
                         && ownerSays(canDownloadUnencrypted)
        popup(anchor, x, y)
    }

    function downloadCurrentFile() {
        if (canDownload())
            downloadRequested(sourcePath)
    }

    function downloadUnencryptedFile() {
        if (secureDownload && canDownload() && ownerSays(canDownloadUnencrypted))
            unencryptedDownloadRequested(sourcePath)
    }

    // A choice can close the menu before its handler runs, and the menu can be opened again
    // for another file at once: the capture goes one turn later, and only if still closed.
    function releaseFile() {
        if (visible)
            return
        sourcePath = ""
        sourceAvailable = false
        secureDownload = false
    }

    objectName: "reviewFileMenu"
    onClosed: Qt.callLater(releaseFile)

    XAPTMenuItem {
        objectName: "reviewFileDownload"
        text: qsTranslate("ScrolledTreeView", "Download")
        enabled: menu.canDownload()
        onTriggered: menu.downloadCurrentFile()
    }

    XAPTMenuItem {
        objectName: "reviewFileDownloadUnencrypted"
        text: qsTranslate("Quillon", "Download unencrypted")
        visible: menu.secureDownload
        enabled: visible && menu.canDownload()
        onTriggered: menu.downloadUnencryptedFile()
    }
}
