import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// What the timeline's rebuild makes of the window's events and of the axis: clusters of
// events that would overlap, tick marks at whole steps with their UTC labels, the icon,
// colour and label of each source, and nothing for a model that cannot be read. A grab of
// the screen over the real model is kept to look at.
Item {
    id: scene
    width: 1000
    height: 200

    // 2024-01-18T00:00:00Z, a whole multiple of every tick step.
    readonly property real base: 1705536000000
    readonly property real day: 86400000

    AcquisitionTimeline {
        id: timeline
        width: parent.width
        height: parent.height
    }

    TimelineModelStandIn {
        id: standIn
    }

    // A model without the query.
    QtObject {
        id: withoutQuery
        property bool available: true
        property real acquisitionStartUtcMs: scene.base
        property real acquisitionEndUtcMs: scene.base + 1000
        property var sourceCoverage: ({ cookie: { available: true } })
    }

    TextMetrics {
        id: labelMetrics
        font.family: timeline.monospaceFontFamily
        font.pixelSize: 12
    }

    Image {
        id: iconProbe
        visible: false
    }

    TimelineCase {
        name: "AcquisitionTimelineClusters"

        function axis() { return timelineAxisOf(timeline) }

        // An event of the stand-in, its time in ms from base.
        function event(offset, source, stableId) {
            return { timestampUtcMs: base + offset, source: source, stableId: stableId,
                     iconKey: "", title: stableId }
        }

        // The stand-in over the span, the window (both in ms from base) on an axis of the
        // width, rebuilt.
        function show(events, span, window, axisWidth) {
            standIn.available = true
            standIn.events = events
            standIn.answer = undefined
            standIn.throwing = false
            standIn.acquisitionStartUtcMs = base + span[0]
            standIn.acquisitionEndUtcMs = base + span[1]
            // A new model's span is taken on the next turn.
            if (timeline.timelineModel !== standIn) {
                timeline.timelineModel = standIn
                nextTurn()
            }
            timeline.initializeRange()
            timeline.setVisibleWindow(base + window[0], base + window[1])
            setAxisWidth(timeline, axisWidth)
            standIn.queries = []
            timeline.scheduleRebuild()
            nextTurn()
        }

        // Pixels to a millionth: the axis scale is no power of two.
        function rounded(pixel) { return Math.round(pixel * 1e6) / 1e6 }

        function summary(cluster) {
            return { events: cluster.events.map(e => e.stableId), pixelX: rounded(cluster.pixelX),
                     exact: cluster.exactTimestamp }
        }

        function init() {
            timeline.showCookies = true
            timeline.showCertificates = true
            timeline.showEvidence = true
            timeline.showVideoEvents = true
        }

        function cleanupTestCase() {
            timeline.timelineModel = null
        }

        // Each row: events, the span, the window, the axis width and the clusters expected
        // (stable ids in display order, marker position, one timestamp or not).
        function test_clusters_data() {
            const same = [event(500, "cookie", "c"), event(500, "evidence", "a"),
                          event(500, "video", "b")]
            const exactThree = [{ events: ["a", "b", "c"], pixelX: 500, exact: true }]
            return [
                { tag: "three of one time, whole span", events: same, window: [0, 1000],
                  axis: 1000, clusters: exactThree },
                { tag: "three of one time, 100 ms", events: same, window: [450, 550],
                  axis: 1000, clusters: [{ events: ["a", "b", "c"], pixelX: 500, exact: true }] },
                { tag: "three of one time, 10 s", span: [0, 10000], events: same,
                  window: [0, 10000], axis: 1000,
                  clusters: [{ events: ["a", "b", "c"], pixelX: 50, exact: true }] },
                { tag: "10 ms as 51 px merge", window: [0, 100], axis: 510,
                  events: [event(20, "cookie", "x"), event(30, "cookie", "y")],
                  clusters: [{ events: ["x", "y"], pixelX: 127.5, exact: false }] },
                { tag: "10 ms as 52 px stay apart", window: [0, 100], axis: 520,
                  events: [event(20, "cookie", "x"), event(30, "cookie", "y")],
                  clusters: [{ events: ["x"], pixelX: 104, exact: true },
                             { events: ["y"], pixelX: 156, exact: true }] },
                { tag: "a chain of groups 40 px apart", window: [0, 1000], axis: 1000,
                  events: [event(0, "cookie", "p"), event(40, "evidence", "q"),
                           event(80, "video", "r"), event(120, "certificate", "s")],
                  clusters: [{ events: ["p", "q", "r", "s"], pixelX: 60, exact: false }] },
                { tag: "the window's two ends are shown", window: [0, 1000], axis: 1000,
                  events: [event(0, "cookie", "first"), event(1000, "cookie", "last")],
                  clusters: [{ events: ["first"], pixelX: 0, exact: true },
                             { events: ["last"], pixelX: 1000, exact: true }] },
                { tag: "one time by stable id", window: [0, 1000], axis: 1000,
                  events: [event(300, "cookie", "item10"), event(300, "cookie", "item9"),
                           event(200, "cookie", "late")],
                  clusters: [{ events: ["late"], pixelX: 200, exact: true },
                             { events: ["item10", "item9"], pixelX: 300, exact: true }] },
                { tag: "sources of any case, others never", window: [0, 1000], axis: 1000,
                  events: [event(100, "COOKIE", "c"), event(100, "Certificate", "t"),
                           event(100, "other", "o"), event(100, "", "e"),
                           event(100, undefined, "u")],
                  clusters: [{ events: ["c", "t"], pixelX: 100, exact: true }] },
                { tag: "no events", window: [0, 1000], axis: 1000, events: [], clusters: [] },
            ]
        }

        function test_clusters(data) {
            show(data.events, data.span || [0, 1000], data.window, data.axis)
            compare(timeline.displayClusters.map(summary), data.clusters)
            verify(timeline.tickMarks.length >= 2, "ticks over the window")
        }

        function test_clusterIdentity() {
            show([event(20, "cookie", "x"), event(30, "evidence", "y")], [0, 1000], [0, 100],
                 510)
            const both = timeline.displayClusters
            compare(both.length, 1)
            compare(both[0].clusterId, (base + 20) + ":" + (base + 30) + ":x:y:2")
            compare(both[0].startTime, base + 20)
            compare(both[0].endTime, base + 30)
            compare([rounded(both[0].firstPixel), rounded(both[0].lastPixel)], [102, 153])
            verify(timeline.clusterContains(both[0], "y"))
            verify(!timeline.clusterContains(both[0], "z"))
            verify(!timeline.clusterContains(both[0], ""))
            verify(!timeline.clusterContains(null, "y"))
            verify(!timeline.clusterContains({ events: [] }, "y"))

            timeline.showCookies = false
            nextTurn()
            const left = timeline.displayClusters
            compare(left.map(summary), [{ events: ["y"], pixelX: 153, exact: true }])
            compare(left[0].clusterId, (base + 30) + ":" + (base + 30) + ":y:y:1")
        }

        // The markers drawn, left to right: the pixel of each one's centre and the count it
        // shows ("" for a single event).
        function markers() {
            return Array.from(axis().children).filter(item => item.objectName === "clusterMarker")
                .sort((left, right) => left.x - right.x)
                .map(marker => {
                    const count = findChild(marker, "clusterCount")
                    return { pixelX: rounded(marker.x + marker.width / 2),
                             count: count.visible ? count.text : "" }
                })
        }

        // Each row: the events of a first rebuild, those of a second on the same window, and
        // the markers the second leaves (the window is 1000 ms on 1000 px).
        function test_markers_data() {
            const three = [event(100, "cookie", "a"), event(110, "cookie", "b"),
                           event(500, "evidence", "c"), event(900, "video", "d")]
            return [
                { tag: "as many clusters, moved", first: three,
                  then: [event(200, "cookie", "e"), event(600, "cookie", "f"),
                         event(610, "certificate", "g"), event(620, "cookie", "h"),
                         event(950, "cookie", "i")],
                  markers: [{ pixelX: 200, count: "" }, { pixelX: 610, count: "3" },
                            { pixelX: 950, count: "" }] },
                { tag: "fewer clusters", first: three, then: [event(300, "cookie", "e")],
                  markers: [{ pixelX: 300, count: "" }] },
                { tag: "more clusters", first: [event(300, "cookie", "e")], then: three,
                  markers: [{ pixelX: 105, count: "2" }, { pixelX: 500, count: "" },
                            { pixelX: 900, count: "" }] },
                { tag: "none left", first: three, then: [], markers: [] },
            ]
        }

        function test_markers(data) {
            show(data.first, [0, 1000], [0, 1000], 1000)
            compare(markers().length, timeline.displayClusters.length)
            show(data.then, [0, 1000], [0, 1000], 1000)
            compare(markers(), data.markers)
        }

        // The query is widened to whole milliseconds, its answer cut back to the window.
        function test_fractionalWindow() {
            show([event(0, "cookie", "start"), event(500, "cookie", "inside"),
                  event(501, "cookie", "after")], [0, 1000], [0.75, 500.25], 1000)
            compare(standIn.queries, [[base, base + 501]])
            compare(timeline.displayClusters.map(c => c.events.map(e => e.stableId)),
                    [["inside"]])
        }

        // Answers the real model never gives: nothing usable, and values that are no events.
        function test_unusableAnswers_data() {
            return [
                { tag: "the query throws", throwing: true },
                { tag: "no answer", answer: null },
                { tag: "a text", answer: "events" },
                { tag: "a number", answer: 7 },
                { tag: "values that are no events",
                  answer: [null, NaN, "cookie", 5, [], { source: "cookie" },
                           { source: "cookie", timestampUtcMs: "soon", stableId: "text" }] },
                { tag: "the model has no query", model: withoutQuery },
            ]
        }

        function test_unusableAnswers(data) {
            show([event(500, "cookie", "held")], [0, 1000], [0, 1000], 1000)
            compare(timeline.displayClusters.length, 1)
            standIn.throwing = data.throwing === true
            standIn.answer = data.answer
            if (data.model) {
                timeline.timelineModel = data.model
                timeline.initializeRange()
            }
            timeline.scheduleRebuild()
            nextTurn()
            compare(timeline.displayClusters, [])
            verify(timeline.tickMarks.length >= 2, "an empty axis still has its ticks")
        }

        // A timestamp of the stand-in's that the window filter sees as a number.
        function test_eventAccessors_data() {
            return [
                { tag: "number", event: { timestampUtcMs: 12, stableId: "a" }, time: 12, id: "a" },
                { tag: "numeric text", event: { timestampUtcMs: "12", stableId: 7 }, time: 12,
                  id: "7" },
                { tag: "missing", event: {}, time: 0, id: "" },
                { tag: "not a number", event: { timestampUtcMs: NaN, stableId: null }, time: 0,
                  id: "" },
                { tag: "no map", event: null, time: 0, id: "" },
                { tag: "a text", event: "event", time: 0, id: "" },
            ]
        }

        function test_eventAccessors(data) {
            compare(timeline.eventTime(data.event), data.time)
            compare(timeline.eventStableId(data.event), data.id)
        }

        function test_unavailableModel_data() {
            return [
                { tag: "no model", model: () => null },
                { tag: "the real model closed", model: () => spareTimelineModel },
                { tag: "a stand-in not available", model: () => standIn, available: false },
                { tag: "a stand-in available as a text", model: () => standIn, available: "" },
            ]
        }

        function test_unavailableModel(data) {
            show([event(500, "cookie", "held")], [0, 1000], [0, 1000], 1000)
            compare(timeline.displayClusters.length, 1)
            if (data.available !== undefined)
                standIn.available = data.available
            timeline.timelineModel = data.model()
            nextTurn()
            compare(timeline.modelAvailable, false)
            compare(timeline.displayClusters, [])
            compare(timeline.tickMarks, [])
        }

        // An axis with no width clears the track; its first width fills it. (A layout of no
        // width at all leaves its items as they were: the screen keeps a sliver.)
        function test_axisNotLaidOut() {
            show([event(500, "cookie", "held")], [0, 1000], [0, 1000], 1000)
            timeline.width = 60
            waitForRendering(timeline)
            nextTurn()
            compare(axis().width, 0)
            compare(timeline.displayClusters, [])
            compare(timeline.tickMarks, [])
            compare(timeline.timeToPixel(base + 500), 0)
            timeline.zoomAt(0, 2)
            timeline.panByPixels(100)
            compare([timeline.visibleStartMs, timeline.visibleEndMs], [base, base + 1000])
            timeline.width = scene.width
            waitForRendering(timeline)
            nextTurn()
            compare(timeline.displayClusters.length, 1)
        }

        function test_timeToPixel() {
            show([], [0, 1000], [200, 600], 800)
            compare(timeline.timeToPixel(base + 200), 0)
            compare(timeline.timeToPixel(base + 400), 400)
            compare(timeline.timeToPixel(base + 600), 800)
            compare(timeline.timeToPixel(base - 5000), 0)
            compare(timeline.timeToPixel(base + 5000), 800)
        }

        // The label format follows the window's length: milliseconds up to a minute, the
        // date beyond a day.
        function test_tickLabels_data() {
            const milliseconds = /^\d\d:\d\d:\d\d\.\d\d\d UTC$/
            const seconds = /^\d\d:\d\d:\d\d UTC$/
            const dated = /^\d\d\d\d-\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d UTC$/
            return [
                { tag: "one second", length: 1000, format: milliseconds },
                { tag: "exactly a minute", length: 60000, format: milliseconds },
                { tag: "a minute and a millisecond", length: 60001, format: seconds },
                { tag: "exactly a day", length: day, format: seconds },
                { tag: "a day and a millisecond", length: day + 1, format: dated },
                { tag: "two days", length: 2 * day, format: dated },
            ]
        }

        function test_tickLabels(data) {
            show([], [0, 3 * day], [0, data.length], 800)
            const ticks = timeline.tickMarks
            verify(ticks.length >= 2)
            for (const tick of ticks) {
                verify(data.format.test(tick.label), tick.label)
                compare(tick.label, timeline.formatUtc(tick.timestamp, data.length > day))
            }
            compare(ticks[0].timestamp, base, "the first whole step of the window")
        }

        function test_formatUtc_data() {
            const march = Date.UTC(2024, 2, 5, 14, 7, 9, 42)
            const early = Date.UTC(1999, 0, 2, 3, 4, 5, 6)
            return [
                { tag: "date", time: march, window: 1000, date: true,
                  text: "2024-03-05 14:07:09.042 UTC" },
                { tag: "date in a long window", time: march, window: 2 * day, date: true,
                  text: "2024-03-05 14:07:09.042 UTC" },
                { tag: "milliseconds", time: march, window: 60000, date: false,
                  text: "14:07:09.042 UTC" },
                { tag: "seconds", time: march, window: 60001, date: false,
                  text: "14:07:09 UTC" },
                { tag: "fixed digits", time: early, window: 1000, date: true,
                  text: "1999-01-02 03:04:05.006 UTC" },
                { tag: "the epoch", time: 0, window: 1000, date: false, text: "00:00:00.000 UTC" },
                { tag: "not a number", time: NaN, window: 1000, date: true, text: "Unknown UTC" },
                { tag: "undefined", time: undefined, window: 1000, date: false,
                  text: "Unknown UTC" },
                { tag: "null", time: null, window: 1000, date: true, text: "Unknown UTC" },
                { tag: "a text", time: "2024-03-05", window: 1000, date: true,
                  text: "Unknown UTC" },
                { tag: "infinite", time: Infinity, window: 1000, date: false,
                  text: "Unknown UTC" },
                { tag: "beyond the last date", time: 8.64e15 + 1, window: 1000, date: true,
                  text: "Unknown UTC" },
            ]
        }

        function test_formatUtc(data) {
            show([], [0, 3 * day], [0, data.window], 800)
            compare(timeline.formatUtc(data.time, data.date), data.text)
        }

        function test_clusterTimeText() {
            compare(timeline.clusterTimeText(null), "")
            compare(timeline.clusterTimeText({ startTime: base, endTime: base,
                                               exactTimestamp: true }),
                    "2024-01-18 00:00:00.000 UTC")
            compare(timeline.clusterTimeText({ startTime: base, endTime: base + 1500,
                                               exactTimestamp: false }),
                    "2024-01-18 00:00:00.000 UTC \u2014 2024-01-18 00:00:01.500 UTC")
        }

        // The reserved label width is the measured one; on a 600 px axis a one-second window
        // takes as many ticks as such labels leave room for (five for 100 px labels).
        function test_oneSecondOnSixHundredPixels() {
            show([], [0, 1000], [0, 1000], 600)
            labelMetrics.text = timeline.formatUtc(timeline.visibleStartMs, false)
            compare(timeline.tickLabelWidth, Math.ceil(labelMetrics.advanceWidth) + 8)
            const target = Math.max(2, Math.floor(600 / Math.max(120,
                                                                  timeline.tickLabelWidth + 20)))
            const stepFor = { 5: 200, 4: 500, 3: 500, 2: 500 }
            const step = stepFor[target]
            compare(timeline.niceTickStep(1000, target), step)
            const expected = []
            for (let t = 0; t <= 1000; t += step)
                expected.push({ timestamp: base + t, pixelX: t * 6 / 10 })
            compare(timeline.tickMarks.map(tick => ({ timestamp: tick.timestamp,
                                                      pixelX: rounded(tick.pixelX) })), expected)
            // A date in the labels widens them.
            const narrow = timeline.tickLabelWidth
            show([], [0, 3 * day], [0, 2 * day], 600)
            verify(timeline.tickLabelWidth > narrow)
        }

        function test_niceTickStep_data() {
            const steps = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000,
                           30000, 60000, 120000, 300000, 600000, 900000, 1800000, 3600000,
                           7200000, 21600000, 43200000, 86400000, 172800000, 604800000,
                           2592000000]
            const rows = []
            for (let i = 0; i < steps.length; ++i) {
                rows.push({ tag: "exactly " + steps[i], span: steps[i] * 10, target: 10,
                            step: steps[i] })
                const above = i === 0 ? 0.5 : steps[i - 1] + 0.5
                rows.push({ tag: "just above " + (i === 0 ? 0 : steps[i - 1]),
                            span: above * 10, target: 10, step: steps[i] })
            }
            rows.push({ tag: "just above 30 days: 60", span: 2592000000.5 * 10, target: 10,
                        step: 2 * 2592000000 })
            rows.push({ tag: "years: whole 30 days", span: 1e12, target: 10,
                        step: 39 * 2592000000 })
            rows.push({ tag: "3 hours take 6", span: 3 * 3600000 * 4, target: 4,
                        step: 21600000 })
            rows.push({ tag: "a target below 2 counts as 2", span: 10, target: 1, step: 5 })
            rows.push({ tag: "no target counts as 2", span: 10, target: 0, step: 5 })
            return rows
        }

        function test_niceTickStep(data) {
            compare(timeline.niceTickStep(data.span, data.target), data.step)
        }

        // An axis with room for more than a hundred labels gets a hundred ticks at most.
        function test_hundredTicks() {
            const years = 10 * 365 * day
            show([], [0, years], [0, years], 800)
            show([], [0, years], [0, years], 130 * (timeline.tickLabelWidth + 20))
            const ticks = timeline.tickMarks
            compare(ticks.length, 100)
            for (let i = 1; i < ticks.length; ++i)
                compare(ticks[i].timestamp - ticks[i - 1].timestamp, 2592000000)
            compare(ticks[0].timestamp % 2592000000, 0)
            verify(ticks[0].timestamp >= base)
        }

        // A window of some years keeps its labels apart, as every shorter one does.
        function test_labelsApart_data() {
            return [50, 1000, 60001, day, 40 * day, 3 * 365 * day, 20 * 365 * day].map(
                length => ({ tag: length + " ms", length: length }))
        }

        function test_labelsApart(data) {
            show([], [0, 20 * 365 * day], [0, data.length], 800)
            const ticks = timeline.tickMarks
            verify(ticks.length >= 2)
            for (let i = 1; i < ticks.length; ++i)
                verify(ticks[i].pixelX - ticks[i - 1].pixelX >= timeline.tickLabelWidth,
                       ticks[i - 1].label + " and " + ticks[i].label)
        }

        function test_presentation_data() {
            return [
                { tag: "cookie", source: "cookie", key: "cookie",
                  icon: "qrc:/svg/cookies.svg", colour: "#73A9E6", label: "Cookie" },
                { tag: "cookie in capitals", source: "COOKIE", key: "",
                  icon: "qrc:/svg/cookies.svg", colour: "#73A9E6", label: "Cookie" },
                { tag: "certificate", source: "certificate", key: "certificate-error",
                  icon: "qrc:/svg/certificate.svg", colour: "#68C5A1",
                  label: "TLS certificate" },
                { tag: "recording start", source: "Video", key: "video-start",
                  icon: "qrc:/svg/video_play.svg", colour: "#E6B45E", label: "Video recording" },
                { tag: "recording end", source: "video", key: "VIDEO-END",
                  icon: "qrc:/svg/video_stop.svg", colour: "#E6B45E", label: "Video recording" },
                { tag: "video stopped", source: "video", key: "stopped",
                  icon: "qrc:/svg/video_stop.svg", colour: "#E6B45E", label: "Video recording" },
                { tag: "video toggle", source: "video", key: "",
                  icon: "qrc:/svg/video_play.svg", colour: "#E6B45E", label: "Video recording" },
                { tag: "evidence download", source: "evidence", key: "download",
                  icon: "qrc:/svg/download.svg", colour: "#A995D8", label: "Evidence" },
                { tag: "evidence video", source: "EVIDENCE", key: "Video",
                  icon: "qrc:/svg/video_play.svg", colour: "#A995D8", label: "Evidence" },
                { tag: "evidence screenshot", source: "evidence", key: "screenshot",
                  icon: "qrc:/svg/page_snapshot.svg", colour: "#A995D8", label: "Evidence" },
                { tag: "evidence mail", source: "evidence", key: "mail",
                  icon: "qrc:/svg/page_snapshot.svg", colour: "#A995D8", label: "Evidence" },
                { tag: "another source", source: "Syslog", key: "video",
                  icon: "qrc:/svg/video_play.svg", colour: "#A995D8", label: "Syslog" },
                { tag: "empty source", source: "", key: "",
                  icon: "qrc:/svg/page_snapshot.svg", colour: "#A995D8", label: "Event" },
                { tag: "no source", source: null, key: undefined,
                  icon: "qrc:/svg/page_snapshot.svg", colour: "#A995D8", label: "Event" },
            ]
        }

        function test_presentation(data) {
            compare(timeline.iconSource(data.source, data.key), data.icon)
            compare(String(timeline.sourceColor(data.source)).toUpperCase(), data.colour)
            compare(timeline.sourceLabel(data.source), data.label)
            iconProbe.source = ""
            iconProbe.source = data.icon
            tryCompare(iconProbe, "status", Image.Ready, 5000, "the icon is in the resources")
        }

        function test_modelAccess_data() {
            const throwing = { get acquisitionStartUtcMs() { throw new Error("gone") } }
            return [
                { tag: "no model", model: null, name: "available", fallback: false,
                  value: false },
                { tag: "a false value is kept", model: { available: false },
                  name: "available", fallback: true, value: false },
                { tag: "zero is kept", model: { count: 0 }, name: "count", fallback: 5,
                  value: 0 },
                { tag: "an empty text is kept", model: { error: "" }, name: "error",
                  fallback: "none", value: "" },
                { tag: "null falls back", model: { error: null }, name: "error",
                  fallback: "none", value: "none" },
                { tag: "missing falls back", model: {}, name: "error", fallback: "none",
                  value: "none" },
                { tag: "a read that throws falls back", model: throwing,
                  name: "acquisitionStartUtcMs", fallback: 3, value: 3 },
            ]
        }

        function test_modelAccess(data) {
            timeline.timelineModel = data.model
            compare(timeline.modelValue(data.name, data.fallback), data.value)
            compare(timeline.modelBoolean(data.name, data.fallback), Boolean(data.value))
            timeline.timelineModel = null
        }

        function test_sourceAvailable_data() {
            return [
                { tag: "available", coverage: { cookie: { available: true } }, shown: true },
                { tag: "not available", coverage: { cookie: { available: false } },
                  shown: false },
                { tag: "a text", coverage: { cookie: { available: "true" } }, shown: false },
                { tag: "no entry", coverage: { video: { available: true } }, shown: false },
                { tag: "entry not a map", coverage: { cookie: true }, shown: false },
                { tag: "coverage not a map", coverage: "cookie", shown: false },
                { tag: "no coverage", coverage: null, shown: false },
            ]
        }

        function test_sourceAvailable(data) {
            standIn.sourceCoverage = data.coverage
            timeline.timelineModel = standIn
            compare(timeline.sourceAvailable("cookie"), data.shown)
            compare(timeline.cookieAvailable, data.shown, "the binding follows")
            standIn.sourceCoverage = { cookie: { available: true },
                                       certificate: { available: true },
                                       evidence: { available: true },
                                       video: { available: true } }
        }

        function test_safeConversions_data() {
            const fallback = { kept: true }
            return [
                { tag: "text", candidate: "a", fallback: "b", text: "a", number: "b" },
                { tag: "number", candidate: 12.5, fallback: 0, text: "12.5", number: 12.5 },
                { tag: "false", candidate: false, fallback: 9, text: "false", number: 0 },
                { tag: "true", candidate: true, fallback: 9, text: "true", number: 1 },
                { tag: "empty text", candidate: "", fallback: fallback, text: fallback,
                  number: 0 },
                { tag: "null", candidate: null, fallback: fallback, text: fallback, number: 0 },
                { tag: "undefined", candidate: undefined, fallback: 4, text: 4, number: 4 },
                { tag: "numeric text", candidate: "42", fallback: 0, text: "42", number: 42 },
                { tag: "infinite", candidate: Infinity, fallback: -1, text: "Infinity",
                  number: -1 },
                { tag: "a conversion that throws",
                  candidate: { toString() { throw new Error("no") },
                               valueOf() { throw new Error("no") } },
                  fallback: "f", text: "f", number: "f" },
            ]
        }

        function test_safeConversions(data) {
            compare(timeline.safeText(data.candidate, data.fallback), data.text)
            compare(timeline.safeNumber(data.candidate, data.fallback), data.number)
            compare(timeline.safeText(null), "")
            compare(timeline.safeText(""), "")
            compare(timeline.safeText(timeline.safeText("", ""), timeline.safeText("x")), "x")
        }

        // The screen over the real model, around the recording's two ends and the evidence:
        // clusters and ticks, none cut at the edges, no two labels or markers on each other.
        function test_grabOverTheRealModel() {
            timeline.width = scene.width
            timeline.timelineModel = acquisitionTimelineModel
            waitForRendering(timeline)
            nextTurn()
            compare(timeline.modelAvailable, true)
            const start = timelinePaths.start
            timeline.setVisibleWindow(start, start + 400)
            nextTurn()
            const clusters = timeline.displayClusters
            compare(clusters.map(c => c.events.map(e => e.stableId)),
                    [["evidence:1", "evidence:2"], ["video:coc:5"], ["video:coc:6"]])
            const ticks = timeline.tickMarks
            verify(ticks.length >= 2)
            const margin = axis().x
            for (let i = 0; i < ticks.length; ++i) {
                verify(margin + ticks[i].pixelX - timeline.tickLabelWidth / 2 >= 0, "not cut")
                verify(margin + ticks[i].pixelX + timeline.tickLabelWidth / 2 <= timeline.width,
                       "not cut")
                if (i > 0)
                    verify(ticks[i].pixelX - ticks[i - 1].pixelX >= timeline.tickLabelWidth,
                           "labels apart")
            }
            for (let j = 1; j < clusters.length; ++j)
                verify(clusters[j].pixelX - clusters[j - 1].pixelX >= 52, "markers apart")
            waitForRendering(timeline)
            keep(grabScene(), "acquisitiontimeline-recording.png")

            timeline.fitAll()
            nextTurn()
            let events = 0
            for (const cluster of timeline.displayClusters)
                events += cluster.events.length
            compare(events, acquisitionTimelineModel.count)
            waitForRendering(timeline)
            keep(grabScene(), "acquisitiontimeline-whole.png")
        }
    }
}
