import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The case manager's yes/no question, or with isExclamation a notice with OK
// alone. Callers create it on demand, act on ok and destroy it on closed; ok
// arrives while it is still open. Escape closes it with neither signal.
PopupFrame {
    id: popup

    property string confirmationTitle: qsTr("CONFIRMATION")
    property string confirmationText: ""
    property string okTitle: qsTr("OK")
    property string cancelTitle: qsTr("CANCEL")
    property bool isExclamation: false
    property int textAlign: Text.AlignHCenter

    signal ok()
    signal cancel()

    width: 450
    height: 160
    closePolicy: Popup.CloseOnEscape

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            objectName: "confirmation2Title"
            Layout.fillWidth: true
            Layout.preferredHeight: 26
            text: popup.confirmationTitle
            font.pointSize: 12
            font.bold: true
            color: "#EAF2FF"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Label {
            objectName: "confirmation2Text"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: popup.confirmationText
            color: "#D8E5F7"
            wrapMode: Text.WordWrap
            horizontalAlignment: popup.textAlign
            verticalAlignment: Text.AlignVCenter
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 32
            Layout.maximumHeight: 32
            Layout.bottomMargin: 2
            spacing: 20

            QuillonButton {
                objectName: "confirmation2Cancel"
                Layout.preferredWidth: 100
                Layout.preferredHeight: 32
                text: popup.cancelTitle
                visible: !popup.isExclamation
                onClicked: {
                    popup.cancel()
                    popup.close()
                }
            }

            QuillonButton {
                objectName: "confirmation2Ok"
                Layout.preferredWidth: 100
                Layout.preferredHeight: 32
                primary: true
                text: popup.okTitle
                onClicked: {
                    popup.ok()
                    popup.close()
                }
            }
        }
    }
}
