import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillon.Case 1.0

// The case manager page in its first form: the cases of the data folder, the
// acquisitions of the selected case and the evidence of the selected
// acquisition, with the review and new-case commands. Selection lives in the
// controller; the tables report each pick and follow the rows it forces.
Item {
    id: caseManagerPage

    function openCaseForm() {
        if (controller.check())
            caseForm.open()
    }

    function startReview() {
        controller.status = qsTr("Preparing Acquisition Review")
        quillonWindow.openReviewSpinner()
        controller.openAcuisition("")
    }

    // A title over one table; sorting goes through the controller, which
    // keeps the order and the column widths in the model.
    component Section: ColumnLayout {
        id: section
        property string name
        property var rows: null
        property int current: -1
        signal picked(int row)
        spacing: 4
        // The table changes its selected row itself too: handed over, not bound.
        onCurrentChanged: sectionTable.selectedRow = current

        // New rows: the chosen row is elsewhere.
        Connections {
            target: section.rows
            function onModelReset() { section.current = -1 }
        }
        QuillonText {
            text: section.name
            color: Style.whiteTextColor
            font.bold: true
            font.pointSize: 10
        }
        // The table puts its horizontal scroll bar below itself in its
        // parent: a plain item with room for it, outside the layout.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Table {
                id: sectionTable
                objectName: section.name + "-table"
                width: parent.width
                height: parent.height - 10
                model: section.rows
                onSort: column => controller.sort(model, column)
                onSelectionChanged: row => {
                    section.current = row
                    if (row !== -1)
                        section.picked(row)
                }
            }
        }
    }

    // A forced row: first -1, then the row; the table follows the second.
    Connections {
        target: controller
        function onSelectedCaseRowChanged() {
            if (controller.selectedCaseRow !== -1) {
                cases.current = controller.selectedCaseRow
                controller.caseChanged(controller.selectedCaseRow)
            }
        }
        function onSelectedAcqRowChanged() {
            if (controller.selectedAcqRow !== -1) {
                acquisitions.current = controller.selectedAcqRow
                controller.acquisitionChanged(controller.selectedAcqRow)
            }
        }
    }

    // Closed to input while a review's leftovers are cleaned up.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        enabled: !(controller && controller.reviewCleanupInProgress)

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            QuillonText {
                objectName: "dataFolderLabel"
                Layout.fillWidth: true
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
                text: typeof configuration !== "undefined" && configuration
                      ? qsTr("Data folder: %1").arg(configuration.dataFolder) : ""
            }
            QuillonButton {
                objectName: "reviewButton"
                text: qsTr("Review")
                Layout.preferredWidth: 120
                Layout.preferredHeight: 28
                readonly property var acquisition: controller ? controller.selectedAcquisition
                                                              : null
                enabled: !!acquisition && !acquisition.corrupted
                onClicked: caseManagerPage.startReview()
            }
            QuillonButton {
                objectName: "newCaseButton"
                text: qsTr("New Case")
                primary: true
                Layout.preferredWidth: 120
                Layout.preferredHeight: 28
                onClicked: caseManagerPage.openCaseForm()
            }
        }

        Section {
            id: cases
            objectName: "casesSection"
            name: qsTr("Cases")
            rows: controller ? controller.caseModel : null
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 5
            onPicked: row => controller.caseChanged(row)
        }
        Section {
            id: acquisitions
            objectName: "acquisitionsSection"
            name: qsTr("Acquisitions")
            rows: typeof acquisitionModel !== "undefined" ? acquisitionModel : null
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 4
            onPicked: row => controller.acquisitionChanged(row)
        }
        Section {
            id: evidence
            objectName: "evidenceSection"
            name: qsTr("Evidence")
            rows: typeof evidenceModel !== "undefined" ? evidenceModel : null
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 3
            onPicked: row => controller.evidenceChanged(row)
        }
    }

    Dialog {
        id: caseForm
        objectName: "caseForm"
        parent: Overlay.overlay
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        modal: true
        focus: true
        title: qsTr("New Case")
        standardButtons: Dialog.Ok | Dialog.Cancel
        onOpened: {
            caseName.text = ""
            externalId.text = ""
            description.text = ""
            caseName.forceActiveFocus()
        }
        contentItem: GridLayout {
            columns: 2
            Label { text: qsTr("Name") }
            TextField { id: caseName; objectName: "caseNameField"; Layout.minimumWidth: 320 }
            Label { text: qsTr("External ID") }
            TextField { id: externalId; objectName: "externalIdField"; Layout.fillWidth: true }
            Label { text: qsTr("Description") }
            TextField { id: description; objectName: "descriptionField"; Layout.fillWidth: true }
        }
        onAccepted: {
            const item = newCase.createObject(null)
            if (caseName.text.length > 0)
                item.externalName = caseName.text
            item.externalId = externalId.text
            item.description = description.text
            controller.addCase(item)
        }
        Component {
            id: newCase
            Case {}
        }
    }
}
