// One cookie event of the live cookie timeline: time, badge, profile, domain, name and value,
// and below them the sequence, the cookie's place and its attributes. A click opens its
// details. Rows are reused while the list scrolls, so nothing is kept from a former event.
import QtQuick

Rectangle {
    id: row

    required property var model
    required property int index
    property Item timelinePanel: null
    property QtObject theme: null
    readonly property bool screenshotMode: timelinePanel.screenshotMode

    objectName: "cookieRow"
    width: ListView.view ? ListView.view.width : 0
    height: 62
    color: rowPointer.hovered ? theme.timelineRowHoverSurface
                                 : index % 2 === 1 ? theme.alternateRow : theme.surface

    // Passive, so that the cells' own hover handlers see the pointer too.
    HoverHandler {
        id: rowPointer
        cursorShape: Qt.PointingHandCursor
    }

    MouseArea {
        anchors.fill: parent
        onClicked: row.timelinePanel.openCookieDetails(row.model)
    }

    Row {
        y: 7
        height: 26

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
    }

    Row {
        y: 34
        height: 22

        ElidedCell {
            objectName: "sequenceCell"
            width: row.timelinePanel.timeColumnWidth
            height: 22
            text: "#" + row.timelinePanel.safeText(row.model.sequence)
            color: row.theme.disabledText
            font.pixelSize: 10
            screenshotMode: row.screenshotMode
        }

        ElidedCell {
            objectName: "flagsCell"
            width: row.width - row.timelinePanel.timeColumnWidth
            height: 22
            text: row.timelinePanel.safeText(row.model.domain) + row.timelinePanel.safeText(row.model.path)
                  + "    " + row.timelinePanel.cookieFlags(row.model.sessionCookie, row.model.secure,
                                                   row.model.effectiveSecure, row.model.httpOnly,
                                                   row.model.sameSite, row.model.expiresUtc,
                                                   row.model.priority, row.model.partitioned,
                                                   row.model.sourceScheme, row.model.sourcePort)
            color: row.theme.blueMutedText
            font.pixelSize: 10
            screenshotMode: row.screenshotMode
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: row.theme.divider
    }
}
