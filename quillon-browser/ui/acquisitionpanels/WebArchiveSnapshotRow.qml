// One archived capture in the web archive panel's list: its UTC date and time with the
// recorded HTTP status, the captured page's address, its MIME type and the OPEN and COMPARE
// buttons. Every value comes from an outside archive and is shown as plain text. Rows are
// reused while the list scrolls, so all they show follows the current model entry.
import QtQuick
import QtQuick.Layouts

Rectangle {
    id: row

    required property var model
    required property int index
    property Item archivePanel: null
    property QtObject theme: null

    readonly property bool screenshotMode: archivePanel.screenshotMode
    readonly property string provider: textOf(model.provider)
    readonly property string captureTimestampUtc: textOf(model.captureTimestampUtc)
    readonly property string replayUrl: textOf(model.replayUrl)
    readonly property string originalUrl: textOf(model.originalUrl)
    readonly property string statusCode: textOf(model.statusCode)
    readonly property string mimeType: textOf(model.mimeType)
    readonly property bool highlighted: pointer.hovered || openButton.hovered
                                        || compareButton.hovered

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function activate() {
        archivePanel.snapshotActivated(provider, originalUrl, captureTimestampUtc, replayUrl)
    }

    objectName: "snapshotRow"
    width: ListView.view ? ListView.view.width : 0
    height: 88
    color: highlighted ? theme.rowHoverSurface : index % 2 === 1 ? theme.alternateRow
                                                                 : theme.surface

    Accessible.role: Accessible.ListItem
    Accessible.name: qsTr("Snapshot from %1 captured at %2").arg(provider).arg(captureTimestampUtc)
    Accessible.onPressAction: activate()

    HoverHandler {
        id: pointer
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 18
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 3

        // As high as the badge, so that rows with and without one line up.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            spacing: 7

            Text {
                objectName: "captureDate"
                text: row.archivePanel.captureDate(row.captureTimestampUtc)
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.bold: true
                color: row.highlighted ? row.theme.accent : row.theme.primaryText
            }

            Text {
                objectName: "captureTime"
                Layout.fillWidth: true
                text: row.archivePanel.captureTime(row.captureTimestampUtc)
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: row.theme.mutedText
                elide: Text.ElideRight
            }

            Rectangle {
                objectName: "statusBadge"
                visible: row.statusCode !== ""
                Layout.preferredWidth: statusText.implicitWidth + 12
                Layout.preferredHeight: 20
                radius: 5
                color: row.theme.successBackground
                border.width: 1
                border.color: row.theme.successBorder

                Text {
                    id: statusText
                    objectName: "statusCode"
                    anchors.centerIn: parent
                    text: row.statusCode
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    font.bold: true
                    color: row.theme.successText
                }
            }
        }

        Text {
            objectName: "originalUrl"
            Layout.fillWidth: true
            text: row.originalUrl
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: row.theme.secondaryText
            elide: Text.ElideMiddle
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 5

            Text {
                objectName: "mimeType"
                Layout.fillWidth: true
                text: row.mimeType !== "" ? row.mimeType : qsTr("Archived page")
                textFormat: Text.PlainText
                font.pixelSize: 9
                color: row.theme.subtleText
                elide: Text.ElideRight
            }

            WebArchiveButton {
                id: openButton
                objectName: "openButton"
                Layout.preferredWidth: Math.max(52, implicitWidth)
                Layout.preferredHeight: 24
                look: "snapshot"
                text: qsTr("OPEN")
                Accessible.name: qsTr("Open archived snapshot")
                screenshotMode: row.screenshotMode
                onClicked: row.activate()
            }

            WebArchiveButton {
                id: compareButton
                objectName: "compareButton"
                Layout.preferredWidth: Math.max(72, implicitWidth)
                Layout.preferredHeight: 24
                look: "snapshot"
                text: qsTr("COMPARE")
                Accessible.name: qsTr("Compare archived snapshot with current page")
                screenshotMode: row.screenshotMode
                onClicked: row.archivePanel.snapshotCompareRequested(
                               row.provider, row.originalUrl, row.captureTimestampUtc,
                               row.replayUrl)
            }
        }
    }
}
