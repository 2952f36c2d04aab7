import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The timeline's track as a person works it, over the real model of an acquisition whose
// evidence falls into groups: the panel's geometry at its fixed height, the markers' looks,
// badges and stacking, the drag that pans past its dead zone, the wheel and the touchpad that
// zoom one step per event, hover and activation of markers, their tool tips and accessible
// texts. A stand-in model gives what the real one never has: single cookie and certificate
// events and titles with markup or none.
Item {
    id: scene
    width: 1200
    height: 700

    // Whatever wheel the track lets through reaches this, behind the whole screen.
    MouseArea {
        id: behind
        property int wheels: 0
        anchors.fill: parent
        onWheel: wheel => {
            ++wheels
            wheel.accepted = true
        }
    }

    AcquisitionTimeline {
        id: timeline
        anchors.fill: parent
        timelineModel: clusterTimelineModel
    }

    // 2024-01-18T00:00:00Z; three single events 300 ms apart over one second.
    readonly property real standInBase: 1705536000000
    readonly property string markup: "<b>bold</b> &amp; <i>host</i>"

    TimelineModelStandIn {
        id: standIn
        acquisitionStartUtcMs: scene.standInBase
        acquisitionEndUtcMs: scene.standInBase + 1000
        events: [
            { timestampUtcMs: scene.standInBase + 200, source: "cookie", stableId: "cookie:1",
              iconKey: "cookie", title: "session" },
            { timestampUtcMs: scene.standInBase + 500, source: "certificate",
              stableId: "certificate:1", iconKey: "certificate", title: scene.markup },
            { timestampUtcMs: scene.standInBase + 800, source: "evidence",
              stableId: "evidence:7", iconKey: "screenshot" },
        ]
    }

    TextMetrics {
        id: labelMetrics
        font.family: timeline.monospaceFontFamily
        font.pixelSize: 12
    }

    TextMetrics {
        id: countMetrics
        font.pixelSize: 11
        font.bold: true
    }

    TextMetrics {
        id: tipMetrics
        font.pixelSize: 11
        font.bold: true
        text: scene.markup
    }

    TimelineCase {
        name: "AcquisitionTimelineTrack"

        readonly property real zoomStep: 1.35

        function axis() { return timelineAxisOf(timeline) }
        function panel() { return findChild(timeline, "timelinePanel") }

        // The tick marks drawn, in the order of the screen's ticks.
        function ticks() {
            return Array.from(axis().children).filter(item => item.objectName === "timelineTick")
        }

        // The markers drawn, left to right.
        function markers() {
            return Array.from(axis().children)
                .filter(item => item.objectName === "clusterMarker" && item.cluster)
                .sort((left, right) => left.x - right.x)
        }

        // The marker of the cluster that holds the time.
        function markerAt(time) {
            const found = markers().find(marker => marker.cluster.startTime <= time
                                                   && time <= marker.cluster.endTime)
            verify(found, "a marker at " + time)
            return found
        }

        function background(marker) {
            return findChild(marker, "clusterButtonBackground")
        }

        function listOf(marker) {
            return findChild(marker, "groupTablePanel")
        }

        function listViewOf(marker) {
            return findChild(listOf(marker).contentItem, "groupTableList")
        }

        function toolTipOf(marker) {
            return findChild(marker.button, "rrToolTip")
        }

        // A time of the real acquisition by name, or of the stand-in in ms from its base.
        function timeOf(at) {
            return typeof at === "number" ? standInBase + at : clusterTimes[at]
        }

        function show(start, end) {
            timeline.setVisibleWindow(start, end)
            settle()
        }

        // Every group of the real acquisition its own marker.
        function showGroups() {
            show(clusterTimes.base + 500, clusterTimes.base + 8500)
        }

        function settle() {
            nextTurn()
            waitForRendering(timeline)
        }

        function useModel(model) {
            if (timeline.timelineModel === model)
                return
            timeline.timelineModel = model
            nextTurn()
            // A model that cannot be read has no span of its own.
            if (model.available)
                tryVerify(() => timeline.acquisitionStartMs === model.acquisitionStartUtcMs)
            settle()
        }

        function init() {
            mouseMove(scene, scene.width - 4, scene.height - 4)
            scene.width = 1200
            useModel(clusterTimelineModel)
            timeline.showCookies = true
            timeline.showCertificates = true
            timeline.showEvidence = true
            timeline.showVideoEvents = true
            timeline.clearSelection()
            timeline.fitAll()
            timeline.forceActiveFocus()
            behind.wheels = 0
            settle()
        }

        function cleanupTestCase() {
            timeline.timelineModel = null
        }

        // Each row: the screen's width, the window (null: the whole span) and whether the
        // header's range has to be elided.
        function test_geometry_data() {
            return [
                { tag: "whole span, labels to the second", width: 1200, window: null,
                  elided: false },
                { tag: "ten seconds, labels to the millisecond", width: 1200,
                  window: ["six", -5000, 5000], elided: false },
                { tag: "narrow screen", width: 560, window: null, elided: true },
            ]
        }

        function test_geometry(data) {
            scene.width = data.width
            if (data.window)
                show(clusterTimes[data.window[0]] + data.window[1],
                     clusterTimes[data.window[0]] + data.window[2])
            settle()
            const track = panel()
            compare(track.height, 190)
            const header = findChild(track, "timelineHeader")
            compare([header.mapToItem(track, 0, 0).y, header.height], [1, 32])
            compare(findChild(track, "timelineTitle").text, "ACQUISITION TIMELINE")
            const range = findChild(track, "timelineRangeText")
            compare(range.text, timeline.formatUtc(timeline.visibleStartMs, true) + " — "
                    + timeline.formatUtc(timeline.visibleEndMs, true))
            compare(range.elide, Text.ElideMiddle)
            compare(range.mapToItem(header, range.width, 0).x, header.width - 10, "range's end")
            compare(range.truncated, data.elided, "range elided")

            const viewport = findChild(track, "timelineViewport")
            compare([viewport.mapToItem(track, 0, 0).y, viewport.height], [33, 156])
            labelMetrics.text = timeline.formatUtc(timeline.visibleStartMs, false)
            const labelWidth = Math.ceil(labelMetrics.advanceWidth) + 8
            compare(timeline.tickLabelWidth, labelWidth)
            const margin = Math.max(28, labelWidth / 2 + 4)
            const a = axis()
            compare([a.x, a.width], [margin, viewport.width - 2 * margin], "axis margins")

            const baseline = findChild(a, "timelineBaseline")
            compare([baseline.y, baseline.height, baseline.width], [84, 2, a.width])
            const shown = ticks()
            verify(shown.length >= 2, "ticks")
            compare(shown.length, timeline.tickMarks.length)
            for (let i = 0; i < shown.length; ++i) {
                const tick = shown[i]
                const line = tick.children[0]
                const label = tick.children[1]
                compare(tick.x, timeline.tickMarks[i].pixelX)
                compare([tick.y, line.y, line.height, line.width], [76, 0, 14, 1], "tick line")
                compare([tick.y + label.y, label.width, label.x], [94, labelWidth, -labelWidth / 2],
                        "tick label")
                compare(label.text, timeline.tickMarks[i].label)
                compare(label.elide, Text.ElideNone)
            }
            verify(markers().length > 0, "markers")
            for (const marker of markers())
                compare([marker.y, marker.width, marker.height], [32, 46, 46], "marker")
        }

        // The panel's drawing: its frame, the header's band with only its top corners
        // rounded, the texts' fonts and colours, the baseline, tick lines and labels.
        function test_panelLook() {
            const track = panel()
            compare([track.radius, track.color, track.border.width, track.border.color],
                     [8, Qt.color("#071426"), 1, Qt.color("#315783")])
            verify(track.clip, "the panel clips")
            const title = findChild(track, "timelineTitle")
            compare([title.color, title.font.pixelSize, title.font.bold],
                    [Qt.color("#D8E5F7"), 12, true])
            const range = findChild(track, "timelineRangeText")
            compare([range.color, range.font.pixelSize, range.font.family],
                    [Qt.color("#8AA0BF"), 12, timeline.monospaceFontFamily])
            compare(range.horizontalAlignment, Text.AlignRight)
            const tick = ticks()[0]
            const label = tick.children[1]
            compare([label.color, label.font.pixelSize, label.font.family, label.textFormat,
                     label.horizontalAlignment],
                    [Qt.color("#8AA0BF"), 12, timeline.monospaceFontFamily, Text.PlainText,
                     Text.AlignHCenter])
            verify(findChild(track, "timelineViewport").clip, "the viewport clips")

            const image = grabScene()
            const header = findChild(track, "timelineHeader")
            const middle = header.width / 2
            expectPixel(image, header, middle, 3, "#142A4B", "header")
            expectPixel(image, header, 0, header.height - 1, "#142A4B", "header's square corner")
            expectPixel(image, header, header.width - 1, header.height - 1, "#142A4B",
                        "header's other square corner")
            expectPixel(image, findChild(track, "timelineViewport"), middle, 150, "#071426",
                        "viewport")
            const baseline = findChild(axis(), "timelineBaseline")
            expectPixel(image, baseline, baseline.width / 3, 1, "#4F6F9A", "baseline")
            // A line one pixel wide at a fractional x is drawn on one of its two pixels.
            expectColourIn(image, tick, Qt.rect(-1, 2, 3, 1), "#4F6F9A", "tick line")
            expectColourIn(image, tick, Qt.rect(-1, 12, 3, 1), "#4F6F9A",
                           "tick line below the baseline")
            expectTextColour(image, label, Qt.rect(0, 0, label.width, label.height), "#8AA0BF",
                             "tick label")
        }

        // Each row: the model and window of a track without markers; ticks only while the
        // model can be read, the header's window always.
        function test_emptyTrack_data() {
            return [
                { tag: "no events in the window", model: clusterTimelineModel,
                  window: ["recordingEnd", 500, 1500], ticks: true },
                { tag: "damaged database", model: damagedTimelineModel, ticks: false },
            ]
        }

        function test_emptyTrack(data) {
            useModel(data.model)
            if (data.window)
                show(clusterTimes[data.window[0]] + data.window[1],
                     clusterTimes[data.window[0]] + data.window[2])
            compare(markers().length, 0, "no markers")
            compare(ticks().length > 0, data.ticks, "ticks")
            verify(findChild(axis(), "timelineBaseline").visible, "the baseline")
            compare(findChild(panel(), "timelineRangeText").text,
                    timeline.formatUtc(timeline.visibleStartMs, true) + " — "
                    + timeline.formatUtc(timeline.visibleEndMs, true))
            compare(findChild(panel(), "unavailableNotice").visible, !data.ticks,
                    "the unavailable notice")
        }

        // Each row: the window (ms about a named time), the cluster at one end of the axis
        // and its border's colour. Marker and badge lie inside the viewport and are drawn.
        function test_endClusters_data() {
            return [
                { tag: "single event at the start", name: "start-single", at: "single",
                  window: [0, 1500], border: "#A995D8" },
                { tag: "group at the start", name: "start-group", at: "six", window: [0, 1500],
                  border: "#7FA2D0" },
                { tag: "group at the end", name: "end-group", at: "pair", window: [-996, 4],
                  border: "#7FA2D0" },
                { tag: "single event at the end", name: "end-single", at: "recordingEnd",
                  window: [-1500, 0], border: "#E6B45E" },
            ]
        }

        function test_endClusters(data) {
            const time = clusterTimes[data.at]
            show(time + data.window[0], time + data.window[1])
            const marker = markerAt(time)
            const atStart = data.window[0] === 0
            verify(atStart ? marker.cluster.pixelX < 16 : marker.cluster.pixelX > axis().width - 16,
                   "the cluster lies at the axis's end")
            const viewport = findChild(panel(), "timelineViewport")
            const badge = findChild(marker, "clusterCountBadge")
            const left = marker.mapToItem(viewport, 0, 0).x
            const right = badge.visible ? badge.mapToItem(viewport, badge.width, 0).x
                                        : marker.mapToItem(viewport, marker.width, 0).x
            verify(left >= 0 && right <= viewport.width,
                   "inside the viewport: " + left + " to " + right + " of " + viewport.width)

            const image = grabScene()
            keep(image, "acquisitiontimeline-track-" + data.name + ".png")
            expectPixel(image, marker.button, 4, 23, "#10233C", "the marker's left end")
            expectPixel(image, marker.button, 42, 23, "#10233C", "the marker's right end")
            if (badge.visible) {
                expectPixel(image, badge, badge.width - 4, badge.height / 2, "#D8E5F7",
                            "the badge's right end")
                expectPixel(image, badge, 4, 4 + badge.height / 2, "#D8E5F7", "the badge's left")
            }
        }

        // Each row: a named group's time and its count; the badge hugs the marker's top-right
        // corner and widens past 12 px of text.
        function test_badge_data() {
            return [
                { tag: "two", at: "pair", count: "2" },
                { tag: "six", at: "six", count: "6" },
                { tag: "three of one time", at: "same", count: "3" },
                { tag: "thirty", at: "thirty", count: "30" },
                { tag: "single event", at: "single", count: "" },
            ]
        }

        function test_badge(data) {
            showGroups()
            const marker = markerAt(clusterTimes[data.at])
            const badge = findChild(marker, "clusterCountBadge")
            compare(badge.visible, data.count !== "", "badge shown")
            if (data.count === "")
                return
            const count = findChild(badge, "clusterCount")
            compare(count.text, data.count)
            countMetrics.text = data.count
            const textWidth = countMetrics.advanceWidth
            const expected = textWidth <= 12 ? 20 : textWidth + 8
            verify(Math.abs(badge.width - expected) < 1,
                   "badge " + badge.width + " wide for " + textWidth + " px of text")
            compare([badge.x + badge.width - marker.width, badge.y, badge.height], [5, -6, 20])
            verify(badge.z > marker.button.z, "over the button")
            compare(badge.color, Qt.color("#D8E5F7"))
            compare([badge.border.width, badge.border.color], [1, Qt.color("#315783")])
            compare(count.color, Qt.color("#071426"))
            verify(count.font.bold, "bold count")
            compare(count.font.pixelSize, 11)
            const image = grabScene()
            expectPixel(image, badge, 3, badge.height / 2, "#D8E5F7", "badge fill")
            expectTextColour(image, badge, Qt.rect(5, 4, badge.width - 10, 12), "#071426",
                             "badge count")
        }

        // Each row: the marker (a named time of the real acquisition, or ms into the
        // stand-in's), what is done to it, and how it looks: fill, border, stacking, icon.
        function test_markerLook_data() {
            const rest = { fill: "#10233C", borderWidth: 1, z: 20 }
            const row = (tag, fields) => Object.assign({ tag: tag }, rest, fields)
            return [
                row("single evidence at rest", { at: "single", border: "#A995D8", opacity: 1 }),
                row("single recording end at rest", { at: "recordingEnd", border: "#E6B45E",
                                                      opacity: 1 }),
                row("single cookie at rest", { at: 200, border: "#73A9E6", opacity: 1 }),
                row("single certificate at rest", { at: 500, border: "#68C5A1", opacity: 1 }),
                row("group at rest", { at: "six", border: "#7FA2D0", opacity: 0.82 }),
                row("group with its list open", { at: "six", act: "open", fill: "#213F68",
                                                  border: "#7FA2D0", opacity: 0.82, z: 200 }),
                row("group holding the selection", { at: "thirty", act: "select", grab: true,
                                                     border: "#EAF2FF", borderWidth: 2,
                                                     opacity: 0.82, z: 120 }),
                row("single holding the selection", { at: "single", act: "select",
                                                      border: "#EAF2FF", borderWidth: 2,
                                                      opacity: 1, z: 120 }),
                row("open group holding the selection", { at: "seven", act: "select open",
                                                          fill: "#213F68", border: "#EAF2FF",
                                                          borderWidth: 2, opacity: 0.82,
                                                          z: 200 }),
                row("single pressed", { at: "recordingEnd", act: "press", fill: "#284A79",
                                        border: "#E6B45E", opacity: 1 }),
                row("group pressed", { at: "pair", act: "press", fill: "#284A79",
                                       border: "#7FA2D0", opacity: 0.82, z: undefined }),
                row("single focused by Tab", { at: "single", act: "tab", border: "#EAF2FF",
                                               borderWidth: 2, opacity: 1 }),
                row("group focused by a click", { at: "six", act: "focus click",
                                                  border: "#7FA2D0", opacity: 0.82,
                                                  z: undefined, fill: undefined }),
            ]
        }

        function test_markerLook(data) {
            if (typeof data.at === "number")
                useModel(standIn)
            else
                showGroups()
            let marker = markerAt(timeOf(data.at))
            const act = data.act || ""
            if (act.indexOf("select") >= 0)
                timeline.selectEvent(marker.cluster.events[marker.cluster.events.length - 1])
            if (act.indexOf("open") >= 0)
                timeline.openCluster(marker.cluster)
            if (act === "tab")
                marker.button.forceActiveFocus(Qt.TabFocusReason)
            if (act === "focus click") {
                marker.button.forceActiveFocus(Qt.MouseFocusReason)
                verify(marker.button.activeFocus, "focused")
            }
            if (act === "press")
                mousePress(marker.button, 23, 23)
            settle()
            marker = markerAt(timeOf(data.at))

            const look = background(marker)
            if (data.fill !== undefined)
                compare(look.color, Qt.color(data.fill), "fill")
            compare(look.radius, 23)
            compare([look.border.width, look.border.color], [data.borderWidth,
                                                             Qt.color(data.border)], "border")
            if (data.z !== undefined)
                compare(marker.z, data.z, "stacking")
            const icon = findChild(marker.button, "eventIconImage")
            fuzzyCompare(icon.width, 34.96, 1e-9)
            fuzzyCompare(icon.height, 34.96, 1e-9)
            compare(icon.opacity, data.opacity)

            const image = grabScene()
            if (data.grab)
                keep(image, "acquisitiontimeline-track-badges-selected.png")
            if (data.fill !== undefined)
                expectPixel(image, marker.button, 23, 3, data.fill, "fill")
            expectColourIn(image, marker.button, Qt.rect(21, data.borderWidth - 1, 5, 1),
                           data.border, "border")
            if (act === "press")
                mouseRelease(marker.button, 23, 23)
        }

        // Each row: the button, the moves (x, y offsets from the press) and the pan of the
        // content expected in pixels; an open list closes only when nothing was dragged.
        function test_drag_data() {
            const steps = (to, step) => {
                const moves = []
                for (let x = step; Math.abs(x) <= Math.abs(to); x += step)
                    moves.push([x, 0])
                return moves
            }
            const left = Qt.LeftButton
            return [
                { tag: "click", button: left, moves: [], pan: 0, closes: true },
                { tag: "3 px right in steps", button: left, moves: steps(3, 1), pan: 0,
                  closes: true },
                { tag: "3 px left at once", button: left, moves: [[-3, 0]], pan: 0,
                  closes: true },
                { tag: "vertical only", button: left, moves: [[0, 8], [0, 20]], pan: 0,
                  closes: true },
                { tag: "10 px right in steps", button: left, moves: steps(10, 1), pan: 7,
                  closes: false },
                { tag: "10 px right at once", button: left, moves: [[10, 0]], pan: 10,
                  closes: false },
                { tag: "3 px, then 10 px", button: left, moves: [[3, 0], [10, 0]], pan: 7,
                  closes: false },
                { tag: "10 px left in steps", button: left, moves: steps(-10, -1), pan: -7,
                  closes: false },
                { tag: "out and back", button: left, moves: [[6, 0], [0, 0]], pan: 0,
                  closes: true },
                { tag: "middle button", button: Qt.MiddleButton, moves: steps(10, 2), pan: 8,
                  closes: false },
                { tag: "whole span visible", button: left, moves: steps(10, 1), pan: 0,
                  closes: false, whole: true },
                { tag: "right button", button: Qt.RightButton, moves: steps(10, 1), pan: 0,
                  closes: false, ignored: true },
            ]
        }

        function test_drag(data) {
            // Chosen while the whole span shows its marker.
            timeline.selectEvent(markerAt(clusterTimes.single).cluster.events[0])
            const selected = timeline.selectedStableId
            // A window with room to move both ways inside the span.
            if (!data.whole)
                show(clusterTimes.seven - 2000, clusterTimes.seven + 2000)
            const group = markerAt(clusterTimes.six)
            timeline.openCluster(group.cluster)
            const opened = timeline.expandedClusterId
            verify(opened !== "", "a list open")
            const fit = findChild(timeline, "fitButton")
            fit.forceActiveFocus()
            const start = timeline.visibleStartMs
            const span = timeline.visibleSpanMs
            const width = axis().width

            // Above the markers and their badges.
            const x = width / 2 + 10
            const y = 12
            const panArea = findChild(axis(), "panArea")
            compare(panArea.cursorShape, Qt.OpenHandCursor)
            mousePress(axis(), x, y, data.button)
            compare(timeline.activeFocus, !data.ignored, "the screen took the focus")
            compare(panArea.cursorShape, data.ignored ? Qt.OpenHandCursor : Qt.ClosedHandCursor,
                    "the hand closed")
            for (const move of data.moves)
                mouseMove(axis(), x + move[0], y + move[1], -1, data.button)
            const last = data.moves.length > 0 ? data.moves[data.moves.length - 1] : [0, 0]
            mouseRelease(axis(), x + last[0], y + last[1], data.button)
            compare(panArea.cursorShape, Qt.OpenHandCursor, "the hand open again")
            compareTimes(timeline.visibleStartMs, start - data.pan * span / width, 1e-3,
                         "the window's start")
            fuzzyCompare(timeline.visibleSpanMs, span, 1e-6)
            if (data.pan === 0 && !data.closes)
                compare(timeline.expandedClusterId, opened, "the list stays open")
            if (data.closes || data.pan !== 0)
                compare(timeline.expandedClusterId, "", "the list closed")
            compare(timeline.selectedStableId, selected, "the selection stays")
            if (data.ignored)
                verify(fit.activeFocus, "the focus stays where it was")
        }

        // Each row: the window (null: the one of four seconds), where the pointer is (a
        // fraction of the axis, or a named marker's centre), the deltas of the events
        // (pixel deltas of a touchpad or angle deltas of a wheel, or the updates of a phased
        // touchpad gesture) and the steps of 1.35 they zoom in by (negative: out). Every event
        // stops at the track.
        function test_wheel_data() {
            const four = ["seven", -2000, 2000]
            return [
                { tag: "up at a quarter", window: four, at: 0.25, deltas: [[0, 120]], steps: 1 },
                { tag: "down at 0.6", window: four, at: 0.6, deltas: [[0, -120]], steps: -1 },
                { tag: "horizontal right", window: four, at: 0.5, deltas: [[120, 0]], steps: 1 },
                { tag: "horizontal left", window: four, at: 0.6, deltas: [[-120, 0]],
                  steps: 1 },
                { tag: "three small ones", window: four, at: 0.3, deltas: [[0, 15], [0, 15],
                                                                          [0, 15]], steps: 3 },
                { tag: "one small down", window: four, at: 0.5, deltas: [[0, -1]], steps: -1 },
                { tag: "over a group's marker", window: four, marker: "six",
                  deltas: [[0, 120]], steps: 1 },
                { tag: "over a single marker", window: ["recordingEnd", -2000, 2000],
                  marker: "recordingEnd", deltas: [[0, 120]], steps: 1 },
                { tag: "at the shortest window", window: ["six", 0, 100], at: 0.5,
                  deltas: [[0, 120]], steps: 0 },
                { tag: "out over the whole span", window: null, at: 0.5, deltas: [[0, -120]],
                  steps: 0 },
                { tag: "acquisition of 80 ms", model: shortTimelineModel, at: 0.5,
                  deltas: [[0, 120]], steps: 0 },
                { tag: "touchpad up", window: four, at: 0.4, pixel: true, deltas: [[0, 40]],
                  steps: 1 },
                { tag: "touchpad down", window: four, at: 0.55, pixel: true,
                  deltas: [[0, -40]], steps: -1 },
                { tag: "touchpad's many small ones", window: four, at: 0.7, pixel: true,
                  deltas: [[0, 2], [0, 2], [0, 2], [0, 2]], steps: 4 },
                { tag: "touchpad over a marker", window: four, marker: "seven", pixel: true,
                  deltas: [[0, 3]], steps: 1 },
                { tag: "touchpad on 80 ms", model: shortTimelineModel, at: 0.5, pixel: true,
                  deltas: [[0, 40]], steps: 0 },
                { tag: "touchpad gesture in", window: four, at: 0.45, gesture: [10, 10, 10],
                  steps: 3 },
                // Two steps out of the four seconds about seven would pass the span's start.
                { tag: "touchpad gesture out", window: ["thirty", -2000, 2000], at: 0.5,
                  gesture: [-10, -10], steps: -2 },
                { tag: "touchpad gesture that moves nothing", window: four, at: 0.5,
                  gesture: [], steps: 0 },
            ]
        }

        function test_wheel(data) {
            if (data.model)
                useModel(data.model)
            if (data.window)
                show(clusterTimes[data.window[0]] + data.window[1],
                     clusterTimes[data.window[0]] + data.window[2])
            const width = axis().width
            let x = data.at * width
            let y = 12
            if (data.marker) {
                const marker = markerAt(clusterTimes[data.marker])
                const centre = marker.mapToItem(axis(), 23, 23)
                x = centre.x
                y = centre.y
            }
            const start = timeline.visibleStartMs
            const span = timeline.visibleSpanMs
            const pointed = start + x / width * span
            if (data.gesture)
                verify(pixelWheel.gesture(axis(), x, y, data.gesture), "the gesture taken")
            for (const delta of data.deltas || []) {
                if (data.pixel)
                    verify(pixelWheel.scroll(axis(), x, y, delta[1]), "the scroll taken")
                else
                    mouseWheel(axis(), x, y, delta[0], delta[1])
            }
            const expected = Math.min(timeline.totalSpanMs,
                                      Math.max(timeline.minimumSpanMs,
                                               span / Math.pow(zoomStep, data.steps)))
            fuzzyCompare(timeline.visibleSpanMs, expected, 1e-3)
            if (data.steps === 0)
                compare(timeline.visibleStartMs, start, "the window stays")
            else
                // The events carry the pointer in whole pixels.
                compareTimes(timeline.visibleStartMs + x / width * timeline.visibleSpanMs,
                             pointed, Math.max(span, timeline.visibleSpanMs) / width,
                             "the time under the pointer")
            compare(behind.wheels, 0, "no wheel passed the track")
        }

        // Hovering a group opens its list without the focus; another group switches it, a
        // single marker leaves it.
        function test_hover() {
            showGroups()
            const six = markerAt(clusterTimes.six)
            const seven = markerAt(clusterTimes.seven)
            const single = markerAt(clusterTimes.single)
            mouseMove(six.button, 23, 23)
            tryCompare(timeline, "expandedClusterId", six.cluster.clusterId)
            tryVerify(() => listOf(six).opened, 5000, "the list shown")
            verify(!listOf(six).keyboardMode, "no keyboard mode")
            verify(!listViewOf(six).activeFocus, "the list took no focus")
            verify(timeline.activeFocus, "the focus stays on the screen")

            // The marker's whole square, not only its circle.
            mouseMove(seven.button, 2, 44)
            tryCompare(timeline, "expandedClusterId", seven.cluster.clusterId)
            tryVerify(() => !listOf(six).visible && listOf(seven).opened, 5000, "switched")

            mouseMove(single.button, 23, 23)
            tryVerify(() => single.button.hovered)
            compare(timeline.expandedClusterId, seven.cluster.clusterId, "left open")
            compare(timeline.selectedStableId, "", "hovering selects nothing")
            tryVerify(() => toolTipOf(single).opened, 5000, "the single's tool tip over the list")

            // Opened by a click, the list has the keys; entering its marker again gives
            // them back, the list staying.
            mouseClick(seven.button, 23, 23)
            tryVerify(() => listViewOf(seven).activeFocus, 5000, "the list took the focus")
            verify(listOf(seven).keyboardMode, "keyboard mode")
            mouseMove(axis(), seven.x + 23, 12)
            tryVerify(() => !seven.button.hovered)
            mouseMove(seven.button, 23, 23)
            tryVerify(() => !listOf(seven).keyboardMode, 5000, "no keyboard mode")
            compare(timeline.expandedClusterId, seven.cluster.clusterId, "still open")
        }

        // Each row: a key pressed on a marker focused by Tab, which the marker leaves to the
        // screen, and what it does to the window (span factor, pan in tenths of the axis).
        function test_keysFromMarker_data() {
            return [
                { tag: "plus", key: Qt.Key_Plus, span: 1 / 1.5, pan: 0 },
                { tag: "minus", key: Qt.Key_Minus, span: 1.5, pan: 0 },
                { tag: "right", key: Qt.Key_Right, span: 1, pan: 1 },
                { tag: "left", key: Qt.Key_Left, span: 1, pan: -1 },
                { tag: "Escape closes the list", key: Qt.Key_Escape, span: 1, pan: 0,
                  closes: true },
            ]
        }

        function test_keysFromMarker(data) {
            // Room to move both ways inside the span.
            show(clusterTimes.seven - 2000, clusterTimes.seven + 2000)
            const marker = markerAt(clusterTimes.seven)
            timeline.openCluster(markerAt(clusterTimes.six).cluster)
            marker.button.forceActiveFocus(Qt.TabFocusReason)
            const start = timeline.visibleStartMs
            const span = timeline.visibleSpanMs
            keyClick(data.key)
            fuzzyCompare(timeline.visibleSpanMs, span * data.span, 1e-3)
            if (data.span === 1)
                compareTimes(timeline.visibleStartMs, start + data.pan * span / 10, 1e-3,
                             "the window's start")
            if (data.closes)
                compare(timeline.expandedClusterId, "", "the list closed")
        }

        // Each row: the wheel's deltas over the marker whose list the hover opened; the zoom's
        // rebuild closes the list, and the pointer resting on a marker is no new entry.
        function test_wheelOverOpenList_data() {
            return [
                { tag: "in", deltas: [[0, 120]] },
                { tag: "in three times", deltas: [[0, 120], [0, 120], [0, 120]] },
                { tag: "out", deltas: [[0, -120]] },
            ]
        }

        function test_wheelOverOpenList(data) {
            show(clusterTimes.six - 1500, clusterTimes.six + 1500)
            const six = markerAt(clusterTimes.six)
            mouseMove(six.button, 23, 23)
            tryCompare(timeline, "expandedClusterId", six.cluster.clusterId)
            const at = six.mapToItem(axis(), 23, 23)
            if (data.gesture)
                verify(pixelWheel.gesture(axis(), x, y, data.gesture), "the gesture taken")
            for (const delta of data.deltas || []) {
                mouseWheel(axis(), at.x, at.y, delta[0], delta[1])
                settle()
            }
            compare(timeline.expandedClusterId, "", "the list closed")
            verify(markers().every(marker => !listOf(marker).visible), "no list shown")
        }

        // Each row: the marker, how it is activated and whether a list of its events takes
        // the focus; a single event is selected instead.
        function test_activation_data() {
            return [
                { tag: "click on a single", at: "single", how: "click" },
                { tag: "Space on a single", at: "recordingEnd", how: "space" },
                { tag: "click on a single with a list open", at: "single", how: "click",
                  open: "six" },
                { tag: "click on a group", at: "six", how: "click" },
                { tag: "Space on a group", at: "seven", how: "space" },
                { tag: "click on a group the hover opened", at: "thirty", how: "hover click" },
                { tag: "Space on a group with another open", at: "pair", how: "space",
                  open: "six" },
            ]
        }

        function test_activation(data) {
            showGroups()
            const marker = markerAt(clusterTimes[data.at])
            const grouped = marker.cluster.events.length > 1
            if (data.open)
                timeline.openCluster(markerAt(clusterTimes[data.open]).cluster)
            if (data.how === "hover click") {
                mouseMove(marker.button, 23, 23)
                tryCompare(timeline, "expandedClusterId", marker.cluster.clusterId)
            }
            if (data.how === "space") {
                marker.button.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
            } else {
                mouseClick(marker.button, 23, 23)
            }
            if (!grouped) {
                compare(timeline.selectedStableId, marker.cluster.events[0].stableId)
                compare(timeline.expandedClusterId, "", "no list open")
                return
            }
            compare(timeline.expandedClusterId, marker.cluster.clusterId)
            compare(timeline.selectedStableId, "", "nothing selected")
            const list = listOf(marker)
            verify(list.keyboardMode, "keyboard mode")
            const view = listViewOf(marker)
            tryVerify(() => view.activeFocus, 5000, "the list took the focus")
            compare(view.currentIndex, 0)
            compare(view.indexAt(4, view.contentY + 4), 0, "row 0 at the top")
        }

        // From the screen, Tab goes through the toolbar's controls and then the markers, left
        // to right.
        function test_tabOrder() {
            showGroups()
            const toolbar = findChild(timeline, "timelineToolbar")
            const inside = (item, ancestor) => {
                for (let at = item; at; at = at.parent) {
                    if (at === ancestor)
                        return true
                }
                return false
            }
            const expected = markers().map(marker => marker.button)
            const reached = []
            timeline.forceActiveFocus()
            for (let i = 0; i < 40 && reached.length < expected.length; ++i) {
                keyClick(Qt.Key_Tab)
                const item = scene.Window.activeFocusItem
                if (item && item.objectName === "clusterButton") {
                    reached.push(item)
                    verify(item.visualFocus, "drawn focus")
                } else {
                    compare(reached.length, 0, "nothing between the markers")
                    verify(inside(item, toolbar), "a toolbar control before the markers: " + item)
                }
            }
            compare(reached, expected)
        }

        // Each row: the marker and its tool tip's text; markup shows as written.
        function test_toolTip_data() {
            return [
                { tag: "single event", at: "single",
                  text: marker => "Screenshot\n" + timeline.clusterTimeText(marker.cluster) },
                { tag: "markup in a title", at: 500,
                  text: marker => scene.markup + "\n" + timeline.clusterTimeText(marker.cluster) },
                { tag: "no title", at: 800,
                  text: marker => "\n" + timeline.clusterTimeText(marker.cluster) },
                { tag: "group", at: "six", grouped: true,
                  text: marker => "6 events\n" + timeline.clusterTimeText(marker.cluster)
                                  + "\nActivate to show event table" },
            ]
        }

        function test_toolTip(data) {
            if (typeof data.at === "number")
                useModel(standIn)
            else
                showGroups()
            const marker = markerAt(timeOf(data.at))
            const tip = toolTipOf(marker)
            mouseMove(marker.button, 23, 23)
            if (data.grouped) {
                tryCompare(timeline, "expandedClusterId", marker.cluster.clusterId)
                verify(!tip.visible, "no tool tip over an open list")
                keyClick(Qt.Key_Escape)
                compare(timeline.expandedClusterId, "", "Escape closed the list")
            }
            tryVerify(() => tip.opened, 5000, "the tool tip opened")
            compare(tip.text, data.text(marker))
            compare(tip.textFormat, Text.PlainText)
            const shown = tip.contentItem.item
            compare([shown.text, shown.textFormat], [tip.text, Text.PlainText])
            if (data.at === 500)
                verify(shown.implicitWidth >= tipMetrics.advanceWidth - 1,
                       "the markup's characters are drawn")
            verify(tip.y < 0, "above the marker")
            if (data.grouped) {
                keep(grabScene(), "acquisitiontimeline-track-group-tooltip.png")
                timeline.openCluster(marker.cluster)
                tryVerify(() => !tip.visible, 5000, "hidden while the list is open")
            }
        }

        // A press dismisses the tool tip until the pointer enters the marker again.
        function test_toolTipDismissedByPress() {
            showGroups()
            const marker = markerAt(clusterTimes.recordingEnd)
            const tip = toolTipOf(marker)
            mouseMove(marker.button, 23, 23)
            tryVerify(() => tip.opened, 5000, "the tool tip opened")
            mousePress(marker.button, 23, 23)
            tryVerify(() => !tip.visible, 5000, "gone on the press")
            mouseRelease(marker.button, 23, 23)
            mouseMove(marker.button, 30, 20)
            verify(tip.dismissedUntilNextHover, "still dismissed inside the marker")
            mouseMove(axis(), marker.x + 23, 12)
            tryVerify(() => !marker.button.hovered)
            mouseMove(marker.button, 23, 23)
            tryVerify(() => tip.opened, 5000, "back after entering again")
        }

        // Each row: a point of a group's badge (in the badge's coordinates) and whether a
        // click there reaches the marker beneath or the track beyond it.
        function test_badgeInput_data() {
            return [
                { tag: "over the marker", point: [6, 16], marker: true },
                { tag: "beyond the marker's top", point: [6, 2], marker: false },
                { tag: "beyond the marker's right", point: [18, 14], marker: false },
            ]
        }

        function test_badgeInput(data) {
            showGroups()
            const six = markerAt(clusterTimes.six)
            const badge = findChild(six, "clusterCountBadge")
            timeline.openCluster(markerAt(clusterTimes.seven).cluster)
            const point = badge.mapToItem(six, data.point[0], data.point[1])
            compare(point.x >= 0 && point.x < 46 && point.y >= 0 && point.y < 46, data.marker,
                    "the point lies over the marker")
            mouseClick(badge, data.point[0], data.point[1])
            compare(timeline.expandedClusterId, data.marker ? six.cluster.clusterId : "",
                    data.marker ? "the marker activated" : "the track's click closed the list")
            compare(timeline.activeFocus, !data.marker, "the track gave the screen the focus")
        }

        // Each row: the marker and its accessible name and description.
        function test_accessibility_data() {
            const single = "Activate to inspect complete event details"
            const group = "Activate to show this event group as a table"
            const time = marker => timeline.clusterTimeText(marker.cluster)
            return [
                { tag: "single evidence", at: "single", description: single,
                  name: marker => "Evidence, Screenshot, " + time(marker) },
                { tag: "single recording end", at: "recordingEnd", description: single,
                  name: marker => "Video recording, Recording Ended, " + time(marker) },
                { tag: "single cookie", at: 200, description: single,
                  name: marker => "Cookie, session, " + time(marker) },
                { tag: "certificate with markup", at: 500, description: single,
                  name: marker => "TLS certificate, " + scene.markup + ", " + time(marker) },
                { tag: "evidence without title", at: 800, description: single,
                  name: marker => "Evidence, , " + time(marker) },
                { tag: "group of six", at: "six", description: group,
                  name: marker => "6 events, " + time(marker) },
                { tag: "group of one time", at: "same", description: group,
                  name: marker => "3 events, " + time(marker) },
                { tag: "group of thirty", at: "thirty", description: group,
                  name: marker => "30 events, " + time(marker) },
            ]
        }

        function test_accessibility(data) {
            if (typeof data.at === "number")
                useModel(standIn)
            else
                showGroups()
            const marker = markerAt(timeOf(data.at))
            const button = marker.button
            compare(button.Accessible.role, Accessible.Button)
            compare(button.Accessible.name, data.name(marker))
            compare(button.Accessible.description, data.description)
        }
    }
}
