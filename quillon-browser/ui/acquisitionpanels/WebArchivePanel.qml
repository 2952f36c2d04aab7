// The search of public web archives for earlier captures of a page, beside the browser. The
// panel only checks the form and drives the archive model, whose rows it lists oldest first;
// the window records what the investigator does from its signals. The model may be missing
// or lack an operation: every call and read is guarded, and the panel then says so.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T

Control {
    id: panel

    property var archiveModel: null
    // An item or a window; a window's picker opens over its content.
    property var datePickerParent: null
    property bool screenshotMode: false
    property string selectedProviderId: "wayback"
    property string localError: ""
    property bool hasSearched: false

    readonly property bool modelBusy: !!archiveModel && archiveModel.busy === true
    readonly property bool modelHasMore: !!archiveModel && archiveModel.hasMore === true
    readonly property int modelResultCount: !!archiveModel && archiveModel.resultCount > 0
                                            ? archiveModel.resultCount : 0
    readonly property bool canLoadMore: modelResultCount > 0 && modelHasMore
    readonly property string modelError: !!archiveModel && archiveModel.lastError !== undefined
                                         && archiveModel.lastError !== null
                                         ? String(archiveModel.lastError) : ""
    readonly property string displayedError: localError !== "" ? localError : modelError
    readonly property string selectedProviderName: providerDisplayName(selectedProviderId)

    // A current page search waits for the next turn; whatever comes first in the same turn (a
    // later page, a search, another archive) decides in its place.
    property bool currentPageSearchPending: false
    property var datePicker: null

    signal closeRequested()
    signal currentPageRequested()
    signal searchRequested(string provider, string url, string fromDate, string toDate)
    signal snapshotActivated(string provider, string originalUrl, string captureTimestampUtc,
                             string replayUrl)
    signal snapshotCompareRequested(string provider, string originalUrl,
                                    string captureTimestampUtc, string replayUrl)

    function modelOffers(operation) {
        return !!archiveModel && typeof archiveModel[operation] === "function"
    }

    function startSearch() {
        currentPageSearchPending = false
        localError = ""
        if (!modelOffers("searchProvider")) {
            localError = qsTr("%1 search service is unavailable.").arg(selectedProviderName)
            return
        }
        const url = normalizedUrl(urlField.text.trim())
        if (url === "") {
            localError = qsTr("Enter a valid HTTP or HTTPS page URL.")
            return
        }
        const fromDate = fromColumn.field.text.trim()
        const toDate = toColumn.field.text.trim()
        if (!isValidDate(fromDate) || !isValidDate(toDate)) {
            localError = qsTr("Enter both dates in YYYY-MM-DD format.")
            return
        }
        if (fromDate > toDate) {
            localError = qsTr("The From date cannot be later than the To date.")
            return
        }
        urlField.text = url
        hasSearched = true
        searchRequested(selectedProviderName, url, fromDate, toDate)
        archiveModel.searchProvider(selectedProviderId, url, fromDate, toDate)
    }

    function cancelSearch() {
        if (modelOffers("cancel"))
            archiveModel.cancel()
    }

    function loadMore() {
        if (modelOffers("loadMore"))
            archiveModel.loadMore()
    }

    // Clearing also abandons a running request; a model that cannot clear is asked to cancel.
    function clearModel() {
        if (modelOffers("clear"))
            archiveModel.clear()
        else
            cancelSearch()
    }

    function showCurrentPage(url, resetRange) {
        if (resetRange === undefined || resetRange === true)
            resetDateRange()
        localError = ""
        hasSearched = false
        clearModel()
        const address = url === undefined || url === null ? "" : String(url)
        const normalized = normalizedUrl(address)
        if (normalized === "") {
            currentPageSearchPending = false
            urlField.text = address
            localError = qsTr("The current page cannot be searched with %1.")
                             .arg(selectedProviderName)
            return
        }
        urlField.text = normalized
        currentPageSearchPending = true
        Qt.callLater(startPendingSearch)
    }

    function startPendingSearch() {
        if (currentPageSearchPending)
            startSearch()
    }

    function selectProvider(providerId) {
        if (providerIndex(providerId) < 0 || providerId === selectedProviderId)
            return
        clearModel()
        currentPageSearchPending = false
        selectedProviderId = providerId
        localError = ""
        hasSearched = false
        resultsList.positionViewAtBeginning()
    }

    function providerIndex(providerId) {
        for (let i = 0; i < archiveProviderModel.count; ++i) {
            if (archiveProviderModel.get(i).providerId === providerId)
                return i
        }
        return -1
    }

    function providerDisplayName(providerId) {
        const index = providerIndex(providerId)
        return index < 0 ? "" : archiveProviderModel.get(index).displayName
    }

    function resetDateRange() {
        const now = new Date()
        fromColumn.field.text = utcDateText(utcDateMonthsAgo(now, 3))
        toColumn.field.text = utcDateText(now)
    }

    function twoDigits(number) {
        return (number < 10 ? "0" : "") + number
    }

    function dateText(year, month, day) {
        return String(year).padStart(4, "0") + "-" + twoDigits(month) + "-" + twoDigits(day)
    }

    function utcDateText(value) {
        return dateText(value.getUTCFullYear(), value.getUTCMonth() + 1, value.getUTCDate())
    }

    function daysInMonth(year, month) {
        if (month === 2)
            return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28
        return [4, 6, 9, 11].indexOf(month) >= 0 ? 30 : 31
    }

    // The same UTC day so many months earlier, or the last day of that month when it is
    // shorter; at UTC midnight.
    function utcDateMonthsAgo(value, monthCount) {
        const months = value.getUTCFullYear() * 12 + value.getUTCMonth() - monthCount
        const year = Math.floor(months / 12)
        const month = months - year * 12 + 1
        const result = new Date(0)
        result.setUTCFullYear(year, month - 1,
                              Math.min(value.getUTCDate(), daysInMonth(year, month)))
        return result
    }

    function isValidDate(value) {
        const parts = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/.exec(String(value))
        if (!parts)
            return false
        const year = Number(parts[1])
        const month = Number(parts[2])
        const day = Number(parts[3])
        return year >= 100 && month >= 1 && month <= 12 && day >= 1
               && day <= daysInMonth(year, month)
    }

    function openDatePicker(targetField) {
        const component = Qt.createComponent("qrc:/DateTimePick.qml")
        if (component.status !== Component.Ready) {
            console.error(component.errorString())
            localError = qsTr("The date selector could not be opened.")
            return
        }
        const picker = component.createObject(datePickerItem(), {
            currentDate: dateForPicker(targetField.text.trim()),
            minimumYear: 1996,
            maximumYear: new Date().getUTCFullYear(),
            screenshotMode: Qt.binding(() => panel.screenshotMode)
        })
        if (!picker) {
            localError = qsTr("The date selector could not be opened.")
            return
        }
        picker.ok.connect(date => {
            const text = pickerDateText(date)
            if (text !== "") {
                targetField.text = text
                localError = ""
            }
        })
        picker.closed.connect(() => {
            if (datePicker === picker)
                datePicker = null
            picker.destroy()
        })
        datePicker = picker
        picker.open()
    }

    function datePickerItem() {
        if (datePickerParent instanceof Item)
            return datePickerParent
        if (datePickerParent && datePickerParent.contentItem instanceof Item)
            return datePickerParent.contentItem
        return panel
    }

    // The field's day, else today in UTC, as local noon: no offset moves it to another day.
    function dateForPicker(value) {
        if (isValidDate(value)) {
            const parts = value.split("-").map(Number)
            const day = new Date(2000, 0, 1, 12)
            day.setFullYear(parts[0], parts[1] - 1, parts[2])
            return day
        }
        const now = new Date()
        return new Date(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate(), 12)
    }

    function pickerDateText(value) {
        if (!value || typeof value.getFullYear !== "function" || isNaN(value.getTime()))
            return ""
        return dateText(value.getFullYear(), value.getMonth() + 1, value.getDate())
    }

    function normalizedUrl(value) {
        if (!modelOffers("normalizeUrl"))
            return ""
        const result = archiveModel.normalizeUrl(value)
        return result === undefined || result === null ? "" : String(result)
    }

    // An ISO 8601 date-time naming an existing instant; one without offset counts as UTC.
    function captureInstant(value) {
        const parts = /^([0-9]{4}-[0-9]{2}-[0-9]{2})T([01][0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9](\.[0-9]+)?)?(Z|[+-][0-9]{2}:[0-9]{2})?$/
                          .exec(value)
        if (!parts || !isValidDate(parts[1]))
            return null
        const instant = new Date(parts[5] === undefined ? value + "Z" : value)
        return isNaN(instant.getTime()) ? null : instant
    }

    function captureDate(value) {
        const text = value === undefined || value === null ? "" : String(value)
        const instant = captureInstant(text)
        return instant ? utcDateText(instant) : text
    }

    function captureTime(value) {
        const instant = captureInstant(value === undefined || value === null ? "" : String(value))
        if (!instant)
            return ""
        return twoDigits(instant.getUTCHours()) + ":" + twoDigits(instant.getUTCMinutes()) + ":"
               + twoDigits(instant.getUTCSeconds()) + " UTC"
    }

    padding: 0
    focus: true

    Keys.onEscapePressed: event => {
        if (modelBusy)
            cancelSearch()
        else
            closeRequested()
        event.accepted = true
    }

    Component.onCompleted: resetDateRange()
    Component.onDestruction: if (datePicker) datePicker.destroy()

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: panel.screenshotMode
    }

    ListModel {
        id: archiveProviderModel
        ListElement { displayName: qsTr("Wayback Machine"); providerId: "wayback" }
        ListElement { displayName: "Arquivo.pt"; providerId: "portuguese-archive" }
    }

    background: PanelFrame {
        theme: panelTheme
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                ColorImage {
                    Layout.preferredWidth: 26
                    Layout.preferredHeight: 26
                    source: "qrc:/svg/archive.svg"
                    sourceSize.width: 26
                    sourceSize.height: 26
                    color: panelTheme.accent
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("WEB ARCHIVE")
                        font.pixelSize: 15
                        font.bold: true
                        color: panelTheme.primaryText
                        elide: Text.ElideRight
                    }

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Find and open an earlier version of the current page")
                        font.pixelSize: 10
                        color: panelTheme.faintText
                        elide: Text.ElideRight
                    }
                }

                T.AbstractButton {
                    id: closeButton
                    objectName: "closeButton"
                    readonly property bool lit: hovered || down

                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Close Web Archive")
                    onClicked: panel.closeRequested()

                    background: Rectangle {
                        radius: 7
                        color: closeButton.down ? panelTheme.pressedSurface
                                                : closeButton.hovered ? panelTheme.hoverSurface
                                                                      : "transparent"
                        border.width: closeButton.lit ? 1 : 0
                        border.color: panelTheme.accent
                    }

                    contentItem: Item {
                        Repeater {
                            model: [45, -45]

                            Rectangle {
                                required property int modelData
                                anchors.centerIn: parent
                                width: 15
                                height: 2
                                radius: 1
                                rotation: modelData
                                color: closeButton.lit ? panelTheme.accent
                                                       : panelTheme.secondaryText
                            }
                        }
                    }

                    RRToolTip {
                        text: closeButton.Accessible.name
                        below: true
                        delay: 600
                        screenshotMode: panel.screenshotMode
                        visible: closeButton.hovered
                    }
                }
            }

            QuillonCombo {
                id: providerCombo
                objectName: "providerCombo"
                Layout.fillWidth: true
                Layout.preferredHeight: 42
                model: archiveProviderModel
                textRole: "displayName"
                valueRole: "providerId"
                currentIndex: Math.max(0, panel.providerIndex(panel.selectedProviderId))
                editable: false
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                placeholderText: qsTr("Provider")
                Accessible.name: qsTr("Provider")
                screenshotMode: panel.screenshotMode
                onActivated: index => {
                    if (index >= 0 && index < archiveProviderModel.count)
                        panel.selectProvider(archiveProviderModel.get(index).providerId)
                    // The choice moved the index: it follows the selected key again.
                    currentIndex = Qt.binding(
                        () => Math.max(0, panel.providerIndex(panel.selectedProviderId)))
                }
            }

            Text {
                Layout.fillWidth: true
                text: qsTr("PAGE URL")
                font.pixelSize: 9
                font.bold: true
                color: panelTheme.mutedText
                elide: Text.ElideRight
            }

            WebArchiveField {
                id: urlField
                objectName: "urlField"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                leftPadding: 12
                rightPadding: 12
                placeholderText: qsTr("https://www.example.org/page")
                Accessible.name: qsTr("Page URL to search")
                screenshotMode: panel.screenshotMode
                onAccepted: panel.startSearch()
            }

            WebArchiveButton {
                objectName: "currentPageButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                text: qsTr("USE CURRENT PAGE")
                Accessible.name: qsTr("Use current page URL")
                screenshotMode: panel.screenshotMode
                onClicked: panel.currentPageRequested()
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                WebArchiveDateField {
                    id: fromColumn
                    objectName: "fromDate"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: qsTr("FROM (UTC)")
                    accessibleName: qsTr("First capture date, inclusive, UTC")
                    calendarName: qsTr("Set Start Date")
                    screenshotMode: panel.screenshotMode
                    onAccepted: panel.startSearch()
                    onCalendarRequested: panel.openDatePicker(field)
                }

                WebArchiveDateField {
                    id: toColumn
                    objectName: "toDate"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    label: qsTr("TO (UTC)")
                    accessibleName: qsTr("Last capture date, inclusive, UTC")
                    calendarName: qsTr("Set End Date")
                    screenshotMode: panel.screenshotMode
                    onAccepted: panel.startSearch()
                    onCalendarRequested: panel.openDatePicker(field)
                }
            }

            Text {
                Layout.fillWidth: true
                text: qsTr("The range is inclusive. The default covers the last three months.")
                font.pixelSize: 9
                color: panelTheme.subtleText
                wrapMode: Text.WordWrap
            }

            WebArchiveButton {
                objectName: "searchButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                look: "search"
                text: panel.modelBusy ? qsTr("CANCEL SEARCH") : qsTr("SEARCH SNAPSHOTS")
                Accessible.name: panel.modelBusy
                                 ? qsTr("Cancel %1 search").arg(panel.selectedProviderName)
                                 : qsTr("Search %1").arg(panel.selectedProviderName)
                screenshotMode: panel.screenshotMode
                onClicked: panel.modelBusy ? panel.cancelSearch() : panel.startSearch()
            }

            RowLayout {
                objectName: "summaryRow"
                Layout.fillWidth: true
                visible: panel.hasSearched || panel.modelResultCount > 0
                spacing: 8

                Text {
                    objectName: "resultCount"
                    Layout.fillWidth: true
                    text: panel.modelResultCount === 1
                          ? qsTr("1 snapshot")
                          : qsTr("%1 snapshots").arg(panel.modelResultCount)
                    font.pixelSize: 10
                    font.bold: true
                    color: panelTheme.mutedText
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "orderNote"
                    visible: panel.modelResultCount > 1
                    text: qsTr("Oldest first")
                    font.pixelSize: 9
                    color: panelTheme.faintText
                }

                Text {
                    objectName: "moreNote"
                    visible: panel.canLoadMore
                    text: qsTr("More available")
                    font.pixelSize: 9
                    color: panelTheme.faintText
                }
            }

            PanelListFrame {
                id: resultsFrame
                objectName: "resultsFrame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                theme: panelTheme

                ListView {
                    id: resultsList
                    objectName: "resultsList"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    spacing: 1
                    reuseItems: true
                    cacheBuffer: 300
                    // A set object that is no list model gives no rows.
                    model: panel.modelOffers("rowCount") ? panel.archiveModel : null
                    Accessible.role: Accessible.List
                    Accessible.name: qsTr("Snapshots from %1").arg(panel.selectedProviderName)
                    delegate: WebArchiveSnapshotRow {
                        archivePanel: panel
                        theme: panelTheme
                    }
                    footer: panel.canLoadMore ? loadMoreFooter : null

                    ScrollBar.vertical: PanelScrollBar {
                        screenshotMode: panel.screenshotMode
                    }
                }

                Column {
                    objectName: "stateOverlay"
                    anchors.centerIn: parent
                    width: Math.max(180, resultsFrame.width - 48)
                    spacing: 10
                    visible: panel.modelBusy || panel.displayedError !== "" || !panel.hasSearched
                             || panel.modelResultCount === 0

                    Basic.BusyIndicator {
                        objectName: "busyIndicator"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 34
                        height: 34
                        visible: panel.modelBusy
                        running: panel.modelBusy
                        palette.highlight: panelTheme.accent
                        palette.dark: panel.screenshotMode ? panelTheme.accent : panel.palette.dark
                        palette.light: panel.screenshotMode ? panelTheme.surface
                                                            : panel.palette.light
                    }

                    Text {
                        objectName: "stateMessage"
                        width: parent.width
                        visible: !panel.modelBusy
                        text: panel.displayedError !== ""
                              ? panel.displayedError
                              : panel.hasSearched
                                ? qsTr("No snapshots were found in this date range.")
                                : qsTr("Enter a page URL to search %1.")
                                      .arg(panel.selectedProviderName)
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        color: panel.displayedError !== "" ? panelTheme.errorText
                                                           : panelTheme.faintText

                        // Over rows the message keeps a ground of its own to stay readable.
                        Rectangle {
                            objectName: "stateMessageGround"
                            z: -1
                            anchors.fill: parent
                            anchors.margins: -8
                            visible: panel.modelResultCount > 0
                            radius: 7
                            color: panelTheme.card
                            border.width: 1
                            border.color: panelTheme.softBorder
                        }
                    }
                }

                // The frame's border again over the clipped rows.
                Rectangle {
                    anchors.fill: parent
                    radius: resultsFrame.radius
                    color: "transparent"
                    border.width: 1
                    border.color: panelTheme.softBorder
                    antialiasing: true
                }
            }
        }
    }

    Component {
        id: loadMoreFooter

        Item {
            objectName: "loadMoreFooter"
            width: resultsList.width
            height: 54

            WebArchiveButton {
                objectName: "loadMoreButton"
                anchors.centerIn: parent
                width: Math.min(210, parent.width - 24)
                height: 34
                enabled: !panel.modelBusy
                text: qsTr("LOAD MORE")
                Accessible.name: qsTr("Load more %1 snapshots").arg(panel.selectedProviderName)
                screenshotMode: panel.screenshotMode
                onClicked: panel.loadMore()
            }
        }
    }
}
