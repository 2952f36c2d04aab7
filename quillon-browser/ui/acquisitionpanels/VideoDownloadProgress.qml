// The progress of a video download. The window keeps one for its whole life: it opens and
// closes itself as the controller reports the download's state.
import QtQuick

AcquisitionProgressPanel {
    id: popup

    readonly property bool cancelling: quillon ? quillon.videoDownloadCancelling : false

    function followDownload() {
        if (quillon && quillon.videoDownloadActive)
            open()
        else
            close()
    }

    title: quillon ? quillon.busyText.replace(/\r\n|\r|\n/g, " ") : ""
    loaderSource: quillon ? quillon.loader : ""
    stopVisible: true
    stopEnabled: !cancelling
    stopText: qsTranslate("Comment", "Cancel")

    onStopRequested: {
        if (quillon && typeof quillon.cancelVideoDownload === "function")
            quillon.cancelVideoDownload()
    }

    Connections {
        target: quillon
        ignoreUnknownSignals: true
        function onVideoDownloadStateChanged() {
            popup.followDownload()
        }
    }
}
