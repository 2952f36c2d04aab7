import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillon.Case 1.0

// The investigator's working surface: cases, the acquisitions of the
// selected case and the evidence of the selected acquisition in three linked
// tables, and the details of the deepest selection beside them. Selection
// lives in the controller; the page reports every change of row and reads
// the controller's answer back to choose the details page.
Item {
    id: caseManagerTab

    property int caseRow: -1
    property int acqRow: -1

    readonly property bool hasController: typeof controller !== "undefined" && controller !== null
    readonly property bool canOpenCaseForm: hasController && !!controller.selectedCase
                                            && controller.canCloseCase
    readonly property bool canAddCaseFiles: canOpenCaseForm && !!controller.caseFiles
                                            && controller.caseFiles.canWrite
    readonly property bool canVerifyIntegrity: hasController && !!controller.integrity
                                               && !!controller.selectedCase
                                               && !controller.integrity.busy
                                               && !controller.reviewCleanupInProgress
    readonly property var integrityController: hasController ? controller : null
    readonly property string caseVerificationText:
        hasController && controller.selectedCase && controller.selectedCase.state === "Closed"
        ? qsTr("Verify case and acquisitions") : qsTr("Verify all acquisitions")
    readonly property int mailCount: hasController && controller.selectedAcquisition
                                     ? controller.selectedAcquisition.mails.length : 0

    // Closed to input while an export, a review clean-up or a verification
    // runs: a selection then would pull the ground from under it.
    enabled: !hasController || !(controller.reviewCleanupInProgress
                                 || controller.evidenceExportInProgress
                                 || (controller.integrity && controller.integrity.busy))
    Layout.fillWidth: true
    Layout.fillHeight: true

    function openCaseForm() {
        if (controller.check())
            caseForm.open()
    }

    function startReview() {
        controller.status = qsTr("Preparing Acquisition Review")
        quillonWindow.openReviewSpinner()
        controller.openAcuisition("")
    }

    function caseLevel() {
        return caseRow !== -1 && !!controller.selectedCase
    }

    function acquisitionLevel() {
        return acqRow !== -1 && !!controller.selectedAcquisition
    }

    function evidenceSelectionChange(row) {
        evdetail.bchainVisible = false
        controller.evidenceChanged(row)
        detail.currentIndex = row !== -1 && controller.selectedEvidence ? 3
                            : acquisitionLevel() ? 2 : caseLevel() ? 1 : 0
    }

    component HeaderBar: Rectangle {
        property alias title: titleText.text
        default property alias buttons: buttonRow.data
        Layout.fillWidth: true
        implicitHeight: 40
        radius: 5
        color: Style.tableHeaderBackground
        QuillonText {
            id: titleText
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: buttonRow.left
            color: "#EAF2FF"
            textFormat: Text.PlainText
        }
        RowLayout {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
        }
    }

    component TableBox: Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        color: "#071426"
        radius: 8
        border.width: 1
        border.color: "#315783"
        clip: true
    }

    component DetailsPage: Rectangle {
        id: detailsPage
        property string title
        default property alias pane: paneHolder.data
        property real paneTopMargin: 52
        color: "#10233C"
        radius: 8
        border.width: 1
        border.color: "#315783"
        HeaderBar {
            objectName: "detailsHeader"
            visible: detailsPage.title !== ""
            title: detailsPage.title
            anchors.top: parent.top
            anchors.topMargin: 4
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 10
        }
        Item {
            id: paneHolder
            anchors.fill: parent
            anchors.topMargin: detailsPage.paneTopMargin
            anchors.rightMargin: 4
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#071426"
        radius: 8
        border.width: 1
        border.color: "#315783"
    }

    SplitView {
        id: splitter
        objectName: "splitter"
        anchors.fill: parent
        orientation: Qt.Horizontal
        hoverEnabled: true

        handle: Rectangle {
            id: splitHandle
            objectName: "splitterHandle"
            // Attached to the handle itself, not to the bar inside it.
            readonly property bool hovered: SplitHandle.hovered
            readonly property bool pressed: SplitHandle.pressed
            implicitWidth: 8
            implicitHeight: 12
            color: "#0B1728"
            Rectangle {
                objectName: "splitterBar"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.topMargin: 2
                anchors.bottomMargin: 2
                width: splitHandle.hovered || splitHandle.pressed ? 4 : 2
                radius: width / 2
                color: splitHandle.pressed ? "#F9C712"
                     : splitHandle.hovered ? "#4A90E2" : "#315783"
            }
        }

        Rectangle {
            objectName: "tablesPane"
            SplitView.fillWidth: true
            SplitView.minimumWidth: 750
            color: "#0B1728"
            radius: 8
            clip: true

            ColumnLayout {
                id: sections
                readonly property real sectionHeight: (caseManagerTab.height - 60) / 3
                anchors.fill: parent
                anchors.margins: 5
                anchors.rightMargin: 0
                spacing: 0

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: sections.sectionHeight
                    spacing: 0
                    HeaderBar {
                        objectName: "casesHeader"
                        title: qsTr("CASES LIST")
                        QuillonButton {
                            objectName: "newCaseButton"
                            text: qsTr("New Case")
                            primary: true
                            Layout.preferredWidth: 120
                            Layout.preferredHeight: 36
                            onClicked: caseManagerTab.openCaseForm()
                        }
                    }
                    TableBox {
                        id: caseContainer
                        objectName: "caseContainer"
                        Table {
                            id: caseModelTable
                            objectName: "caseModelTable"
                            property int selectedRowForced: caseManagerTab.hasController
                                                            ? controller.selectedCaseRow : 0
                            anchors.fill: parent
                            anchors.bottomMargin: 10
                            model: caseManagerTab.hasController ? controller.caseModel : 0

                            function selChange() {
                                if (!caseManagerTab.hasController)
                                    return
                                casedetail.bchainVisible = false
                                caseManagerTab.caseRow = selectedRow
                                acquisitionTable.resetSelection()
                                evidenceTable.resetSelection()
                                controller.caseChanged(selectedRow)
                                detail.currentIndex = selectedRow !== -1 && controller.selectedCase
                                                      ? 1 : 0
                            }

                            onSelectionChanged: selChange()
                            onSort: column => controller.sort(model, column)
                            onSelectedRowForcedChanged: {
                                if (!caseManagerTab.hasController || selectedRowForced === -1)
                                    return
                                selectedRow = selectedRowForced
                                selChange()
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: sections.sectionHeight
                    Layout.topMargin: 10
                    spacing: 0
                    HeaderBar {
                        objectName: "acquisitionsHeader"
                        title: qsTr("ACQUISITIONS CONTAINED IN THE SELECTED CASE")
                        QuillonButton {
                            objectName: "reviewButton"
                            text: qsTr("Review")
                            Layout.preferredWidth: 120
                            Layout.preferredHeight: 36
                            readonly property var acquisition: caseManagerTab.hasController
                                                               ? controller.selectedAcquisition
                                                               : null
                            enabled: !!acquisition && !acquisition.corrupted
                            onClicked: caseManagerTab.startReview()
                        }
                    }
                    TableBox {
                        id: acqContainer
                        objectName: "acqContainer"
                        Table {
                            id: acquisitionTable
                            objectName: "acquisitionTable"
                            property int selectedRowForced: caseManagerTab.hasController
                                                            ? controller.selectedAcqRow : 0
                            anchors.fill: parent
                            anchors.bottomMargin: 10
                            model: typeof acquisitionModel !== "undefined" ? acquisitionModel : null

                            function acqSelChange() {
                                if (!caseManagerTab.hasController)
                                    return
                                acqdetail.bchainVisible = false
                                caseManagerTab.acqRow = selectedRow
                                evidenceTable.resetSelection()
                                controller.acquisitionChanged(selectedRow)
                                detail.currentIndex = selectedRow !== -1
                                                      && controller.selectedAcquisition ? 2
                                                    : caseManagerTab.caseLevel() ? 1 : 0
                            }

                            onSelectionChanged: acqSelChange()
                            onSort: column => controller.sort(model, column)
                            onSelectedRowForcedChanged: {
                                if (!caseManagerTab.hasController || selectedRowForced === -1)
                                    return
                                selectedRow = selectedRowForced
                                acqSelChange()
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: sections.sectionHeight
                    Layout.topMargin: 10
                    spacing: 0
                    HeaderBar {
                        objectName: "evidenceHeader"
                        title: qsTr("EVIDENCE CONTAINED IN THE SELECTED ACQUISITION")
                    }
                    QuillonText {
                        objectName: "mailCountText"
                        Layout.leftMargin: 15
                        Layout.preferredHeight: 20
                        visible: caseManagerTab.mailCount !== 0
                        font.pointSize: 9
                        color: "#1c365e"
                        textFormat: Text.PlainText
                        text: visible ? qsTr("Email Evidences Collected:") + " "
                                        + caseManagerTab.mailCount : ""
                    }
                    TableBox {
                        id: evidenceContainer
                        objectName: "evidenceContainer"
                        Table {
                            id: evidenceTable
                            objectName: "evidenceTable"
                            anchors.fill: parent
                            anchors.bottomMargin: 10
                            model: typeof evidenceModel !== "undefined" ? evidenceModel : null
                            onSelectionChanged: row => caseManagerTab.evidenceSelectionChange(row)
                            onSort: column => controller.sort(model, column)
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "detailsPane"
            SplitView.preferredWidth: 350
            SplitView.minimumWidth: 350
            color: "#0B1728"
            radius: 8
            clip: true

            StackLayout {
                id: detail
                objectName: "detail"
                anchors.fill: parent
                anchors.topMargin: 5
                anchors.rightMargin: 5
                anchors.bottomMargin: 5
                currentIndex: 0

                DetailsPage {
                    id: emptyDetailsContainer
                    objectName: "emptyDetailsContainer"
                }
                DetailsPage {
                    id: caseDetailsContainer
                    objectName: "caseDetailsContainer"
                    title: qsTr("CASE DETAILS")
                    paneTopMargin: 48
                    CaseDetail {
                        id: casedetail
                        objectName: "casedetail"
                    }
                }
                DetailsPage {
                    id: acquisitionDetailsContainer
                    objectName: "acquisitionDetailsContainer"
                    title: qsTr("ACQUISITION DETAILS")
                    AcquisitionDetail {
                        id: acqdetail
                        objectName: "acqdetail"
                    }
                }
                DetailsPage {
                    id: evidenceDetailsContainer
                    objectName: "evidenceDetailsContainer"
                    title: qsTr("EVIDENCE DETAILS")
                    EvidenceDetail {
                        id: evdetail
                        objectName: "evdetail"
                    }
                }
            }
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
