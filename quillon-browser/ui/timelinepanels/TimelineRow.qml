// One row of a live timeline panel: a first line of cells under the table's columns and a
// second with the row's sequence under its time, a divider below, the pointer's hover tint and
// a click that opens the row's details. Rows are reused while the list scrolls, so a row
// document keeps nothing of a former row.
import QtQuick

Rectangle {
    id: row

    required property int index
    property var sequence
    readonly property Item timelinePanel: ListView.view ? ListView.view.timelinePanel : null
    readonly property QtObject theme: timelinePanel ? timelinePanel.panelTheme : null
    property color hoverColor: "transparent"
    default property alias firstLine: firstLine.data
    property alias secondLine: secondLine.data
    readonly property bool screenshotMode: timelinePanel.screenshotMode

    signal detailsWanted()

    width: ListView.view ? ListView.view.width : 0
    height: 62
    color: rowPointer.hovered ? hoverColor
                              : index % 2 === 1 ? theme.alternateRow : theme.surface

    // Passive, so that the cells' own hover handlers see the pointer too.
    HoverHandler {
        id: rowPointer
        cursorShape: Qt.PointingHandCursor
    }

    MouseArea {
        anchors.fill: parent
        onClicked: row.detailsWanted()
    }

    Row {
        id: firstLine
        y: 7
        height: 26
    }

    Row {
        id: secondLine
        y: 34
        height: 22

        ElidedCell {
            objectName: "sequenceCell"
            width: row.timelinePanel.timeColumnWidth
            height: 22
            text: "#" + row.timelinePanel.safeText(row.sequence)
            color: row.theme.disabledText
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
