import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The settings window in its first form: its title and CLOSE.
Popup {
    id: settingsPopup

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 600
    height: 300
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 18

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: ColumnLayout {
        spacing: 12
        QuillonText {
            Layout.fillWidth: true
            text: qsTr("SETTINGS")
            color: "#EAF2FF"
            font.pointSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Item { Layout.fillHeight: true }
        QuillonButton {
            objectName: "settingsClose"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 160
            Layout.preferredHeight: 32
            text: qsTr("CLOSE")
            onClicked: settingsPopup.close()
        }
    }
}
