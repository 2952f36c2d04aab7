import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quillon.Case 1.0

// The case manager's main window in plain controls: the cases of the data
// folder, the acquisitions of the selected case, the evidence of the selected
// acquisition, and the functions through which the controller drives it.
Window {
    id: quillonWindow
    objectName: "quillonWindow"
    width: 1250
    height: 700
    visible: true
    color: "#f4f5f7"
    // The session's context property, set before this document loads.
    readonly property var sessionInfo: typeof session !== "undefined" ? session : null
    readonly property bool viewer: typeof ZKQ_VIEWER !== "undefined" && ZKQ_VIEWER
    title: sessionInfo ? qsTr("Sablonet %1").arg(sessionInfo.version) : ""

    // Modal popups open now; a review offer waits until none is.
    property int modalCount: 0
    property var pendingReview: null

    Component.onCompleted: controller.setWindow(quillonWindow)
    onClosing: controller.endSession()
    onActiveChanged: {
        if (active && !viewer)
            controller.activateBrowserWindowIfAcquisitionRunning()
    }
    onModalCountChanged: offerPendingReview()

    function openSpinner() {
        spinner.open()
    }
    function closeSpinner() {
        spinner.close()
        reviewSpinner.close()
    }
    function disableSpinnerCancel() {
        reviewSpinner.cancelShown = false
    }
    function openReviewSpinner() {
        reviewSpinner.cancelShown = true
        reviewSpinner.open()
    }
    function showMessage(title, text) {
        messageComponent.createObject(quillonWindow.contentItem,
                                      {title: String(title), text: String(text)}).open()
    }
    function showAcquisitionWarnings(title, text) {
        const warnings = warningsComponent.createObject(quillonWindow.contentItem,
                                                        {title: String(title),
                                                         text: String(text)})
        if (warnings)
            warnings.open()
        else
            showMessage(title, text)
    }
    function showReview(caseId, acquisitionId) {
        if (!caseId || !acquisitionId)
            return
        pendingReview = {caseId: String(caseId), acquisitionId: String(acquisitionId)}
        offerPendingReview()
    }
    function showBatchGui(prompt) {
        batchPopup.prompt = String(prompt)
        batchPopup.open()
    }
    function askOpenPassword() {
        askPassword(qsTr("Case package password"), function (password) {
            startReview()
            controller.openAcuisition(password)
        })
    }
    function askDownloadPassword(directory) {
        const target = String(directory)
        askPassword(qsTr("Acquisition password"), function (password) {
            controller.downloadAcquisition(target, password)
        })
    }
    function askEvidenceDownloadPassword(destination, evidenceId) {
        const target = String(destination)
        const id = String(evidenceId)
        askPassword(qsTr("Evidence password"), function (password) {
            controller.downloadEvidence(target, password, id)
        })
    }

    function startReview() {
        controller.status = qsTr("Preparing Acquisition Review")
        openReviewSpinner()
    }
    function askPassword(title, confirmed) {
        passwordComponent.createObject(quillonWindow.contentItem,
                                       {title: title, confirmed: confirmed}).open()
    }
    function offerPendingReview() {
        if (pendingReview && modalCount === 0) {
            reviewOffer.review = pendingReview
            pendingReview = null
            reviewOffer.open()
        }
    }
    function openCaseForm() {
        if (controller.check())
            caseForm.open()
    }

    // Counts itself among the open modal popups.
    component ModalDialog: Dialog {
        modal: true
        focus: true
        anchors.centerIn: Overlay.overlay
        onOpened: quillonWindow.modalCount += 1
        onClosed: quillonWindow.modalCount -= 1
    }

    // The case manager's busy animation where the installation has it.
    component BusyMark: Item {
        property bool running: false
        readonly property bool animated: typeof loader !== "undefined"
        implicitWidth: 64
        implicitHeight: 64
        AnimatedImage {
            anchors.fill: parent
            visible: parent.animated
            source: parent.animated ? loader : ""
            fillMode: Image.PreserveAspectFit
            playing: parent.running
        }
        // A dot circling a ring.
        Rectangle {
            id: ring
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            visible: !parent.animated
            color: "transparent"
            border.color: "#b0b8c0"
            border.width: 4
            Rectangle {
                x: (ring.width - width) / 2
                y: -2
                width: 10
                height: 10
                radius: 5
                color: "#2f6fb5"
            }
            RotationAnimation on rotation {
                running: ring.visible && ring.parent.running
                from: 0
                to: 360
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }

    // One of the three tables: a title, a header whose clicks sort through
    // the controller, rows whose clicks select through it.
    component SectionTable: ColumnLayout {
        id: section
        property string name
        property var rows: null
        property int current: -1
        signal picked(int row)
        spacing: 2

        // A new order or new rows: the chosen row is elsewhere.
        Connections {
            target: section.rows
            function onModelReset() { section.current = -1 }
        }
        Label {
            text: section.name
            font.bold: true
        }
        HorizontalHeaderView {
            objectName: section.name + "-header"
            syncView: table
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            clip: true
            delegate: Rectangle {
                implicitHeight: 24
                color: "#dde3ea"
                border.color: "#b0b8c0"
                Label {
                    objectName: "header"
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: model.display
                }
                TapHandler { onTapped: controller.sort(table.model, column) }
            }
        }
        TableView {
            id: table
            objectName: section.name + "-table"
            model: section.rows
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            // The model's width, wider where a shown text needs it; the
            // column without one takes the rest.
            function fixedWidth(column) {
                const hint = model.data(model.index(0, column), Qt.SizeHintRole)
                return hint >= 0 ? Math.max(hint, implicitColumnWidth(column)) : -1
            }
            columnWidthProvider: function (column) {
                const width = fixedWidth(column)
                if (width >= 0)
                    return width
                let used = 0
                for (let other = 0; other < model.columnCount(); ++other)
                    if (other !== column)
                        used += Math.max(0, fixedWidth(other))
                return Math.max(100, table.width - used)
            }
            onWidthChanged: forceLayout()
            delegate: Rectangle {
                implicitHeight: 22
                implicitWidth: cellText.implicitWidth + 12
                color: row === section.current ? "#cfe3ff" : (row % 2 ? "#f6f6f6" : "white")
                Text {
                    id: cellText
                    objectName: "cell"
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    color: model.integrityAltered ? "red" : "black"
                    text: model.display
                }
                TapHandler {
                    onTapped: {
                        section.current = row
                        section.picked(row)
                    }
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
            spacing: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "titleLabel"
                    text: quillonWindow.title
                    font.pixelSize: 22
                    font.bold: true
                }
                Label {
                    objectName: "versionLabel"
                    text: quillonWindow.sessionInfo
                          ? qsTr("Version %1 (%2)").arg(quillonWindow.sessionInfo.version)
                                                  .arg(quillonWindow.sessionInfo.releaseDate)
                          : ""
                }
                Label {
                    objectName: "dataFolderLabel"
                    Layout.fillWidth: true
                    elide: Text.ElideMiddle
                    text: qsTr("Data folder: %1").arg(configuration.dataFolder)
                }
            }
            Button {
                objectName: "reviewButton"
                text: qsTr("Review")
                readonly property var acquisition: controller ? controller.selectedAcquisition
                                                              : null
                enabled: acquisition !== null && !acquisition.corrupted
                onClicked: {
                    quillonWindow.startReview()
                    controller.openAcuisition("")
                }
            }
            Button {
                objectName: "newCaseButton"
                text: qsTr("New Case")
                onClicked: quillonWindow.openCaseForm()
            }
        }

        SectionTable {
            id: cases
            objectName: "casesSection"
            name: qsTr("Cases")
            rows: controller ? controller.caseModel : null
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 5
            onPicked: function (row) { controller.caseChanged(row) }
        }
        SectionTable {
            id: acquisitions
            objectName: "acquisitionsSection"
            name: qsTr("Acquisitions")
            rows: acquisitionModel
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 4
            onPicked: function (row) { controller.acquisitionChanged(row) }
        }
        SectionTable {
            id: evidence
            objectName: "evidenceSection"
            name: qsTr("Evidence")
            rows: evidenceModel
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 3
            onPicked: function (row) { controller.evidenceChanged(row) }
        }
    }

    ModalDialog {
        id: spinner
        objectName: "spinner"
        closePolicy: Popup.NoAutoClose
        contentItem: ColumnLayout {
            spacing: 12
            BusyMark {
                running: spinner.visible
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "spinnerStatus"
                text: controller ? controller.status : ""
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                Layout.minimumWidth: 240
            }
        }
    }

    ModalDialog {
        id: reviewSpinner
        objectName: "reviewSpinner"
        closePolicy: Popup.NoAutoClose
        property bool cancelShown: true
        readonly property var control: controller ? controller.reviewWindowControl : null
        readonly property bool closing: control ? control.closing : false
        contentItem: ColumnLayout {
            spacing: 12
            BusyMark {
                running: reviewSpinner.visible
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "reviewSpinnerStatus"
                text: reviewSpinner.closing ? qsTr("Closing review window...") : (controller ? controller.status : "")
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                Layout.minimumWidth: 240
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Button {
                    objectName: "reviewCancelButton"
                    text: qsTr("Cancel")
                    visible: reviewSpinner.cancelShown
                    onClicked: controller.cancelOpenAcquisition()
                }
                Button {
                    objectName: "closeReviewButton"
                    text: qsTr("Close review window")
                    visible: reviewSpinner.control ? reviewSpinner.control.active : false
                    enabled: !reviewSpinner.closing
                    onClicked: reviewSpinner.control.requestClose()
                }
            }
        }
    }

    ModalDialog {
        id: reviewOffer
        objectName: "reviewOffer"
        width: 560
        property var review: null
        title: qsTr("Review required before use")
        contentItem: Label {
            textFormat: Text.PlainText
            text: reviewOffer.review
                  ? qsTr("Acquisition %1 of case %2").arg(reviewOffer.review.acquisitionId)
                                                     .arg(reviewOffer.review.caseId)
                  : ""
        }
        footer: DialogButtonBox {
            Button {
                objectName: "reviewNowButton"
                text: qsTr("Review Now")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: qsTr("Review Later")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: {
            const review = reviewOffer.review
            quillonWindow.startReview()
            controller.openAcquisitionById(review.caseId, review.acquisitionId)
        }
    }

    // Counts down, then takes the next address; Cancel ends the batch.
    ModalDialog {
        id: batchPopup
        objectName: "batchPopup"
        property string prompt
        property int remaining: 2
        closePolicy: Popup.NoAutoClose
        onOpened: {
            remaining = 2
            countdown.restart()
        }
        onClosed: countdown.stop()
        contentItem: Label {
            textFormat: Text.PlainText
            text: batchPopup.prompt + "\n" + qsTr("Next acquisition in %1 s").arg(batchPopup.remaining)
        }
        standardButtons: Dialog.Cancel
        onRejected: controller.clearBatch()
        Timer {
            id: countdown
            interval: 1000
            repeat: true
            onTriggered: {
                batchPopup.remaining -= 1
                if (batchPopup.remaining > 0)
                    return
                stop()
                batchPopup.close()
                controller.status = qsTr("Taking Acquisition")
                quillonWindow.openSpinner()
                controller.continueBatchNext()
            }
        }
    }

    ModalDialog {
        id: caseForm
        objectName: "caseForm"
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

    Component {
        id: messageComponent
        ModalDialog {
            id: message
            objectName: "messagePopup"
            property alias text: messageText.text
            standardButtons: Dialog.Ok
            width: Math.min(quillonWindow.width - 80, 560)
            contentItem: Label {
                id: messageText
                objectName: "messageText"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            onClosed: message.destroy()
        }
    }

    Component {
        id: warningsComponent
        ModalDialog {
            id: warnings
            objectName: "acquisitionWarnings"
            property alias text: warningsText.text
            standardButtons: Dialog.Ok
            width: Math.min(quillonWindow.width - 80, 720)
            contentItem: ScrollView {
                implicitHeight: Math.min(warningsText.implicitHeight, quillonWindow.height - 200)
                Label {
                    id: warningsText
                    objectName: "warningsText"
                    width: warnings.availableWidth
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
            onClosed: warnings.destroy()
        }
    }

    Component {
        id: passwordComponent
        ModalDialog {
            id: passwordForm
            objectName: "passwordForm"
            property var confirmed: null
            standardButtons: Dialog.Ok | Dialog.Cancel
            contentItem: TextField {
                id: password
                objectName: "passwordField"
                echoMode: TextInput.Password
                implicitWidth: 320
                onAccepted: passwordForm.accept()
            }
            onOpened: password.forceActiveFocus()
            onAccepted: passwordForm.confirmed(password.text)
            onClosed: passwordForm.destroy()
        }
    }
}
