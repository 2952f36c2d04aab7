import QtQuick
import QtQuick.Layouts
import "." as QuillonUi

// The "Acquisition options:" box of the mobile, screen and mail forms: video
// recording, online evidence reports and realtime evidence timestamps, each
// written to the acquisition as it is ticked. The texts are translated as the
// mobile form's.
// Items declared in the box go under the switches.
QuillonUi.AcquisitionOptionsFrame {
    id: box

    property var acquisition: null
    property int optionRowHeight: 26
    // Video recording taken once and not to be changed (the screen form
    // records by its nature).
    property bool videoRecordingFixed: false
    default property alias extras: options.data

    objectName: "captureOptionsBox"

    ColumnLayout {
        id: options

        width: parent.width
        spacing: 5

        QuillonUi.AcquisitionOption {
            objectName: "videoRecordingOption"
            Layout.preferredHeight: box.optionRowHeight
            acquisition: box.acquisition
            field: "doVideoRecording"
            bound: !box.videoRecordingFixed
            switchEnabled: !box.videoRecordingFixed
            text: qsTranslate("MobileAcquisitionForm", "Video Recording")
        }
        QuillonUi.AcquisitionOption {
            objectName: "onlineReportsOption"
            Layout.preferredHeight: box.optionRowHeight
            acquisition: box.acquisition
            field: "doOnlineReports"
            // Read once: the box does not follow later writes.
            bound: false
            toolTipDelay: 1000
            text: qsTranslate("MobileAcquisitionForm", "Save each Evidence Report Online")
            toolTipText: qsTranslate("MobileAcquisitionForm", "When enabled each Evidence Report generated during the acquisition will be saved online and will be retrievable by anyone having the URL or QRcode that are printed in the report.\nThe Evidence Report includes the Evidence Owner As selected in your online user profile.\nThis option is not revertible since it would break the integrity of the chain of custody and the Fingerprint won\u2019t match anymore.\nOnce the Evidence report is created it can\u2019t be changed anymore without invalidating the integrity of the entire evidence")
        }
        QuillonUi.AcquisitionOption {
            objectName: "realtimeTimestampOption"
            Layout.preferredHeight: box.optionRowHeight
            acquisition: box.acquisition
            field: "doRealtimeEvidenceTimestamp"
            text: qsTranslate("MobileAcquisitionForm", "Realtime Evidence Timestamp")
            toolTipText: qsTranslate("MobileAcquisitionForm", "Controls timestamping of individual evidence items during the acquisition. When disabled, both FreeTSA and blockchain timestamping are skipped for evidence; the acquisition itself is still timestamped when it is finalized.")
        }
    }
}
