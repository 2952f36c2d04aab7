// One certificate observation of the live certificate panel: time, event, profile, endpoint,
// leaf subject and status, and below them the sequence, protocol, issuer and leaf
// fingerprint. The row itself, with every role, is what its details are built from.
import QtQuick

TimelineRow {
    id: row

    required sequence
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
    required property string evidenceRecordJson

    objectName: "certificateRow"
    hoverColor: theme.rowHoverSurface
    Accessible.role: Accessible.ListItem
    Accessible.name: [host, observedAtUtc, timelinePanel.safeText(certificateStatus)].join(", ")
    Accessible.onPressAction: timelinePanel.openCertificateDetails(row)
    onDetailsWanted: timelinePanel.openCertificateDetails(row)

    ElidedCell {
        objectName: "timeCell"
        width: row.timelinePanel.timeColumnWidth
        text: row.timelinePanel.displayTimestamp(row.observedAtUtc)
        color: row.theme.secondaryText
        screenshotMode: row.screenshotMode
    }

    ElidedCell {
        objectName: "eventCell"
        width: row.timelinePanel.eventColumnWidth
        text: row.timelinePanel.eventLabel(row.eventType)
        color: row.theme.secondaryText
        font.bold: true
        screenshotMode: row.screenshotMode
    }

    ElidedCell {
        objectName: "profileCell"
        width: row.timelinePanel.profileColumnWidth
        text: row.profileId.toUpperCase()
        color: row.theme.mutedTextAlt
        font.bold: true
        screenshotMode: row.screenshotMode
    }

    ElidedCell {
        objectName: "hostCell"
        width: row.timelinePanel.hostColumnWidth
        text: row.host + (row.port > 0 ? ":" + row.port : "")
        color: row.theme.primaryText
        font.bold: true
        screenshotMode: row.screenshotMode
    }

    ElidedCell {
        objectName: "subjectCell"
        width: row.timelinePanel.subjectColumnWidth
        text: row.leafSubject
        color: row.theme.secondaryText
        screenshotMode: row.screenshotMode
    }

    ElidedCell {
        objectName: "statusCell"
        width: row.timelinePanel.statusColumnWidth
        text: row.timelinePanel.safeText(row.certificateStatus)
        color: row.certificateHasError ? row.theme.certificateErrorText
                                       : row.theme.secondaryText
        screenshotMode: row.screenshotMode
    }

    secondLine: [
        ElidedCell {
            objectName: "connectionCell"
            width: row.width - row.timelinePanel.timeColumnWidth
            height: 22
            text: row.tlsProtocol + " · " + qsTr("Issuer") + ": " + row.leafIssuer
                  + " · SHA-256 " + row.leafSha256
            color: row.theme.blueMutedText
            font.family: "Consolas"
            font.pixelSize: 10
            screenshotMode: row.screenshotMode
        }
    ]
}
