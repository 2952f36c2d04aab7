import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The timeline's view window over the acquisition's span: the span taken from the model or
// made around the current time, zoom about a point, panning, the zoom scale, the keys with
// what they leave to the items around, and one rebuild for all changes of one turn, opening
// the real model among them.
Item {
    id: scene
    width: 960
    height: 220

    // 2023-11-14T22:13:20Z; the stand-in's span is the ten seconds from it.
    readonly property real base: 1700000000000
    readonly property real axisWidth: 800
    // Keys the screen did not take.
    property var passedKeys: []

    Keys.onPressed: event => { passedKeys = passedKeys.concat([event.key]) }

    AcquisitionTimeline {
        id: timeline
        width: parent.width
        height: parent.height
    }

    Component {
        id: timelineComponent

        AcquisitionTimeline {
            width: 960
            height: 220
        }
    }

    TimelineModelStandIn {
        id: standIn
    }

    // Every rebuild publishes its clusters once.
    Connections {
        id: rebuilds
        property int count: 0
        target: timeline

        function clear() { count = 0 }
        function onDisplayClustersChanged() { ++count }
    }

    TimelineCase {
        name: "AcquisitionTimelineWindow"


        // The stand-in's span as the model's two values.
        function useStandIn(range) {
            standIn.acquisitionStartUtcMs = range[0]
            standIn.acquisitionEndUtcMs = range[1]
            timeline.timelineModel = standIn
            timeline.initializeRange()
        }

        function showWindow(start, end) {
            timeline.visibleStartMs = start
            timeline.visibleEndMs = end
        }

        function expectWindow(screen, start, end, what) {
            compareTimes(screen.visibleStartMs, start, 0.001, what + ": start")
            compareTimes(screen.visibleEndMs, end, 0.001, what + ": end")
        }

        function init() {
            passedKeys = []
            useStandIn([base, base + 10000])
            // The axis is as wide as the cases count with.
            setAxisWidth(timeline, axisWidth)
            timeline.forceActiveFocus()
            nextTurn()
            rebuilds.clear()
        }

        function cleanupTestCase() {
            timeline.timelineModel = null
            spareTimelineModel.close()
        }

        // Without a usable span, the second before the call; zooming works inside it.
        function test_spanAroundNow_data() {
            return [
                { tag: "no model at completion", range: null },
                { tag: "zero range", range: [0, 0] },
                { tag: "range not a number", range: [NaN, "later"] },
                { tag: "negative range", range: [-5000, -1000] },
                { tag: "range missing", range: [undefined, null] },
            ]
        }

        function test_spanAroundNow(data) {
            const before = Date.now()
            let screen = null
            if (data.range === null) {
                screen = createTemporaryObject(timelineComponent, scene)
            } else {
                standIn.acquisitionStartUtcMs = data.range[0]
                standIn.acquisitionEndUtcMs = data.range[1]
                screen = createTemporaryObject(timelineComponent, scene, { timelineModel: standIn })
            }
            const after = Date.now()
            compare(screen.acquisitionEndMs - screen.acquisitionStartMs, 1000)
            verify(screen.acquisitionEndMs >= before && screen.acquisitionEndMs <= after,
                   "the span ends at the current time")
            expectWindow(screen, screen.acquisitionStartMs, screen.acquisitionEndMs, "whole span")
            compare(screen.zoomPosition(), 0)
            for (let i = 0; i < 30; ++i)
                screen.zoomAt(timelineAxisOf(screen).width / 2, 1.5)
            compare(screen.visibleSpanMs, 100)
            compare(screen.zoomPosition(), 1)
        }

        // Each row: the stand-in's span and the window (ms from base) before the operation
        // and after it.
        function test_windowOperations_data() {
            const whole = [0, 10000]
            const w = axisWidth
            const zoom = (position, multiplier, times) => screen => {
                for (let i = 0; i < times; ++i)
                    screen.zoomAt(position, multiplier)
            }
            const visible = (start, end) => screen => screen.setVisibleWindow(base + start,
                                                                              base + end)
            return [
                { tag: "zoom in stops at 100 ms", before: whole, act: zoom(w / 2, 1.5, 30),
                  after: [4950, 5050] },
                { tag: "zoom out stops at the whole span", before: [4000, 4100],
                  act: zoom(w / 2, 1 / 1.5, 30), after: whole },
                { tag: "panning the whole span does nothing", before: whole,
                  act: screen => screen.panByPixels(200), after: whole },
                { tag: "pointer at the left edge keeps the start", before: [2000, 4000],
                  act: zoom(0, 2, 1), after: [2000, 3000] },
                { tag: "pointer at the right edge keeps the end", before: [2000, 4000],
                  act: zoom(w, 2, 1), after: [3000, 4000] },
                { tag: "pointer left of the axis counts as its edge", before: [2000, 4000],
                  act: zoom(-60, 2, 1), after: [2000, 3000] },
                { tag: "zoom out at the left edge slides inside the span", before: [500, 2500],
                  act: zoom(w, 1 / 2, 1), after: [0, 4000] },
                { tag: "a multiplier that is no number does nothing", before: [2000, 4000],
                  act: zoom(w / 2, NaN, 1), after: [2000, 4000] },
                { tag: "panning a tenth of the axis", before: [5000, 7000],
                  act: screen => screen.panByPixels(0.1 * w), after: [4800, 6800] },
                { tag: "panning past the start keeps the length", before: [1000, 3000],
                  act: screen => screen.panByPixels(5 * w), after: [0, 2000] },
                { tag: "panning past the end keeps the length", before: [1000, 3000],
                  act: screen => screen.panByPixels(-5 * w), after: [8000, 10000] },
                { tag: "reversed window: the minimum from its start", before: whole,
                  act: visible(5000, 4000), after: [5000, 5100] },
                { tag: "reversed window before the span", before: whole,
                  act: visible(-500, -900), after: [0, 100] },
                { tag: "reversed window at the end slides back", before: whole,
                  act: visible(9990, 10), after: [9900, 10000] },
                { tag: "window longer than the span", before: [2000, 3000],
                  act: visible(-5000, 20000), after: whole },
                { tag: "window past the end keeps its length", before: whole,
                  act: visible(9000, 11000), after: [8000, 10000] },
                { tag: "window that is no number is ignored", before: [2000, 3000],
                  act: visible(NaN, 3000), after: [2000, 3000] },
                { tag: "fit all", before: [100, 300], act: screen => screen.fitAll(),
                  after: whole },
                { tag: "80 ms span: zoom does nothing", range: [base, base + 80],
                  before: [0, 80], act: zoom(w / 2, 1.5, 3), after: [0, 80] },
                { tag: "80 ms span: the slider does nothing", range: [base, base + 80],
                  before: [0, 80], act: screen => screen.setZoomPosition(1), after: [0, 80] },
                { tag: "span of numeric texts", range: ["" + base, "" + (base + 10000)],
                  before: whole, act: zoom(0, 2, 1), after: [0, 5000] },
                { tag: "only a start: one second from it", range: [base, 0], before: [0, 1000],
                  act: screen => {}, after: [0, 1000] },
                { tag: "reversed span: one second from its start", range: [base + 500, base],
                  before: [500, 1500], act: screen => {}, after: [500, 1500] },
            ]
        }

        function test_windowOperations(data) {
            if (data.range)
                useStandIn(data.range)
            showWindow(base + data.before[0], base + data.before[1])
            data.act(timeline)
            expectWindow(timeline, base + data.after[0], base + data.after[1], data.tag)
            verify(timeline.visibleStartMs >= timeline.acquisitionStartMs
                   && timeline.visibleEndMs <= timeline.acquisitionEndMs, "inside the span")
        }

        function test_zoomScale() {
            compare(timeline.minimumSpanMs, 100)
            compare(timeline.zoomPosition(), 0)
            showWindow(base + 4950, base + 5050)
            fuzzyCompare(timeline.zoomPosition(), 1, 1e-12)
            // Equal steps change the span by equal factors: halfway is the geometric mean.
            timeline.setZoomPosition(0.5)
            fuzzyCompare(timeline.visibleSpanMs, 1000, 1e-6)
            timeline.setZoomPosition(-3)
            compare(timeline.visibleSpanMs, 10000)
            timeline.setZoomPosition(7)
            fuzzyCompare(timeline.visibleSpanMs, 100, 1e-6)
        }

        // The level reads back as set, also where the window had to slide and its centre
        // moved.
        function test_zoomPositionReadsBack_data() {
            const rows = []
            const windows = { "at the start": [0, 200], "in the middle": [4000, 6000],
                              "at the end": [9800, 10000] }
            for (const position of [0, 0.1, 0.5, 0.9, 1]) {
                for (const name in windows)
                    rows.push({ tag: position + " " + name, position: position,
                                before: windows[name] })
            }
            return rows
        }

        function test_zoomPositionReadsBack(data) {
            showWindow(base + data.before[0], base + data.before[1])
            timeline.setZoomPosition(data.position)
            fuzzyCompare(timeline.zoomPosition(), data.position, 1e-6)
            verify(timeline.visibleStartMs >= timeline.acquisitionStartMs
                   && timeline.visibleEndMs <= timeline.acquisitionEndMs, "inside the span")
        }

        function test_keys_data() {
            return [
                { tag: "plus zooms in about the centre", key: Qt.Key_Plus, before: [0, 10000],
                  after: [5000 - 10000 / 3, 5000 + 10000 / 3], taken: true },
                { tag: "equal zooms in as plus", key: Qt.Key_Equal, before: [0, 10000],
                  after: [5000 - 10000 / 3, 5000 + 10000 / 3], taken: true },
                { tag: "minus zooms out about the centre", key: Qt.Key_Minus,
                  before: [4000, 6000], after: [3500, 6500], taken: true },
                { tag: "home fits all", key: Qt.Key_Home, before: [4000, 6000],
                  after: [0, 10000], taken: true },
                { tag: "left shows earlier times", key: Qt.Key_Left, before: [4000, 6000],
                  after: [3800, 5800], taken: true },
                { tag: "right shows later times", key: Qt.Key_Right, before: [4000, 6000],
                  after: [4200, 6200], taken: true },
                { tag: "escape with nothing open", key: Qt.Key_Escape, before: [4000, 6000],
                  after: [4000, 6000], taken: true },
                { tag: "another key is left", key: Qt.Key_A, before: [4000, 6000],
                  after: [4000, 6000], taken: false },
                { tag: "up is left", key: Qt.Key_Up, before: [4000, 6000],
                  after: [4000, 6000], taken: false },
            ]
        }

        function test_keys(data) {
            showWindow(base + data.before[0], base + data.before[1])
            keyClick(data.key)
            expectWindow(timeline, base + data.after[0], base + data.after[1], data.tag)
            compare(passedKeys, data.taken ? [] : [data.key])
        }

        // Escape closes the open list, then drops the selection, then does nothing; it is the
        // screen's each time.
        function test_escapeThreeTimes() {
            timeline.expandedClusterId = "cluster"
            timeline.selectedStableId = "evidence:1"
            const expected = [["", "evidence:1"], ["", ""], ["", ""]]
            for (const [cluster, selection] of expected) {
                keyClick(Qt.Key_Escape)
                compare(timeline.expandedClusterId, cluster)
                compare(timeline.selectedStableId, selection)
                compare(timeline.hasSelection, selection !== "")
            }
            compare(passedKeys, [])
        }

        // Window changes keep the selection but close an open list; a new range drops both.
        function test_selectionAcrossWindowChanges() {
            timeline.selectedStableId = "evidence:1"
            timeline.expandedClusterId = "cluster"
            timeline.zoomAt(axisWidth / 2, 2)
            compare(timeline.expandedClusterId, "")
            compare(timeline.selectedStableId, "evidence:1")
            timeline.expandedClusterId = "cluster"
            nextTurn()
            compare(timeline.expandedClusterId, "", "the rebuild closes the list")
            const generation = timeline.previewRequestGeneration
            standIn.rangeChanged()
            compare(timeline.selectedStableId, "")
            verify(timeline.previewRequestGeneration > generation, "pending work is stale")
            expectWindow(timeline, base, base + 10000, "whole span again")
        }

        // A reset, availability or range starts over from the whole span without a
        // selection; the other changes only rebuild.
        function test_modelSignals_data() {
            return [
                { tag: "reset", signal: "modelReset", restarts: true, rebuilds: 1 },
                { tag: "availability", signal: "availableChanged", restarts: true, rebuilds: 1 },
                { tag: "range", signal: "rangeChanged", restarts: true, rebuilds: 1 },
                { tag: "count", signal: "countChanged", restarts: false, rebuilds: 1 },
                { tag: "coverage", signal: "sourceCoverageChanged", restarts: false,
                  rebuilds: 1 },
                { tag: "error", signal: "errorChanged", restarts: false, rebuilds: 0 },
            ]
        }

        function test_modelSignals(data) {
            showWindow(base + 2000, base + 3000)
            timeline.selectedStableId = "cookie:run:1"
            standIn[data.signal]()
            nextTurn()
            compare(rebuilds.count, data.rebuilds)
            compare(timeline.hasSelection, !data.restarts)
            if (data.restarts)
                expectWindow(timeline, base, base + 10000, "whole span")
            else
                expectWindow(timeline, base + 2000, base + 3000, "window kept")
        }

        // Hiding the screen closes an open list; the selection stays for its return.
        function test_hidingClosesTheList() {
            timeline.expandedClusterId = "cluster"
            timeline.selectedStableId = "evidence:1"
            timeline.visible = false
            compare(timeline.expandedClusterId, "")
            compare(timeline.selectedStableId, "evidence:1")
            timeline.visible = true
        }

        function test_oneRebuildPerTurn_data() {
            const flags = screen => {
                for (let i = 0; i < 10; ++i)
                    screen.showCookies = !screen.showCookies
            }
            return [
                { tag: "a zoom", act: screen => screen.zoomAt(axisWidth / 3, 2) },
                { tag: "ten flag changes", act: flags },
                { tag: "a zoom and ten flag changes",
                  act: screen => { screen.zoomAt(axisWidth / 3, 2); flags(screen) } },
                { tag: "a pan, a width and the slider", act: screen => {
                    screen.zoomAt(0, 4)
                    screen.panByPixels(-40)
                    screen.width += 10
                    screen.setZoomPosition(0.2)
                } },
            ]
        }

        function test_oneRebuildPerTurn(data) {
            data.act(timeline)
            compare(rebuilds.count, 0, "nothing rebuilt in the same turn")
            nextTurn()
            compare(rebuilds.count, 1)
        }

        // The real model's five signals of opening fall into one turn: one rebuild, over the
        // new span, which shows its events; closing it again rebuilds once, to nothing.
        function test_openingTheRealModel() {
            timeline.timelineModel = spareTimelineModel
            nextTurn()
            compare(timeline.modelAvailable, false)
            compare(timeline.displayClusters, [])
            rebuilds.clear()
            verify(spareTimelineModel.open(timelinePaths.evidence, timelinePaths.cookie,
                                           timelinePaths.certificate))
            compare(rebuilds.count, 0)
            nextTurn()
            compare(rebuilds.count, 1)
            compare(timeline.modelAvailable, true)
            compare(timeline.cookieAvailable && timeline.certificateAvailable
                    && timeline.evidenceAvailable && timeline.videoEventsAvailable, true)
            compare(timeline.acquisitionStartMs, spareTimelineModel.acquisitionStartUtcMs)
            compare(timeline.acquisitionEndMs, spareTimelineModel.acquisitionEndUtcMs)
            expectWindow(timeline, timeline.acquisitionStartMs, timeline.acquisitionEndMs,
                         "whole span")
            let events = 0
            for (const cluster of timeline.displayClusters)
                events += cluster.events.length
            compare(events, spareTimelineModel.count)

            rebuilds.clear()
            spareTimelineModel.close()
            nextTurn()
            compare(rebuilds.count, 1)
            compare(timeline.modelAvailable, false)
            compare(timeline.displayClusters, [])
            compare(timeline.tickMarks, [])
        }
    }
}
