import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import "." as QuillonUi

// The files attached to the open case: listed, sorted, attached by picker or
// drop with a comment each, shown in their folder, inspected and deleted. The
// model does the work in the background; the panel only asks, keeps the queue
// of chosen files that wait for their prompt and shows what the model reports.
Item {
    id: panel

    property var fileStore: null
    property bool readOnly: false
    readonly property bool busy: !!fileStore && fileStore.busy
    readonly property bool canWrite: !readOnly && !!fileStore && fileStore.canWrite && !busy
    property var pendingUrls: []
    property url currentSource
    property var removeCandidate: null
    property string localError: ""
    property string completionMessage: ""
    property string sortColumn: ""
    property bool sortAscending: true
    readonly property var fileRows: sortedRows(fileStore ? fileStore.files : [], sortColumn,
                                               sortAscending)
    readonly property bool dragHighlighted: dropArea.containsDrag && dropArea.dragAcceptable

    // Columns shared by the header and the rows.
    readonly property int columnSpacing: 12
    readonly property int sizeColumnWidth: 90
    readonly property int addedColumnWidth: 135
    readonly property int actionColumnWidth: 32
    readonly property int actionColumns: readOnly ? 2 : 3

    readonly property string messageText: localError !== "" ? localError
        : fileStore && fileStore.errorText !== "" ? fileStore.errorText
        : fileStore && fileStore.warningText !== "" ? fileStore.warningText
        : completionMessage
    readonly property bool messageIsProblem: localError !== ""
                                             || (!!fileStore && fileStore.errorText !== "")

    // The timestamp dialog asked for a text to be copied; the host owns the
    // clipboard.
    signal copyRequested(string text)

    // FILE and COMMENT share what the fixed columns leave of a row.
    function textColumnWidth(rowWidth) {
        const fixed = sizeColumnWidth + addedColumnWidth + actionColumns * actionColumnWidth
        const gaps = (3 + actionColumns) * columnSpacing
        return Math.max(0, (rowWidth - fixed - gaps) / 2)
    }

    function openFilePicker() {
        if (canWrite && !importPrompt.opened)
            picker.open()
    }

    function enqueueFiles(urls) {
        if (!canWrite || importPrompt.opened || !isLocalFiles(urls))
            return false
        localError = ""
        completionMessage = ""
        const queue = []
        for (let i = 0; i < urls.length; ++i)
            queue.push(urls[i])
        pendingUrls = queue
        nextFile()
        return true
    }

    function acceptFileDrag(drag) {
        dropArea.dragAcceptable = canWrite && !importPrompt.opened && isLocalFiles(drag.urls)
        if (dropArea.dragAcceptable)
            drag.accept(Qt.CopyAction)
        else
            drag.accepted = false
    }

    function acceptFileDrop(drop) {
        dropArea.dragAcceptable = false
        if (enqueueFiles(drop.urls))
            drop.accept(Qt.CopyAction)
        else
            drop.accepted = false
    }

    function nextFile() {
        if (busy || pendingUrls.length === 0)
            return
        const queue = pendingUrls.slice()
        currentSource = queue.shift()
        pendingUrls = queue
        importPrompt.ask()
    }

    function submitFile(comment) {
        if (!canWrite)
            return
        localError = ""
        // Never false as the third argument: the user's source file stays.
        if (!fileStore.addFile(currentSource, comment, false)) {
            localError = fileStore.errorText !== "" ? fileStore.errorText
                                                    : qsTr("The file could not be imported.")
            return
        }
        importPrompt.close()
    }

    function stopQueue() {
        pendingUrls = []
    }

    function requestOpen(entry) {
        if (!fileStore || busy || !entry || !entry.id || entry.available === false)
            return
        localError = ""
        if (!fileStore.openFile(entry.id))
            localError = fileStore.errorText !== ""
                ? fileStore.errorText : qsTr("The file archive could not be shown in its folder.")
    }

    function requestRemoval(entry) {
        if (!canWrite)
            return
        removeCandidate = entry
        removePrompt.open()
    }

    function removeCandidateFile() {
        localError = ""
        if (!fileStore.removeFile(removeCandidate ? removeCandidate.id : ""))
            localError = fileStore.errorText !== "" ? fileStore.errorText
                                                    : qsTr("The case file could not be removed.")
        removePrompt.close()
    }

    function showTimestamp(entry) {
        if (!fileStore || busy || !entry || !entry.id)
            return
        timestampDialog.showFile(entry)
    }

    function sortFiles(column) {
        if (["fileName", "comment", "sizeBytes", "addedAt"].indexOf(column) < 0)
            return
        sortAscending = column === sortColumn ? !sortAscending : true
        sortColumn = column
        Qt.callLater(showSortedStart)
    }

    function showSortedStart() {
        list.cancelFlick()
        list.positionViewAtBeginning()
    }

    // A finite number, for the size also 0 or more of an available file;
    // NaN when missing.
    function sortValue(row, column) {
        if (column === "addedAt")
            return row.addedAt ? Date.parse(row.addedAt) : NaN
        const size = row.sizeBytes
        return typeof size === "number" && isFinite(size) && size >= 0 && row.available !== false
            ? size : NaN
    }

    // Present values first in both directions; only their order turns.
    function compareValues(first, second, ascending) {
        const firstPresent = isFinite(first)
        const secondPresent = isFinite(second)
        if (firstPresent !== secondPresent)
            return firstPresent ? -1 : 1
        if (!firstPresent || first === second)
            return 0
        return (first < second ? -1 : 1) * (ascending ? 1 : -1)
    }

    function sortText(row, column) {
        const value = row[column]
        return (value === undefined || value === null ? "" : String(value)).toLocaleLowerCase()
    }

    function sortedRows(rows, column, ascending) {
        if (!column)
            return rows
        const numeric = column === "sizeBytes" || column === "addedAt"
        const pairs = []
        for (let i = 0; i < rows.length; ++i)
            pairs.push({row: rows[i], position: i,
                        key: numeric ? sortValue(rows[i], column) : sortText(rows[i], column)})
        pairs.sort((first, second) => {
            const order = numeric ? compareValues(first.key, second.key, ascending)
                                  : first.key.localeCompare(second.key) * (ascending ? 1 : -1)
            return order !== 0 ? order : first.position - second.position
        })
        return pairs.map(pair => pair.row)
    }

    function displayName(url) {
        const text = String(url)
        const name = text.substring(Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\")) + 1)
        try {
            return decodeURIComponent(name)
        } catch (malformed) {
            return name
        }
    }

    function sizeText(bytes) {
        if (typeof bytes !== "number" || !isFinite(bytes) || bytes < 0)
            return qsTr("Unavailable")
        if (bytes < 1024)
            return bytes + qsTr(" bytes")
        const units = ["KiB", "MiB", "GiB", "TiB"]
        let value = bytes / 1024
        let unit = 0
        while (value >= 1024 && unit < units.length - 1) {
            value /= 1024
            ++unit
        }
        return value.toFixed(2) + " " + units[unit]
    }

    // Folders pass: the model refuses them when their turn comes.
    function isLocalFiles(urls) {
        if (!urls || urls.length === 0)
            return false
        for (let i = 0; i < urls.length; ++i) {
            if (!String(urls[i]).toLowerCase().startsWith("file:"))
                return false
        }
        return true
    }

    function oneLine(text) {
        return String(text || "").replace(/\r\n|[\r\n\u2028\u2029]/g, " ")
    }

    function addedText(addedAt) {
        if (!addedAt)
            return "\u2014"
        const time = new Date(addedAt)
        return isNaN(time.getTime()) ? "\u2014" : Qt.formatDateTime(time, "dd MMM yyyy HH:mm")
    }

    objectName: "caseFilesPanel"
    // The dialog shows an entry of the list it came from; it goes with it.
    onVisibleChanged: if (!visible) timestampDialog.close()
    onFileStoreChanged: timestampDialog.close()

    Connections {
        target: panel.fileStore
        ignoreUnknownSignals: true

        function onFilesChanged() {
            timestampDialog.close()
        }

        function onOperationFinished(success, message) {
            panel.completionMessage = message || ""
            if (success)
                Qt.callLater(panel.nextFile)
            else
                panel.stopQueue()
        }
    }

    component SortHeader: Item {
        id: header

        property string label
        property bool activeSort: false
        property bool ascending: true

        signal clicked()

        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.description: !activeSort ? qsTr("Click to sort ascending")
            : ascending ? qsTr("Sorted ascending") : qsTr("Sorted descending")
        Accessible.onPressAction: clicked()
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                    || event.key === Qt.Key_Space) {
                event.accepted = true
                header.clicked()
            }
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 6
            color: headerHover.hovered ? "#213C66" : "#142A4B"
            border.width: header.activeSort || header.activeFocus ? 1 : 0
            border.color: header.activeSort ? "#F9C712" : "#4A90E2"
        }

        QuillonUi.QuillonText {
            anchors.fill: parent
            anchors.leftMargin: 19
            anchors.rightMargin: 19
            text: header.label
            font.bold: true
            color: "#EAF2FF"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        QuillonUi.QuillonText {
            objectName: "caseFilesSortArrow"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            visible: header.activeSort
            text: header.ascending ? "\u2191" : "\u2193"
            font.bold: true
            color: "#F9C712"
            horizontalAlignment: Text.AlignHCenter
        }

        HoverHandler {
            id: headerHover
            cursorShape: Qt.PointingHandCursor
        }

        TapHandler {
            onTapped: {
                header.forceActiveFocus(Qt.MouseFocusReason)
                header.clicked()
            }
        }
    }

    // The icon buttons of a row: a tinted icon and a plain tip.
    component RowAction: QuillonUi.QuillonButton {
        id: action

        property alias iconSource: actionIcon.source
        property alias iconName: actionIcon.objectName
        property alias tipName: actionTip.objectName
        property string tipText
        property bool tipAllowed: true
        property color idleTint: "#D8E5F7"
        property color activeTint: "#F9C712"

        y: 4
        width: 32
        height: 32
        activeFocusOnTab: true
        Accessible.name: tipText

        contentItem: Item {
            ColorImage {
                id: actionIcon

                anchors.centerIn: parent
                width: 20
                height: 20
                sourceSize.width: 40
                sourceSize.height: 40
                fillMode: Image.PreserveAspectFit
                color: action.visualHovered || action.down ? action.activeTint : action.idleTint
            }
        }

        QuillonUi.CaseFilesToolTip {
            id: actionTip

            text: action.tipText
            visible: action.visualHovered && action.tipAllowed
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        QuillonUi.QuillonText {
            objectName: "caseFilesExportWarning"
            Layout.fillWidth: true
            visible: !panel.readOnly
            wrapMode: Text.WordWrap
            color: "#F9C712"
            text: qsTr("Warning: All files added here are saved in the case and will be accessible to anyone who receives the exported case.")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            QuillonUi.QuillonText {
                objectName: "caseFilesHint"
                Layout.fillWidth: true
                color: "#7FA2D0"
                text: panel.readOnly ? qsTr("Read-only. Open shows the file archive in its folder.")
                                     : qsTr("File changes are saved immediately.")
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
            id: frame

            objectName: "caseFilesFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 130
            radius: 8
            color: "#071426"
            border.width: 1
            border.color: panel.dragHighlighted ? "#F9C712" : "#315783"

            Rectangle {
                id: headerBand

                objectName: "caseFilesHeaderBand"
                x: 8
                y: 8
                width: parent.width - 16
                height: 30
                color: "transparent"

                Row {
                    objectName: "caseFilesHeaderRow"
                    x: 10
                    width: parent.width - 26
                    height: parent.height
                    spacing: panel.columnSpacing

                    SortHeader {
                        objectName: "caseFilesSortName"
                        width: panel.textColumnWidth(parent.width)
                        height: parent.height
                        label: qsTr("FILE")
                        activeSort: panel.sortColumn === "fileName"
                        ascending: panel.sortAscending
                        onClicked: panel.sortFiles("fileName")
                    }
                    SortHeader {
                        objectName: "caseFilesSortComment"
                        width: panel.textColumnWidth(parent.width)
                        height: parent.height
                        label: qsTr("COMMENT")
                        activeSort: panel.sortColumn === "comment"
                        ascending: panel.sortAscending
                        onClicked: panel.sortFiles("comment")
                    }
                    SortHeader {
                        objectName: "caseFilesSortSize"
                        width: panel.sizeColumnWidth
                        height: parent.height
                        label: qsTr("SIZE")
                        activeSort: panel.sortColumn === "sizeBytes"
                        ascending: panel.sortAscending
                        onClicked: panel.sortFiles("sizeBytes")
                    }
                    SortHeader {
                        objectName: "caseFilesSortAdded"
                        width: panel.addedColumnWidth
                        height: parent.height
                        label: qsTr("ADDED")
                        activeSort: panel.sortColumn === "addedAt"
                        ascending: panel.sortAscending
                        onClicked: panel.sortFiles("addedAt")
                    }
                    Repeater {
                        model: panel.actionColumns

                        Item {
                            width: panel.actionColumnWidth
                            height: parent.height
                        }
                    }
                }
            }

            ListView {
                id: list

                objectName: "caseFilesList"
                anchors.fill: parent
                anchors.margins: 8
                anchors.topMargin: 8 + headerBand.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: panel.fileRows
                ScrollBar.vertical: QuillonUi.CaseFilesScrollBar {
                    objectName: "caseFilesScrollBar"
                }

                delegate: Rectangle {
                    id: row

                    required property var modelData
                    required property int index

                    objectName: "caseFileRow"
                    width: list.width - 12
                    height: 40
                    color: index % 2 === 0 ? "#0B1728" : "#071426"

                    Row {
                        x: 10
                        width: parent.width - 14
                        height: parent.height
                        spacing: panel.columnSpacing

                        QuillonUi.QuillonText {
                            objectName: "caseFileName"
                            width: panel.textColumnWidth(parent.width)
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            color: row.modelData.available === false ? "#E4AD68" : "#EAF2FF"
                            text: row.modelData.fileName || ""
                        }
                        QuillonUi.QuillonText {
                            objectName: "caseFileComment"
                            width: panel.textColumnWidth(parent.width)
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                            color: "#7FA2D0"
                            text: panel.oneLine(row.modelData.comment)
                        }
                        QuillonUi.QuillonText {
                            objectName: "caseFileSize"
                            width: panel.sizeColumnWidth
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                            text: panel.sizeText(row.modelData.available === false
                                                 ? -1 : row.modelData.sizeBytes)
                        }
                        QuillonUi.QuillonText {
                            objectName: "caseFileAdded"
                            width: panel.addedColumnWidth
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                            text: panel.addedText(row.modelData.addedAt)
                        }
                        RowAction {
                            objectName: "caseFileOpen"
                            iconName: "caseFileOpenIcon"
                            tipName: "caseFileOpenToolTip"
                            iconSource: "svg/open.svg"
                            tipText: qsTr("Show file archive in folder")
                            enabled: !!panel.fileStore && !panel.busy
                                     && row.modelData.available !== false
                            onClicked: panel.requestOpen(row.modelData)
                        }
                        RowAction {
                            objectName: "caseFileTimestamp"
                            iconName: "caseFileTimestampIcon"
                            tipName: "caseFileTimestampToolTip"
                            iconSource: "svg/info.svg"
                            tipText: qsTr("Timestamp info")
                            tipAllowed: !timestampDialog.visible
                            enabled: !!panel.fileStore && !panel.busy && !!row.modelData.id
                            onClicked: panel.showTimestamp(row.modelData)
                        }
                        RowAction {
                            objectName: "caseFileRemove"
                            iconName: "caseFileDeleteIcon"
                            tipName: "caseFileDeleteToolTip"
                            iconSource: "svg/bin.svg"
                            tipText: qsTr("Delete file")
                            idleTint: "#E46C6C"
                            activeTint: "#FF9696"
                            visible: !panel.readOnly
                            enabled: panel.canWrite
                            onClicked: panel.requestRemoval(row.modelData)
                        }
                    }
                }
            }

            QuillonUi.QuillonText {
                objectName: "caseFilesEmpty"
                anchors.centerIn: parent
                width: parent.width - 40
                visible: list.count === 0
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: "#7FA2D0"
                text: panel.canWrite ? qsTr("No files added yet. Drop files here or choose ADD FILES.")
                                     : qsTr("No files added.")
            }

            DropArea {
                id: dropArea

                // The last drag that entered was one the panel takes.
                property bool dragAcceptable: false

                objectName: "caseFilesDropArea"
                anchors.fill: parent
                enabled: panel.canWrite && !importPrompt.opened
                onEntered: drag => panel.acceptFileDrag(drag)
                onExited: dragAcceptable = false
                onDropped: drop => panel.acceptFileDrop(drop)
            }
        }

        ColumnLayout {
            objectName: "caseFilesProgress"
            Layout.fillWidth: true
            visible: panel.busy
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                QuillonUi.QuillonText {
                    objectName: "caseFilesStatus"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: "#D8E5F7"
                    text: panel.fileStore ? panel.fileStore.statusText : ""
                }

                QuillonUi.QuillonButton {
                    objectName: "caseFilesCancelOperation"
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 25
                    text: qsTr("CANCEL")
                    onClicked: {
                        panel.stopQueue()
                        panel.fileStore.cancel()
                    }
                }

                QuillonUi.QuillonText {
                    objectName: "caseFilesPercent"
                    Layout.preferredWidth: 42
                    visible: !!panel.fileStore && panel.fileStore.progress >= 0
                    horizontalAlignment: Text.AlignRight
                    color: "#F9C712"
                    text: panel.fileStore
                          ? Math.max(0, Math.min(100, panel.fileStore.progress)) + "%" : ""
                }
            }

            T.ProgressBar {
                id: bar

                objectName: "caseFilesProgressBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 8
                from: 0
                to: 100
                value: panel.fileStore ? Math.max(0, panel.fileStore.progress) : 0
                indeterminate: !panel.fileStore || panel.fileStore.progress < 0

                background: Rectangle {
                    radius: 4
                    color: "#071426"
                    border.width: 1
                    border.color: "#315783"
                }

                contentItem: Item {
                    Rectangle {
                        id: fill

                        objectName: "caseFilesProgressFill"
                        height: parent.height
                        width: bar.indeterminate ? bar.width / 4 : bar.width * bar.position
                        radius: 4
                        color: "#F9C712"

                        SequentialAnimation on x {
                            running: bar.indeterminate && panel.busy
                            loops: Animation.Infinite
                            alwaysRunToEnd: false
                            NumberAnimation { from: 0; to: bar.width * 0.75; duration: 850 }
                            NumberAnimation { from: bar.width * 0.75; to: 0; duration: 850 }
                            onStopped: fill.x = 0
                        }
                    }
                }
            }
        }

        QuillonUi.QuillonText {
            objectName: "caseFilesMessage"
            Layout.fillWidth: true
            Layout.maximumHeight: 46
            visible: text !== ""
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideRight
            color: panel.messageIsProblem ? "#F0B16E" : "#7FA2D0"
            text: panel.messageText

            HoverHandler {
                id: messageHover
            }

            QuillonUi.CaseFilesToolTip {
                objectName: "caseFilesMessageToolTip"
                text: panel.messageText
                visible: messageHover.hovered
            }
        }
    }

    QuillonUi.CaseFileTimestampDialog {
        id: timestampDialog

        objectName: "caseFileTimestampDialog"
        onCopyRequested: text => panel.copyRequested(text)
    }

    FileDialog {
        id: picker

        objectName: "caseFilesPicker"
        // The form gives the panel its window only once it opens.
        parentWindow: panel.Window.window
        title: qsTr("Add case files")
        fileMode: FileDialog.OpenFiles
        onAccepted: panel.enqueueFiles(selectedFiles)
    }

    QuillonUi.CaseFileImportPrompt {
        id: importPrompt

        source: panel.currentSource
        sourceName: panel.displayName(panel.currentSource)
        canImport: panel.canWrite
        errorText: panel.localError
        onImportRequested: comment => panel.submitFile(comment)
        onCancelled: panel.stopQueue()
    }

    QuillonUi.CaseFileRemovePrompt {
        id: removePrompt

        fileName: panel.removeCandidate ? panel.removeCandidate.fileName || "" : ""
        canDelete: panel.canWrite
        onRemoveRequested: panel.removeCandidateFile()
    }
}
