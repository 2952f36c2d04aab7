import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic

// The events of a group as a small floating table below its marker, or above it where there
// is no room below. Shown by state alone: while the screen is visible and its marker's
// cluster is the open one. A row, or Return on the current row, selects its event.
Popup {
    id: groupTablePanel

    required property Item timeline
    required property Item marker

    property bool keyboardMode: false
    readonly property var events: marker.events
    // Taken again whenever the list is shown: any change of the track hides it.
    readonly property point anchorInOverlay: visible && parent
        ? marker.mapToItem(parent, marker.width / 2, marker.height + 8) : Qt.point(0, 0)

    readonly property int scrollBarWidth: 10
    readonly property int scrollBarGap: 4
    readonly property int scrollBarGutter: scrollBarWidth + scrollBarGap
    readonly property int rowHorizontalPadding: 8
    readonly property int columnSpacing: 7
    readonly property int iconColumnWidth: 28
    readonly property int typeColumnWidth: 120
    readonly property int contextColumnWidth: 150
    readonly property int timestampColumnWidth: 196
    readonly property bool showContextColumn: width >= 680

    function focusFirstRow() {
        groupTableList.currentIndex = 0
        groupTableList.positionViewAtIndex(0, ListView.Beginning)
        groupTableList.forceActiveFocus()
    }

    function activateRow(row) {
        timeline.selectEvent(events[row])
        timeline.closeCluster()
        marker.button.forceActiveFocus()
    }

    function fieldText(event, key) {
        return timeline.safeText(event ? event[key] : undefined)
    }

    objectName: "groupTablePanel"
    parent: Overlay.overlay
    visible: timeline.visible && marker.clusterOpen && events.length > 1
    modal: false
    closePolicy: Popup.NoAutoClose
    focus: keyboardMode
    padding: 1
    width: parent ? Math.min(parent.width - 16,
                             Math.min(800, Math.max(540, 0.55 * timeline.timelineAxis.width)))
                  : 540
    height: Math.min(380, 52 * events.length + 64)
    x: parent ? Math.max(8, Math.min(parent.width - width - 8, anchorInOverlay.x - width / 2)) : 0
    // Never shortened to fit: with room on neither side it runs past the window's bottom.
    y: !parent ? 0
       : anchorInOverlay.y + height + 8 <= parent.height ? anchorInOverlay.y
       : Math.max(8, anchorInOverlay.y - marker.height - height - 16)

    onVisibleChanged: if (!visible) keyboardMode = false

    background: Rectangle {
        radius: 8
        color: "#10233C"
        border.width: 1
        border.color: "#4F6F9A"
    }

    component HeaderText: Text {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        color: "#8AA0BF"
        font.pixelSize: groupTablePanel.timeline.secondaryFontSize
        font.bold: true
        elide: Text.ElideRight
    }

    contentItem: Column {
        spacing: 0

        PanelListHeader {
            objectName: "groupTableTitleBar"
            width: parent.width
            height: 32
            radius: 7
            color: "#1A355A"

            Text {
                objectName: "groupTableTitle"
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                verticalAlignment: Text.AlignVCenter
                text: qsTranslate("AcquisitionTimeline", "%1 events · %2")
                      .arg(groupTablePanel.events.length)
                      .arg(groupTablePanel.timeline.clusterTimeText(groupTablePanel.marker.cluster))
                color: "#D8E5F7"
                font.pixelSize: groupTablePanel.timeline.bodyFontSize
                font.bold: true
                elide: Text.ElideMiddle
            }
        }

        Rectangle {
            objectName: "groupTableHeader"
            width: parent.width
            height: 28
            color: "#132947"

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#315783"
            }
            Row {
                id: headerCells
                x: groupTablePanel.rowHorizontalPadding
                width: parent.width - groupTablePanel.rowHorizontalPadding
                       - groupTablePanel.rowHorizontalPadding - groupTablePanel.scrollBarGutter
                height: parent.height
                spacing: groupTablePanel.columnSpacing

                Item {
                    width: groupTablePanel.iconColumnWidth
                    height: parent.height
                }
                HeaderText {
                    width: groupTablePanel.typeColumnWidth
                    text: qsTranslate("AcquisitionTimeline", "TYPE")
                }
                HeaderText {
                    objectName: "eventHeader"
                    width: Math.max(0, headerCells.width - groupTablePanel.fixedColumnsWidth())
                    text: qsTranslate("AcquisitionTimeline", "EVENT")
                }
                HeaderText {
                    visible: groupTablePanel.showContextColumn
                    width: groupTablePanel.contextColumnWidth
                    text: qsTranslate("AcquisitionTimeline", "CONTEXT")
                }
                HeaderText {
                    width: groupTablePanel.timestampColumnWidth
                    horizontalAlignment: Text.AlignRight
                    text: qsTranslate("AcquisitionTimeline", "OBSERVED UTC")
                }
            }
        }

        ListView {
            id: groupTableList
            objectName: "groupTableList"

            // The current row, by the keys; rows outside the cluster do nothing.
            function activateCurrentEvent() {
                if (currentIndex < 0 || currentIndex >= groupTablePanel.events.length)
                    return
                groupTablePanel.activateRow(currentIndex)
            }

            function moveCurrent(step) {
                currentIndex = Math.max(0, Math.min(count - 1, currentIndex + step))
                positionViewAtIndex(currentIndex, ListView.Contain)
            }

            width: parent.width
            height: parent.height - 60
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: true
            reuseItems: true
            model: groupTablePanel.events.length
            Accessible.role: Accessible.List
            Accessible.name: qsTranslate("AcquisitionTimeline", "Events in timeline cluster")

            Keys.onPressed: event => {
                switch (event.key) {
                case Qt.Key_Up:
                    moveCurrent(-1)
                    break
                case Qt.Key_Down:
                    moveCurrent(1)
                    break
                case Qt.Key_Return:
                case Qt.Key_Enter:
                    activateCurrentEvent()
                    break
                case Qt.Key_Escape:
                    groupTablePanel.timeline.closeCluster()
                    groupTablePanel.marker.button.forceActiveFocus()
                    break
                default:
                    return
                }
                event.accepted = true
            }

            ScrollBar.vertical: ScrollBar {
                objectName: "groupTableScrollBar"
                policy: ScrollBar.AsNeeded
                // The style leaves the bar visible and fades its handle out while the rows
                // fit; this handle never fades, so the bar itself goes.
                visible: size < 1.0
                width: groupTablePanel.scrollBarWidth
                contentItem: Rectangle {
                    implicitWidth: 5
                    implicitHeight: 30
                    radius: 3
                    color: "#4F6F9A"
                }
            }

            delegate: TimelineClusterRow {
                panel: groupTablePanel
                timeline: groupTablePanel.timeline
                width: Math.max(0, ListView.view.width - groupTablePanel.scrollBarGutter)
                onClicked: groupTablePanel.activateRow(index)
            }
        }
    }

    // The type, context and time columns with the spacing between all columns of a row.
    function fixedColumnsWidth() {
        const columns = showContextColumn ? 5 : 4
        return iconColumnWidth + typeColumnWidth + timestampColumnWidth
            + (showContextColumn ? contextColumnWidth : 0) + (columns - 1) * columnSpacing
    }
}
