import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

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
    // The enabling rules of the commands, shared by menus and buttons.
    readonly property bool caseOpen: hasController && controller.canCloseCase
    readonly property bool caseClosed: hasController && !controller.canCloseCase
    readonly property var selectedAcquisition: hasController ? controller.selectedAcquisition
                                                             : null
    readonly property bool canViewAcquisition: !!selectedAcquisition
                                               && !selectedAcquisition.corrupted
    readonly property bool canDownloadAcquisition: !!selectedAcquisition
                                                   && selectedAcquisition.uid !== ""
    readonly property bool canVerifyAcquisition: canVerifyIntegrity && !!selectedAcquisition
    readonly property bool canDownloadEvidence: hasController && !!controller.selectedEvidence
                                                && !!selectedAcquisition
                                                && !controller.evidenceExportInProgress

    // Closed to input while an export, a review clean-up or a verification
    // runs: a selection then would pull the ground from under it.
    enabled: !hasController || !(controller.reviewCleanupInProgress
                                 || controller.evidenceExportInProgress
                                 || (controller.integrity && controller.integrity.busy))
    Layout.fillWidth: true
    Layout.fillHeight: true

    // A one-word account name has no surname: no blank after it.
    function investigatorName() {
        return (session.userName + " " + session.userSurname).trim()
    }

    // The acquisition forms' common road: the investigator on the form's
    // acquisition, and on its OK the spinner before the controller starts it.
    function openAcquisitionForm(document, properties, start) {
        const form = quillonWindow.createPopup(document, properties, false)
        if (!form)
            return
        const acquisition = form.getAcquisition()
        acquisition.investigator = investigatorName()
        form.onOk.connect(function () {
            controller.status = qsTr("Taking Acquisition")
            quillonWindow.openSpinner()
            start(acquisition)
        })
        form.open()
    }

    // kind: "web", "mobile", "screen" or "mail".
    function newAcquisition(kind) {
        if (!controller.check())
            return
        if (kind === "mobile")
            controller.deviceManager.getDevices()
        if (kind === "screen") {
            openAcquisitionForm("qrc:/MobileAcquisitionForm.qml",
                                {screenCaptureMode: true},
                                function (acquisition) {
                                    controller.startScreenAcquisition(acquisition)
                                })
            return
        }
        const documents = {web: "AcquisitionForm", mobile: "MobileAcquisitionForm",
                           mail: "MailAcquisitionForm"}
        openAcquisitionForm("qrc:/" + documents[kind] + ".qml", {},
                            function (acquisition) { controller.startBrowser(acquisition) })
    }

    // The first acquisition of a new batch case, or the rest of a batch.
    function openBatchForm(continuation) {
        openAcquisitionForm("qrc:/AcquisitionForm.qml",
                            {isBatch: true},
                            function (acquisition) {
                                if (continuation)
                                    controller.continueBatch(acquisition)
                                else
                                    controller.startBrowser(acquisition)
                            })
    }

    function newCase() {
        if (!controller.check())
            return
        const form = quillonWindow.createPopup("qrc:/CaseForm.qml", {}, false)
        if (!form)
            return
        const made = form.getCase()
        made.owner = session.userEmail
        form.onOk.connect(function () {
            // Even an unticked bulk list goes through, so the queue is emptied.
            made.batchUrls = controller.setBatch(made.batchUrls)
            const batch = made.batch
            controller.addCase(made)
            if (batch)
                openBatchForm(false)
        })
        form.open()
    }

    function editCase(openAddFiles) {
        if (!canOpenCaseForm)
            return
        const form = quillonWindow.createPopup("qrc:/CaseForm.qml", {
            editableCase: controller.selectedCase,
            fileStore: controller.caseFiles,
            openAddFilesOnOpen: !!openAddFiles
        }, true)
        if (!form)
            return
        form.onOk.connect(function () { controller.updateCase() })
        form.onContinueBulk.connect(function () {
            controller.setBatch(controller.selectedCase.batchUrls)
            openBatchForm(true)
        })
        form.open()
    }

    function addCaseFiles() {
        if (canAddCaseFiles)
            editCase(true)
    }

    // A destructive command's question, with the prompt's audit pair:
    // "opened" now, "cancelled" when it closes unconfirmed.
    function confirmDeletion(prompt, question, deletion) {
        controller.auditAction(prompt, "opened")
        const confirmation = quillonWindow.createPopup("qrc:/Confirmation2.qml", {
            objectName: prompt,
            confirmationTitle: qsTr("CONFIRMATION"),
            okTitle: qsTr("OK"),
            cancelTitle: qsTr("Cancel"),
            confirmationText: question
        }, false)
        if (!confirmation)
            return
        let confirmed = false
        confirmation.ok.connect(function () {
            confirmed = true
            detail.currentIndex = 0
            deletion()
        })
        confirmation.closed.connect(function () {
            if (!confirmed)
                controller.auditAction(prompt, "cancelled")
        })
        confirmation.open()
    }

    function deleteCase() {
        confirmDeletion("delete_case_prompt", qsTr("Do You want to delete selected case?"),
                        function () {
                            controller.deleteCase("user")
                            controller.caseChanged(-1)
                        })
    }

    function deleteAcq() {
        confirmDeletion("delete_acquisition_prompt",
                        qsTr("Do You want to delete selected acquisition?"),
                        function () {
                            controller.deleteAcquistition("user")
                            controller.acquisitionChanged(-1)
                        })
    }

    function verifySelection(wholeCase) {
        if (!canVerifyIntegrity || (!wholeCase && !selectedAcquisition))
            return
        const selected = controller.selectedCase
        integrityDialog.show(wholeCase, wholeCase ? selected.internalId : selectedAcquisition.uid,
                             selected.state === "Closed")
    }

    function viewSelectedAcquisition() {
        if (!canViewAcquisition)
            return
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

    // What the controller announces as no case row: a load that lists the
    // cases anew, or the first write of a forced row. No highlight and no
    // details page stay of rows that may now hold other cases.
    function forgetRows() {
        caseModelTable.selectedRow = -1
        acquisitionTable.selectedRow = -1
        evidenceTable.selectedRow = -1
        caseRow = -1
        acqRow = -1
        detail.currentIndex = 0
    }

    Connections {
        target: caseManagerTab.hasController ? controller : null
        function onSelectedCaseRowChanged() {
            if (controller.selectedCaseRow === -1)
                caseManagerTab.forgetRows()
        }
    }

    function evidenceSelectionChange(row) {
        evdetail.bchainVisible = false
        controller.evidenceChanged(row)
        detail.currentIndex = row !== -1 && controller.selectedEvidence ? 3
                            : acquisitionLevel() ? 2 : caseLevel() ? 1 : 0
    }

    component HeaderBar: Rectangle {
        id: headerBar
        property alias title: titleText.text
        property int titleMargin: 10
        property int buttonMargin: 16
        default property alias buttons: buttonRow.data
        Layout.fillWidth: true
        implicitHeight: 40
        radius: 5
        color: Style.tableHeaderBackground
        QuillonText {
            id: titleText
            anchors.left: parent.left
            anchors.leftMargin: headerBar.titleMargin
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: buttonRow.left
            anchors.rightMargin: 4
            color: "#EAF2FF"
            textFormat: Text.PlainText
            // A details page's seven buttons leave its narrowest pane little
            // room: the title shrinks before it is cut.
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 7
        }
        RowLayout {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: headerBar.buttonMargin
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
        property alias buttons: header.buttons
        property real paneTopMargin: 52
        color: "#10233C"
        radius: 8
        border.width: 1
        border.color: "#315783"
        HeaderBar {
            id: header
            objectName: "detailsHeader"
            titleMargin: 6
            buttonMargin: 2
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
                        CaseToolbar {
                            onNewCase: caseManagerTab.newCase()
                            onImportCase: quillonWindow.doImport("")
                        }
                    }
                    TableBox {
                        id: caseContainer
                        objectName: "caseContainer"
                        CaseContextMenu {
                            id: caseContextMenu
                            objectName: "caseContextMenu"
                            page: caseManagerTab
                        }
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
                            onContext: (x, y) => {
                                if (caseManagerTab.hasController && controller.selectedCase)
                                    caseContextMenu.popup(caseModelTable, x, y)
                            }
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
                        AcquisitionToolbar {
                            canStart: caseManagerTab.caseOpen
                            onNewAcquisition: kind => caseManagerTab.newAcquisition(kind)
                        }
                    }
                    TableBox {
                        id: acqContainer
                        objectName: "acqContainer"
                        AcquisitionContextMenu {
                            id: acqContextMenu
                            objectName: "acqContextMenu"
                            page: caseManagerTab
                        }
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
                            onContext: (x, y) => {
                                if (caseManagerTab.selectedAcquisition)
                                    acqContextMenu.popup(acquisitionTable, x, y)
                            }
                            // The table has selected the row first: a filler
                            // row leaves nothing to view. Opening the review
                            // waits on the controller's pool with events
                            // running, which may replace the row's delegate:
                            // it starts once the delegate's handler is done.
                            onRowDoubleClicked: {
                                Qt.callLater(caseManagerTab.viewSelectedAcquisition)
                            }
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
                        QuillonUi.Menu {
                            id: evidenceContextMenu
                            objectName: "evidenceContextMenu"
                            QuillonUi.MenuItem {
                                id: evidenceDownloadMenuItem
                                objectName: "evidenceDownloadMenuItem"
                                text: qsTr("Download")
                                enabled: caseManagerTab.canDownloadEvidence
                                onTriggered: {
                                    evidenceContextMenu.dismiss()
                                    controller.downloadEvidence()
                                }
                            }
                        }
                        Table {
                            id: evidenceTable
                            objectName: "evidenceTable"
                            anchors.fill: parent
                            anchors.bottomMargin: 10
                            model: typeof evidenceModel !== "undefined" ? evidenceModel : null
                            onSelectionChanged: row => caseManagerTab.evidenceSelectionChange(row)
                            onContext: (x, y) => {
                                if (evidenceDownloadMenuItem.enabled)
                                    evidenceContextMenu.popup(evidenceTable, x, y)
                            }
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
                    buttons: CaseDetailsButtons { page: caseManagerTab }
                    CaseDetail {
                        id: casedetail
                        objectName: "casedetail"
                    }
                }
                DetailsPage {
                    id: acquisitionDetailsContainer
                    objectName: "acquisitionDetailsContainer"
                    title: qsTr("ACQUISITION DETAILS")
                    buttons: AcquisitionDetailsButtons { page: caseManagerTab }
                    AcquisitionDetail {
                        id: acqdetail
                        objectName: "acqdetail"
                    }
                }
                DetailsPage {
                    id: evidenceDetailsContainer
                    objectName: "evidenceDetailsContainer"
                    title: qsTr("EVIDENCE DETAILS")
                    buttons: DetailsButton {
                        objectName: "evidenceDownloadButton"
                        toolTipText: qsTr("Download")
                        visualImageSource: "qrc:/svg/download"
                        enabled: caseManagerTab.canDownloadEvidence
                        onClicked: controller.downloadEvidence()
                    }
                    EvidenceDetail {
                        id: evdetail
                        objectName: "evdetail"
                    }
                }
            }
        }
    }

    IntegrityDialog {
        id: integrityDialog
        objectName: "integrityDialog"
        controller: caseManagerTab.integrityController
    }
}
