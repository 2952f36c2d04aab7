import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/AcquisitionTimelineScale.js" as TimelineScale
import "qrc:/AcquisitionTimelineDetails.js" as TimelineDetails

// The review's timeline of one finished acquisition: the acquisition's span on a UTC axis
// with a zoomable, pannable window into it, the events of the window grouped into clusters
// and the axis's tick marks. Every change of window, width, filter or model is funnelled into
// one rebuild on the next turn of the event loop. Each area is a document of its own beside
// this one: the toolbar, the track, and below the track the selected event's complete record,
// the preview of its evidence artifact and the dialog of the recording around it.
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

    // The track's axis: its width is the scale from pixels to time.
    readonly property Item timelineAxis: timelineTrack.axis
    // The selection's text panes and the preview's player, in the documents of their areas.
    readonly property Item detailsFlick: detailsPanel.flick
    readonly property Item detailsEditorLoader: detailsPanel.editorLoader
    readonly property Item previewTextFlick: detailsPanel.preview.textFlick
    readonly property Item previewEditorLoader: detailsPanel.preview.editorLoader
    readonly property Item artifactPreviewVideo: detailsPanel.preview.video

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
    readonly property bool selectedVideoAvailable: hasSelection
        && mapFlag(selectedVideoClip, "available")
        && mapText(selectedVideoClip, "filePath") !== ""
    readonly property string selectedPreviewKind: previewKindOf(selectedPreview)
    readonly property bool selectedPreviewLoading: mapFlag(selectedPreview, "loading")
    readonly property bool selectedPreviewRecognized: ["image", "text", "video"]
        .indexOf(selectedPreviewKind) >= 0
    readonly property bool selectedPreviewAvailable: selectedPreviewRecognized
        && TimelineScale.field(selectedPreview, "available") !== false
        && selectedPreviewIntegrity !== "mismatch"
        && mapText(selectedPreview, "error") === ""
    readonly property string selectedPreviewFileName:
        firstText([[selectedPreview, "displayName"], [selectedPreview, "fileName"],
                   [selectedDetail, "displayName"], [selectedDetail, "fileName"],
                   [selectedSummary, "secondary"]])
    readonly property string selectedPreviewError:
        safeText(TimelineScale.field(selectedPreview, "error"),
                 qsTr("The artifact preview is unavailable."))
    readonly property string selectedPreviewText: mapText(selectedPreview, "text")
    readonly property string selectedPreviewSource:
        firstText([[selectedPreview, "dataUrl"], [selectedPreview, "fileUrl"],
                   [selectedPreview, "filePath"]])
    readonly property bool selectedPreviewTruncated: mapFlag(selectedPreview, "truncated")
    readonly property string selectedPreviewIntegrity:
        mapText(selectedPreview, "integrity").toLowerCase()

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

    function mapText(map, key) {
        return safeText(TimelineScale.field(map, key))
    }

    function mapFlag(map, key) {
        return Boolean(TimelineScale.field(map, key))
    }

    // The first non-empty text of the [map, key] pairs.
    function firstText(pairs) {
        for (const [map, key] of pairs) {
            const text = mapText(map, key)
            if (text !== "")
                return text
        }
        return ""
    }

    function previewKindOf(preview) {
        return safeText(TimelineScale.field(preview, "previewKind"),
                        mapText(preview, "kind")).toLowerCase()
    }

    function sourceOf(map) {
        return mapText(map, "source").toLowerCase()
    }

    function errorText(error, fallbackValue) {
        return safeText(error && error.message !== undefined ? error.message : error,
                        fallbackValue)
    }

    // A model's answer as a map of the screen's own: anything else counts as none.
    function ownMap(answer) {
        return answer !== null && typeof answer === "object" && !Array.isArray(answer)
               ? Object.assign({}, answer) : null
    }

    function modelHas(operation) {
        return typeof TimelineScale.field(timelineModel, operation) === "function"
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

    // Selection. Every selection, clearing and preview request raises the generation; work
    // deferred to a later turn carries the one it started with and gives up when it moved on,
    // so that a late answer for an earlier selection is never shown.

    function openCluster(cluster) {
        const events = TimelineScale.field(cluster, "events")
        if (!events || !events.length)
            return
        if (events.length === 1) {
            selectEvent(events[0])
            expandedClusterId = ""
        } else {
            expandedClusterId = safeText(TimelineScale.field(cluster, "clusterId"))
        }
    }

    function clearSelection() {
        if (eventVideoDialog.opened)
            eventVideoDialog.close()
        ++previewRequestGeneration
        releaseDetailsEditor()
        releasePreviewEditor()
        releaseArtifactVideoPreview()
        selectedStableId = ""
        selectedDetailText = ""
        actionMessage = ""
        selectedSummary = {}
        selectedDetail = {}
        selectedPreview = {}
        selectedVideoClip = {}
    }

    function fetchDetail(stableId) {
        try {
            return ownMap(timelineModel.detail(stableId)) || {}
        } catch (error) {
            return { detailAvailable: false, detailError: errorText(error, "") }
        }
    }

    function detailText(detail) {
        if (TimelineScale.field(detail, "detailAvailable") === false)
            return safeText(TimelineScale.field(detail, "detailError"),
                            qsTr("The complete source record is unavailable."))
        return TimelineDetails.detailsFor(sourceOf(detail), detail)
    }

    // The recording's five seconds around the event.
    function fetchVideoClip(stableId) {
        if (!modelHas("videoClip"))
            return {}
        try {
            return ownMap(timelineModel.videoClip(stableId, 5000)) || {}
        } catch (error) {
            return { available: false, error: errorText(error, "") }
        }
    }

    function selectEvent(summary) {
        if (!timelineModel || !summary)
            return
        const stableId = eventStableId(summary)
        if (stableId === "")
            return
        const detail = fetchDetail(stableId)
        const text = detailText(detail)
        const clip = fetchVideoClip(stableId)
        releaseDetailsEditor()
        selectedStableId = stableId
        selectedSummary = summary
        selectedDetail = detail
        selectedDetailText = text
        selectedVideoClip = clip
        actionMessage = ""
        detailsFlick.contentX = detailsFlick.originX
        detailsFlick.contentY = detailsFlick.originY
        schedulePreview(stableId, detail)
        recreateDetailsEditor(previewRequestGeneration)
    }

    function evidencePreviewHint(detail) {
        if (!detail || sourceOf(detail) !== "evidence")
            return ""
        const hint = ["subtype", "iconKey", "fileName", "filePath"]
            .map(key => mapText(detail, key)).join(" ").toLowerCase()
        if (/screenshot|pageshot|regionshot/.test(hint) || /\.(png|jpe?g|webp|bmp)$/.test(hint))
            return "image"
        if (/robots|whois|sitemap|pagesource/.test(hint)
                || /\.(txt|log|json|xml|html?|mhtml|csv)$/.test(hint))
            return "text"
        if (/\.(mp4|webm|mkv)$/.test(hint))
            return "video"
        return ""
    }

    function schedulePreview(stableId, detail) {
        const generation = ++previewRequestGeneration
        const hint = evidencePreviewHint(detail)
        releasePreviewEditor()
        releaseArtifactVideoPreview()
        if (sourceOf(detail) !== "evidence") {
            selectedPreview = {}
            return
        }
        selectedPreview = hint === "" ? {} : {
            previewKind: hint,
            fileName: mapText(detail, "fileName"),
            displayName: mapText(detail, "displayName"),
            loading: true,
            available: false
        }
        Qt.callLater(runPreviewRequest, generation, stableId, hint, detail)
    }

    function previewRequestCurrent(generation, stableId) {
        return generation === previewRequestGeneration && stableId === selectedStableId
    }

    // The model's answer, or a map that tells why there is none; never throws. An expected
    // preview the model answered with nothing fails: taken as an empty map, it would read as
    // an available artifact with no content.
    function requestPreview(stableId, hint) {
        const failed = message => ({ previewKind: hint, available: false, error: message })
        try {
            if (!modelHas("preview")) {
                return hint === ""
                       ? {} : failed(qsTr("The artifact preview provider is unavailable."))
            }
            let preview = ownMap(timelineModel.preview(stableId))
            const reported = previewKindOf(preview)
            if (hint === "video" && (reported === "" || reported === "none")
                    && modelHas("artifactVideo"))
                preview = ownMap(timelineModel.artifactVideo(stableId)) || preview
            if (preview)
                return preview
            return hint === "" ? {} : failed(qsTr("The artifact preview could not be loaded."))
        } catch (error) {
            return failed(errorText(error, qsTr("The artifact preview could not be loaded.")))
        }
    }

    function runPreviewRequest(generation, stableId, hint, detail) {
        if (!previewRequestCurrent(generation, stableId))
            return
        const preview = requestPreview(stableId, hint)
        if (!previewRequestCurrent(generation, stableId))
            return
        let kind = safeText(previewKindOf(preview), hint).toLowerCase()
        // Expected to be previewable but failed: a failed preview of its kind, not no pane.
        if (kind === "none" && hint !== "" && mapText(preview, "error") !== "")
            kind = hint
        if (kind !== "")
            preview.previewKind = kind
        if (mapText(preview, "fileName") === "")
            preview.fileName = safeText(TimelineScale.field(detail, "fileName"),
                                        mapText(selectedSummary, "secondary"))
        if (mapText(preview, "displayName") === "")
            preview.displayName = safeText(TimelineScale.field(detail, "displayName"),
                                           mapText(preview, "fileName"))
        preview.loading = false
        releasePreviewEditor()
        selectedPreview = preview
        previewTextFlick.contentX = previewTextFlick.originX
        previewTextFlick.contentY = previewTextFlick.originY
        recreatePreviewEditor(generation)
        syncArtifactVideoPreview(generation)
    }

    // The two text panes: a new editor for every text, with no selection, cursor or scroll
    // position carried over from the one before.

    function moveViewportToStart(flick, loader) {
        flick.cancelFlick()
        if (loader.editor)
            loader.editor.deselect()
        flick.contentX = flick.originX
        flick.contentY = flick.originY
        flick.returnToBounds()
    }

    function moveDetailsViewportToStart() {
        moveViewportToStart(detailsFlick, detailsEditorLoader)
    }

    function movePreviewViewportToStart() {
        moveViewportToStart(previewTextFlick, previewEditorLoader)
    }

    function releaseDetailsEditor() {
        moveDetailsViewportToStart()
        detailsEditorLoader.active = false
    }

    function releasePreviewEditor() {
        movePreviewViewportToStart()
        previewEditorLoader.active = false
    }

    // Qt.callLater runs one function once a turn, with the last arguments: each deferred
    // step has a function of its own.
    function recreateDetailsEditor(generation) {
        detailsEditorLoader.active = false
        Qt.callLater(createDetailsEditor, generation)
    }

    function createDetailsEditor(generation) {
        if (generation !== previewRequestGeneration || !hasSelection)
            return
        detailsEditorLoader.active = true
        if (detailsEditorLoader.editor)
            detailsEditorLoader.editor.cursorPosition = 0
        moveDetailsViewportToStart()
        Qt.callLater(settleDetailsViewport, generation)
    }

    function settleDetailsViewport(generation) {
        if (generation === previewRequestGeneration)
            moveDetailsViewportToStart()
    }

    function recreatePreviewEditor(generation) {
        previewEditorLoader.active = false
        Qt.callLater(createPreviewEditor, generation)
    }

    function createPreviewEditor(generation) {
        if (generation !== previewRequestGeneration || selectedPreviewKind !== "text"
                || !selectedPreviewAvailable)
            return
        previewEditorLoader.active = true
        if (previewEditorLoader.editor)
            previewEditorLoader.editor.cursorPosition = 0
        movePreviewViewportToStart()
        Qt.callLater(settlePreviewViewport, generation)
    }

    function settlePreviewViewport(generation) {
        if (generation === previewRequestGeneration)
            movePreviewViewportToStart()
    }

    // At most one of the screen's two players holds a file: the preview's is empty while
    // the clip dialog is open or the screen is hidden.

    function releaseArtifactVideoPreview() {
        if (artifactPreviewVideo)
            artifactPreviewVideo.clear()
    }

    function syncArtifactVideoPreview(generation) {
        if (generation !== undefined && generation !== previewRequestGeneration)
            return
        releaseArtifactVideoPreview()
        if (!visible || eventVideoDialog.opened || selectedPreviewKind !== "video"
                || !selectedPreviewAvailable || selectedPreviewSource === "")
            return
        artifactPreviewVideo.loadFile(selectedPreviewSource, false)
    }

    function syncCurrentArtifactVideoPreview() {
        syncArtifactVideoPreview(previewRequestGeneration)
    }

    function copyDetails() {
        const editor = detailsEditorLoader.editor
        if (!hasSelection || selectedDetailText === "" || !editor)
            return
        editor.forceActiveFocus()
        editor.selectAll()
        editor.copy()
        editor.deselect()
        actionMessage = qsTr("Complete timeline event details copied to clipboard.")
        actionMessageTimer.restart()
    }

    function openSelectedVideo() {
        if (!selectedVideoAvailable)
            return
        closeCluster()
        releaseArtifactVideoPreview()
        eventVideoDialog.open()
    }

    function formatDuration(ms) {
        const value = Math.max(0, safeNumber(ms, 0))
        const wholeSeconds = Math.floor(value / 1000)
        const minutes = Math.floor(wholeSeconds / 60)
        const seconds = wholeSeconds % 60
        const milliseconds = Math.floor(value % 1000)
        return minutes + ":" + String(seconds).padStart(2, "0") + "."
            + String(milliseconds).padStart(3, "0")
    }

    function videoContextDescription() {
        const start = Number(TimelineScale.field(selectedVideoClip, "clipStartMs"))
        const end = Number(TimelineScale.field(selectedVideoClip, "clipEndMs"))
        const length = formatDuration(end - start)
        const subtype = mapText(selectedSummary, "subtype").toUpperCase()
        let position = qsTr("%1 around event").arg(length)
        if (sourceOf(selectedSummary) === "video" && subtype === "STARTED")
            position = qsTr("first %1 of recording").arg(length)
        else if (sourceOf(selectedSummary) === "video" && subtype === "ENDED")
            position = qsTr("last %1 of recording").arg(length)
        return qsTr("%1 · event %2 · clip %3–%4 · estimated UTC alignment")
            .arg(position).arg(mapText(selectedSummary, "timestampUtc"))
            .arg(formatDuration(start)).arg(formatDuration(end))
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

    onTimelineModelChanged: {
        if (eventVideoDialog.opened)
            eventVideoDialog.close()
        releaseArtifactVideoPreview()
        Qt.callLater(initializeRange)
    }
    onWidthChanged: scheduleRebuild()
    onShowCookiesChanged: scheduleRebuild()
    onShowCertificatesChanged: scheduleRebuild()
    onShowEvidenceChanged: scheduleRebuild()
    onShowVideoEventsChanged: scheduleRebuild()
    onVisibleChanged: {
        if (visible) {
            Qt.callLater(syncCurrentArtifactVideoPreview)
            return
        }
        closeCluster()
        if (eventVideoDialog.opened)
            eventVideoDialog.close()
        releaseArtifactVideoPreview()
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
        objectName: "actionMessageTimer"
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
        objectName: "timelineBackground"
        anchors.fill: parent
        radius: 5
        color: "#10213A"
        border.width: 1
        border.color: "#315783"
    }

    // Not anchored: margins wider than the screen would give the layout a negative width,
    // which it takes for none and lays out at its preferred width.
    ColumnLayout {
        x: 10
        y: 10
        width: Math.max(0, root.width - 20)
        height: Math.max(0, root.height - 20)
        spacing: 8

        // A narrow screen cuts the toolbar's end off rather than widen the track.
        TimelineToolbar {
            objectName: "timelineToolbar"
            timeline: root
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredHeight: 32
        }

        ColumnLayout {
            objectName: "timelineContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            TimelineTrack {
                id: timelineTrack
                timeline: root
                Layout.fillWidth: true
                Layout.minimumHeight: 190
                Layout.preferredHeight: 190
                Layout.maximumHeight: 190
            }

            // The selected event's record and the preview of its artifact, side by side.
            Item {
                id: selectionArea
                objectName: "selectionArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 180

                TimelineDetailsPanel {
                    id: detailsPanel
                    anchors.fill: parent
                    timeline: root
                }
            }
        }
    }

    // The recording's stretch around the selected event, played as a range in a player of
    // its own; the preview's player is empty while it is open and loaded again after.
    TimelineVideoDialog {
        id: eventVideoDialog
        timeline: root
    }
}
