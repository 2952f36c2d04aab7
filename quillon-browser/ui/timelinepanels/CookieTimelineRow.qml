// One cookie event of the live cookie timeline: time, badge, profile, domain, name and value,
// and below them the sequence, the cookie's place and its attributes. A click opens its
// details. Rows are reused while the list scrolls, so nothing is kept from a former event.
import QtQuick

TimelineRow {
    id: row

    required property var model

    objectName: "cookieRow"
    sequence: model.sequence
    hoverColor: theme.timelineRowHoverSurface
    onDetailsWanted: timelinePanel.openCookieDetails(model)

    ElidedCell {
        objectName: "timeCell"
        width: row.timelinePanel.timeColumnWidth
        text: row.timelinePanel.displayTimestamp(row.model.observedAtUtc)
        color: row.theme.secondaryText
        screenshotMode: row.screenshotMode
    }

    Item {
        width: row.timelinePanel.eventColumnWidth
        height: 25

        Rectangle {
            objectName: "eventBadge"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(badgeLabel.implicitWidth + 16, row.timelinePanel.eventColumnWidth - 18)
            height: 22
            radius: 11
            color: row.screenshotMode
                   ? "transparent"
                   : "#1A" + String(row.timelinePanel.accentColor(row.model.eventType)).substring(1)
            border.width: 1
            border.color: row.timelinePanel.eventColor(row.model.eventType)

            Text {
                id: badgeLabel
                objectName: "eventBadgeLabel"
                anchors.centerIn: parent
                text: row.timelinePanel.eventLabel(row.model.eventType)
                font.pixelSize: 9
                font.bold: true
                color: row.timelinePanel.eventTextColor(row.model.eventType)
            }
        }
    }

    ElidedCell {
        objectName: "profileCell"
        width: row.timelinePanel.profileColumnWidth
        text: row.timelinePanel.safeText(row.model.profileId).toUpperCase()
        color: row.theme.mutedTextAlt
        font.bold: true
        screenshotMode: row.screenshotMode
    }

    ElidedCell {
        objectName: "domainCell"
        width: row.timelinePanel.domainColumnWidth
        text: row.timelinePanel.safeText(row.model.domain)
        color: row.theme.secondaryText
        screenshotMode: row.screenshotMode
    }

    ElidedCell {
        objectName: "nameCell"
        width: row.timelinePanel.nameColumnWidth
        text: row.timelinePanel.safeText(row.model.name)
        color: row.theme.primaryText
        font.bold: true
        screenshotMode: row.screenshotMode
    }

    ElidedCell {
        objectName: "valueCell"
        width: row.timelinePanel.valueColumnWidth
        text: row.timelinePanel.displayedValue(row.model.value, row.model.previousValue,
                                               row.model.eventType)
        color: row.theme.valueText
        font.family: "Consolas"
        screenshotMode: row.screenshotMode
    }

    secondLine: [
        ElidedCell {
            objectName: "flagsCell"
            width: row.width - row.timelinePanel.timeColumnWidth
            height: 22
            text: row.timelinePanel.safeText(row.model.domain)
                  + row.timelinePanel.safeText(row.model.path) + "    "
                  + row.timelinePanel.cookieFlags(row.model.sessionCookie, row.model.secure,
                                                  row.model.effectiveSecure, row.model.httpOnly,
                                                  row.model.sameSite, row.model.expiresUtc,
                                                  row.model.priority, row.model.partitioned,
                                                  row.model.sourceScheme, row.model.sourcePort)
            color: row.theme.blueMutedText
            font.pixelSize: 10
            screenshotMode: row.screenshotMode
        }
    ]
}
