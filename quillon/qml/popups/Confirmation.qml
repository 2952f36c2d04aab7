import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The case manager's modal message: a title, a description and OK. Callers
// create it on demand and destroy it on closed. Titles and descriptions often
// carry outside data (a mail server's answer, an archive's paths), so both are
// plain text; "\n" still breaks a line.
PopupFrame {
    id: popup

    property alias errorTitle: title.text
    property alias errorDescription: description.text
    property alias textAlign: description.horizontalAlignment

    // On the window's overlay whatever the creator passed, so that it is
    // centred over the whole window.
    parent: Overlay.overlay
    width: 450
    height: 150

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 2
            spacing: 12

            Label {
                id: title
                objectName: "confirmationTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                font.pointSize: 18
                font.bold: true
                color: "#EAF2FF"
                horizontalAlignment: Text.AlignHCenter
            }

            Label {
                id: description
                objectName: "confirmationDescription"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.alignment: Qt.AlignTop
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                color: "#D8E5F7"
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter

                QuillonButton {
                    objectName: "confirmationOk"
                    primary: true
                    text: qsTr("OK")
                    Layout.preferredWidth: 250
                    Layout.preferredHeight: 25
                    Layout.leftMargin: 10
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
                    onClicked: popup.close()
                }
            }
        }
    }
}
