// The live cookie timeline beside the browser: every cookie event the recorder records, oldest
// first, narrowed by a search and three filters, followed live or paused with a count of
// unseen rows, cleared from view without touching the evidence, and opened one by one in a
// popup that copies the event's complete text. The rows, domains and error are the recorder's.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sablonet.QmlModels 1.0
import "CookieDetails.js" as CookieDetails

Control {
    id: panel

    property var timeline: null
    property bool screenshotMode: false
    property bool followLive: true
    property int unseenEventCount: 0
    property int previousFilteredCount: 0
    property string actionMessage: ""
    property alias selectedDetailSummary: cookieDetailsDialog.summary
    property alias selectedDetailText: cookieDetailsDialog.detailText
    property alias detailActionMessage: cookieDetailsDialog.actionMessage

    readonly property bool compactLayout: width < 1140
    readonly property string searchNeedle: searchField.text.trim().toLowerCase()
    readonly property string domainFilterValue: domainSelection
    readonly property string eventFilterValue: entryValue(eventFilterModel,
                                                          eventFilter.currentIndex)
    readonly property string profileFilterValue: entryValue(profileFilterModel,
                                                            profileFilter.currentIndex)
    readonly property string recorderError: reader.modelText("lastError", "")
    readonly property int filteredCount: filteredRows
    readonly property bool filtersActive: searchNeedle.length > 0 || domainFilterValue !== ""
                                          || eventFilterValue !== "" || profileFilterValue !== ""

    readonly property real tableWidth: compactLayout ? Math.max(480, timelineList.width - 14)
                                                     : Math.max(760, timelineList.width - 14)
    readonly property real timeColumnWidth: compactLayout ? 128 : 170
    readonly property real eventColumnWidth: compactLayout ? 105 : 140
    readonly property real profileColumnWidth: compactLayout ? 60 : 78
    readonly property real flexibleColumnWidth:
        Math.max(compactLayout ? 180 : 372,
                 tableWidth - timeColumnWidth - eventColumnWidth - profileColumnWidth)
    readonly property real domainColumnWidth: flexibleColumnWidth * 0.31
    readonly property real nameColumnWidth: flexibleColumnWidth * 0.25
    readonly property real valueColumnWidth: flexibleColumnWidth * 0.44

    // The domain filter's value changes only once a rebuild has settled on its entry.
    property string domainSelection: ""
    property bool rebuildingDomains: false
    property int filteredRows: 0

    signal closeRequested()

    function modelProperty(propertyName, fallbackValue) {
        return reader.modelProperty(propertyName, fallbackValue)
    }
    function modelText(propertyName, fallbackValue) {
        return reader.modelText(propertyName, fallbackValue)
    }
    function safeText(value) { return CookieDetails.safeText(value) }
    function completeText(value) { return CookieDetails.completeText(value) }
    function booleanText(value) { return CookieDetails.liveBooleanText(value) }
    function addDetailField(lines, label, value) {
        CookieDetails.addDetailField(lines, label, value)
    }
    function addDetailBlock(lines, label, value) {
        CookieDetails.addDetailBlock(lines, label, value)
    }
    function buildCookieDetailText(row) { return CookieDetails.buildLiveText(row) }

    function entryValue(model, index) {
        return index > 0 && index < model.count ? String(model.get(index).value) : ""
    }

    function rebuildDomainFilterModel() {
        const remembered = domainFilterValue.toLowerCase()
        rebuildingDomains = true
        domainFilterModel.clear()
        domainFilterModel.append({ label: qsTr("All domains"), value: "" })
        const domains = modelProperty("domains", [])
        for (let i = 0; i < domains.length; ++i)
            domainFilterModel.append({ label: String(domains[i]), value: String(domains[i]) })
        let chosen = 0
        for (let entry = 1; entry < domainFilterModel.count && remembered !== ""; ++entry) {
            if (domainFilterModel.get(entry).value.toLowerCase() === remembered) {
                chosen = entry
                break
            }
        }
        domainFilter.currentIndex = chosen
        rebuildingDomains = false
        takeDomainSelection()
    }

    function takeDomainSelection() {
        const value = entryValue(domainFilterModel, domainFilter.currentIndex)
        if (value === domainSelection)
            return
        domainSelection = value
        resetAfterFilterChange()
    }

    function countFilteredRows() {
        filteredRows = filteredTimeline.rowCount()
    }

    function noteFilteredCount() {
        const growth = filteredCount - previousFilteredCount
        if (growth > 0) {
            if (followLive) {
                unseenEventCount = 0
                Qt.callLater(scrollToLatest)
            } else {
                unseenEventCount += growth
            }
        }
        previousFilteredCount = filteredCount
    }

    function resetAfterFilterChange() {
        unseenEventCount = 0
        Qt.callLater(rebaseAfterFilterChange)
    }

    function rebaseAfterFilterChange() {
        previousFilteredCount = filteredCount
        if (followLive)
            scrollToLatest()
    }

    function scrollToLatest() {
        if (filteredCount > 0)
            timelineList.positionViewAtEnd()
    }

    function toggleFollowLive() {
        followLive = !followLive
        if (followLive) {
            unseenEventCount = 0
            Qt.callLater(scrollToLatest)
        }
    }

    function activate() {
        rebuildDomainFilterModel()
        previousFilteredCount = filteredCount
        unseenEventCount = 0
        Qt.callLater(() => {
            if (followLive)
                scrollToLatest()
        })
    }

    function afterTimelineChange() {
        rebuildDomainFilterModel()
        resetAfterFilterChange()
    }

    function clearView() {
        if (timeline && typeof timeline.clearView === "function") {
            timeline.clearView()
            unseenEventCount = 0
            previousFilteredCount = 0
            actionMessage = qsTr("View cleared. The append-only evidence timeline was not deleted.")
        } else {
            actionMessage = qsTr("Clear view is not available for this recorder model.")
        }
        actionTimer.restart()
    }

    function openCookieDetails(row) {
        selectedDetailSummary = CookieDetails.liveSummary(row)
        selectedDetailText = buildCookieDetailText(row)
        detailActionMessage = ""
        cookieDetailsDialog.open()
    }

    function copyAllCookieDetails() {
        cookieDetailsDialog.copyAll()
    }

    function eventLabel(value) {
        const type = safeText(value).toUpperCase()
        if (type === "EXISTING_AT_SESSION_START")
            return qsTr("EXISTING")
        if (type === "PRESENT_IN_STARTUP_SNAPSHOT")
            return qsTr("SNAPSHOT")
        return type.replace(/_/g, " ")
    }

    function accentColor(value) {
        const type = safeText(value).toUpperCase()
        const fixed = { ADDED: "#4DBD8B", UPDATED: "#F9C712", REMOVED: "#F06A73",
                        UNCHANGED: "#B58AE6" }
        if (fixed[type] !== undefined)
            return fixed[type]
        return type.indexOf("EXISTING") >= 0 || type.indexOf("SNAPSHOT") >= 0 ? "#73A9E6"
                                                                              : "#8AA0BF"
    }

    function eventColor(value) {
        return screenshotMode ? panelTheme.primaryText : accentColor(value)
    }

    function eventTextColor(value) {
        if (screenshotMode)
            return panelTheme.primaryText
        const accent = accentColor(value)
        return accent === "#F9C712" ? "#D8E5F7" : accent
    }

    function displayTimestamp(value) {
        const text = safeText(value)
        if (text.length === 0)
            return qsTr("Unknown time")
        const time = new Date(text)
        if (isNaN(time.getTime()))
            return text
        return time.toISOString().replace("T", " ").replace(/Z$/, " UTC")
    }

    function displayedValue(currentValue, previousValue, eventType) {
        const current = safeText(currentValue)
        if (current.length === 0 && safeText(eventType).toUpperCase() === "REMOVED")
            return safeText(previousValue)
        return current
    }

    function cookieFlags(sessionCookie, secure, effectiveSecure, httpOnly, sameSite, expiresUtc,
                         priority, partitioned, sourceScheme, sourcePort) {
        let flags = [sessionCookie === true ? qsTr("Session") : qsTr("Persistent")]
        if (secure === true)
            flags.push("Secure")
        else if (effectiveSecure === true)
            flags.push(qsTr("Effective secure"))
        if (httpOnly === true)
            flags.push("HttpOnly")
        if (safeText(sameSite).length > 0)
            flags.push("SameSite=" + safeText(sameSite))
        if (safeText(priority).length > 0)
            flags.push(qsTr("Priority") + "=" + safeText(priority))
        if (partitioned === true)
            flags.push("Partitioned")
        if (safeText(sourceScheme).length > 0) {
            const port = Number(sourcePort)
            flags.push(qsTr("Source") + "=" + safeText(sourceScheme)
                       + (sourcePort !== undefined && sourcePort !== null && port >= 0
                          ? ":" + port : ""))
        }
        if (sessionCookie !== true && safeText(expiresUtc).length > 0)
            flags.push(qsTr("Expires") + " " + displayTimestamp(expiresUtc))
        return flags.join("  \u00B7  ")
    }

    padding: 0
    focus: true

    Keys.onEscapePressed: (event) => {
        if (cookieDetailsDialog.opened)
            cookieDetailsDialog.close()
        else
            panel.closeRequested()
        event.accepted = true
    }

    onTimelineChanged: Qt.callLater(afterTimelineChange)
    onFilteredCountChanged: noteFilteredCount()
    onVisibleChanged: {
        if (visible)
            activate()
        else if (cookieDetailsDialog.opened)
            cookieDetailsDialog.close()
    }
    Component.onCompleted: rebuildDomainFilterModel()

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: panel.screenshotMode
    }

    ModelReader {
        id: reader
        model: panel.timeline
    }

    Connections {
        target: panel.timeline
        ignoreUnknownSignals: true
        // A burst of new domains leads to one rebuild.
        function onDomainsChanged() { Qt.callLater(panel.rebuildDomainFilterModel) }
    }

    Timer {
        id: actionTimer
        interval: 5000
        onTriggered: panel.actionMessage = ""
    }

    ListModel {
        id: eventFilterModel
        ListElement { label: qsTr("All events"); value: "" }
        ListElement { label: qsTr("Added"); value: "ADDED" }
        ListElement { label: qsTr("Updated"); value: "UPDATED" }
        ListElement { label: qsTr("Removed"); value: "REMOVED" }
        ListElement { label: qsTr("Unchanged write"); value: "UNCHANGED" }
        ListElement { label: qsTr("Startup snapshot"); value: "PRESENT_IN_STARTUP_SNAPSHOT" }
    }

    ListModel {
        id: profileFilterModel
        ListElement { label: qsTr("All profiles"); value: "" }
        ListElement { label: qsTr("Main"); value: "main" }
        ListElement { label: qsTr("Split"); value: "split" }
    }

    ListModel {
        id: domainFilterModel
    }

    SortFilterProxyModel {
        id: filteredTimeline
        objectName: "filteredTimeline"
        model: panel.timeline

        onRowsInserted: panel.countFilteredRows()
        onRowsRemoved: panel.countFilteredRows()
        onModelReset: panel.countFilteredRows()
        onLayoutChanged: panel.countFilteredRows()

        FunctionFilter {
            id: timelineFilter

            property string query: panel.searchNeedle
            property string selectedDomain: panel.domainFilterValue.toLowerCase()
            property string selectedEvent: panel.eventFilterValue.toUpperCase()
            property string selectedProfile: panel.profileFilterValue.toLowerCase()

            roleNames: ["eventType", "profileId", "domain", "name", "value", "previousValue",
                        "path", "changeCause", "partitionKey", "priority", "sourceScheme",
                        "sourceType"]

            onQueryChanged: invalidate()
            onSelectedDomainChanged: invalidate()
            onSelectedEventChanged: invalidate()
            onSelectedProfileChanged: invalidate()

            function filter(data) {
                const text = value => value === undefined || value === null ? "" : String(value)
                const type = text(data.eventType).toUpperCase()
                if (selectedEvent !== "" && type !== selectedEvent
                        && !(selectedEvent === "PRESENT_IN_STARTUP_SNAPSHOT"
                             && (type.indexOf("SNAPSHOT") >= 0 || type.indexOf("EXISTING") >= 0)))
                    return false
                const profile = text(data.profileId).toLowerCase()
                if (selectedProfile !== "" && profile !== selectedProfile)
                    return false
                if (selectedDomain !== "" && text(data.domain).toLowerCase() !== selectedDomain)
                    return false
                if (query === "")
                    return true
                const searched = [type, profile, text(data.domain), text(data.path),
                                  text(data.name), text(data.value), text(data.previousValue),
                                  text(data.changeCause), text(data.partitionKey),
                                  text(data.priority), text(data.sourceScheme),
                                  text(data.sourceType)]
                return searched.join(" ").toLowerCase().indexOf(query) >= 0
            }
        }
    }

    background: Rectangle {
        radius: panel.compactLayout ? 8 : 16
        border.width: 1
        border.color: panelTheme.border
        gradient: Gradient {
            GradientStop { position: 0.0; color: panelTheme.gradientStart }
            GradientStop { position: 0.2; color: panelTheme.panelBackground }
            GradientStop { position: 1.0; color: panelTheme.gradientEnd }
        }
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: panel.compactLayout ? 12 : 20
            spacing: panel.compactLayout ? 8 : 12

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                spacing: 12

                Text {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    text: qsTr("COOKIE TIMELINE")
                    color: panelTheme.primaryText
                    font.pixelSize: 20
                    font.bold: true
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                PanelCloseButton {
                    objectName: "closeButton"
                    toolTipText: qsTr("Close cookie timeline")
                    screenshotMode: panel.screenshotMode
                    onClicked: panel.closeRequested()
                }
            }

            FilterBar {
                id: filterBar
                Layout.fillWidth: true
                Layout.preferredHeight: panel.compactLayout ? 174 : 42
                compact: panel.compactLayout

                PanelSearchField {
                    id: searchField
                    objectName: "searchField"
                    Layout.columnSpan: panel.compactLayout ? 2 : 1
                    Layout.fillWidth: true
                    Layout.minimumWidth: panel.compactLayout ? 0 : 280
                    Layout.preferredHeight: 32
                    placeholderText: qsTr("Search event, profile, domain, cookie name or value")
                    Accessible.name: qsTr("Search cookie events")
                    clearButtonName: qsTr("Clear cookie search")
                    screenshotMode: panel.screenshotMode
                    onTextChanged: panel.resetAfterFilterChange()
                }

                QuillonCombo {
                    id: domainFilter
                    objectName: "domainFilter"
                    Layout.columnSpan: panel.compactLayout ? 2 : 1
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 190
                    Layout.preferredHeight: 42
                    model: domainFilterModel
                    textRole: "label"
                    valueRole: "value"
                    placeholderText: qsTr("Domain")
                    Accessible.name: qsTr("Cookie domain filter")
                    screenshotMode: panel.screenshotMode
                    delegate: CompactFilterItem {
                        combo: domainFilter
                        screenshotMode: panel.screenshotMode
                    }
                    onCurrentIndexChanged: if (!panel.rebuildingDomains) panel.takeDomainSelection()
                }

                QuillonCombo {
                    id: eventFilter
                    objectName: "eventFilter"
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 160
                    Layout.preferredHeight: 42
                    model: eventFilterModel
                    textRole: "label"
                    valueRole: "value"
                    placeholderText: qsTr("Event")
                    Accessible.name: qsTr("Event filter")
                    screenshotMode: panel.screenshotMode
                    delegate: CompactFilterItem {
                        combo: eventFilter
                        screenshotMode: panel.screenshotMode
                    }
                    onCurrentIndexChanged: panel.resetAfterFilterChange()
                }

                QuillonCombo {
                    id: profileFilter
                    objectName: "profileFilter"
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 140
                    Layout.preferredHeight: 42
                    model: profileFilterModel
                    textRole: "label"
                    valueRole: "value"
                    placeholderText: qsTr("Profile")
                    Accessible.name: qsTr("Profile filter")
                    screenshotMode: panel.screenshotMode
                    delegate: CompactFilterItem {
                        combo: profileFilter
                        screenshotMode: panel.screenshotMode
                    }
                    onCurrentIndexChanged: panel.resetAfterFilterChange()
                }

                FollowLiveButton {
                    objectName: "followLiveButton"
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 168
                    Layout.preferredHeight: 34
                    following: panel.followLive
                    unseenCount: panel.unseenEventCount
                    screenshotMode: panel.screenshotMode
                    onClicked: panel.toggleFollowLive()
                }

                XAPTDialogButton {
                    id: clearViewButton
                    objectName: "clearViewButton"
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 112
                    Layout.preferredHeight: 34
                    text: qsTr("CLEAR VIEW")
                    enabled: !!panel.timeline && panel.filteredCount > 0
                    screenshotMode: panel.screenshotMode
                    onClicked: panel.clearView()

                    RRToolTip {
                        text: qsTr("Clears only GUI rows; recorded evidence remains intact.")
                        below: true
                        delay: 400
                        screenshotMode: panel.screenshotMode
                        visible: clearViewButton.hovered
                    }
                }
            }

            Rectangle {
                id: tableFrame
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 9
                color: panelTheme.surface
                border.width: 1
                border.color: panelTheme.softBorder
                clip: true

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 34
                        radius: 8
                        color: panelTheme.raisedSurface

                        // Square lower corners under the rounded top ones.
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: parent.radius
                            color: parent.color
                        }

                        Row {
                            anchors.fill: parent

                            Repeater {
                                model: [
                                    { title: qsTr("OBSERVED (UTC)"), width: panel.timeColumnWidth },
                                    { title: qsTr("EVENT"), width: panel.eventColumnWidth },
                                    { title: qsTr("PROFILE"), width: panel.profileColumnWidth },
                                    { title: qsTr("DOMAIN"), width: panel.domainColumnWidth },
                                    { title: qsTr("COOKIE NAME"), width: panel.nameColumnWidth },
                                    { title: qsTr("VALUE"), width: panel.valueColumnWidth }
                                ]

                                HeaderCell {
                                    required property var modelData
                                    width: modelData.width
                                    text: modelData.title
                                    screenshotMode: panel.screenshotMode
                                }
                            }
                        }
                    }

                    ListView {
                        id: timelineList
                        objectName: "timelineList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        reuseItems: true
                        cacheBuffer: 400
                        model: filteredTimeline
                        delegate: CookieTimelineRow {
                            timelinePanel: panel
                            theme: panelTheme
                        }

                        ScrollBar.vertical: PanelScrollBar {
                            screenshotMode: panel.screenshotMode
                        }
                    }
                }

                Column {
                    objectName: "emptyState"
                    anchors.centerIn: parent
                    width: Math.min(520, tableFrame.width - 60)
                    spacing: 7
                    visible: panel.filteredCount === 0

                    Text {
                        objectName: "emptyTitle"
                        width: parent.width
                        text: panel.timeline ? qsTr("NO COOKIE EVENTS IN VIEW")
                                             : qsTr("COOKIE RECORDER NOT CONNECTED")
                        color: panelTheme.faintText
                        font.pixelSize: 15
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                    }

                    Text {
                        objectName: "emptyHint"
                        width: parent.width
                        text: !panel.timeline
                              ? qsTr("Pass the cookieTimeline model when showing this panel.")
                              : panel.filtersActive
                                ? qsTr("Change or clear the active filters to see other events.")
                                : qsTr("New cookie changes will appear here while browsing.")
                        color: panelTheme.disabledText
                        font.pixelSize: 11
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                }
            }

            TimelineFooter {
                objectName: "footer"
                Layout.fillWidth: true
                errorText: panel.recorderError
                messageText: panel.actionMessage
                screenshotMode: panel.screenshotMode
            }
        }
    }

    DetailsPopup {
        id: cookieDetailsDialog
        objectName: "cookieDetailsDialog"
        title: qsTr("COOKIE EVENT DETAILS")
        closeButtonText: qsTr("Close details")
        copiedMessage: qsTr("Complete cookie details copied to clipboard.")
        screenshotMode: panel.screenshotMode
        onClosed: if (panel.visible) panel.forceActiveFocus()
    }
}
