import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Between two acquisitions of a batch: how far it has come and which address
// is next, then, three seconds after opening, the next acquisition starts by
// itself. Cancel clears the rest of the batch; Escape only closes, leaving
// the remaining addresses with the controller.
PopupFrame {
    id: batch

    property string confirmationTitle: qsTr("BATCH PROCESSING")
    property string confirmationText: ""
    property string cancelTitle: qsTr("CANCEL")
    property alias textAlign: progress.horizontalAlignment

    signal cancel()

    parent: Overlay.overlay
    width: 450
    height: 130
    closePolicy: Popup.CloseOnEscape

    Timer {
        id: timer
        property int seconds: 2
        interval: 1000
        repeat: true
        running: true
        onTriggered: {
            seconds -= 1
            if (seconds < 0) {
                stop()
                controller.status = qsTr("Taking Acquisition")
                quillonWindow.openSpinner()
                controller.continueBatchNext()
                batch.close()
                return
            }
            cancelButton.text = qsTr("Cancel") + " (" + seconds + ")"
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        QuillonText {
            objectName: "batchTitle"
            Layout.fillWidth: true
            text: batch.confirmationTitle
            font.pointSize: 12
            font.bold: true
            color: "#EAF2FF"
            horizontalAlignment: Text.AlignHCenter
        }
        QuillonText {
            id: progress
            objectName: "batchText"
            Layout.fillWidth: true
            Layout.margins: 5
            text: batch.confirmationText
            textFormat: Text.PlainText
            color: "#D8E5F7"
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 20
            QuillonButton {
                id: cancelButton
                objectName: "batchCancel"
                text: batch.cancelTitle
                Layout.preferredWidth: 100
                Layout.preferredHeight: 25
                onClicked: {
                    timer.stop()
                    controller.clearBatch()
                    batch.cancel()
                    batch.close()
                }
            }
        }
    }
}
