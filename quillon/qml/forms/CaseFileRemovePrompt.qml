import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// The case files panel's question before an attached file's case copy is
// deleted. It deletes nothing itself: DELETE hands the request on and whoever
// asked closes it; CANCEL and Escape close it. Its texts stand in the panel's
// context, where they were translated.
Popup {
    id: removePrompt

    // The name of the attached file to delete.
    property string fileName: ""
    property bool canDelete: false

    signal removeRequested()

    objectName: "caseFileRemovePrompt"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(540, (parent ? parent.width : 0) - 32)
    height: 210
    padding: 18
    modal: true
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: ColumnLayout {
        spacing: 12

        QuillonUi.QuillonText {
            Layout.fillWidth: true
            text: qsTranslate("CaseFilesPanel", "DELETE CASE FILE")
            font.bold: true
            font.pointSize: 15
            color: "#EAF2FF"
        }

        QuillonUi.QuillonText {
            objectName: "caseFileRemoveDescription"
            Layout.fillWidth: true
            Layout.fillHeight: true
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideRight
            verticalAlignment: Text.AlignTop
            text: qsTranslate("CaseFilesPanel", "Permanently delete the case copy of \"%1\"? The original source file is not affected.")
                  .arg(removePrompt.fileName)
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            QuillonUi.QuillonButton {
                objectName: "caseFileRemoveCancel"
                text: qsTranslate("CaseFilesPanel", "CANCEL")
                onClicked: removePrompt.close()
            }

            QuillonUi.QuillonButton {
                objectName: "caseFileRemoveAccept"
                primary: true
                enabled: removePrompt.canDelete
                text: qsTranslate("CaseFilesPanel", "DELETE")
                onClicked: removePrompt.removeRequested()
            }
        }
    }
}
