import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The program's name and version. Declared once in the main window and shown
// by setting visible; Escape closes it.
Popup {
    id: aboutPopup

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 650
    height: 270
    modal: true
    focus: true
    dim: true
    closePolicy: Popup.CloseOnEscape
    padding: 18

    // Dims the window's frame alone, leaving its transparent margin clear.
    Overlay.modal: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: quillonWindow.frameMargin
            radius: quillonWindow.frameMargin > 0 ? 14 : 0
            color: "#80000000"
        }
    }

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
            text: qsTr("SABLONET")
            color: "#EAF2FF"
            font.pointSize: 20
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        QuillonText {
            objectName: "aboutVersion"
            Layout.fillWidth: true
            text: qsTr("Version %1").arg(controller ? controller.version : "")
            horizontalAlignment: Text.AlignHCenter
        }
        Item { Layout.fillHeight: true }
        QuillonButton {
            objectName: "aboutClose"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 160
            Layout.preferredHeight: 32
            primary: true
            text: qsTr("CLOSE")
            onClicked: aboutPopup.close()
        }
    }
}
