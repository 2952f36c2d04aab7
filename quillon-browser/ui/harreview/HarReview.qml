pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The requests of the acquisition's HAR file as a filterable, sortable table with resizable
// columns. The screen never loads anything itself: it follows the model's properties and
// resets, and keeps only the selection, the detail mode and the column widths.
Item {
    id: root

    property var harModel
    property string filterText: ""
    property int selectedRow: -1
    property int detailMode: 0
    property var selectedEntry: ({})

    readonly property color panelColor: "#10213A"
    readonly property color surfaceColor: "#071426"
    readonly property color headerColor: "#142A4B"
    readonly property color borderColor: "#315783"
    readonly property color textColor: "#D8E5F7"
    readonly property color mutedTextColor: "#8AA0BF"
    readonly property color accentColor: "#F9C712"

    readonly property var defaultColumnWidths: [155, 72, 78, 190, 90, 65, 65, 105]
    // Replaced as a whole, never changed in place, so that every width binding hears of it.
    // Set once the screen is complete: as a binding it would first run, and notify, in the
    // middle of a width binding that reads it, a loop the engine warns of.
    property var columnWidths
    readonly property int minimumColumnWidth: 50
    readonly property int columnSpacing: 8
    readonly property int tableSideMargins: 24
    readonly property real fixedColumnsWidth: storedColumnWidth(0) + storedColumnWidth(1)
        + storedColumnWidth(2) + storedColumnWidth(4) + storedColumnWidth(5)
        + storedColumnWidth(6) + storedColumnWidth(7)
    readonly property real tableViewportWidth:
        Math.max(0, tableHorizontalFlick.width - tableSideMargins)
    readonly property real effectiveUrlColumnWidth:
        Math.max(minimumColumnWidth, Number(columnWidths[3]),
                 tableViewportWidth - fixedColumnsWidth - 7 * columnSpacing)
    readonly property real tableContentWidth:
        fixedColumnsWidth + effectiveUrlColumnWidth + 7 * columnSpacing

    readonly property bool modelSet: hasModel()
    readonly property bool downloadEnabled: modelSet
                                            && harModel.rawResponseDownloadAvailable === true
                                            && harModel.rawResponseLoading !== true

    // A function, not the binding above, for handlers that may run before it is updated.
    function hasModel() {
        return harModel !== null && harModel !== undefined
    }

    function effectiveColumnWidth(index) {
        return index === 3 ? effectiveUrlColumnWidth : storedColumnWidth(index)
    }

    // The stored width as a usable number: at least the minimum, the minimum for none.
    function storedColumnWidth(index) {
        const width = Array.isArray(columnWidths) ? Number(columnWidths[index]) : NaN
        return isFinite(width) ? Math.max(minimumColumnWidth, width) : minimumColumnWidth
    }

    function columnIndexValid(index) {
        return index >= 0 && index < defaultColumnWidths.length
    }

    function resizeColumn(index, width) {
        if (!columnIndexValid(index))
            return
        const widths = columnWidths.slice()
        widths[index] = Math.max(minimumColumnWidth, Math.round(width))
        columnWidths = widths
    }

    function resetColumnWidth(index) {
        if (!columnIndexValid(index))
            return
        const widths = columnWidths.slice()
        widths[index] = defaultColumnWidths[index]
        columnWidths = widths
    }

    // Empty text and null count as nothing; everything else as JavaScript reads it.
    function numberOf(value) {
        return value === null || value === "" ? 0 : Number(value)
    }

    // toFixed writes "." whatever the locale, and no grouping.
    function formatBytes(value) {
        const bytes = numberOf(value)
        if (!isFinite(bytes) || bytes < 0)
            return qsTr("Unknown")
        if (bytes < 1024)
            return Math.round(bytes) + " B"
        if (bytes < 1048576)
            return (bytes / 1024).toFixed(1) + " KB"
        if (bytes < 1073741824)
            return (bytes / 1048576).toFixed(1) + " MB"
        return (bytes / 1073741824).toFixed(1) + " GB"
    }

    function formatDuration(value) {
        const ms = numberOf(value)
        if (!isFinite(ms) || ms < 0)
            return qsTr("Unknown")
        if (ms < 1000)
            return Math.round(ms) + " ms"
        if (ms < 10000)
            return (ms / 1000).toFixed(2) + " s"
        return (ms / 1000).toFixed(1) + " s"
    }

    function clampRatio(value) {
        const ratio = Number(value)
        return isFinite(ratio) ? Math.min(1, Math.max(0, ratio)) : 0
    }

    // A bar starting at the very end still shows inside the cell, and no bar is too thin to
    // see; the cell clips as well.
    function waterfallBar(startRatio, widthRatio, cellWidth) {
        const x = clampRatio(startRatio) * Math.max(0, cellWidth - 2)
        return {
            x: x,
            width: Math.min(Math.max(0, cellWidth - x),
                            Math.max(2, clampRatio(widthRatio) * cellWidth))
        }
    }

    function statusColor(status, failed) {
        if (failed)
            return "#FF8A80"
        return status >= 300 ? "#FFD166" : "#81C784"
    }

    function rowColor(index, hovered) {
        if (index === selectedRow)
            return "#29466F"
        if (hovered)
            return "#172D4B"
        return index % 2 === 0 ? surfaceColor : "#0B1A2E"
    }

    function modelError() {
        if (!hasModel())
            return ""
        const error = harModel.errorString
        return error === undefined || error === null ? "" : String(error)
    }

    function emptyStateText() {
        if (hasModel() && harModel.loading === true)
            return qsTr("Loading HAR...")
        if (modelError() !== "")
            return modelError()
        if (hasModel() && harModel.loaded === true)
            return qsTr("No matching requests")
        return qsTr("HAR is not available")
    }

    // A key the entry lacks shows as nothing, never as a word for an undefined value.
    function entryText(key) {
        const value = selectedRow >= 0 && selectedEntry ? selectedEntry[key] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    function modelText(name) {
        const value = hasModel() ? harModel[name] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    function rawResponseAreaText() {
        if (selectedRow < 0 || !hasModel())
            return ""
        if (harModel.rawResponseLoading === true)
            return qsTr("Loading raw response...")
        if (modelText("rawResponseError") !== "")
            return modelText("rawResponseError")
        const preview = modelText("rawResponseText")
        return harModel.rawResponseTruncated === true
            ? qsTr("[Response preview truncated]") + "\n\n" + preview : preview
    }

    // The controller asks about a partial body, picks the file and reports failures.
    function downloadRawResponse() {
        if (downloadEnabled && typeof quillon !== "undefined" && quillon)
            quillon.saveHarRawResponse(selectedRow)
    }

    function clearSelection() {
        selectedRow = -1
        selectedEntry = {}
        if (hasModel() && typeof harModel.clearRawResponse === "function")
            harModel.clearRawResponse()
        // A model replaced while a row was selected would keep that body read otherwise.
        const previous = rawResponseOwner.model
        rawResponseOwner.model = null
        if (previous && previous !== harModel && typeof previous.clearRawResponse === "function")
            previous.clearRawResponse()
    }

    // The entry is taken once: the map is a copy that later resets do not touch.
    function selectEntry(row) {
        if (!hasModel() || row === selectedRow)
            return
        const entry = harModel.get(row)
        if (!entry || Object.keys(entry).length === 0) {
            clearSelection()
            return
        }
        selectedRow = row
        selectedEntry = entry
        if (typeof harModel.loadRawResponse === "function") {
            rawResponseOwner.model = harModel
            harModel.loadRawResponse(row)
        }
    }

    Component.onCompleted: columnWidths = defaultColumnWidths.slice()

    onFilterTextChanged: {
        clearSelection()
        filterDelay.restart()
    }
    onHarModelChanged: clearSelection()

    QtObject {
        id: rawResponseOwner
        property var model: null
    }

    Timer {
        id: filterDelay
        objectName: "filterDelay"
        interval: 200
        repeat: false
        onTriggered: {
            if (root.hasModel())
                root.harModel.filter = root.filterText
        }
    }

    // Every change of the rows comes as a reset, so no selection outlives one.
    Connections {
        target: root.modelSet ? root.harModel : null
        enabled: root.modelSet
        ignoreUnknownSignals: true

        function onModelReset() { root.clearSelection() }
        function onSourceChanged() { root.clearSelection() }
        function onLoadingChanged() {
            if (root.harModel.loading)
                root.clearSelection()
        }
    }

    component DetailToggle: Rectangle {
        id: toggle

        property string label: ""
        property bool checked: false
        signal clicked()

        Layout.preferredWidth: Math.max(112, labelText.implicitWidth + 24)
        Layout.preferredHeight: 24
        radius: 6
        border.width: 1
        color: checked ? root.accentColor
                       : toggleMouse.containsMouse ? "#213C66" : root.headerColor
        border.color: checked ? "#FFE066"
                              : toggleMouse.containsMouse ? "#4A90E2" : root.borderColor

        Text {
            id: labelText
            objectName: "labelText"
            anchors.fill: parent
            text: toggle.label
            textFormat: Text.PlainText
            font.pointSize: 8
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: toggle.checked ? "#06111F" : root.textColor
        }

        MouseArea {
            id: toggleMouse
            objectName: "toggleMouse"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            onClicked: toggle.clicked()
        }
    }

    component TableHeaderCell: Item {
        id: cell

        property string label: ""
        property int sortColumn: -1
        property real fixedWidth: root.effectiveColumnWidth(sortColumn)
        readonly property bool activeSort: root.modelSet && root.harModel.sortColumn === sortColumn

        objectName: "headerCell" + sortColumn
        Layout.fillHeight: true
        Layout.preferredWidth: fixedWidth
        Layout.minimumWidth: fixedWidth
        Layout.maximumWidth: fixedWidth

        Rectangle {
            id: background
            anchors.fill: parent
            anchors.leftMargin: 3
            anchors.rightMargin: 3
            anchors.topMargin: 5
            anchors.bottomMargin: 1
            radius: 6
            color: headerMouse.containsMouse ? "#213C66" : root.headerColor
            border.width: cell.activeSort ? 1 : 0
            border.color: root.accentColor

            Text {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: cell.activeSort ? 18 : 8
                text: cell.label
                textFormat: Text.PlainText
                color: "#EAF2FF"
                font.pointSize: 9
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }

            Text {
                objectName: "sortArrow"
                width: 13
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: 5
                text: !cell.activeSort ? ""
                      : root.harModel.sortOrder === Qt.AscendingOrder ? "\u2191" : "\u2193"
                textFormat: Text.PlainText
                color: root.accentColor
                font.pointSize: 9
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            MouseArea {
                id: headerMouse
                objectName: "headerMouse"
                anchors.fill: parent
                anchors.rightMargin: headerResizeHandle.width
                enabled: root.modelSet && root.harModel.loaded === true
                hoverEnabled: true
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.harModel.sortByColumn(cell.sortColumn)
            }
        }

        // Widths follow the pointer's travel in the root's coordinates, which stay put while
        // the cell grows and the content moves under the drag.
        MouseArea {
            id: headerResizeHandle
            objectName: "headerResizeHandle"

            property real pressRootX: 0
            property real pressWidth: 0

            z: 2
            width: 8
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            hoverEnabled: true
            preventStealing: true
            cursorShape: Qt.SplitHCursor
            onPressed: mouse => {
                pressRootX = mapToItem(root, mouse.x, mouse.y).x
                pressWidth = cell.width
            }
            onPositionChanged: mouse => {
                if (pressed)
                    root.resizeColumn(cell.sortColumn,
                                      pressWidth + mapToItem(root, mouse.x, mouse.y).x
                                          - pressRootX)
            }
            onDoubleClicked: root.resetColumnWidth(cell.sortColumn)
        }
    }

    component RowText: Text {
        property int column: 0

        Layout.preferredWidth: root.effectiveColumnWidth(column)
        Layout.minimumWidth: root.effectiveColumnWidth(column)
        Layout.maximumWidth: root.effectiveColumnWidth(column)
        Layout.alignment: Qt.AlignVCenter
        textFormat: Text.PlainText
        maximumLineCount: 1
        font.pointSize: 8
        color: root.textColor
    }

    // One request; everything it shows is a role of the model, so a reused row carries
    // nothing over.
    Component {
        id: requestRowComponent

        Rectangle {
            id: requestRow
            objectName: "requestRow"

            required property int index
            required property string startedDateTime
            required property string method
            required property string url
            required property int status
            required property bool failed
            required property string mimeType
            required property double transferSize
            required property double durationMs
            required property double waterfallStartRatio
            required property double waterfallWidthRatio

            width: requestList.width
            height: 34
            color: root.rowColor(index, rowMouse.containsMouse)

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: "#1C3557"
            }

            RowLayout {
                anchors.fill: parent
                spacing: root.columnSpacing

                RowText {
                    objectName: "timestampCell"
                    column: 0
                    text: requestRow.startedDateTime
                    elide: Text.ElideRight
                }
                RowText {
                    objectName: "statusCell"
                    column: 1
                    text: requestRow.status > 0 ? String(requestRow.status) : qsTr("ERR")
                    font.pointSize: 9
                    font.bold: true
                    color: root.statusColor(requestRow.status, requestRow.failed)
                }
                RowText {
                    objectName: "methodCell"
                    column: 2
                    text: requestRow.method
                    font.pointSize: 9
                    font.bold: true
                    elide: Text.ElideRight
                }
                RowText {
                    objectName: "urlCell"
                    column: 3
                    text: requestRow.url
                    font.pointSize: 9
                    elide: Text.ElideMiddle
                }
                RowText {
                    objectName: "typeCell"
                    column: 4
                    text: requestRow.mimeType
                    color: root.mutedTextColor
                    elide: Text.ElideRight
                }
                // Not elided: a longer text runs over the gap to its left.
                RowText {
                    objectName: "sizeCell"
                    column: 5
                    text: root.formatBytes(requestRow.transferSize)
                    horizontalAlignment: Text.AlignRight
                }
                RowText {
                    objectName: "timeCell"
                    column: 6
                    text: root.formatDuration(requestRow.durationMs)
                    horizontalAlignment: Text.AlignRight
                }

                Item {
                    id: waterfall
                    objectName: "waterfall"

                    readonly property real safeStart:
                        root.clampRatio(requestRow.waterfallStartRatio)
                    readonly property real safeWidth:
                        root.clampRatio(requestRow.waterfallWidthRatio)
                    readonly property var bar: root.waterfallBar(safeStart, safeWidth, width)

                    Layout.preferredWidth: root.effectiveColumnWidth(7)
                    Layout.minimumWidth: root.effectiveColumnWidth(7)
                    Layout.maximumWidth: root.effectiveColumnWidth(7)
                    Layout.preferredHeight: 18
                    Layout.alignment: Qt.AlignVCenter
                    clip: true

                    Rectangle {
                        objectName: "waterfallTrack"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 4
                        radius: 2
                        color: "#19304E"
                    }

                    Rectangle {
                        objectName: "waterfallBar"
                        anchors.verticalCenter: parent.verticalCenter
                        x: waterfall.bar.x
                        width: waterfall.bar.width
                        height: 8
                        radius: 3
                        color: requestRow.failed ? "#E57373" : root.accentColor
                    }
                }
            }

            MouseArea {
                id: rowMouse
                objectName: "rowMouse"
                anchors.fill: parent
                z: 1
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                onClicked: root.selectEntry(requestRow.index)
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Rectangle {
            id: tableFrame
            objectName: "tableFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 190
            radius: 8
            color: root.surfaceColor
            border.width: 1
            border.color: root.borderColor
            clip: true

            Flickable {
                id: tableHorizontalFlick
                objectName: "tableHorizontalFlick"
                anchors.fill: parent
                anchors.bottomMargin: contentWidth > width + 1 ? 13 : 0
                contentWidth: Math.max(width, root.tableContentWidth + root.tableSideMargins)
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Item {
                    width: tableHorizontalFlick.contentWidth
                    height: tableHorizontalFlick.height

                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0

                        Rectangle {
                            id: harTableHeaderRow
                            objectName: "harTableHeaderRow"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 32
                            color: "transparent"

                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 14
                                spacing: root.columnSpacing

                                TableHeaderCell { label: qsTr("Timestamp"); sortColumn: 0 }
                                TableHeaderCell { label: qsTr("Status"); sortColumn: 1 }
                                TableHeaderCell { label: qsTr("Method"); sortColumn: 2 }
                                TableHeaderCell { label: qsTr("URL"); sortColumn: 3 }
                                TableHeaderCell { label: qsTr("Type"); sortColumn: 4 }
                                TableHeaderCell { label: qsTr("Size"); sortColumn: 5 }
                                TableHeaderCell { label: qsTr("Time"); sortColumn: 6 }
                                TableHeaderCell { label: qsTr("Waterfall"); sortColumn: 7 }
                            }
                        }

                        Rectangle {
                            id: harNoticeBanner
                            objectName: "harNoticeBanner"

                            readonly property bool limited: root.modelSet
                                                            && root.harModel.truncated === true

                            Layout.fillWidth: true
                            Layout.preferredHeight: 25
                            visible: root.modelSet && root.harModel.loaded === true
                                     && (limited || root.harModel.visibleRequestCount
                                                        !== root.harModel.totalRequestCount)
                            color: limited ? "#3B2E18" : "#102B43"

                            Text {
                                objectName: "harNoticeText"
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                anchors.rightMargin: 8
                                textFormat: Text.PlainText
                                font.pointSize: 8
                                verticalAlignment: Text.AlignVCenter
                                horizontalAlignment: Text.AlignLeft
                                elide: Text.ElideRight
                                color: harNoticeBanner.limited ? "#FFD166" : root.mutedTextColor
                                text: !root.modelSet ? ""
                                      : (harNoticeBanner.limited
                                         ? qsTr("Some display fields were limited. Showing %1 of %2 requests.")
                                         : qsTr("Showing %1 of %2 requests."))
                                            .arg(String(root.harModel.visibleRequestCount))
                                            .arg(String(root.harModel.totalRequestCount))
                            }
                        }

                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true

                            ListView {
                                id: requestList
                                objectName: "requestList"
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 14
                                model: root.modelSet ? root.harModel : null
                                clip: true
                                reuseItems: true
                                flickableDirection: Flickable.VerticalFlick
                                boundsBehavior: Flickable.StopAtBounds
                                currentIndex: root.selectedRow
                                // Selection is by mouse alone.
                                keyNavigationEnabled: false
                                delegate: requestRowComponent
                            }

                            // Wheel events become flicks of the rows alone, so the table's
                            // sideways scrolling never takes them.
                            MouseArea {
                                id: requestWheelArea
                                objectName: "requestWheelArea"
                                anchors.fill: requestList
                                z: 1
                                acceptedButtons: Qt.NoButton
                                onWheel: wheel => {
                                    requestList.flick(0, wheel.angleDelta.y > 0 ? 500 : -500)
                                    wheel.accepted = true
                                }
                            }
                        }
                    }
                }
            }

            // In the frame, not in the flickable, so it stays put while the table scrolls
            // sideways.
            ReviewFlickScrollBar {
                id: requestVerticalBar
                objectName: "requestVerticalBar"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.bottom: tableHorizontalFlick.bottom
                anchors.topMargin: harNoticeBanner.visible ? 59 : 34
                anchors.rightMargin: 1
                anchors.bottomMargin: 2
                target: requestList
                orientation: Qt.Vertical
                visible: requestList.contentHeight > requestList.height + 1
            }

            ReviewFlickScrollBar {
                id: tableHorizontalBar
                objectName: "tableHorizontalBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 10
                anchors.rightMargin: 14
                anchors.bottomMargin: 1
                height: 12
                target: tableHorizontalFlick
                orientation: Qt.Horizontal
                visible: tableHorizontalFlick.contentWidth > tableHorizontalFlick.width + 1
            }

            Column {
                objectName: "emptyState"
                anchors.centerIn: parent
                width: Math.min(tableFrame.width - 40, 520)
                spacing: 6
                visible: !root.modelSet || root.harModel.loaded !== true
                         || requestList.count === 0

                Text {
                    objectName: "emptyStateText"
                    width: parent.width
                    text: root.emptyStateText()
                    textFormat: Text.PlainText
                    color: root.modelError() !== "" ? "#FF8A80" : root.mutedTextColor
                    font.pointSize: 11
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }
        }

        // The selected request's headers or timings beside a preview of its response body.
        Rectangle {
            id: detailsPane
            objectName: "harDetailsPane"
            Layout.fillWidth: true
            Layout.preferredHeight: 210
            Layout.minimumHeight: 150
            radius: 8
            color: root.panelColor
            border.width: 1
            border.color: root.borderColor

            SplitView {
                id: detailsSplit
                objectName: "detailsSplit"
                anchors.fill: parent
                anchors.margins: 6
                orientation: Qt.Horizontal
                handle: ReviewSplitHandle {}

                ColumnLayout {
                    id: headersSide
                    objectName: "headersSide"
                    SplitView.minimumWidth: 420
                    SplitView.preferredWidth: 560
                    spacing: 4

                    RowLayout {
                        id: detailModeRow
                        objectName: "detailModeRow"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 26
                        Layout.minimumHeight: 26
                        Layout.maximumHeight: 26
                        Layout.leftMargin: 5
                        Layout.rightMargin: 5
                        spacing: 6

                        Text {
                            Layout.preferredWidth: 70
                            Layout.fillHeight: true
                            text: qsTr("Headers")
                            textFormat: Text.PlainText
                            color: root.textColor
                            verticalAlignment: Text.AlignVCenter
                        }

                        Repeater {
                            model: [qsTr("REQUEST"), qsTr("RESPONSE"), qsTr("TIMINGS")]

                            DetailToggle {
                                required property int index
                                required property string modelData

                                label: modelData
                                checked: root.detailMode === index
                                onClicked: root.detailMode = index
                            }
                        }

                        Item {
                            Layout.fillWidth: true
                        }
                    }

                    StackLayout {
                        id: headerTextStack
                        objectName: "headerTextStack"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.rightMargin: 5
                        currentIndex: root.detailMode

                        Repeater {
                            model: ["requestHeaders", "responseHeaders", "timings"]

                            ScrolledTextArea {
                                required property int index
                                required property string modelData

                                objectName: "headerText" + index
                                text: root.entryText(modelData)
                            }
                        }
                    }
                }

                ColumnLayout {
                    id: rawResponseSide
                    objectName: "rawResponseSide"
                    SplitView.minimumWidth: 250
                    SplitView.fillWidth: true
                    spacing: 4

                    RowLayout {
                        objectName: "rawResponseTitleRow"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 26
                        Layout.minimumHeight: 26
                        Layout.maximumHeight: 26
                        Layout.leftMargin: 5
                        Layout.rightMargin: 5
                        spacing: 6

                        Text {
                            Layout.fillHeight: true
                            text: qsTr("Raw Response")
                            textFormat: Text.PlainText
                            color: root.textColor
                            verticalAlignment: Text.AlignVCenter
                        }

                        CustomButton {
                            id: downloadButton
                            objectName: "downloadButton"
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            Layout.alignment: Qt.AlignVCenter
                            size: 18
                            visualImageSource: "qrc:/svg/download.svg"
                            toolTipText: qsTr("Download raw response")
                            enabled: root.downloadEnabled
                            onClicked: root.downloadRawResponse()
                        }

                        // Elided in the middle: the method and the end of the URL stay.
                        Text {
                            objectName: "requestLine"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            text: root.selectedRow >= 0
                                  ? root.entryText("method") + "  " + root.entryText("url")
                                  : qsTr("Select a request")
                            textFormat: Text.PlainText
                            color: root.selectedRow >= 0 ? root.textColor : root.mutedTextColor
                            font.pointSize: 9
                            horizontalAlignment: Text.AlignRight
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideMiddle
                        }
                    }

                    ScrolledTextArea {
                        objectName: "rawResponseText"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.leftMargin: 5
                        text: root.rawResponseAreaText()
                    }
                }
            }
        }
    }
}
