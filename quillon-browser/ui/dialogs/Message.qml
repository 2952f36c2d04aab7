// The modal message popup of the acquisition and review windows: a centred text, "OK" and an
// optional "CANCEL". It closes only through its buttons. The text is shown as written: the
// controller's messages can carry page data, which must never render as markup.
import QtQuick
import QtQuick.Layouts

DialogPanel {
    id: popup

    property string message: ""
    property bool canCancel: false
    // Whether "CANCEL" shows; writing it replaces the binding to canCancel.
    property bool okButtonVisible: canCancel

    signal ok()

    spacing: 18

    Text {
        objectName: "messageText"
        width: parent.width
        text: popup.message
        textFormat: Text.PlainText
        color: "#EAF2FF"
        font.pixelSize: 13
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    RowLayout {
        objectName: "messageButtonRow"
        width: parent.width
        spacing: 12

        Item {
            Layout.fillWidth: true
        }

        XAPTDialogButton {
            objectName: "messageCancelButton"
            visible: popup.okButtonVisible
            text: qsTr("CANCEL")
            onClicked: popup.close()
        }

        XAPTDialogButton {
            objectName: "messageOkButton"
            primary: true
            text: qsTr("OK")
            onClicked: {
                popup.ok()
                popup.close()
            }
        }
    }
}
