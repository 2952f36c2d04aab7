import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// The files attached to the open case, by name, and the way to attach more
// through Qt's file dialog. The model does the work in the background; the
// panel only asks and shows what the model reports.
Item {
    id: panel

    property var fileStore: null
    property bool readOnly: false
    readonly property bool busy: fileStore ? fileStore.busy : false
    readonly property bool canWrite: !readOnly && !!fileStore && fileStore.canWrite && !busy

    // A text the user asked to copy; the opener owns the clipboard.
    signal copyRequested(string text)

    // The dialog runs a loop of its own: it opens after the current event, so
    // that whatever asked for it has finished first.
    function openFilePicker() {
        if (canWrite)
            Qt.callLater(panel.pickFile)
    }

    function pickFile() {
        if (!canWrite || !controller)
            return
        const path = controller.selectFile()
        if (path !== "" && canWrite)
            fileStore.addFile(fileUrl(path), "", false)
    }

    // Every segment escaped, so that "#", "?" or "%" in a name stay part of it.
    function fileUrl(path) {
        return "file://" + path.split("/").map(encodeURIComponent).join("/")
    }

    objectName: "caseFilesPanel"

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            QuillonUi.QuillonText {
                objectName: "caseFilesStatus"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: panel.fileStore && panel.fileStore.errorText !== "" ? "#F0B16E" : "#7FA2D0"
                text: !panel.fileStore ? ""
                    : panel.busy ? panel.fileStore.statusText
                    : panel.fileStore.errorText !== "" ? panel.fileStore.errorText
                    : panel.fileStore.warningText
            }

            QuillonUi.QuillonButton {
                objectName: "caseFilesAdd"
                Layout.preferredWidth: 130
                Layout.preferredHeight: 25
                visible: !panel.readOnly
                enabled: panel.canWrite
                text: qsTr("ADD FILES")
                onClicked: panel.openFilePicker()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 130
            radius: 8
            color: "#071426"
            border.width: 1
            border.color: "#315783"

            ListView {
                id: list

                objectName: "caseFilesList"
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: panel.fileStore ? panel.fileStore.files : []
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    objectName: "caseFileRow"
                    width: list.width
                    height: 32
                    color: index % 2 === 0 ? "#0B1728" : "#071426"

                    QuillonUi.QuillonText {
                        objectName: "caseFileName"
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: "#EAF2FF"
                        text: modelData.fileName || ""
                    }
                }
            }

            QuillonUi.QuillonText {
                objectName: "caseFilesEmpty"
                anchors.centerIn: parent
                visible: list.count === 0
                color: "#7FA2D0"
                text: qsTr("No files added.")
            }
        }
    }
}
