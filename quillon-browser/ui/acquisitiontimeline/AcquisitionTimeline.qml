import QtQuick
import "qrc:/AcquisitionTimelineScale.js" as TimelineScale

// The review's timeline of one finished acquisition: the acquisition's span on a UTC axis
// with a zoomable, pannable window into it, the events of the window grouped into clusters
// and the axis's tick marks. Every change of window, width, filter or model is funnelled into
// one rebuild on the next turn of the event loop.
Item {
    id: root

    property var timelineModel: null

    property real acquisitionStartMs: 0
    property real acquisitionEndMs: 1
    property real visibleStartMs: 0
    property real visibleEndMs: 1

    readonly property int titleFontSize: 15
    readonly property int sectionFontSize: 13
    readonly property int bodyFontSize: 12
    readonly property int secondaryFontSize: 11
    readonly property int badgeFontSize: 11
    // Where Consolas is not installed, every monospaced text of the screen uses this one.
    readonly property string monospaceFontFamily:
        Qt.fontFamilies().indexOf("Consolas") >= 0 ? "Consolas" : "DejaVu Sans Mono"

    property bool showCookies: true
    property bool showCertificates: true
    property bool showEvidence: true
    property bool showVideoEvents: true

    readonly property bool modelAvailable: modelBoolean("available", false)
    readonly property bool cookieAvailable: sourceAvailable("cookie")
    readonly property bool certificateAvailable: sourceAvailable("certificate")
    readonly property bool evidenceAvailable: sourceAvailable("evidence")
    readonly property bool videoEventsAvailable: sourceAvailable("video")

    readonly property real totalSpanMs: Math.max(1, acquisitionEndMs - acquisitionStartMs)
    readonly property real visibleSpanMs: Math.max(1, visibleEndMs - visibleStartMs)
    readonly property real minimumSpanMs: Math.min(totalSpanMs, 100)

    property var displayClusters: []
    property var tickMarks: []
    readonly property real tickLabelWidth: Math.ceil(tickTextMetrics.advanceWidth) + 8

    property string expandedClusterId: ""
    property string selectedStableId: ""
    property var selectedSummary: ({})
    property var selectedDetail: ({})
    property string selectedDetailText: ""
    property var selectedPreview: ({})
    property var selectedVideoClip: ({})
    property int previewRequestGeneration: 0
    property string actionMessage: ""
    readonly property bool hasSelection: selectedStableId !== ""

    // Model access: never throws, never undefined.

    function modelValue(propertyName, fallbackValue) {
        if (!timelineModel)
            return fallbackValue
        const value = TimelineScale.field(timelineModel, propertyName)
        return value === undefined || value === null ? fallbackValue : value
    }

    function modelBoolean(propertyName, fallbackValue) {
        return Boolean(modelValue(propertyName, fallbackValue))
    }

    function sourceAvailable(sourceName) {
        const entry = TimelineScale.field(modelValue("sourceCoverage", ({})), sourceName)
        return TimelineScale.field(entry, "available") === true
    }

    function safeText(candidate, fallbackValue) {
        return TimelineScale.safeText(candidate, fallbackValue)
    }

    function safeNumber(candidate, fallbackValue) {
        return TimelineScale.safeNumber(candidate, fallbackValue)
    }

    // The window.

    function axisWidth() {
        return timelineAxis.width
    }

    function initializeRange() {
        let start = safeNumber(modelValue("acquisitionStartUtcMs", 0), 0)
        let end = safeNumber(modelValue("acquisitionEndUtcMs", 0), 0)
        if (start <= 0 || end <= start) {
            if (!(start > 0))
                start = Date.now() - 1000
            if (!(end > start))
                end = start + 1000
        }
        acquisitionStartMs = start
        acquisitionEndMs = end
        visibleStartMs = start
        visibleEndMs = end
        expandedClusterId = ""
        clearSelection()
        scheduleRebuild()
    }

    function fitAll() {
        visibleStartMs = acquisitionStartMs
        visibleEndMs = acquisitionEndMs
        scheduleRebuild()
    }

    // A request that is not a pair of numbers leaves the window as it is.
    function setVisibleWindow(start, end) {
        if (!isFinite(start) || !isFinite(end))
            return
        const next = TimelineScale.clampedWindow(start, end, acquisitionStartMs,
                                                 acquisitionEndMs, minimumSpanMs)
        visibleStartMs = next.start
        visibleEndMs = next.end
        scheduleRebuild()
    }

    function zoomAt(axisPosition, multiplier) {
        const width = axisWidth()
        if (width <= 1 || totalSpanMs <= minimumSpanMs || !(multiplier > 0))
            return
        const relative = TimelineScale.clamp(axisPosition / width, 0, 1)
        const next = TimelineScale.zoomedWindow(visibleStartMs, visibleSpanMs, relative,
                                                multiplier, totalSpanMs, minimumSpanMs)
        setVisibleWindow(next.start, next.end)
    }

    function panByPixels(pixelDelta) {
        const width = axisWidth()
        if (width <= 1 || visibleSpanMs >= totalSpanMs)
            return
        const timeDelta = -pixelDelta * visibleSpanMs / width
        setVisibleWindow(visibleStartMs + timeDelta, visibleEndMs + timeDelta)
    }

    function zoomPosition() {
        return TimelineScale.zoomPosition(totalSpanMs, visibleSpanMs, minimumSpanMs)
    }

    function setZoomPosition(position) {
        const span = TimelineScale.spanAtZoomPosition(position, totalSpanMs, minimumSpanMs)
        const center = visibleStartMs + visibleSpanMs / 2
        setVisibleWindow(center - span / 2, center + span / 2)
    }

    function scheduleRebuild() {
        if (expandedClusterId !== "")
            closeCluster()
        rebuildTimer.restart()
    }

    function closeCluster() {
        expandedClusterId = ""
    }

    function clearSelection() {
        ++previewRequestGeneration
        selectedStableId = ""
        selectedDetailText = ""
        actionMessage = ""
        selectedSummary = {}
        selectedDetail = {}
        selectedPreview = {}
        selectedVideoClip = {}
    }

    // True when the key is the screen's.
    function handleKey(key) {
        const width = axisWidth()
        switch (key) {
        case Qt.Key_Escape:
            if (expandedClusterId !== "")
                closeCluster()
            else if (hasSelection)
                clearSelection()
            return true
        case Qt.Key_Plus:
        case Qt.Key_Equal:
            zoomAt(width / 2, 1.5)
            return true
        case Qt.Key_Minus:
            zoomAt(width / 2, 1 / 1.5)
            return true
        case Qt.Key_Home:
            fitAll()
            return true
        case Qt.Key_Left:
            panByPixels(0.1 * width)
            return true
        case Qt.Key_Right:
            panByPixels(-0.1 * width)
            return true
        default:
            return false
        }
    }

    // The rebuild: clusters and ticks of the window.

    function eventTime(event) {
        return safeNumber(TimelineScale.field(event, "timestampUtcMs"), 0)
    }

    function eventStableId(event) {
        return safeText(TimelineScale.field(event, "stableId"))
    }

    function eventEnabled(event) {
        switch (safeText(TimelineScale.field(event, "source")).toLowerCase()) {
        case "cookie":
            return showCookies
        case "certificate":
            return showCertificates
        case "evidence":
            return showEvidence
        case "video":
            return showVideoEvents
        default:
            return false
        }
    }

    function timeToPixel(timestamp) {
        const width = axisWidth()
        if (width <= 1)
            return 0
        return TimelineScale.clamp((timestamp - visibleStartMs) / visibleSpanMs * width, 0, width)
    }

    function clusterContains(cluster, stableId) {
        const events = TimelineScale.field(cluster, "events")
        if (!events || !events.length || !stableId)
            return false
        for (let i = 0; i < events.length; ++i) {
            if (eventStableId(events[i]) === stableId)
                return true
        }
        return false
    }

    // The model's events of the window, the query widened to whole milliseconds; a call that
    // throws or gives nothing counts as none.
    function queriedEvents() {
        try {
            const events = timelineModel.eventsInRange(Math.floor(visibleStartMs),
                                                       Math.ceil(visibleEndMs))
            return events && events.length > 0 ? Array.prototype.slice.call(events) : []
        } catch (error) {
            return []
        }
    }

    function shownEvents() {
        const start = visibleStartMs
        const end = visibleEndMs
        return queriedEvents().filter(event => {
            const time = eventTime(event)
            return eventEnabled(event) && time >= start && time <= end
        })
    }

    function rebuildView() {
        closeCluster()
        const width = axisWidth()
        if (!timelineModel || !modelAvailable || width <= 1) {
            displayClusters = []
            tickMarks = []
            return
        }
        const sorted = TimelineScale.sortedEvents(shownEvents(), eventTime, eventStableId)
        displayClusters = TimelineScale.clusters(sorted, eventTime, eventStableId, timeToPixel)
        const step = niceTickStep(visibleSpanMs, TimelineScale.tickTarget(width, tickLabelWidth))
        const includeDate = visibleSpanMs > 86400000
        tickMarks = TimelineScale.tickMarks(visibleStartMs, visibleEndMs, step, timeToPixel,
                                            timestamp => formatUtc(timestamp, includeDate))
    }

    function niceTickStep(span, targetCount) {
        return TimelineScale.niceTickStep(span, targetCount)
    }

    // Presentation of events, shared by every part of the screen.

    function formatUtc(timestamp, includeDate) {
        const text = TimelineScale.utcText(timestamp, includeDate, visibleSpanMs <= 60000)
        return text !== "" ? text : qsTr("Unknown UTC")
    }

    function clusterTimeText(cluster) {
        if (!cluster)
            return ""
        const start = formatUtc(TimelineScale.field(cluster, "startTime"), true)
        if (TimelineScale.field(cluster, "exactTimestamp"))
            return start
        return start + " — " + formatUtc(TimelineScale.field(cluster, "endTime"), true)
    }

    function iconSource(sourceName, iconKey) {
        return TimelineScale.iconSource(sourceName, iconKey)
    }

    function sourceColor(sourceName) {
        return TimelineScale.sourceColor(sourceName)
    }

    function sourceLabel(sourceName) {
        switch (safeText(sourceName).toLowerCase()) {
        case "cookie":
            return qsTr("Cookie")
        case "certificate":
            return qsTr("TLS certificate")
        case "evidence":
            return qsTr("Evidence")
        case "video":
            return qsTr("Video recording")
        default:
            return safeText(sourceName, qsTr("Event"))
        }
    }

    Keys.onPressed: event => {
        event.accepted = handleKey(event.key)
    }

    onTimelineModelChanged: Qt.callLater(initializeRange)
    onWidthChanged: scheduleRebuild()
    onShowCookiesChanged: scheduleRebuild()
    onShowCertificatesChanged: scheduleRebuild()
    onShowEvidenceChanged: scheduleRebuild()
    onShowVideoEventsChanged: scheduleRebuild()
    onVisibleChanged: {
        if (!visible)
            closeCluster()
    }
    Component.onCompleted: initializeRange()

    Connections {
        target: root.timelineModel
        ignoreUnknownSignals: true

        function onModelReset() { root.initializeRange() }
        function onAvailableChanged() { root.initializeRange() }
        function onRangeChanged() { root.initializeRange() }
        function onCountChanged() { root.scheduleRebuild() }
        function onSourceCoverageChanged() { root.scheduleRebuild() }
    }

    Timer {
        id: rebuildTimer
        interval: 0
        repeat: false
        onTriggered: root.rebuildView()
    }

    Timer {
        id: actionMessageTimer
        interval: 3200
        repeat: false
        onTriggered: root.actionMessage = ""
    }

    TextMetrics {
        id: tickTextMetrics
        font.family: root.monospaceFontFamily
        font.pixelSize: root.bodyFontSize
        text: root.formatUtc(root.visibleStartMs, root.visibleSpanMs > 86400000)
    }

    Rectangle {
        anchors.fill: parent
        color: "#06111F"
    }

    // The axis leaves half a label free at either end, so that the first and last labels
    // are not cut.
    Item {
        id: timelineAxis
        objectName: "timelineAxis"
        x: Math.ceil(root.tickLabelWidth / 2)
        width: Math.max(0, root.width - 2 * x)
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        onWidthChanged: root.scheduleRebuild()

        Rectangle {
            id: axisLine
            width: parent.width
            height: 1
            y: parent.height - 40
            color: "#315783"
        }

        Repeater {
            model: root.tickMarks

            Item {
                required property var modelData
                x: modelData.pixelX
                y: axisLine.y

                Rectangle {
                    x: -0.5
                    width: 1
                    height: 6
                    color: "#6F8DB5"
                }
                Text {
                    x: -width / 2
                    y: 9
                    text: modelData.label
                    color: "#9FB4D3"
                    font.family: root.monospaceFontFamily
                    font.pixelSize: root.bodyFontSize
                    textFormat: Text.PlainText
                }
            }
        }

        // The markers read their clusters from the screen: the list itself as the model would
        // be converted whole, every event of every cluster, on each rebuild.
        Repeater {
            model: root.displayClusters.length

            Rectangle {
                required property int index
                readonly property var cluster: root.displayClusters[index]
                readonly property var firstEvent: cluster.events[0]
                objectName: "clusterMarker"
                x: cluster.pixelX - width / 2
                y: axisLine.y - height - 12
                width: 36
                height: 36
                radius: 6
                color: root.sourceColor(TimelineScale.field(firstEvent, "source"))
                border.width: 1
                border.color: "#DCE6F2"

                Image {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    sourceSize.width: 20
                    sourceSize.height: 20
                    source: root.iconSource(TimelineScale.field(parent.firstEvent, "source"),
                                            TimelineScale.field(parent.firstEvent, "iconKey"))
                }
                Rectangle {
                    visible: cluster.events.length > 1
                    x: parent.width - width / 2 - 2
                    y: -height / 2 + 2
                    width: Math.max(height, countText.implicitWidth + 6)
                    height: countText.implicitHeight + 2
                    radius: height / 2
                    color: "#071426"
                    border.width: 1
                    border.color: "#DCE6F2"

                    Text {
                        id: countText
                        objectName: "clusterCount"
                        anchors.centerIn: parent
                        text: cluster.events.length
                        color: "#FFFFFF"
                        font.pixelSize: root.badgeFontSize
                        font.bold: true
                    }
                }
            }
        }
    }
}
