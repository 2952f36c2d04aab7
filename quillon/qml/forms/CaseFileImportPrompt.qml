import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// The case files panel's prompt for one chosen file before it is attached: its
// name, a comment and why the last attempt failed. It attaches nothing itself:
// IMPORT hands the comment on, CANCEL gives up the files still waiting, and
// whoever asked closes it once the file is taken. Its texts stand in the
// panel's context, where they were translated.
Popup {
    id: importPrompt

    // The file asked about, and its name as the panel shows it.
    property url source
    property string sourceName: ""
    property bool canImport: false
    // Why the last attempt failed; empty when it did not.
    property string errorText: ""

    signal importRequested(string comment)
    signal cancelled()

    // Opens on the next file with an empty comment.
    function ask() {
        commentField.text = ""
        open()
    }

    objectName: "caseFileImportPrompt"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(740, (parent ? parent.width : 0) - 32)
    height: 330
    padding: 18
    modal: true
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: ColumnLayout {
        spacing: 10

        QuillonUi.QuillonText {
            Layout.fillWidth: true
            text: qsTranslate("CaseFilesPanel", "ADD CASE FILE")
            font.bold: true
            font.pointSize: 15
            color: "#EAF2FF"
        }

        QuillonUi.QuillonText {
            objectName: "caseFileImportName"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: "#F9C712"
            text: importPrompt.sourceName

            HoverHandler {
                id: importNameHover
            }

            QuillonUi.CaseFilesToolTip {
                objectName: "caseFileImportNameToolTip"
                text: String(importPrompt.source)
                visible: importNameHover.hovered
            }
        }

        QuillonUi.QuillonText {
            Layout.fillWidth: true
            text: qsTranslate("CaseFilesPanel", "Comment")
        }

        ScrollView {
            id: commentScroll

            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical: QuillonUi.CaseFilesScrollBar {
                parent: commentScroll
                x: commentScroll.width - width
                height: commentScroll.height
            }

            QuillonUi.TextArea {
                id: commentField

                objectName: "caseFileImportComment"
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                placeholderText: qsTranslate("CaseFilesPanel", "Optional comment")
            }
        }

        QuillonUi.QuillonText {
            objectName: "caseFileImportError"
            Layout.fillWidth: true
            Layout.maximumHeight: 42
            visible: importPrompt.errorText !== ""
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideRight
            color: "#F0B16E"
            text: importPrompt.errorText
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            QuillonUi.QuillonButton {
                objectName: "caseFileImportCancel"
                text: qsTranslate("CaseFilesPanel", "CANCEL")
                onClicked: {
                    importPrompt.cancelled()
                    importPrompt.close()
                }
            }

            QuillonUi.QuillonButton {
                objectName: "caseFileImportAccept"
                primary: true
                enabled: importPrompt.canImport
                text: qsTranslate("CaseFilesPanel", "IMPORT")
                onClicked: importPrompt.importRequested(commentField.text)
            }
        }
    }
}
