// The CERTIFICATES tab of the evidence review: the TLS certificate observations of the
// acquisition's certificate artifact, read through the certificate review model, with each
// observation's complete evidence text.
import QtQuick
import "TlsCertificateDetails.js" as TlsCertificateDetails

ReviewPanel {
    id: review

    readonly property bool artifactExists: reviewModel !== null && reviewModel !== undefined
                                           && reviewModel.artifactExists === true

    function identityPart(value) {
        return value === undefined || value === null || value === "" || value === 0
               || value === false ? "" : String(value)
    }

    function orNone(value) {
        return value === undefined || value === null || String(value) === "" ? "—" : String(value)
    }

    // The first of the six cases that holds: [title, description].
    function emptyState() {
        if (!reviewModel)
            return [qsTr("CERTIFICATE REVIEW MODEL UNAVAILABLE"),
                    qsTr("The TLS certificate review model is not connected.")]
        if (!artifactExists)
            return [qsTr("CERTIFICATE EVIDENCE NOT COLLECTED"),
                    qsTr("This acquisition does not contain a TLS certificate evidence database.")]
        if (!modelAvailable)
            return [qsTr("CERTIFICATE EVIDENCE COULD NOT BE READ"),
                    modelError() !== "" ? modelError()
                    : qsTr("The certificate evidence database is missing data or is corrupt.")]
        if (modelNumber("totalCount", 0) === 0)
            return [qsTr("NO TLS CERTIFICATE OBSERVATIONS"),
                    qsTr("The evidence database is valid but contains no TLS certificate observations.")]
        if (filtersActive && modelNumber("filteredTotalCount", 0) === 0)
            return [qsTr("NO TLS CERTIFICATES IN VIEW"),
                    qsTr("Change or clear the active filters to see other observations.")]
        return [qsTr("NO TLS CERTIFICATES LOADED"),
                qsTr("No certificate records are available on the current page.")]
    }

    function emptyStateTitle() { return emptyState()[0] }
    function emptyStateDescription() { return emptyState()[1] }

    searchPlaceholder: qsTr("Search host, URL, certificate or fingerprint")
    searchAccessibleName: qsTr("Search TLS certificate observations")
    clearSearchAccessibleName: qsTr("Clear certificate search")
    hostFilterHint: qsTr("Host")
    hostFilterAccessibleName: qsTr("Host filter")
    hostFilterAllLabel: qsTr("All hosts")
    hostFilterPreferredWidth: 240
    keepHostOnRebuild: true
    eventEntries: [
        { label: qsTr("All events"), value: "" },
        { label: qsTr("First observed"), value: "FIRST_OBSERVED" },
        { label: qsTr("Reobserved"), value: "REOBSERVED" },
        { label: qsTr("Changed"), value: "CHANGED" }
    ]
    modelErrorName: "error"
    listCountName: "count"
    selectionKey: "sequence"
    listPreferredWidth: 390
    listMinimumWidth: 300
    listMaximumWidth: 560
    detailsMinimumWidth: 440
    emptyStateMinimumWidth: 140
    emptyStateMargin: 48
    placeholderMinimumWidth: 160
    listAccessibleName: qsTr("TLS certificate observations in chronological order")
    unavailableHeader: qsTr("Certificate evidence unavailable")
    emptyTitle: emptyStateTitle()
    emptyDescription: emptyStateDescription()
    emptyTitleColor: artifactExists && modelAvailable ? "#8AA0BF" : "#FF7B72"
    detailTitle: selectedRecord.host ? selectedRecord.host : qsTr("HOST UNAVAILABLE")
    detailSubtitle: "#" + valueText(selectedRecord.sequence) + " · "
                    + valueText(selectedRecord.eventType) + " · "
                    + valueText(selectedRecord.tlsProtocol)
    detailTitleWraps: true
    keyFieldWideWidth: 620
    keyFields: [
        { label: qsTr("Observed UTC"), value: orNone(selectedRecord.observedAtUtc), mono: true,
          wrap: true },
        { label: qsTr("Profile"), value: orNone(selectedRecord.profileId), wrap: true },
        { label: qsTr("Status"), value: orNone(selectedRecord.certificateStatus), wrap: true,
          color: selectedRecord.certificateHasError === true ? "#FF9B96" : "" },
        { label: qsTr("Validity"), value: orNone(selectedRecord.validFromUtc) + " — "
                                          + orNone(selectedRecord.validToUtc),
          mono: true, wrap: true }
    ]
    sectionTitle: qsTr("FULL TLS CERTIFICATE EVIDENCE")
    copyAccessibleName: qsTr("Copy all TLS certificate evidence")
    copiedMessage: qsTr("Complete TLS certificate evidence copied to clipboard.")
    detailsAccessibleName: qsTr("Complete TLS certificate evidence")
    placeholderTitle: qsTr("SELECT A TLS CERTIFICATE OBSERVATION")
    placeholderDescription: qsTr("Choose an observation from the chronological list to inspect the connection, both certificate chains and complete evidence JSON.")
    identityOf: function(record) {
        return [identityPart(record.runId), identityPart(record.profileId),
                identityPart(record.sequence), identityPart(record.host)].join("\u001F")
    }
    detailTextOf: function(record) { return TlsCertificateDetails.buildDetails(record) }

    rowDelegate: ReviewRow {
        id: row

        required property var sequence
        required property string eventType
        required property string profileId
        required property string observedAtUtc
        required property string url
        required property string host
        required property int port
        required property string tlsProtocol
        required property string leafSubject
        required property string leafIssuer
        required property string leafSha256
        required property string validFromUtc
        required property string validToUtc
        required property int chainLength
        required property var certificateStatus
        required property bool certificateHasError

        height: 68
        accessibleName: host + ", " + observedAtUtc + ", " + certificateStatus

        ReviewRowLine {
            leftText.text: row.host + (row.port > 0 ? ":" + row.port : "") + " · "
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
            leftText.text: row.leafSubject !== "" ? row.leafSubject : qsTr("(subject unavailable)")
            leftText.color: "#D8E5F7"
            leftText.font.pixelSize: 11
            leftText.font.bold: row.current
        }

        ReviewRowLine {
            leftText.text: row.tlsProtocol + " · " + row.certificateStatus
            leftText.color: row.certificateHasError ? "#FF9B96" : "#8AA0BF"
            leftText.font.pixelSize: 9
            rightText.text: "#" + row.sequence
                            + (row.profileId !== "" ? " · " + row.profileId.toUpperCase() : "")
            rightText.color: "#8AA0BF"
            rightText.font.pixelSize: 9
        }
    }
}
