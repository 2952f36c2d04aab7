import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Placeholder of the review window: the reviewed acquisition's folder and
// Close, which ends the review.
ApplicationWindow {
    id: window
    objectName: "evidenceReview"
    visible: true
    width: 1000
    height: 800
    title: qsTr("Sablonet review")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12

        Label {
            objectName: "acquisitionPath"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: quillon.reviewAcquisitionPath
        }
        Label {
            Layout.fillWidth: true
            text: typeof timestamp === "undefined" ? "" : timestamp
        }
        Item {
            Layout.fillHeight: true
        }
        Button {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            text: qsTr("Close")
            onClicked: quillon.endSession(0)
        }
    }

    Component.onCompleted: quillon.setWindow(window)
}
