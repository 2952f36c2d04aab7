// The live cookie timeline beside the browser: every cookie event the recorder records, oldest
// first, narrowed by a search and three filters, followed live or paused with a count of
// unseen rows, cleared from view without touching the evidence, and opened one by one in a
// popup that copies the event's complete text. The rows, domains and error are the recorder's.
import QtQuick
import QtQuick.Layouts
import "CookieDetails.js" as CookieDetails

TimelinePanel {
    id: panel

    readonly property string domainFilterValue: placeFilterValue

    readonly property real tableWidth: compactLayout ? Math.max(480, listWidth - 14)
                                                     : Math.max(760, listWidth - 14)
    timeColumnWidth: compactLayout ? 128 : 170
    eventColumnWidth: compactLayout ? 105 : 140
    profileColumnWidth: compactLayout ? 60 : 78
    readonly property real flexibleColumnWidth:
        Math.max(compactLayout ? 180 : 372,
                 tableWidth - timeColumnWidth - eventColumnWidth - profileColumnWidth)
    readonly property real domainColumnWidth: flexibleColumnWidth * 0.31
    readonly property real nameColumnWidth: flexibleColumnWidth * 0.25
    readonly property real valueColumnWidth: flexibleColumnWidth * 0.44

    function completeText(value) { return CookieDetails.completeText(value) }
    function booleanText(value) { return CookieDetails.liveBooleanText(value) }
    function addDetailField(lines, label, value) {
        CookieDetails.addDetailField(lines, label, value)
    }
    function addDetailBlock(lines, label, value) {
        CookieDetails.addDetailBlock(lines, label, value)
    }
    function buildCookieDetailText(row) { return CookieDetails.buildLiveText(row) }

    function rebuildDomainFilterModel() {
        rebuildPlaceFilterModel()
    }

    function openCookieDetails(row) {
        openDetails(CookieDetails.liveSummary(row), buildCookieDetailText(row))
    }

    function copyAllCookieDetails() {
        copyAllDetails()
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

    function acceptsCookie(data, selection) {
        const text = safeText
        const type = text(data.eventType).toUpperCase()
        const selectedEvent = selection.selectedEvent
        if (selectedEvent !== "" && type !== selectedEvent
                && !(selectedEvent === "PRESENT_IN_STARTUP_SNAPSHOT"
                     && (type.indexOf("SNAPSHOT") >= 0 || type.indexOf("EXISTING") >= 0)))
            return false
        const profile = text(data.profileId).toLowerCase()
        if (selection.selectedProfile !== "" && profile !== selection.selectedProfile)
            return false
        if (selection.selectedPlace !== ""
                && text(data.domain).toLowerCase() !== selection.selectedPlace)
            return false
        if (selection.query === "")
            return true
        const searched = [type, profile, text(data.domain), text(data.path),
                          text(data.name), text(data.value), text(data.previousValue),
                          text(data.changeCause), text(data.partitionKey),
                          text(data.priority), text(data.sourceScheme),
                          text(data.sourceType)]
        return searched.join(" ").toLowerCase().indexOf(selection.query) >= 0
    }

    title: qsTr("COOKIE TIMELINE")
    closeText: qsTr("Close cookie timeline")
    closeButton.objectName: "closeButton"
    searchPlaceholder: qsTr("Search event, profile, domain, cookie name or value")
    searchName: qsTr("Search cookie events")
    clearSearchName: qsTr("Clear cookie search")
    placesProperty: "domains"
    placesIgnoreCase: true
    allPlacesLabel: qsTr("All domains")
    placePlaceholder: qsTr("Domain")
    placeFilterName: qsTr("Cookie domain filter")
    placeFilter.objectName: "domainFilter"
    showingClearsUnseen: true
    // At the recorder's limit each new event still counts while paused: the removal of the
    // oldest row and the insertion are counted one by one.
    countsEachNotification: true
    clearedMessage: qsTr("View cleared. The append-only evidence timeline was not deleted.")
    notConnectedTitle: qsTr("COOKIE RECORDER NOT CONNECTED")
    notConnectedHint: qsTr("Pass the cookieTimeline model when showing this panel.")
    nothingInViewTitle: qsTr("NO COOKIE EVENTS IN VIEW")
    filteredOutHint: qsTr("Change or clear the active filters to see other events.")
    awaitingRowsHint: qsTr("New cookie changes will appear here while browsing.")
    list.objectName: "timelineList"
    footer.objectName: "footer"
    filterRoleNames: ["eventType", "profileId", "domain", "name", "value", "previousValue",
                      "path", "changeCause", "partitionKey", "priority", "sourceScheme",
                      "sourceType"]
    rowFilter: acceptsCookie
    ownColumns: [
        { title: qsTr("DOMAIN"), width: domainColumnWidth },
        { title: qsTr("COOKIE NAME"), width: nameColumnWidth },
        { title: qsTr("VALUE"), width: valueColumnWidth }
    ]
    rowDelegate: CookieTimelineRow {}
    detailsDialog.objectName: "cookieDetailsDialog"
    detailsDialog.title: qsTr("COOKIE EVENT DETAILS")
    detailsDialog.closeButtonText: qsTr("Close details")
    detailsDialog.copiedMessage: qsTr("Complete cookie details copied to clipboard.")

    eventFilterModel: ListModel {
        ListElement { label: qsTr("All events"); value: "" }
        ListElement { label: qsTr("Added"); value: "ADDED" }
        ListElement { label: qsTr("Updated"); value: "UPDATED" }
        ListElement { label: qsTr("Removed"); value: "REMOVED" }
        ListElement { label: qsTr("Unchanged write"); value: "UNCHANGED" }
        ListElement { label: qsTr("Startup snapshot"); value: "PRESENT_IN_STARTUP_SNAPSHOT" }
    }

    filterButtons: [
        FollowLiveButton {
            objectName: "followLiveButton"
            Layout.fillWidth: panel.compactLayout
            Layout.preferredWidth: 168
            Layout.preferredHeight: 34
            following: panel.followLive
            unseenCount: panel.unseenEventCount
            screenshotMode: panel.screenshotMode
            onClicked: panel.toggleFollowLive()
        },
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
    ]

    Connections {
        target: panel.timeline
        ignoreUnknownSignals: true
        function onDomainsChanged() { panel.placesChanged() }
    }
}
