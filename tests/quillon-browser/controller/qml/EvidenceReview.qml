import QtQuick
import QtQuick.Window

// The tests' review window: what the review published when it was created.
Window {
    objectName: "testEvidenceReview"
    property string acquisitionPath: quillon.reviewAcquisitionPath
    property string timestampText: timestamp
    property string activityLog: logHtml
    property var files: allFiles
    property var timeline: acquisitionTimelineModel
    property var viewer: ZKQ_VIEWER
}
