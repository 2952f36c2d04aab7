import QtQuick
import QtQuick.Controls

// One cluster on the track: a round button with the first event's icon and, for a group, the
// count of its events. Activating a single event's marker selects the event; a group's opens
// its list of events, and the pointer entering it opens the list without taking the focus.
Item {
    id: markerDelegate

    required property Item timeline
    required property Item axis
    required property int index

    readonly property var cluster: timeline.displayClusters[index]
    readonly property var events: cluster ? cluster.events : []
    readonly property var firstEvent: events.length > 0 ? events[0] : ({})
    readonly property bool grouped: events.length > 1
    readonly property bool clusterOpen: cluster !== undefined
        && timeline.expandedClusterId === timeline.safeText(cluster.clusterId)
    readonly property bool selectedCluster: timeline.clusterContains(cluster,
                                                                     timeline.selectedStableId)
    readonly property string firstSource: timeline.safeText(firstEvent.source)
    readonly property alias button: clusterButton

    objectName: "clusterMarker"
    x: (cluster ? cluster.pixelX : 0) - width / 2
    y: axis.baselineY - 52
    width: 46
    height: 46
    z: clusterOpen ? 200 : selectedCluster ? 120 : 20

    function activate() {
        timeline.openCluster(cluster)
        if (!grouped)
            return
        groupTablePanel.keyboardMode = true
        Qt.callLater(handOverFocus)
    }

    // One turn after the activation, and only while its list is still the open one.
    function handOverFocus() {
        if (clusterOpen)
            groupTablePanel.focusFirstRow()
    }

    function toolTipText() {
        const time = timeline.clusterTimeText(cluster)
        if (!grouped)
            return timeline.safeText(firstEvent.title) + "\n" + time
        return qsTranslate("AcquisitionTimeline", "%1 events\n%2\nActivate to show event table")
            .arg(events.length).arg(time)
    }

    AbstractButton {
        id: clusterButton
        objectName: "clusterButton"
        anchors.fill: parent
        padding: 0
        z: 210
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus

        Accessible.role: Accessible.Button
        Accessible.name: markerDelegate.grouped
            ? qsTranslate("AcquisitionTimeline", "%1 events, %2")
                .arg(markerDelegate.events.length)
                .arg(markerDelegate.timeline.clusterTimeText(markerDelegate.cluster))
            : markerDelegate.timeline.sourceLabel(markerDelegate.firstSource) + ", "
                + markerDelegate.timeline.safeText(markerDelegate.firstEvent.title) + ", "
                + markerDelegate.timeline.clusterTimeText(markerDelegate.cluster)
        Accessible.description: markerDelegate.grouped
            ? qsTranslate("AcquisitionTimeline", "Activate to show this event group as a table")
            : qsTranslate("AcquisitionTimeline", "Activate to inspect complete event details")

        background: Rectangle {
            readonly property bool emphasised: markerDelegate.selectedCluster
                                               || clusterButton.visualFocus
            objectName: "clusterButtonBackground"
            radius: 23
            color: clusterButton.pressed ? "#284A79"
                 : markerDelegate.clusterOpen ? "#213F68" : "#10233C"
            border.width: emphasised ? 2 : 1
            border.color: emphasised ? "#EAF2FF"
                : markerDelegate.grouped ? "#7FA2D0"
                : markerDelegate.timeline.sourceColor(markerDelegate.firstSource)
        }

        contentItem: EventIcon {
            eventSource: markerDelegate.firstSource
            iconKey: markerDelegate.timeline.safeText(markerDelegate.firstEvent.iconKey)
            iconOpacity: markerDelegate.grouped ? 0.82 : 1
        }

        onClicked: markerDelegate.activate()

        // Plain text: an event's title is the acquisition's, shown as written.
        RRToolTip {
            text: markerDelegate.toolTipText()
            textFormat: Text.PlainText
            visible: clusterButton.hovered && !markerDelegate.clusterOpen
        }
    }

    // The count of a group's events; it takes no input, so the marker or the track beneath
    // it gets the pointer.
    Rectangle {
        objectName: "clusterCountBadge"
        visible: markerDelegate.grouped
        x: markerDelegate.width + 5 - width
        y: -6
        z: 230
        width: Math.max(20, countText.implicitWidth + 8)
        height: 20
        radius: 10
        color: "#D8E5F7"
        border.width: 1
        border.color: "#315783"

        Text {
            id: countText
            objectName: "clusterCount"
            anchors.centerIn: parent
            text: markerDelegate.events.length
            color: "#071426"
            font.pixelSize: markerDelegate.timeline.secondaryFontSize
            font.bold: true
        }
    }

    // Only the pointer's entry opens a group's list: a rebuild that brings a marker up under
    // the resting pointer would reopen the list it has just closed.
    HoverHandler {
        id: markerHover
        onHoveredChanged: {
            if (!hovered || !markerDelegate.grouped
                    || !markerDelegate.axis.pointerEntered(point.scenePosition))
                return
            groupTablePanel.keyboardMode = false
            markerDelegate.timeline.openCluster(markerDelegate.cluster)
        }
    }

    TimelineClusterList {
        id: groupTablePanel
        timeline: markerDelegate.timeline
        marker: markerDelegate
    }
}
