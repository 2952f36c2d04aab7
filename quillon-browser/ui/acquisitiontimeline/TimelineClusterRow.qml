import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic

// One event of a cluster list: its icon, type, description, context and observed time, each
// a line of plain text. The selected event's row carries a stripe in its source's colour.
Button {
    id: groupTableRow

    required property var panel
    required property Item timeline
    required property int index

    readonly property var event: panel.events[index]
    readonly property string source: field("source")
    readonly property bool selected: timeline.eventStableId(event) !== ""
                                     && timeline.eventStableId(event) === timeline.selectedStableId
    readonly property bool current: ListView.isCurrentItem && ListView.view !== null
                                    && ListView.view.activeFocus

    function field(key) {
        return panel.fieldText(event, key)
    }

    function accessibleName() {
        return [timeline.sourceLabel(source), field("subtype"), field("title"), field("secondary"),
                field("domainOrHost"), field("profile"), field("timestampUtc")].join(", ")
    }

    component TwoLines: Column {
        property string first: ""
        property string second: ""
        property bool firstBold: false

        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        height: 34

        Text {
            width: parent.width
            text: parent.first
            color: "#D8E5F7"
            font.pixelSize: groupTableRow.timeline.bodyFontSize
            font.bold: parent.firstBold
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: parent.second
            color: "#8AA0BF"
            font.pixelSize: groupTableRow.timeline.secondaryFontSize
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
    }

    objectName: "groupTableRow"
    height: 52
    leftPadding: panel.rowHorizontalPadding
    rightPadding: panel.rowHorizontalPadding
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName()

    background: Rectangle {
        objectName: "groupTableRowBackground"
        color: groupTableRow.selected ? "#213F68"
             : groupTableRow.pressed ? "#284A79"
             : groupTableRow.hovered || groupTableRow.current ? "#1A355A"
             : groupTableRow.index % 2 === 1 ? "#0D1D32" : "#10233C"

        Rectangle {
            objectName: "selectionStripe"
            visible: groupTableRow.selected
            width: 3
            height: parent.height
            color: groupTableRow.timeline.sourceColor(groupTableRow.source)
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#203957"
        }
    }

    contentItem: Row {
        id: cells
        spacing: groupTableRow.panel.columnSpacing

        EventIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: groupTableRow.panel.iconColumnWidth
            height: 30
            eventSource: groupTableRow.source
            iconKey: groupTableRow.field("iconKey")
        }
        TwoLines {
            objectName: "typeCell"
            width: groupTableRow.panel.typeColumnWidth
            first: groupTableRow.timeline.sourceLabel(groupTableRow.source)
            second: groupTableRow.field("subtype")
            firstBold: true
        }
        TwoLines {
            objectName: "eventCell"
            width: Math.max(0, cells.width - groupTableRow.panel.fixedColumnsWidth())
            first: groupTableRow.timeline.safeText(groupTableRow.field("title"),
                                                   groupTableRow.field("subtype"))
            second: groupTableRow.timeline.safeText(groupTableRow.field("secondary"),
                                                    groupTableRow.field("domainOrHost"))
        }
        TwoLines {
            objectName: "contextCell"
            visible: groupTableRow.panel.showContextColumn
            width: groupTableRow.panel.contextColumnWidth
            first: groupTableRow.timeline.safeText(groupTableRow.field("domainOrHost"), "—")
            second: groupTableRow.field("profile")
        }
        Text {
            objectName: "timeCell"
            width: groupTableRow.panel.timestampColumnWidth
            height: cells.height
            text: groupTableRow.field("timestampUtc")
            color: "#8AA0BF"
            font.family: groupTableRow.timeline.monospaceFontFamily
            font.pixelSize: groupTableRow.timeline.bodyFontSize
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
        }
    }
}
