// The live TLS certificate timeline beside the browser: every certificate observation the
// recorder keeps, oldest first, narrowed by a search and host, event and profile filters,
// followed live or paused with a count of unseen rows, cleared from view without touching the
// evidence, and opened one by one in a popup that copies the observation's complete report.
// Rows, counters, hosts, status and error are the recorder's.
import QtQuick
import QtQuick.Layouts
import "TlsCertificateDetails.js" as CertificateDetails

TimelinePanel {
    id: panel

    readonly property string hostFilterValue: placeFilterValue
    readonly property string recorderStatus: modelText("status", "")

    readonly property real tableWidth: Math.max(compactLayout ? 480 : 900, listWidth - 14)
    timeColumnWidth: compactLayout ? 105 : 170
    eventColumnWidth: compactLayout ? 85 : 128
    profileColumnWidth: compactLayout ? 50 : 82
    readonly property real hostColumnWidth: compactLayout ? 105 : 210
    readonly property real statusColumnWidth: compactLayout ? 70 : 145
    readonly property real subjectColumnWidth:
        Math.max(compactLayout ? 65 : 120,
                 tableWidth - timeColumnWidth - eventColumnWidth - profileColumnWidth
                 - hostColumnWidth - statusColumnWidth)

    function rebuildHostFilterModel() {
        rebuildPlaceFilterModel()
    }

    function openCertificateDetails(row) {
        openDetails("#" + CertificateDetails.completeText(row.sequence) + " · "
                    + CertificateDetails.completeText(row.host) + " · "
                    + CertificateDetails.completeText(row.eventType),
                    CertificateDetails.buildDetails(row))
    }

    function eventLabel(value) {
        return safeText(value).toUpperCase().replace(/_/g, " ")
    }

    function summaryText() {
        const summary = qsTr("%1 captured · %2 first observed · %3 reobserved · %4 changed")
            .arg(modelText("totalObservationCount", 0)).arg(modelText("firstObservedCount", 0))
            .arg(modelText("reobservedCount", 0)).arg(modelText("changedCount", 0))
        return recorderStatus.length > 0 ? summary + " · " + recorderStatus : summary
    }

    function acceptsObservation(data, selection) {
        const text = safeText
        if (selection.selectedPlace !== ""
                && text(data.host).toLowerCase() !== selection.selectedPlace)
            return false
        if (selection.selectedEvent !== ""
                && text(data.eventType).toUpperCase() !== selection.selectedEvent)
            return false
        if (selection.selectedProfile !== ""
                && text(data.profileId).toLowerCase() !== selection.selectedProfile)
            return false
        if (selection.query === "")
            return true
        const searched = [data.eventType, data.profileId, data.url, data.host,
                          data.tlsProtocol, data.leafSubject, data.leafIssuer,
                          data.leafSha256, data.certificateStatus].map(text)
        return searched.join(" ").toLowerCase().indexOf(selection.query) >= 0
    }

    compactBelowWidth: 1120
    contentSpacing: 10
    title: qsTr("TLS CERTIFICATES")
    closeText: qsTr("Close TLS certificates")
    closeButton.objectName: "timelineCloseButton"
    summary: summaryText()
    compactFilterBarHeight: 176
    searchFieldHeight: 34
    searchFieldMinimumWidth: 260
    searchFieldAlignment: Qt.AlignBottom
    searchPlaceholder: qsTr("Search host, URL, certificate or fingerprint")
    searchName: qsTr("Search TLS certificate observations")
    clearSearchName: qsTr("Clear certificate search")
    placesProperty: "hosts"
    allPlacesLabel: qsTr("All hosts")
    placePlaceholder: qsTr("Host")
    placeFilterName: qsTr("Host filter")
    placeFilter.objectName: "hostFilter"
    eventFilterWidth: 150
    profileFilterWidth: 135
    clearedMessage: qsTr("View cleared. The certificate evidence was not deleted.")
    emptyStateWidth: 560
    notConnectedTitle: qsTr("CERTIFICATE RECORDER NOT CONNECTED")
    notConnectedHint: qsTr("Pass the TLS certificate timeline model when showing this panel.")
    nothingInViewTitle: qsTr("NO TLS CERTIFICATES IN VIEW")
    filteredOutHint: qsTr("Change or clear the active filters to see other observations.")
    awaitingRowsHint: qsTr("TLS certificate observations will appear here while browsing.")
    list.objectName: "certificateList"
    listName: qsTr("TLS certificate observations")
    footer.objectName: "messageStrip"
    // What the filter sees of a row (CertificateData).
    filterRoleNames: ["eventType", "profileId", "url", "host", "tlsProtocol", "leafSubject",
                      "leafIssuer", "leafSha256", "certificateStatus"]
    rowFilter: acceptsObservation
    ownColumns: [
        { title: qsTr("HOST"), width: hostColumnWidth },
        { title: qsTr("LEAF SUBJECT"), width: subjectColumnWidth },
        { title: qsTr("STATUS"), width: statusColumnWidth }
    ]
    rowDelegate: TlsCertificateTimelineRow {}
    detailsDialog.objectName: "certificateDetailsDialog"
    detailsDialog.title: qsTr("TLS CERTIFICATE DETAILS")
    detailsDialog.closeButtonText: qsTr("Close certificate details")
    detailsDialog.copiedMessage: qsTr("Complete TLS certificate evidence copied to clipboard.")
    detailsDialog.dialogName: qsTr("TLS certificate observation details")
    detailsDialog.textName: qsTr("Complete TLS certificate evidence")
    detailsDialog.copyButtonName: qsTr("Copy all TLS certificate details")
    detailsDialog.largestWidth: 1080
    detailsDialog.largestHeight: 840

    eventFilterModel: ListModel {
        ListElement { label: qsTr("All events"); value: "" }
        ListElement { label: qsTr("First observed"); value: "FIRST_OBSERVED" }
        ListElement { label: qsTr("Reobserved"); value: "REOBSERVED" }
        ListElement { label: qsTr("Changed"); value: "CHANGED" }
    }

    filterButtons: [
        PanelButton {
            objectName: "followLiveButton"
            Layout.fillWidth: panel.compactLayout
            Layout.preferredWidth: 146
            Layout.preferredHeight: 34
            labelSize: 9
            text: panel.followLive ? qsTr("PAUSE AUTO-SCROLL")
                                   : panel.unseenEventCount > 0
                                     ? qsTr("FOLLOW LIVE") + " (" + panel.unseenEventCount + ")"
                                     : qsTr("FOLLOW LIVE")
            Accessible.name: panel.followLive ? qsTr("Pause automatic scrolling")
                                              : qsTr("Follow live certificate observations")
            screenshotMode: panel.screenshotMode
            onClicked: panel.toggleFollowLive()
        },
        PanelButton {
            id: clearViewButton
            objectName: "clearViewButton"
            Layout.fillWidth: panel.compactLayout
            Layout.preferredWidth: 110
            Layout.preferredHeight: 34
            text: qsTr("CLEAR VIEW")
            Accessible.name: qsTr("Clear certificate view")
            enabled: !!panel.timeline && panel.filteredCount > 0
            screenshotMode: panel.screenshotMode
            onClicked: panel.clearView()

            RRToolTip {
                text: qsTr("Clears only GUI rows; recorded evidence remains intact.")
                below: true
                delay: 500
                screenshotMode: panel.screenshotMode
                visible: clearViewButton.hovered
            }
        }
    ]

    Connections {
        target: panel.timeline
        ignoreUnknownSignals: true
        function onHostsChanged() { panel.placesChanged() }
    }
}
