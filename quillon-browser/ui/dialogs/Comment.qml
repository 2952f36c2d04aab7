// The optional one-line comment asked before each capture. It closes only through its
// buttons; the caller reads ok, acts on "Do not ask again" and destroys it on closed.
import QtQuick
import "EvidenceComment.js" as EvidenceComment

DialogPanel {
    id: dialog

    readonly property int maximumLength: 200
    property bool canCancel: true
    property string comment: commentField.text

    signal ok(string comment, bool doNotAskAgain)

    function sanitize(value) {
        return EvidenceComment.clean(value, maximumLength)
    }

    title: qsTr("Evidence comment")
    spacing: 14

    onOpened: {
        commentField.forceActiveFocus()
        commentField.selectAll()
    }

    NotchedTextField {
        id: commentField
        objectName: "evidenceCommentField"
        width: parent.width
        topPadding: 16
        hint: qsTr("Enter a comment")
        maximumLength: dialog.maximumLength

        onTextChanged: {
            const cleaned = dialog.sanitize(text)
            if (cleaned !== text)
                text = cleaned
        }
        onAccepted: okButton.clicked()
    }

    Text {
        width: parent.width
        text: qsTr("Enter - close dialog")
        font.pixelSize: 11
        color: "#7FA2D0"
    }

    Item {
        width: parent.width
        height: Math.max(doNotAskAgain.height, counter.height)

        XAPTCheckBox {
            id: doNotAskAgain
            objectName: "evidenceCommentDontAskAgain"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Do not ask again")
        }

        Text {
            id: counter
            objectName: "evidenceCommentCounter"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: commentField.length + "/" + dialog.maximumLength
            font.pixelSize: 11
            color: "#7FA2D0"
        }
    }

    Row {
        anchors.right: parent.right
        spacing: 8

        XAPTDialogButton {
            objectName: "evidenceCommentCancelButton"
            visible: dialog.canCancel
            text: qsTr("Cancel")
            onClicked: dialog.close()
        }

        XAPTDialogButton {
            id: okButton
            objectName: "evidenceCommentOkButton"
            primary: true
            text: qsTr("OK")
            onClicked: {
                dialog.ok(dialog.sanitize(commentField.text), doNotAskAgain.checked)
                dialog.close()
            }
        }
    }
}
