// The EVIDENCES page of the review window: the evidences of the acquisition, the files of the
// selected one and the details and preview of the selected file. The selection is held by
// identity (the model's evidence id, the file's key), never by row position, so sorting and
// reloading keep what the investigator looks at; positions are derived from it. Every recorded
// text shows as plain text. The panel opens no file: saving goes out as downloadRequested.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "EvidenceBrowserRows.js" as Rows

Item {
    id: root

    property var reviewModel: null
    property Component previewComponent: null
    property bool active: false

    signal downloadRequested(string path)

    readonly property color surfaceColor: "#071426"
    readonly property color headerColor: "#142A4B"
    readonly property color borderColor: "#315783"
    readonly property color textColor: "#D8E5F7"
    readonly property color mutedTextColor: "#8AA0BF"
    readonly property color accentColor: "#F9C712"

    property string evidenceSortColumn: ""
    property bool evidenceSortAscending: true
    property string fileSortColumn: "name"
    property bool fileSortAscending: true

    property string selectedFileKey: ""
    property bool changingEvidence: false
    property bool componentReady: false

    // The model's lists reach the script as sequences whose rows become script objects anew
    // at each read: made script arrays once, the rows keep one identity and every later scan
    // and sort reads plain objects.
    readonly property var sourceEvidenceRows: reviewModel && reviewModel.evidences
                                              ? Rows.scriptRows(reviewModel.evidences) : []
    readonly property var sourceFileRows: reviewModel && reviewModel.files
                                          ? Rows.scriptRows(reviewModel.files) : []
    readonly property var evidenceRows: sortedRows(sourceEvidenceRows, evidenceSortColumn,
                                                   evidenceSortAscending, true)
    readonly property var fileRows: sortedRows(sourceFileRows, fileSortColumn, fileSortAscending,
                                               false)
    readonly property string modelEvidenceId: reviewModel && reviewModel.selectedEvidenceId
                                              ? String(reviewModel.selectedEvidenceId) : ""
    readonly property bool modelLoading: reviewModel ? Boolean(reviewModel.loading) : false
    readonly property string modelError: reviewModel && reviewModel.lastError
                                         ? String(reviewModel.lastError) : ""
    readonly property int selectedEvidenceIndex: evidenceIndex(modelEvidenceId)
    readonly property var visibleFiles: !changingEvidence && !modelLoading
                                        && selectedEvidence !== null ? fileRows : []
    readonly property int selectedFileIndex: fileIndex(selectedFileKey)
    readonly property var selectedEvidence: sourceEvidence(modelEvidenceId)
    readonly property var selectedFile: sourceFile(selectedFileKey)

    readonly property var lineBreaks: /\r\n|[\r\n\u2028\u2029]/g
    // The info rows' captions share one width, never less than their longest text: "Comment:"
    // is wider than 58 px in the caption's font, and translations are longer still.
    readonly property real infoLabelWidth: Math.max(58, Math.ceil(urlLabelMetrics.width),
                                                    Math.ceil(commentLabelMetrics.width))

    objectName: "evidenceBrowserPanel"
    implicitWidth: 1150
    implicitHeight: 680

    function field(row, name) {
        return Rows.field(row, name)
    }

    function fileDisplayName(file) {
        return Rows.fileDisplayName(file)
    }

    function fileKey(file) {
        return Rows.fileKey(file)
    }

    function fileType(file) {
        return Rows.fileType(file)
    }

    function evidenceIndex(uid) {
        return Rows.positionOf(evidenceRows, uid, Rows.evidenceKey)
    }

    function fileIndex(key) {
        return Rows.positionOf(visibleFiles, key, Rows.fileKey)
    }

    function sourceEvidence(uid) {
        const rows = sourceEvidenceRows
        const position = Rows.positionOf(rows, uid, Rows.evidenceKey)
        return position >= 0 ? rows[position] : null
    }

    // From the model's own rows, so that a sort hands the preview the same object.
    function sourceFile(key) {
        if (changingEvidence || modelLoading || selectedEvidence === null)
            return null
        const rows = sourceFileRows
        const position = Rows.positionOf(rows, key, Rows.fileKey)
        return position >= 0 ? rows[position] : null
    }

    function sortedRows(rows, column, ascending, evidence) {
        return Rows.sortedRows(rows, column, ascending, evidence)
    }

    function revealSortedSelection(evidence) {
        if (!componentReady)
            return
        const list = evidence ? evidenceList : fileList
        const index = evidence ? selectedEvidenceIndex : selectedFileIndex
        list.cancelFlick()
        if (index >= 0)
            list.positionViewAtIndex(index, ListView.Contain)
    }

    function sortEvidences(column) {
        if (column !== "uid" && column !== "type")
            return
        evidenceSortAscending = column === evidenceSortColumn ? !evidenceSortAscending : true
        evidenceSortColumn = column
        Qt.callLater(revealSortedSelection, true)
    }

    function sortFiles(column) {
        if (column !== "name" && column !== "type" && column !== "sizeBytes")
            return
        fileSortAscending = column === fileSortColumn ? !fileSortAscending : true
        fileSortColumn = column
        Qt.callLater(revealSortedSelection, false)
    }

    function resetFiles() {
        selectedFileKey = ""
        if (!componentReady)
            return
        syncFileListCurrentIndex()
        fileList.cancelFlick()
        fileList.positionViewAtBeginning()
        fileList.contentX = 0
    }

    // The model announces the new evidence while it is asked; handlers that would choose a
    // file wait for changingEvidence to clear.
    function selectEvidenceAt(index) {
        if (!reviewModel || index < 0 || index >= evidenceRows.length)
            return
        const uid = field(evidenceRows[index], "uid")
        if (uid === "" || uid === modelEvidenceId)
            return
        changingEvidence = true
        resetFiles()
        try {
            reviewModel.selectEvidence(uid)
        } finally {
            changingEvidence = false
        }
        ensureFileSelection()
    }

    // A hidden tab never starts a file scan.
    function ensureEvidenceSelection() {
        if (!componentReady || !active || changingEvidence || !reviewModel)
            return
        if (evidenceIndex(modelEvidenceId) < 0 && evidenceRows.length > 0)
            selectEvidenceAt(0)
    }

    function preferredFileIndex() {
        return Rows.preferredPosition(visibleFiles)
    }

    // A hidden tab keeps its selection but never chooses, and so never loads, new media.
    function ensureFileSelection() {
        if (!componentReady || changingEvidence || modelLoading)
            return
        if (fileIndex(selectedFileKey) >= 0)
            return
        if (visibleFiles.length === 0) {
            resetFiles()
            return
        }
        if (active)
            selectFileAt(preferredFileIndex())
    }

    function selectFileAt(index) {
        if (index < 0 || index >= visibleFiles.length)
            return
        selectedFileKey = fileKey(visibleFiles[index])
        syncFileListCurrentIndex()
    }

    // One way only: the list may reset its own current row, the panel never reads it back.
    function syncFileListCurrentIndex() {
        if (!componentReady)
            return
        const index = selectedFileIndex
        fileList.currentIndex = index >= 0 && index < fileList.count ? index : -1
    }

    function navigateList(event, list, count, evidence) {
        event.accepted = false
        if (count === 0)
            return
        const start = evidence ? list.currentIndex : selectedFileIndex
        const page = Math.max(1, Math.floor(list.height / (evidence ? 62 : 32)))
        let position
        switch (event.key) {
        case Qt.Key_Up: position = Math.max(0, start - 1); break
        case Qt.Key_Down: position = Math.min(count - 1, start + 1); break
        case Qt.Key_Home: position = 0; break
        case Qt.Key_End: position = count - 1; break
        case Qt.Key_PageUp: position = Math.max(0, start - page); break
        case Qt.Key_PageDown: position = Math.min(count - 1, start + page); break
        default: return
        }
        if (evidence)
            selectEvidenceAt(position)
        else
            selectFileAt(position)
        list.positionViewAtIndex(position, ListView.Contain)
        event.accepted = true
    }

    function evidenceToolTip(row, comment) {
        const lines = ["uid", "type", "timeStamp", "domain", "url"].map(name => field(row, name))
        if ((!row || row.commentAvailable !== false) && comment.trim() !== "")
            lines.push(qsTr("Comment:") + " " + comment.replace(lineBreaks, " "))
        return lines.join("\n")
    }

    function fileToolTip(file) {
        const name = fileDisplayName(file)
        return file && file.available === false ? name + "\n" + qsTr("File is not available.")
                                                : name
    }

    function rowColour(selected, hovered, index) {
        return selected ? "#213C66" : hovered ? "#172D4B" : index % 2 === 0 ? surfaceColor
                                                                           : "#0B1A2E"
    }

    onReviewModelChanged: {
        resetFiles()
        ensureEvidenceSelection()
        ensureFileSelection()
    }
    // A change handler may run before the bindings that derive from the same change: the
    // handlers look positions up themselves instead of reading the derived ones.
    onEvidenceRowsChanged: {
        if (evidenceIndex(modelEvidenceId) < 0)
            resetFiles()
        ensureEvidenceSelection()
    }
    onModelEvidenceIdChanged: {
        resetFiles()
        if (componentReady) {
            evidenceUrlRow.resetPosition()
            evidenceCommentRow.resetPosition()
        }
    }
    // While the shown list has not followed yet, its own change handler chooses.
    onFileRowsChanged: {
        if (visibleFiles === fileRows)
            ensureFileSelection()
    }
    onVisibleFilesChanged: {
        ensureFileSelection()
        Qt.callLater(syncFileListCurrentIndex)
    }
    onSelectedFileIndexChanged: {
        syncFileListCurrentIndex()
        Qt.callLater(syncFileListCurrentIndex)
    }
    onModelLoadingChanged: {
        if (modelLoading) {
            resetFiles()
        } else {
            ensureEvidenceSelection()
            ensureFileSelection()
        }
    }
    onActiveChanged: {
        if (active) {
            ensureEvidenceSelection()
            ensureFileSelection()
        }
    }
    Component.onCompleted: {
        componentReady = true
        ensureEvidenceSelection()
        ensureFileSelection()
        syncFileListCurrentIndex()
        Qt.callLater(syncFileListCurrentIndex)
    }

    component CellText: Text {
        color: root.textColor
        textFormat: Text.PlainText
        font.pixelSize: 12
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    // A labelled value on one line, selectable and copyable, its lines kept in the tool tip.
    // The row layout lies inside: the tool tip watches the pointer through an item of its own
    // over its anchor, which a layout would place as one more cell.
    component EvidenceInfoRow: Item {
        id: infoRow

        property string label: ""
        property string value: ""
        property string valueObjectName: ""

        function resetPosition() {
            valueInput.deselect()
            valueInput.cursorPosition = 0
        }

        implicitHeight: 22
        Layout.preferredHeight: 22
        Layout.minimumHeight: 22

        RowLayout {
            anchors.fill: parent
            spacing: 8

            CellText {
                objectName: infoRow.valueObjectName + "Label"
                Layout.preferredWidth: root.infoLabelWidth
                Layout.fillHeight: true
                text: infoRow.label
                color: root.mutedTextColor
                font.pixelSize: 11
                font.bold: true
            }

            TextInput {
                id: valueInput

                objectName: infoRow.valueObjectName
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 0
                Layout.minimumWidth: 0
                text: infoRow.value.replace(root.lineBreaks, " ")
                readOnly: true
                selectByMouse: true
                persistentSelection: true
                autoScroll: true
                clip: true
                color: root.textColor
                selectedTextColor: "#EAF2FF"
                selectionColor: "#4A90E2"
                font.pixelSize: 12
                verticalAlignment: TextInput.AlignVCenter
                Accessible.name: infoRow.label
                onTextChanged: infoRow.resetPosition()

                ReadOnlyCopyMenu {
                    target: valueInput
                }
            }
        }

        HoverHandler {
            id: infoHover
        }

        RRToolTip {
            objectName: infoRow.valueObjectName + "ToolTip"
            anchorItem: infoRow
            visible: infoHover.hovered && infoRow.visible && infoRow.value !== ""
            text: infoRow.value
            textFormat: Text.PlainText
            maxTextWidth: 480
        }
    }

    component SortHeader: Rectangle {
        id: header

        property string label: ""
        property bool activeSort: false
        property bool ascending: true

        signal clicked()

        color: "transparent"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.description: activeSort ? (ascending ? qsTr("Sorted ascending")
                                                        : qsTr("Sorted descending"))
                                           : qsTr("Click to sort ascending")
        Accessible.onPressAction: header.clicked()
        Keys.onPressed: (event) => {
            event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                             || event.key === Qt.Key_Space
            if (event.accepted)
                header.clicked()
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 6
            color: headerMouse.containsMouse ? "#213C66" : root.headerColor
            border.width: header.activeSort || header.activeFocus ? 1 : 0
            border.color: header.activeSort ? root.accentColor : "#4A90E2"

            CellText {
                anchors.fill: parent
                anchors.leftMargin: 5
                anchors.rightMargin: header.activeSort ? 19 : 5
                text: header.label
                color: "#EAF2FF"
                font.pixelSize: 11
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }

            CellText {
                objectName: "evidenceBrowserSortArrow"
                anchors.right: parent.right
                anchors.rightMargin: 4
                width: 12
                height: parent.height
                visible: header.activeSort
                text: header.ascending ? "\u2191" : "\u2193"
                color: root.accentColor
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }
        }

        MouseArea {
            id: headerMouse

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            acceptedButtons: Qt.LeftButton
            onClicked: {
                header.forceActiveFocus(Qt.MouseFocusReason)
                header.clicked()
            }
        }
    }

    // One column of an evidence row: a field, accent while the row is selected, over a muted
    // one.
    component EvidenceCell: Column {
        id: cell

        property var row: null
        property bool selected: false
        property string mainField: ""
        property string detailField: ""

        height: parent.height
        spacing: 5

        CellText {
            width: parent.width
            height: (parent.height - parent.spacing) / 2
            text: root.field(cell.row, cell.mainField)
            color: cell.selected ? root.accentColor : root.textColor
        }

        CellText {
            width: parent.width
            height: (parent.height - parent.spacing) / 2
            text: root.field(cell.row, cell.detailField)
            color: root.mutedTextColor
            font.pixelSize: 11
        }
    }

    // Qt 6.4's rectangle rounds all four corners or none: a square band covers the lower ones.
    component PaneTitle: Item {
        id: paneTitle

        property string title: ""
        property string detail: ""

        implicitHeight: 38

        Rectangle {
            anchors.fill: parent
            radius: 7
            color: root.headerColor
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(7, parent.height)
            color: root.headerColor
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8

            CellText {
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: paneTitle.title
                font.bold: true
            }

            CellText {
                Layout.fillHeight: true
                text: paneTitle.detail
                color: root.mutedTextColor
            }
        }
    }

    // The empty-state text of a list area.
    component EmptyText: Text {
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 32)
        textFormat: Text.PlainText
        color: root.mutedTextColor
        font.pixelSize: 12
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }

    component ListPane: Rectangle {
        property bool listFocused: false

        color: root.surfaceColor
        radius: 8
        border.width: 1
        border.color: listFocused ? "#4A90E2" : root.borderColor
        clip: true
    }

    component HeaderBand: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 28
        color: "#10213A"
    }

    TextMetrics {
        id: urlLabelMetrics
        font.pixelSize: 11
        font.bold: true
        text: evidenceUrlRow.label
    }

    TextMetrics {
        id: commentLabelMetrics
        font.pixelSize: 11
        font.bold: true
        text: evidenceCommentRow.label
    }

    ReviewFileMenu {
        id: fileMenu

        objectName: "evidenceBrowserFileMenu"
        fileExists: function(path) { return quillon.fileExist(path) }
        onDownloadRequested: (path) => root.downloadRequested(path)
        // Opened only from a file row, whose click gave the list the focus; a closing popup
        // hands the focus to the window instead, and the list's keys would stop working.
        onClosed: fileList.forceActiveFocus(Qt.PopupFocusReason)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: errorText.implicitHeight + 18
            visible: root.modelError !== ""
            color: "#3A1825"
            border.width: 1
            border.color: "#8D3E52"
            radius: 6

            Text {
                id: errorText

                objectName: "evidenceBrowserError"
                anchors.fill: parent
                anchors.margins: 9
                text: root.modelError
                textFormat: Text.PlainText
                color: "#FFB4AB"
                font.pixelSize: 12
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }

        SplitView {
            id: mainSplit

            objectName: "evidenceBrowserMainSplit"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal
            handle: ReviewSplitHandle {}

            SplitView {
                id: leftSplit

                objectName: "evidenceBrowserLeftSplit"
                SplitView.preferredWidth: mainSplit.width * 0.4
                SplitView.minimumWidth: 300
                orientation: Qt.Vertical

                handle: Item {
                    id: filesHandle

                    objectName: "evidenceBrowserFilesSplitHandle"
                    implicitWidth: 12
                    implicitHeight: 12
                    clip: true

                    Rectangle {
                        objectName: "evidenceBrowserFilesSplitBackground"
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: 4
                        color: root.surfaceColor
                    }

                    Rectangle {
                        readonly property bool lit: filesHandle.SplitHandle.hovered
                                                    || filesHandle.SplitHandle.pressed

                        objectName: "evidenceBrowserFilesSplitLine"
                        anchors.centerIn: parent
                        width: Math.max(0, filesHandle.width - 8)
                        height: lit ? 4 : 2
                        radius: height / 2
                        color: filesHandle.SplitHandle.pressed ? root.accentColor
                                                               : lit ? "#4A90E2" : root.borderColor
                    }
                }

                ListPane {
                    id: evidencePane

                    objectName: "evidenceBrowserEvidencePane"
                    SplitView.preferredHeight: leftSplit.height * 0.5
                    SplitView.minimumHeight: 130
                    listFocused: evidenceList.activeFocus

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.topMargin: 1
                        anchors.leftMargin: 1
                        anchors.rightMargin: 1
                        anchors.bottomMargin: evidencePane.radius
                        spacing: 0

                        PaneTitle {
                            Layout.fillWidth: true
                            title: qsTr("EVIDENCES")
                            detail: String(root.evidenceRows.length)
                        }

                        HeaderBand {
                            Row {
                                id: evidenceHeaders

                                readonly property real columns: width - spacing

                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 22
                                spacing: 10

                                SortHeader {
                                    objectName: "evidenceBrowserSortId"
                                    width: 0.62 * evidenceHeaders.columns
                                    height: parent.height
                                    label: qsTr("ID")
                                    activeSort: root.evidenceSortColumn === "uid"
                                    ascending: root.evidenceSortAscending
                                    onClicked: root.sortEvidences("uid")
                                }

                                SortHeader {
                                    objectName: "evidenceBrowserSortEvidenceType"
                                    width: 0.38 * evidenceHeaders.columns
                                    height: parent.height
                                    label: qsTr("TYPE")
                                    activeSort: root.evidenceSortColumn === "type"
                                    ascending: root.evidenceSortAscending
                                    onClicked: root.sortEvidences("type")
                                }
                            }
                        }

                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true

                            ListView {
                                id: evidenceList

                                objectName: "evidenceBrowserEvidenceList"
                                anchors.fill: parent
                                anchors.rightMargin: 12
                                model: root.evidenceRows
                                currentIndex: root.selectedEvidenceIndex
                                clip: true
                                activeFocusOnTab: true
                                keyNavigationEnabled: false
                                boundsBehavior: Flickable.StopAtBounds
                                flickableDirection: Flickable.VerticalFlick
                                highlight: null
                                Accessible.name: qsTr("Evidences")
                                Keys.onPressed: (event) => root.navigateList(event, evidenceList,
                                                                             evidenceList.count,
                                                                             true)

                                delegate: Rectangle {
                                    id: evidenceRow

                                    required property int index
                                    required property var modelData
                                    readonly property bool selected: index
                                                                     === root.selectedEvidenceIndex
                                    readonly property string evidenceComment:
                                        root.field(modelData, "comment")
                                    readonly property string tooltipText:
                                        root.evidenceToolTip(modelData, evidenceComment)

                                    width: ListView.view.width
                                    height: 62
                                    color: root.rowColour(selected, evidenceMouse.containsMouse,
                                                          index)
                                    Accessible.name: tooltipText

                                    Row {
                                        id: evidenceCells

                                        readonly property real columns: width - spacing

                                        anchors.fill: parent
                                        anchors.leftMargin: 12
                                        anchors.rightMargin: 10
                                        anchors.topMargin: 9
                                        anchors.bottomMargin: 9
                                        spacing: 10

                                        EvidenceCell {
                                            width: 0.62 * evidenceCells.columns
                                            row: evidenceRow.modelData
                                            selected: evidenceRow.selected
                                            mainField: "uid"
                                            detailField: "timeStamp"
                                        }

                                        EvidenceCell {
                                            width: 0.38 * evidenceCells.columns
                                            row: evidenceRow.modelData
                                            selected: evidenceRow.selected
                                            mainField: "type"
                                            detailField: "domain"
                                        }
                                    }

                                    Rectangle {
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.bottom: parent.bottom
                                        height: 1
                                        color: "#1C3557"
                                    }

                                    MouseArea {
                                        id: evidenceMouse

                                        anchors.fill: parent
                                        hoverEnabled: true
                                        acceptedButtons: Qt.LeftButton
                                        // Qt 6.4 gives the hover to this area alone, so the tool
                                        // tip never sees the pointer come back after a press.
                                        onEntered: evidenceTip.dismissedUntilNextHover = false
                                        onClicked: {
                                            evidenceList.forceActiveFocus(Qt.MouseFocusReason)
                                            root.selectEvidenceAt(evidenceRow.index)
                                        }
                                    }

                                    RRToolTip {
                                        id: evidenceTip

                                        objectName: "evidenceBrowserEvidenceToolTip"
                                        anchorItem: evidenceRow
                                        text: evidenceRow.tooltipText
                                        textFormat: Text.PlainText
                                        maxTextWidth: 480
                                        visible: evidenceMouse.containsMouse
                                    }
                                }
                            }

                            ReviewFlickScrollBar {
                                objectName: "evidenceBrowserEvidenceScrollBar"
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                width: 12
                                target: evidenceList
                            }

                            EmptyText {
                                objectName: "evidenceBrowserEvidenceEmpty"
                                visible: root.evidenceRows.length === 0
                                text: root.modelLoading ? qsTr("Loading evidence...")
                                                        : qsTr("No evidence in this acquisition.")
                            }
                        }
                    }
                }

                ListPane {
                    id: filesPane

                    objectName: "evidenceBrowserFilesPane"
                    SplitView.fillHeight: true
                    SplitView.minimumHeight: 130
                    listFocused: fileList.activeFocus

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.topMargin: 1
                        anchors.leftMargin: 1
                        anchors.rightMargin: 1
                        anchors.bottomMargin: filesPane.radius
                        spacing: 0

                        PaneTitle {
                            Layout.fillWidth: true
                            title: qsTr("FILES")
                            detail: String(root.visibleFiles.length)
                        }

                        HeaderBand {
                            Row {
                                id: fileHeaders

                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 22
                                spacing: 10

                                SortHeader {
                                    objectName: "evidenceBrowserSortFileName"
                                    width: Math.max(0, fileHeaders.width - 150)
                                    height: parent.height
                                    label: qsTr("FILE")
                                    activeSort: root.fileSortColumn === "name"
                                    ascending: root.fileSortAscending
                                    onClicked: root.sortFiles("name")
                                }

                                SortHeader {
                                    objectName: "evidenceBrowserSortFileType"
                                    width: 58
                                    height: parent.height
                                    label: qsTr("TYPE")
                                    activeSort: root.fileSortColumn === "type"
                                    ascending: root.fileSortAscending
                                    onClicked: root.sortFiles("type")
                                }

                                SortHeader {
                                    objectName: "evidenceBrowserSortFileSize"
                                    width: 72
                                    height: parent.height
                                    label: qsTr("SIZE")
                                    activeSort: root.fileSortColumn === "sizeBytes"
                                    ascending: root.fileSortAscending
                                    onClicked: root.sortFiles("sizeBytes")
                                }
                            }
                        }

                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true

                            ListView {
                                id: fileList

                                objectName: "evidenceBrowserFileList"
                                anchors.fill: parent
                                anchors.rightMargin: 12
                                // A count, each row reading its file: a script array as a
                                // view's model is turned into a list of maps at every change,
                                // which costs more than the sort of thousands of files.
                                model: root.visibleFiles.length
                                currentIndex: -1
                                clip: true
                                activeFocusOnTab: true
                                keyNavigationEnabled: false
                                boundsBehavior: Flickable.StopAtBounds
                                flickableDirection: Flickable.VerticalFlick
                                highlight: null
                                Accessible.name: qsTr("Evidence files")
                                Keys.onPressed: (event) => root.navigateList(event, fileList,
                                                                             fileList.count, false)
                                onModelChanged: Qt.callLater(root.syncFileListCurrentIndex)
                                onCountChanged: Qt.callLater(root.syncFileListCurrentIndex)

                                delegate: Rectangle {
                                    id: fileRow

                                    required property int index
                                    readonly property var modelData: root.visibleFiles[index]
                                    readonly property bool selected: index
                                                                     === root.selectedFileIndex

                                    width: ListView.view.width
                                    height: 32
                                    color: root.rowColour(selected, fileMouse.containsMouse, index)
                                    Accessible.name: root.fileToolTip(modelData)

                                    Row {
                                        id: fileCells

                                        anchors.fill: parent
                                        anchors.leftMargin: 12
                                        anchors.rightMargin: 10
                                        spacing: 10

                                        CellText {
                                            objectName: "evidenceBrowserFileName"
                                            width: Math.max(0, fileCells.width - 150)
                                            height: parent.height
                                            text: root.fileDisplayName(fileRow.modelData)
                                            color: fileRow.selected
                                                   ? root.accentColor
                                                   : fileRow.modelData
                                                     && fileRow.modelData.available === false
                                                     ? "#FFB4AB" : root.textColor
                                        }

                                        CellText {
                                            width: 58
                                            height: parent.height
                                            text: root.fileType(fileRow.modelData)
                                            color: root.mutedTextColor
                                            font.pixelSize: 11
                                        }

                                        CellText {
                                            width: 72
                                            height: parent.height
                                            text: root.field(fileRow.modelData, "sizeDisplay")
                                            color: root.mutedTextColor
                                            font.pixelSize: 11
                                            horizontalAlignment: Text.AlignRight
                                        }
                                    }

                                    Rectangle {
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.bottom: parent.bottom
                                        height: 1
                                        color: "#1C3557"
                                    }

                                    // Path and availability are read before the selection
                                    // moves: the menu acts on the row that was clicked.
                                    MouseArea {
                                        id: fileMouse

                                        anchors.fill: parent
                                        hoverEnabled: true
                                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                                        onEntered: fileTip.dismissedUntilNextHover = false
                                        onClicked: (mouse) => {
                                            const row = fileRow.modelData
                                            const path = root.field(row, "path")
                                            const available = !!row && row.available === true
                                            fileList.forceActiveFocus(Qt.MouseFocusReason)
                                            root.selectFileAt(fileRow.index)
                                            if (mouse.button === Qt.RightButton)
                                                fileMenu.openForFile(path, available, fileRow,
                                                                     mouse.x, mouse.y)
                                        }
                                    }

                                    RRToolTip {
                                        id: fileTip

                                        objectName: "evidenceBrowserFileToolTip"
                                        anchorItem: fileRow
                                        text: root.fileToolTip(fileRow.modelData)
                                        textFormat: Text.PlainText
                                        maxTextWidth: 480
                                        visible: fileMouse.containsMouse && !fileMenu.visible
                                    }
                                }
                            }

                            ReviewFlickScrollBar {
                                objectName: "evidenceBrowserFileScrollBar"
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                width: 12
                                target: fileList
                            }

                            EmptyText {
                                objectName: "evidenceBrowserFileEmpty"
                                visible: root.visibleFiles.length === 0
                                text: root.modelLoading || root.changingEvidence
                                      ? qsTr("Loading files...")
                                      : root.selectedEvidence === null
                                        ? qsTr("Select evidence to see its files.")
                                        : qsTr("No files are available for this evidence.")
                            }
                        }
                    }
                }
            }

            Rectangle {
                SplitView.fillWidth: true
                SplitView.minimumWidth: 260
                color: root.surfaceColor
                border.width: 1
                border.color: root.borderColor
                radius: 8
                clip: true

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0

                    PaneTitle {
                        objectName: "evidenceBrowserPreviewTitle"
                        Layout.fillWidth: true
                        title: root.field(root.selectedEvidence, "uid") !== ""
                               ? root.field(root.selectedEvidence, "uid") : qsTr("EVIDENCES")
                    }

                    Rectangle {
                        objectName: "evidenceBrowserEvidenceInfo"
                        Layout.fillWidth: true
                        Layout.preferredHeight: evidenceInfoFields.implicitHeight + 20
                        visible: root.selectedEvidence !== null
                        color: "#10213A"

                        ColumnLayout {
                            id: evidenceInfoFields

                            anchors.fill: parent
                            anchors.topMargin: 10
                            anchors.bottomMargin: 10
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 4

                            EvidenceInfoRow {
                                id: evidenceUrlRow

                                objectName: "evidenceBrowserEvidenceUrlRow"
                                Layout.fillWidth: true
                                label: qsTr("URL:")
                                value: root.field(root.selectedEvidence, "url") !== ""
                                       ? root.field(root.selectedEvidence, "url") : "\u2014"
                                valueObjectName: "evidenceBrowserEvidenceUrl"
                            }

                            EvidenceInfoRow {
                                id: evidenceCommentRow

                                objectName: "evidenceBrowserEvidenceCommentRow"
                                Layout.fillWidth: true
                                label: qsTr("Comment:")
                                value: root.field(root.selectedEvidence, "comment")
                                valueObjectName: "evidenceBrowserEvidenceComment"
                                visible: root.selectedEvidence !== null
                                         && root.selectedEvidence.commentAvailable !== false
                                         && value.trim() !== ""
                            }
                        }

                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: root.borderColor
                        }
                    }

                    Rectangle {
                        id: fileHeader

                        Layout.fillWidth: true
                        Layout.preferredHeight: 42
                        color: "#10213A"

                        CellText {
                            objectName: "evidenceBrowserPreviewFileInfo"
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.topMargin: 9
                            anchors.bottomMargin: 9
                            anchors.rightMargin: saveFileButton.visible
                                                 ? saveFileButton.width + 24 : 12
                            text: root.fileDisplayName(root.selectedFile)
                            color: root.accentColor
                            font.bold: true
                        }

                        Button {
                            id: saveFileButton

                            objectName: "evidenceBrowserSaveFile"
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Save file")
                            hoverEnabled: true
                            visible: root.field(root.selectedFile, "kind") !== "image"
                            enabled: root.selectedFile !== null
                                     && root.selectedFile.available === true
                                     && root.field(root.selectedFile, "path") !== ""
                                     && !root.modelLoading
                            implicitWidth: Math.max(84, contentItem.implicitWidth + 24)
                            implicitHeight: 30
                            onClicked: root.downloadRequested(root.field(root.selectedFile,
                                                                         "path"))

                            contentItem: CellText {
                                text: saveFileButton.text
                                font.bold: true
                                horizontalAlignment: Text.AlignHCenter
                                color: saveFileButton.enabled ? root.textColor
                                                              : root.mutedTextColor
                            }

                            background: Rectangle {
                                radius: 6
                                color: saveFileButton.pressed ? "#213C66"
                                                              : saveFileButton.hovered
                                                                ? "#172D4B" : root.surfaceColor
                                border.width: 1
                                border.color: saveFileButton.enabled ? root.borderColor
                                                                     : "#203957"
                                opacity: saveFileButton.enabled ? 1 : 0.6
                            }
                        }

                        HoverHandler {
                            id: fileHeaderHover
                        }

                        RRToolTip {
                            objectName: "evidenceBrowserPreviewFileToolTip"
                            text: root.fileToolTip(root.selectedFile)
                            textFormat: Text.PlainText
                            maxTextWidth: 480
                            visible: fileHeaderHover.hovered && root.selectedFile !== null
                                     && !fileMenu.visible
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        Loader {
                            id: previewLoader

                            objectName: "evidenceBrowserPreviewLoader"
                            anchors.fill: parent
                            active: root.active && root.selectedFile !== null
                                    && root.previewComponent !== null
                            sourceComponent: root.previewComponent
                        }

                        Text {
                            objectName: "evidenceBrowserPreviewEmpty"
                            anchors.centerIn: parent
                            width: Math.max(0, parent.width - 40)
                            visible: !previewLoader.active
                            text: root.modelLoading || root.changingEvidence
                                  ? qsTr("Loading evidence files...")
                                  : root.selectedFile !== null ? qsTr("Preview is not available.")
                                                               : qsTr("Select a file to preview.")
                            textFormat: Text.PlainText
                            color: root.mutedTextColor
                            font.pixelSize: 13
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        }
                    }
                }
            }
        }
    }
}
