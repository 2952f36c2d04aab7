// The COOKIES tab of the evidence review: the semantic cookie events of the acquisition's
// cookie artifact, read through the cookie review model, with each event's complete detail
// text.
import QtQuick
import "CookieDetails.js" as CookieDetails

ReviewPanel {
    id: review

    readonly property string domainFilterValue: hostFilterValue
    readonly property alias domainFilterModel: review.hostFilterModel

    function buildCookieDetailText(row) {
        return CookieDetails.buildReviewText(row)
    }

    function orNone(value) {
        return value === undefined || value === null || String(value) === "" ? "—" : String(value)
    }

    searchPlaceholder: qsTr("Search event, profile, domain, cookie name or value")
    searchAccessibleName: qsTr("Search cookie events")
    clearSearchAccessibleName: qsTr("Clear cookie search")
    hostFilterHint: qsTr("Domain")
    hostFilterAccessibleName: qsTr("Domain filter")
    hostFilterAllLabel: qsTr("All domains")
    eventEntries: [
        { label: qsTr("All events"), value: "" },
        { label: qsTr("Added"), value: "ADDED" },
        { label: qsTr("Updated"), value: "UPDATED" },
        { label: qsTr("Removed"), value: "REMOVED" },
        { label: qsTr("Unchanged write"), value: "UNCHANGED" },
        { label: qsTr("Startup snapshot"), value: "PRESENT_IN_STARTUP_SNAPSHOT" }
    ]
    listAccessibleName: qsTr("Cookie events in chronological order")
    unavailableHeader: qsTr("Cookie evidence unavailable")
    emptyTitle: !reviewModel || !modelAvailable ? qsTr("COOKIE EVIDENCE UNAVAILABLE")
                : filtersActive ? qsTr("NO COOKIE EVENTS IN VIEW") : qsTr("NO COOKIE EVENTS")
    emptyDescription: !reviewModel ? qsTr("Cookie review model is not available.")
                      : !modelAvailable ? modelError()
                      : filtersActive ? qsTr("Change or clear the active filters to see other events.")
                      : qsTr("The database is valid but contains no semantic cookie events.")
    emptyTitleColor: modelAvailable ? "#8AA0BF" : "#FF7B72"
    detailTitle: selectedRecord.domain ? selectedRecord.domain : qsTr("NO DOMAIN")
    detailSubtitle: "#" + valueText(selectedRecord.sequenceText) + " · "
                    + valueText(selectedRecord.eventType)
                    + (selectedRecord.cookieName ? " · " + selectedRecord.cookieName : "")
    keyFields: [
        { label: qsTr("Observed UTC"), value: orNone(selectedRecord.observedAtUtc), mono: true },
        { label: qsTr("Profile"), value: orNone(selectedRecord.profileId) },
        { label: qsTr("Change cause"), value: orNone(selectedRecord.changeCause) },
        { label: qsTr("Path"), value: orNone(selectedRecord.cookiePath), elideMiddle: true }
    ]
    sectionTitle: qsTr("FULL COOKIE EVENT DETAILS")
    copyAccessibleName: qsTr("Copy all cookie event details")
    copiedMessage: qsTr("Complete cookie evidence record copied to clipboard.")
    placeholderTitle: qsTr("SELECT A COOKIE EVENT")
    placeholderDescription: qsTr("Choose an event from the domain and time list to inspect its complete evidence record.")
    identityOf: function(record) {
        return valueText(record.runId) + "\u001F" + valueText(record.sequenceText)
    }
    detailTextOf: function(record) { return buildCookieDetailText(record) }

    rowDelegate: ReviewRow {
        id: row

        required property string sequenceText
        required property string observedAtUtc
        required property string eventType
        required property string cookieName
        required property string profileId
        required property string domain

        height: 58
        accessibleName: (domain !== "" ? domain : qsTr("No domain")) + ", " + observedAtUtc
                        + ", " + eventType + ", " + cookieName

        ReviewRowLine {
            leftText.text: (row.domain !== "" ? row.domain : qsTr("NO DOMAIN")) + " · "
                           + row.observedAtUtc
            leftText.font.family: "Consolas"
            leftText.font.pixelSize: 10
            leftText.color: row.current ? "#D8E5F7" : "#8AA0BF"
            rightText.text: row.eventType
            rightText.color: "#D8E5F7"
            rightText.font.pixelSize: 9
            rightText.font.bold: true
        }

        ReviewRowLine {
            leftText.text: row.cookieName !== "" ? row.cookieName : qsTr("(unnamed cookie)")
            leftText.color: "#D8E5F7"
            leftText.font.pixelSize: 11
            leftText.font.bold: row.current
            rightText.text: "#" + row.sequenceText
                            + (row.profileId !== "" ? " · " + row.profileId.toUpperCase() : "")
            rightText.color: "#8AA0BF"
            rightText.font.pixelSize: 9
        }
    }
}
