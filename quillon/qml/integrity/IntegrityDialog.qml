import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import "." as QuillonUi

// Verification of a case's or an acquisition's packages against their
// recorded hashes. The dialog only starts the controller's run and shows what
// the verifier reports; a closed case's archive password goes straight to the
// controller and is never kept here. Reused by the page for every request.
Popup {
    id: dialog

    property var controller: null
    readonly property var verifier: controller ? controller.integrity : null
    readonly property bool busy: !!verifier && verifier.busy
    property bool wholeCase: false
    property bool passwordNeeded: false
    property bool started: false
    property string targetName: ""
    property string startError: ""
    readonly property bool showsRun: started && !!verifier

    function show(whole, target, closedCase) {
        wholeCase = !!whole
        targetName = String(target)
        passwordNeeded = !!closedCase
        started = false
        startError = ""
        password.text = ""
        resultDetails.close()
        fileLog.clear()
        open()
        if (!passwordNeeded)
            verify()
    }

    function verify() {
        startError = ""
        fileLog.clear()
        const typed = password.text
        password.text = ""
        started = !!controller && controller.verifyIntegrity(wholeCase, typed)
        if (!started)
            startError = qsTr("Verification could not start. Close any active acquisition or review and try again.")
        else if (!wholeCase)
            fileLog.text = verifier.logText()
    }

    function stateText(state) {
        switch (state) {
        case "pending":
            return qsTr("Pending")
        case "checking":
            return qsTranslate("QuillonController", "Checking...")
        case "not-checked":
            return qsTr("Not checked")
        case "altered":
            return qsTr("Altered")
        case "verified":
            return qsTr("Verified")
        case "cancelled":
            return qsTr("Cancelled")
        }
        return qsTr("Incomplete")
    }

    function stateColor(state) {
        switch (state) {
        case "altered":
            return "#FF7777"
        case "verified":
            return "#7DD3A6"
        case "checking":
            return "#F9C712"
        case "incomplete":
            return "#FFB76B"
        }
        return "#A5B7CD"
    }

    function recordText(id, state, files, details) {
        return id + ": " + stateText(state) + "\n" + qsTr("Files checked: %1").arg(files)
               + (details ? "\n" + details : "")
    }

    function showResultDetails(id, state, files, details) {
        resultDetails.recordText = recordText(id, state, files, details)
        resultDetails.open()
    }

    // Keeps the reader's place: the end is followed only while the reader
    // sits there without a selection or a drag.
    function appendLog(text) {
        if (!started || wholeCase)
            return
        const atEnd = logScroll.contentY >= logScroll.contentHeight - logScroll.height - 1
        const selectionStart = fileLog.selectionStart
        const selectionEnd = fileLog.selectionEnd
        const follow = atEnd && selectionStart === selectionEnd && !logScroll.dragging
                       && !logBar.pressed
        const position = logScroll.contentY
        fileLog.append(text)
        if (selectionStart !== selectionEnd)
            fileLog.select(selectionStart, selectionEnd)
        Qt.callLater(settleLog, follow, position)
    }

    // After the appended text has been laid out, so the content height holds it.
    function settleLog(follow, position) {
        const bottom = Math.max(0, logScroll.contentHeight - logScroll.height)
        logScroll.contentY = follow ? bottom : Math.min(position, bottom)
    }

    component ResultScrollBar: ScrollBar {
        id: bar

        implicitWidth: 12
        padding: 3
        visible: size < 1
        policy: ScrollBar.AlwaysOn
        minimumSize: 0.08
        hoverEnabled: true
        interactive: true
        z: 1
        contentItem: Rectangle {
            implicitWidth: 6
            implicitHeight: 28
            radius: 4
            color: bar.pressed ? "#F9C712" : (bar.hovered ? "#7FA2D0" : "#4F6F9A")
        }
        background: Rectangle {
            radius: 6
            color: Style.inputBackgroundColor
        }
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(760, parent.width - 32) : 760
    height: parent ? Math.min(620, parent.height - 32) : 620
    padding: 18
    modal: true
    dim: false
    focus: true
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape

    onClosed: {
        password.text = ""
        resultDetails.close()
    }

    Connections {
        target: dialog.verifier
        function onLogReset() {
            fileLog.clear()
            logScroll.contentY = 0
        }
        function onLogAppended(text) {
            dialog.appendLog(text)
        }
    }

    background: Rectangle {
        radius: 8
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: ColumnLayout {
        spacing: 12

        QuillonText {
            objectName: "integrityTitle"
            Layout.fillWidth: true
            text: qsTr("Integrity verification")
            font.pointSize: 14
            font.bold: true
            color: "#EAF2FF"
        }

        QuillonText {
            objectName: "integrityTarget"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            text: dialog.targetName
        }

        QuillonTextField {
            id: password
            objectName: "integrityPassword"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            visible: dialog.passwordNeeded && (!dialog.started || (!!dialog.verifier
                                                                    && !dialog.verifier.busy))
            echoMode: TextInput.Password
            placeholderText: qsTr("Archive password (if required)")
            onAccepted: dialog.verify()
        }

        QuillonText {
            objectName: "integrityAcquisitionProgress"
            Layout.fillWidth: true
            visible: dialog.showsRun && dialog.wholeCase
                     && (dialog.verifier.busy || dialog.verifier.acquisitionIndex > 0)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            text: !dialog.verifier ? ""
                : dialog.verifier.acquisitionIndex > 0
                  ? qsTr("Acquisition %1 of %2: %3").arg(dialog.verifier.acquisitionIndex)
                                                    .arg(dialog.verifier.acquisitionCount)
                                                    .arg(dialog.verifier.acquisitionId)
                  : qsTr("Preparing verification: %1").arg(dialog.targetName)
        }

        ProgressBar {
            id: progressBar
            objectName: "integrityProgress"
            Layout.fillWidth: true
            implicitHeight: 8
            padding: 0
            visible: !!dialog.verifier && (dialog.verifier.busy
                                           || (dialog.started && dialog.wholeCase))
            from: 0
            to: 100
            value: dialog.verifier ? Math.max(0, Math.min(100, dialog.verifier.progress)) : 0
            background: Rectangle {
                implicitHeight: 8
                radius: 4
                color: Style.inputBackgroundColor
                border.width: 1
                border.color: Style.tableCellBorder
            }
            contentItem: Item {
                implicitHeight: 8
                clip: true
                Rectangle {
                    objectName: "integrityProgressFill"
                    width: parent.width * progressBar.position
                    height: parent.height
                    radius: 4
                    color: Style.greenButtonColor
                }
            }
        }

        QuillonText {
            objectName: "integrityAcquisitionCount"
            Layout.fillWidth: true
            visible: dialog.showsRun && dialog.wholeCase
            text: dialog.verifier
                  ? qsTr("Acquisitions checked: %1 of %2").arg(dialog.verifier.completedAcquisitions)
                                                           .arg(dialog.verifier.acquisitionCount)
                  : ""
        }

        QuillonText {
            objectName: "integrityOutcome"
            Layout.fillWidth: true
            visible: dialog.showsRun && !dialog.verifier.busy
            font.bold: true
            color: visible && dialog.verifier.outcome === "altered" ? "#FF7777" : "#EAF2FF"
            text: visible ? dialog.stateText(dialog.verifier.outcome) : ""
        }

        QuillonText {
            objectName: "integrityMessage"
            Layout.fillWidth: true
            visible: text !== ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            color: "#FFB76B"
            text: dialog.startError !== "" ? dialog.startError
                                           : (dialog.showsRun ? dialog.verifier.warning : "")
        }

        Rectangle {
            objectName: "integrityLogFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 80
            visible: !dialog.wholeCase
            radius: 8
            color: Style.inputBackgroundColor
            border.width: 1
            border.color: Style.tableCellBorder

            Flickable {
                id: logScroll
                objectName: "integrityLogScroll"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                contentWidth: width
                contentHeight: fileLog.height
                ScrollBar.vertical: ResultScrollBar {
                    id: logBar
                    objectName: "integrityLogBar"
                }

                QuillonUi.TextArea {
                    id: fileLog
                    objectName: "integrityFileLog"
                    width: logScroll.width - logBar.width
                    height: Math.max(logScroll.height, implicitHeight)
                    readOnly: true
                    selectByMouse: true
                    persistentSelection: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    background: null

                    ReadOnlyCopyMenu {
                        target: fileLog
                    }
                }
            }
        }

        DialogTableFrame {
            id: table
            objectName: "integrityCaseResultsFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 80
            visible: dialog.wholeCase

            Rectangle {
                objectName: "integrityCaseResultsHeader"
                Layout.fillWidth: true
                Layout.preferredHeight: table.minimumHeaderHeight
                color: table.headerColor

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: table.cellPadding
                    anchors.rightMargin: table.cellPadding + 12
                    spacing: table.columnSpacing

                    QuillonText {
                        objectName: "integrityCaseResultsNumberHeader"
                        Layout.preferredWidth: 32
                        font.bold: true
                        text: "#"
                    }
                    QuillonText {
                        objectName: "integrityCaseResultsIdHeader"
                        Layout.fillWidth: true
                        font.bold: true
                        text: qsTranslate("AcquisitionTable", "ID")
                    }
                    QuillonText {
                        objectName: "integrityCaseResultsStatusHeader"
                        Layout.preferredWidth: 112
                        font.bold: true
                        text: qsTranslate("CaseTable", "Status")
                    }
                    Item {
                        Layout.preferredWidth: 32
                    }
                }
            }

            ListView {
                id: results
                objectName: "integrityCaseResults"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: dialog.showsRun ? dialog.verifier.tableResults : null
                ScrollBar.vertical: ResultScrollBar {
                    objectName: "integrityCaseResultsBar"
                }

                delegate: Rectangle {
                    id: row
                    objectName: "integrityCaseResultRow"

                    required property int index
                    required property string recordId
                    required property int rowNumber
                    required property string kind
                    required property string resultState
                    required property var checkedFiles
                    required property string details
                    readonly property bool finished: resultState !== "pending"
                                                     && resultState !== "checking"
                                                     && resultState !== "not-checked"

                    width: results.width - 12
                    height: Math.max(44, idText.implicitHeight + 2 * table.cellPadding,
                                     statusText.implicitHeight + 2 * table.cellPadding)
                    color: index % 2 === 0 ? table.evenRowColor : table.oddRowColor

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: table.cellPadding
                        anchors.rightMargin: table.cellPadding
                        spacing: table.columnSpacing

                        QuillonText {
                            objectName: "integrityCaseResultNumber"
                            Layout.preferredWidth: 32
                            text: row.rowNumber > 0 ? String(row.rowNumber) : ""
                        }
                        QuillonText {
                            id: idText
                            objectName: "integrityCaseResultId"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            text: (row.kind === "case"
                                   ? qsTranslate("CaseDetail", "Case Package") + ": " : "")
                                  + row.recordId
                        }
                        QuillonText {
                            id: statusText
                            objectName: "integrityCaseResultStatus"
                            Layout.preferredWidth: 112
                            wrapMode: Text.Wrap
                            elide: Text.ElideNone
                            color: dialog.stateColor(row.resultState)
                            text: dialog.stateText(row.resultState)
                        }
                        QuillonButton {
                            id: detailsButton
                            objectName: "integrityCaseResultDetails"
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            implicitWidth: 32
                            implicitHeight: 32
                            enabled: row.finished
                            activeFocusOnTab: true
                            Accessible.name: qsTr("Details")
                            contentItem: Item {
                                ColorImage {
                                    anchors.centerIn: parent
                                    width: 20
                                    height: 20
                                    sourceSize: Qt.size(40, 40)
                                    source: Qt.resolvedUrl("svg/info.svg")
                                    color: detailsButton.visualHovered || detailsButton.down
                                           ? "#F9C712" : "#D8E5F7"
                                }
                            }
                            onClicked: dialog.showResultDetails(row.recordId, row.resultState,
                                                                row.checkedFiles, row.details)

                            RRToolTip {
                                visible: detailsButton.visualHovered
                                text: qsTr("Details")
                            }
                        }
                    }
                }
            }
        }

        Flickable {
            id: resultList
            objectName: "integrityResultList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(140, contentHeight)
            visible: !dialog.wholeCase && dialog.showsRun && !dialog.verifier.busy
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: resultColumn.implicitHeight
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: resultColumn
                width: resultList.width - 12
                spacing: 12

                Repeater {
                    objectName: "integrityResults"
                    model: resultList.visible ? dialog.verifier.results : []

                    TextEdit {
                        id: entry
                        required property var modelData
                        width: resultColumn.width
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        font.pointSize: Style.defaultTextPointSize
                        color: modelData.state === "altered" ? "#FF7777" : "#EAF2FF"
                        selectionColor: "#315783"
                        text: dialog.recordText(modelData.id, modelData.state,
                                                modelData.checkedFiles, modelData.details)

                        ReadOnlyCopyMenu {
                            target: entry
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Item {
                Layout.fillWidth: true
            }
            QuillonButton {
                objectName: "integrityVerify"
                Layout.preferredWidth: 120
                visible: !dialog.busy
                primary: true
                text: qsTr("Verify")
                onClicked: dialog.verify()
            }
            QuillonButton {
                objectName: "integrityCancel"
                Layout.preferredWidth: 120
                visible: dialog.busy
                text: qsTranslate("CaseManager", "Cancel")
                onClicked: dialog.verifier.cancel()
            }
            QuillonButton {
                objectName: "integrityClose"
                Layout.preferredWidth: 120
                visible: !dialog.busy
                text: qsTranslate("CaseManager", "Close")
                onClicked: dialog.close()
            }
        }
    }

    Popup {
        id: resultDetails
        objectName: "integrityResultDetails"

        property string recordText: ""

        parent: Overlay.overlay
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? Math.round((parent.height - height) / 2) : 0
        width: parent ? Math.min(680, parent.width - 48) : 680
        height: parent ? Math.min(440, parent.height - 48) : 440
        padding: 16
        modal: true
        dim: false
        focus: true

        background: Rectangle {
            radius: 8
            color: "#10233C"
            border.width: 1
            border.color: "#42699A"
        }

        contentItem: ColumnLayout {
            spacing: 12

            QuillonText {
                Layout.fillWidth: true
                font.bold: true
                color: "#EAF2FF"
                text: qsTr("Details")
            }

            ScrollView {
                id: detailsScroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                ScrollBar.vertical: ResultScrollBar {
                    parent: detailsScroll
                    x: detailsScroll.width - width
                    height: detailsScroll.availableHeight
                }

                QuillonUi.TextArea {
                    objectName: "integrityResultDetailsText"
                    width: detailsScroll.availableWidth - 12
                    readOnly: true
                    selectByMouse: true
                    persistentSelection: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: resultDetails.recordText
                }
            }

            QuillonButton {
                objectName: "integrityResultDetailsClose"
                Layout.alignment: Qt.AlignRight
                Layout.preferredWidth: 120
                text: qsTranslate("CaseManager", "Close")
                onClicked: resultDetails.close()
            }
        }
    }
}
