// Shown while the video recorder starts; it cannot be stopped and the window closes it once
// the recorder has confirmed or failed its start.
import QtQuick

AcquisitionProgressPanel {
    property string status: ""

    title: qsTr("Preparing video recorder")
    detailText: status !== "" ? status : qsTr("Waiting for video recorder to initialize...")
    loaderSource: quillon ? quillon.loader : ""
}
