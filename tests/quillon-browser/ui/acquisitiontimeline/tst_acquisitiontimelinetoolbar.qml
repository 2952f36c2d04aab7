import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The timeline's top row over the real model of an acquisition whose evidence falls into
// groups, and one of 80 ms whose cookies, certificates and video are unavailable: the source
// toggles in each state with what they do to the track, their focus from keys and mouse and
// their width, the zoom buttons and slider against every other way to zoom, the row on a
// narrow screen, what assistive tools read, and the screen's frame. Grabs kept to look at.
Item {
    id: scene
    width: 1200
    height: 700

    readonly property var toggleNames: ["cookie", "certificate", "evidence", "video"]
    readonly property var flagNames: ({ cookie: "showCookies", certificate: "showCertificates",
                                        evidence: "showEvidence", video: "showVideoEvents" })

    AcquisitionTimeline {
        id: timeline
        width: scene.width
        height: scene.height
        timelineModel: clusterTimelineModel
    }

    TextMetrics {
        id: labelMetrics
        font.pixelSize: timeline.bodyFontSize
    }

    Component {
        id: eventIconComponent

        EventIcon {
            eventSource: "evidence"
            iconKey: ""
        }
    }

    TimelineCase {
        name: "AcquisitionTimelineToolbar"

        function toolbarItem(objectName) {
            const item = findChild(timeline, objectName)
            verify(item, objectName)
            return item
        }

        function toggle(source) { return toolbarItem(source + "Toggle") }
        function toggleText(item) { return item.contentItem.children[1] }
        function slider() { return toolbarItem("zoomSlider") }
        function axis() { return timelineAxisOf(timeline) }
        function centreOf(screen) { return (screen.visibleStartMs + screen.visibleEndMs) / 2 }

        // Events of the source among the track's clusters.
        function shownOf(source) {
            let count = 0
            for (const cluster of timeline.displayClusters) {
                for (const event of cluster.events) {
                    if (String(event.source).toLowerCase() === source)
                        ++count
                }
            }
            return count
        }

        function useModel(model) {
            if (timeline.timelineModel === model)
                return
            timeline.timelineModel = model
            // A new model's span is taken on the next turn.
            nextTurn()
        }

        function rebuilt() {
            nextTurn()
            waitForRendering(timeline)
        }

        function init() {
            mouseMove(scene, scene.width - 2, scene.height - 2)
            timeline.width = scene.width
            for (const source of toggleNames)
                timeline[flagNames[source]] = true
            useModel(clusterTimelineModel)
            tryCompare(timeline, "modelAvailable", true)
            timeline.fitAll()
            timeline.forceActiveFocus()
            rebuilt()
        }

        function cleanupTestCase() {
            timeline.timelineModel = null
        }

        function expectToggleDrawn(image, item, fill, border, borderWidth, what) {
            expectPixel(image, item, item.width - 5, item.height / 2, fill, what + " fill")
            for (let y = 0; y < borderWidth; ++y)
                expectPixel(image, item, item.width / 2, y + 0.5, border, what + " border")
            expectPixel(image, item, item.width / 2, borderWidth + 0.5, fill,
                        what + " border ends")
        }

        // Each row: the model, the source, whether the case clicks the toggle, and what the
        // toggle then is: enabled, its flag, the content's opacity, weight, description,
        // fill and border.
        function test_toggleStates_data() {
            const rows = []
            const colours = { cookie: "#73A9E6", certificate: "#68C5A1", evidence: "#A995D8",
                              video: "#E6B45E" }
            for (const source of toggleNames) {
                rows.push({ tag: source + " shown", model: clusterTimelineModel, source: source,
                            click: false, enabled: true, shown: true, opacity: 1, bold: true,
                            description: "Shown on timeline", fill: "#1A355A",
                            border: colours[source] })
                rows.push({ tag: source + " hidden", model: clusterTimelineModel,
                            source: source, click: true, enabled: true, shown: false,
                            opacity: 1, bold: false, description: "Hidden from timeline",
                            fill: "#0A1628", border: "#315783" })
            }
            for (const source of ["cookie", "certificate", "video"]) {
                rows.push({ tag: source + " unavailable, clicked", model: shortTimelineModel,
                            source: source, click: true, enabled: false, shown: true,
                            opacity: 0.45, bold: true,
                            description: "No events available for this source",
                            fill: "#1A355A", border: colours[source] })
            }
            rows.push({ tag: "evidence of the short acquisition", model: shortTimelineModel,
                        source: "evidence", click: false, enabled: true, shown: true,
                        opacity: 1, bold: true, description: "Shown on timeline",
                        fill: "#1A355A", border: colours.evidence })
            return rows
        }

        function test_toggleStates(data) {
            useModel(data.model)
            rebuilt()
            const item = toggle(data.source)
            if (data.click)
                mouseClick(item)
            rebuilt()
            compare(item.enabled, data.enabled, "enabled")
            compare(timeline[flagNames[data.source]], data.shown, "the screen's flag")
            compare(item.checked, data.shown, "checked")
            compare(item.contentItem.opacity, data.opacity, "content opacity")
            compare(toggleText(item).font.bold, data.bold, "bold label")
            compare(item.Accessible.description, data.description)
            const image = grabScene()
            expectToggleDrawn(image, item, data.fill, data.border, 1, data.tag)
            expectTextColour(image, toggleText(item),
                             Qt.rect(0, 0, toggleText(item).width, toggleText(item).height),
                             over("#1A355A", Qt.rgba(0xD8 / 255, 0xE5 / 255, 0xF7 / 255,
                                                     data.opacity)), "label")
        }

        // Hiding one source takes its events off the track on the rebuild and leaves the
        // others; showing it again brings them back.
        function test_hidingSource_data() {
            return toggleNames.map(source => ({ tag: source, source: source }))
        }

        function test_hidingSource(data) {
            const before = {}
            for (const source of toggleNames)
                before[source] = shownOf(source)
            verify(before[data.source] > 0, "the track shows the source to begin with")
            mouseClick(toggle(data.source))
            compare(timeline[flagNames[data.source]], false)
            tryVerify(() => shownOf(data.source) === 0, 5000, "the source's events left")
            for (const source of toggleNames) {
                if (source !== data.source)
                    compare(shownOf(source), before[source], source + " still shown")
            }
            mouseClick(toggle(data.source))
            compare(timeline[flagNames[data.source]], true)
            tryVerify(() => shownOf(data.source) === before[data.source], 5000,
                      "the source's events are back")
        }

        // An open cluster list closes when a source is hidden.
        function test_hidingClosesClusterList() {
            timeline.setVisibleWindow(clusterTimes.six - 50, clusterTimes.six + 400)
            rebuilt()
            const cluster = timeline.displayClusters.find(c => c.events.length > 1)
            verify(cluster, "a cluster of several events")
            timeline.openCluster(cluster)
            verify(timeline.expandedClusterId !== "", "the list is open")
            mouseClick(toggle("cookie"))
            compare(timeline.expandedClusterId, "")
        }

        // The toggle shows its flag whatever set it, also after a click of its own.
        function test_toggleFollowsFlag() {
            const item = toggle("video")
            mouseClick(item)
            compare(timeline.showVideoEvents, false)
            timeline.showVideoEvents = true
            compare(item.checked, true)
            timeline.showVideoEvents = false
            compare(item.checked, false)
        }

        function test_spaceToggles() {
            timeline.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            const item = toggle("cookie")
            verify(item.activeFocus, "Tab reaches the first toggle")
            keyClick(Qt.Key_Space)
            compare(timeline.showCookies, false)
            tryVerify(() => shownOf("cookie") === 0, 5000, "cookies hidden")
            keyClick(Qt.Key_Space)
            compare(timeline.showCookies, true)
            tryVerify(() => shownOf("cookie") > 0, 5000, "cookies shown")
        }

        // Tab walks the row from left to right and passes over what is disabled.
        function test_tabOrder_data() {
            return [
                { tag: "whole acquisition", zoomed: false,
                  order: ["cookieToggle", "certificateToggle", "evidenceToggle", "videoToggle",
                          "zoomSlider", "zoomInButton", "fitButton"] },
                { tag: "zoomed in", zoomed: true,
                  order: ["cookieToggle", "certificateToggle", "evidenceToggle", "videoToggle",
                          "zoomOutButton", "zoomSlider", "zoomInButton", "fitButton"] },
            ]
        }

        function test_tabOrder(data) {
            if (data.zoomed)
                timeline.setVisibleWindow(clusterTimes.six - 500, clusterTimes.six + 500)
            timeline.forceActiveFocus()
            for (const name of data.order) {
                keyClick(Qt.Key_Tab)
                const item = toolbarItem(name)
                verify(item.activeFocus, "Tab reaches " + name)
                verify(item.visualFocus, name + " shows its focus")
            }
        }

        // A pressed toggle darkens whatever its flag.
        function test_pressedToggle_data() {
            return [
                { tag: "shown", hide: false },
                { tag: "hidden", hide: true },
            ]
        }

        function test_pressedToggle(data) {
            const item = toggle("evidence")
            if (data.hide)
                mouseClick(item)
            mousePress(item)
            waitForRendering(timeline)
            expectPixel(grabScene(), item, item.width - 5, item.height / 2, "#1B2D48",
                        "pressed fill")
            mouseRelease(item)
            compare(item.checked, data.hide, "the release toggled it")
        }

        // Keyboard focus is drawn, focus taken by a click is not; the second click shows the
        // source again, so its border is the source's colour.
        function test_toggleFocus_data() {
            return [
                { tag: "by Tab", tab: true, border: "#9CB9DE", borderWidth: 2,
                  file: "acquisitiontimeline-toolbar-tabbed.png" },
                { tag: "by click", tab: false, border: "#73A9E6", borderWidth: 1,
                  file: "acquisitiontimeline-toolbar-clicked.png" },
            ]
        }

        function test_toggleFocus(data) {
            const item = toggle("cookie")
            timeline.forceActiveFocus()
            if (data.tab) {
                keyClick(Qt.Key_Tab)
            } else {
                mouseClick(item)
                mouseClick(item)
                mouseMove(scene, scene.width - 2, scene.height - 2)
            }
            verify(item.activeFocus, "the toggle has focus")
            compare(item.visualFocus, data.tab, "focus drawn")
            compare(item.checked, true)
            compare(item.background.border.width, data.borderWidth)
            waitForRendering(timeline)
            const image = grabScene()
            expectToggleDrawn(image, item, "#1A355A", data.border, data.borderWidth, data.tag)
            keep(image, data.file)
        }

        // A toggle is at least 132 wide and as wide as its icon, spacing and label need with
        // its paddings; the label's weight follows the flag, so the width may too.
        function test_toggleWidth_data() {
            const rows = []
            const labels = { cookie: "Cookies", certificate: "TLS certificates",
                             evidence: "Evidence", video: "Video" }
            for (const source of toggleNames) {
                for (const shown of [true, false])
                    rows.push({ tag: source + (shown ? " shown" : " hidden"), source: source,
                                label: labels[source], shown: shown })
            }
            return rows
        }

        function test_toggleWidth(data) {
            const item = toggle(data.source)
            if (!data.shown)
                mouseClick(item)
            labelMetrics.font.bold = data.shown
            labelMetrics.text = data.label
            const needed = 8 + 17 + 7 + labelMetrics.advanceWidth + 8
            tryVerify(() => Math.abs(item.width - Math.max(132, needed)) <= 1, 5000,
                      "width " + item.width + " for " + needed)
            compare(toggleText(item).text, data.label)
            compare(item.height, 30)
            if (data.source === "certificate")
                verify(needed > 132, "the longest label needs more than the least width")
        }

        function test_flagsSurviveModelChange() {
            mouseClick(toggle("certificate"))
            tryVerify(() => shownOf("certificate") === 0)
            useModel(shortTimelineModel)
            rebuilt()
            useModel(clusterTimelineModel)
            rebuilt()
            compare(timeline.showCertificates, false)
            compare(toggle("certificate").checked, false)
            compare(timeline.showCookies, true)
            compare(shownOf("certificate"), 0)
            verify(shownOf("cookie") > 0, "cookies still shown")
        }

        // Each row: the model, how the case zooms, and what the buttons and slider are then.
        function test_zoomLimits_data() {
            const zoomInFully = () => {
                const button = toolbarItem("zoomInButton")
                for (let i = 0; i < 40 && button.enabled; ++i)
                    mouseClick(button)
            }
            return [
                { tag: "fit", model: clusterTimelineModel, act: () => timeline.fitAll(),
                  zoomOut: false, zoomIn: true, position: 0 },
                { tag: "zoomed in by the button", model: clusterTimelineModel,
                  act: zoomInFully, zoomOut: true, zoomIn: false, position: 1, span: 100 },
                { tag: "80 ms acquisition", model: shortTimelineModel, act: () => {},
                  zoomOut: false, zoomIn: false, position: 0, span: 80 },
            ]
        }

        function test_zoomLimits(data) {
            useModel(data.model)
            data.act()
            const zoomOut = toolbarItem("zoomOutButton")
            const zoomIn = toolbarItem("zoomInButton")
            compare(zoomOut.enabled, data.zoomOut, "zoom out enabled")
            compare(zoomOut.opacity, data.zoomOut ? 1 : 0.45)
            compare(zoomIn.enabled, data.zoomIn, "zoom in enabled")
            compare(zoomIn.opacity, data.zoomIn ? 1 : 0.45)
            fuzzyCompare(slider().value, data.position, 1e-9, "slider")
            if (data.span !== undefined)
                fuzzyCompare(timeline.visibleSpanMs, data.span, 1e-6, "span")
            verify(toolbarItem("fitButton").enabled, "fit is always enabled")
        }

        // On an acquisition no longer than the shortest span the slider has nothing to
        // change: the view stays, and so does the handle where the user left it.
        function test_shortAcquisitionSlider_data() {
            return [
                { tag: "dragged", act: item => {
                    const handle = item.handle
                    const y = handle.y + handle.height / 2
                    mousePress(item, handle.x + handle.width / 2, y)
                    mouseMove(item, item.width / 2, y)
                    mouseMove(item, item.width / 2 + 10, y)
                    mouseRelease(item, item.width / 2 + 10, y)
                } },
                { tag: "arrow keys", act: item => {
                    item.forceActiveFocus()
                    for (let i = 0; i < 5; ++i)
                        keyClick(Qt.Key_Right)
                } },
            ]
        }

        function test_shortAcquisitionSlider(data) {
            useModel(shortTimelineModel)
            rebuilt()
            const item = slider()
            compare(item.value, 0)
            const start = timeline.visibleStartMs
            const end = timeline.visibleEndMs
            data.act(item)
            rebuilt()
            const moved = item.value
            verify(moved > 0, "the handle moved to " + moved)
            compare(timeline.visibleStartMs, start)
            compare(timeline.visibleEndMs, end)
            compare(item.value, moved)
            fuzzyCompare(item.position, moved, 1e-9, "the value is where the handle is")
            fuzzyCompare(item.handle.x,
                         item.leftPadding + moved * (item.availableWidth - item.handle.width),
                         1e-6, "the handle stays")
        }

        // Whatever zooms, the slider stands at the screen's zoom position.
        function test_sliderFollows_data() {
            const click = name => () => mouseClick(toolbarItem(name))
            const key = k => () => { timeline.forceActiveFocus(); keyClick(k) }
            return [
                { tag: "zoomAt", act: () => timeline.zoomAt(axis().width / 3, 2) },
                { tag: "wheel on the axis", act: () => mouseWheel(axis(), axis().width / 2,
                                                                  axis().height / 2, 0, 120) },
                { tag: "wheel back on the axis", act: () => mouseWheel(axis(), 10,
                                                                       axis().height / 2, 0,
                                                                       -120) },
                { tag: "plus key", act: key(Qt.Key_Plus) },
                { tag: "minus key", act: key(Qt.Key_Minus) },
                { tag: "Home key", act: key(Qt.Key_Home) },
                { tag: "zoom in button", act: click("zoomInButton") },
                { tag: "zoom out button", act: click("zoomOutButton") },
                { tag: "fit button", act: click("fitButton") },
            ]
        }

        function test_sliderFollows(data) {
            timeline.setVisibleWindow(clusterTimes.six - 3000, clusterTimes.six + 3000)
            const before = slider().value
            fuzzyCompare(before, timeline.zoomPosition(), 1e-9, "slider before")
            data.act()
            verify(Math.abs(timeline.zoomPosition() - before) > 0.01, "the zoom changed")
            fuzzyCompare(slider().value, timeline.zoomPosition(), 1e-9, "slider after")
        }

        // Each row: the window (ms from the acquisition's start, or back from its end),
        // how the slider is moved, the value it should have then, and where the window should
        // be: about the same centre, or against an end of the acquisition.
        function test_sliderMoves_data() {
            const keys = (k, times) => item => {
                item.forceActiveFocus()
                for (let i = 0; i < times; ++i)
                    keyClick(k)
            }
            // A point of the track that stands for the position.
            const trackPoint = (item, position) => item.leftPadding + item.handle.width / 2
                + position * (item.availableWidth - item.handle.width)
            return [
                { tag: "right arrow", window: [20000, 26000], act: keys(Qt.Key_Right, 1),
                  step: 0.01, keep: "centre" },
                { tag: "three left arrows", window: [20000, 26000], act: keys(Qt.Key_Left, 3),
                  step: -0.03, keep: "centre" },
                { tag: "left arrow at the start", window: [0, 2000], act: keys(Qt.Key_Left, 5),
                  step: -0.05, keep: "start" },
                { tag: "left arrow at the end", window: [2000, 0], atEnd: true,
                  act: keys(Qt.Key_Left, 5), step: -0.05, keep: "end" },
                { tag: "click on the track", window: [20000, 26000],
                  act: item => mouseClick(item, trackPoint(item, 0.8), item.height / 2),
                  position: 0.8, keep: "centre" },
                { tag: "drag the handle", window: [20000, 26000], act: item => {
                    const y = item.height / 2
                    mousePress(item, item.handle.x + item.handle.width / 2, y)
                    mouseMove(item, trackPoint(item, 0.5), y)
                    mouseMove(item, trackPoint(item, 0.3), y)
                    mouseRelease(item, trackPoint(item, 0.3), y)
                  }, position: 0.3, keep: "centre" },
                { tag: "drag between steps", window: [20000, 26000], act: item => {
                    const y = item.height / 2
                    mousePress(item, item.handle.x + item.handle.width / 2, y)
                    mouseMove(item, trackPoint(item, 0.6), y)
                    mouseMove(item, trackPoint(item, 0.6042), y)
                    mouseRelease(item, trackPoint(item, 0.6042), y)
                  }, position: 0.6042, keep: "centre" },
            ]
        }

        function test_sliderMoves(data) {
            const from = offset => data.atEnd ? timeline.acquisitionEndMs - offset
                                              : timeline.acquisitionStartMs + offset
            timeline.setVisibleWindow(from(data.window[0]), from(data.window[1]))
            const item = slider()
            const before = item.value
            const centre = centreOf(timeline)
            data.act(item)
            const expected = data.position !== undefined ? data.position : before + data.step
            // Not snapped to the steps: a drag lands within a pixel's worth of the point.
            fuzzyCompare(item.value, expected, 0.5 / (item.availableWidth - item.handle.width),
                         "slider value")
            fuzzyCompare(timeline.zoomPosition(), item.value, 1e-6, "the view follows")
            fuzzyCompare(item.position, item.value, 1e-6, "the handle is at the value")
            if (data.keep === "centre")
                fuzzyCompare(centreOf(timeline), centre, 1e-3, "the centre stays")
            else if (data.keep === "start")
                compare(timeline.visibleStartMs, timeline.acquisitionStartMs)
            else
                compare(timeline.visibleEndMs, timeline.acquisitionEndMs)
            if (data.step !== undefined)
                fuzzyCompare(item.value, before + data.step, 1e-6, "steps of 0.01")
            // Its own moves leave the slider following the zoom.
            timeline.fitAll()
            compare(item.value, 0)
        }

        // The track is filled up to the handle; the handle lights while pressed and draws
        // keyboard focus only when reached by Tab.
        function test_sliderDrawn_data() {
            return [
                { tag: "at rest", act: item => {}, focused: false, fill: "#9CB9DE",
                  borderWidth: 1 },
                { tag: "reached by Tab", act: item => {
                    toolbarItem("zoomOutButton").forceActiveFocus()
                    keyClick(Qt.Key_Tab)
                  }, focused: true, fill: "#9CB9DE", borderWidth: 2 },
                { tag: "clicked", act: item => {
                    mouseClick(item, item.handle.x + 7, item.handle.y + 7)
                  }, focused: true, fill: "#9CB9DE", borderWidth: 1 },
                { tag: "pressed", act: item => {
                    mousePress(item, item.handle.x + 7, item.handle.y + 7)
                  }, focused: true, fill: "#EAF2FF", borderWidth: 1, release: true },
            ]
        }

        function test_sliderDrawn(data) {
            const item = slider()
            timeline.setZoomPosition(0.5)
            fuzzyCompare(item.value, 0.5, 1e-6)
            data.act(item)
            waitForRendering(timeline)
            const image = grabScene()
            const handle = item.handle
            const track = item.background
            compare(handle.width, 14)
            compare(handle.height, 14)
            compare(track.height, 4)
            compare(track.width, item.availableWidth)
            compare(item.activeFocus, data.focused, "the slider has focus")
            compare(handle.border.width, data.borderWidth, "handle border")
            expectPixel(image, handle, 7, 7, data.fill, "handle")
            expectPixel(image, handle, 7, data.borderWidth - 0.5, "#315783", "handle border")
            expectPixel(image, track, 3, 2, "#7FA2D0", "track before the handle")
            expectPixel(image, track, track.width - 3, 2, "#203957", "track after the handle")
            if (data.release)
                mouseRelease(item, handle.x + 7, handle.y + 7)
        }

        // Under a right-to-left layout the handle and the arrow keys are mirrored.
        function test_mirroredSlider() {
            const item = slider()
            timeline.setZoomPosition(0.25)
            item.LayoutMirroring.enabled = true
            try {
                const before = item.value
                fuzzyCompare(item.handle.x,
                             item.leftPadding + 0.75 * (item.availableWidth - item.handle.width),
                             1e-3, "the handle from the right")
                item.forceActiveFocus()
                keyClick(Qt.Key_Left)
                fuzzyCompare(item.value, before + 0.01, 1e-6, "left zooms in")
                keyClick(Qt.Key_Right)
                keyClick(Qt.Key_Right)
                fuzzyCompare(item.value, before - 0.01, 1e-6, "right zooms out")
                fuzzyCompare(timeline.zoomPosition(), item.value, 1e-6, "the view follows")
            } finally {
                item.LayoutMirroring.enabled = false
            }
        }

        // The zoom buttons work about the middle of the axis by the keys' factor.
        function test_zoomButtons_data() {
            return [
                { tag: "zoom in", button: "zoomInButton", factor: 1 / 1.5 },
                { tag: "zoom out", button: "zoomOutButton", factor: 1.5 },
            ]
        }

        function test_zoomButtons(data) {
            timeline.setVisibleWindow(clusterTimes.six - 2000, clusterTimes.six + 2000)
            const span = timeline.visibleSpanMs
            const centre = centreOf(timeline)
            mouseClick(toolbarItem(data.button))
            fuzzyCompare(timeline.visibleSpanMs, span * data.factor, 1e-6, "span")
            fuzzyCompare(centreOf(timeline), centre, 1e-6, "centre")
            timeline.fitAll()
            mouseClick(toolbarItem("fitButton"))
            compare(timeline.visibleStartMs, timeline.acquisitionStartMs)
            compare(timeline.visibleEndMs, timeline.acquisitionEndMs)
        }

        // A button's help text opens below it once the pointer rests on it.
        function test_toolTips_data() {
            return [
                { tag: "zoom out", button: "zoomOutButton", text: "Zoom out" },
                { tag: "zoom in", button: "zoomInButton", text: "Zoom in" },
                { tag: "fit", button: "fitButton", text: "Fit the complete acquisition" },
            ]
        }

        function test_toolTips(data) {
            timeline.setVisibleWindow(clusterTimes.six - 2000, clusterTimes.six + 2000)
            const button = toolbarItem(data.button)
            const tip = findChild(button, "rrToolTip")
            verify(tip, "the button's tool tip")
            verify(!tip.opened, "closed before hover")
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => tip.opened, 5000, "opened on hover")
            compare(tip.text, data.text)
            const top = tip.contentItem.mapToItem(button, 0, 0).y
            verify(top >= button.height + 6, "below the button: " + top)
            mouseMove(scene, scene.width - 2, scene.height - 2)
            tryVerify(() => !tip.visible, 5000, "closed when the pointer left")
        }

        // On a narrow screen the hint gives up its room, elided, and nothing else shrinks.
        function test_narrowScreen_data() {
            return [
                { tag: "room for part of the hint", width: 900, hintShown: true,
                  file: "acquisitiontimeline-toolbar-narrow.png" },
                { tag: "no room for the hint", width: 700, hintShown: false,
                  file: "acquisitiontimeline-toolbar-narrower.png" },
            ]
        }

        function test_narrowScreen(data) {
            timeline.width = data.width
            const hint = toolbarItem("toolbarHint")
            tryVerify(() => hint.width < hint.implicitWidth, 5000, "the hint shrinks")
            waitForRendering(timeline)
            verify(hint.truncated, "elided")
            compare(hint.width > 0, data.hintShown, "hint shown")
            for (const source of toggleNames) {
                const item = toggle(source)
                verify(item.width >= 132, source + " at least 132")
                fuzzyCompare(item.width, item.implicitWidth, 1, source + " keeps its width")
            }
            for (const name of ["zoomOutButton", "zoomInButton", "fitButton"])
                compare(toolbarItem(name).width, 30, name)
            compare(slider().width, 120, "slider")
            // Left to right, without overlaps.
            const order = ["cookieToggle", "certificateToggle", "evidenceToggle", "videoToggle",
                           "toolbarHint", "zoomOutButton", "zoomSlider", "zoomInButton",
                           "fitButton"]
            for (let i = 1; i < order.length; ++i) {
                const previous = toolbarItem(order[i - 1])
                compare(toolbarItem(order[i]).x - (previous.x + previous.width), 8,
                        order[i] + " 8 after " + order[i - 1])
            }
            // What does not fit is cut at the toolbar's end, not drawn past the screen.
            const image = grabScene()
            const outside = pixelAt(image, scene, scene.width - 1, 20)
            for (let x = timeline.width + 1; x < scene.width - 1; x += 3) {
                for (let y = 10; y < 42; y += 3) {
                    if (!Qt.colorEqual(pixelAt(image, scene, x, y), outside))
                        fail("drawn past the screen at (" + x + ", " + y + ")")
                }
            }
            keep(image, data.file)
        }

        // What assistive tools read of each control.
        function test_accessibility_data() {
            return [
                { tag: "cookies", item: "cookieToggle", role: Accessible.CheckBox,
                  name: "Cookies", description: "Shown on timeline" },
                { tag: "certificates", item: "certificateToggle", role: Accessible.CheckBox,
                  name: "TLS certificates", description: "Shown on timeline" },
                { tag: "evidence", item: "evidenceToggle", role: Accessible.CheckBox,
                  name: "Evidence", description: "Shown on timeline" },
                { tag: "video", item: "videoToggle", role: Accessible.CheckBox,
                  name: "Video", description: "Shown on timeline" },
                { tag: "slider", item: "zoomSlider", name: "Timeline zoom",
                  description: "Higher values show a shorter time span" },
                { tag: "zoom out", item: "zoomOutButton", role: Accessible.Button,
                  name: "Zoom out" },
                { tag: "zoom in", item: "zoomInButton", role: Accessible.Button,
                  name: "Zoom in" },
                { tag: "fit", item: "fitButton", role: Accessible.Button,
                  name: "Fit the complete acquisition" },
            ]
        }

        function test_accessibility(data) {
            const item = toolbarItem(data.item)
            if (data.role !== undefined)
                compare(item.Accessible.role, data.role, "role")
            compare(item.Accessible.name, data.name, "name")
            if (data.description !== undefined)
                compare(item.Accessible.description, data.description, "description")
        }

        function test_screenFrame() {
            const background = toolbarItem("timelineBackground")
            compare(background.radius, 5)
            const toolbar = toolbarItem("timelineToolbar")
            const corner = toolbar.mapToItem(timeline, 0, 0)
            compare(corner.x, 10)
            compare(corner.y, 10)
            compare(toolbar.width, timeline.width - 20)
            compare(toolbar.height, 32)
            compare(toolbar.spacing, 8)
            const content = toolbarItem("timelineContent")
            compare(content.mapToItem(timeline, 0, 0).y, 10 + 32 + 8, "the content below")
            compare(content.width, timeline.width - 20)
            const first = toggle("cookie")
            compare(first.x, 0)
            compare(first.y, 1, "vertically centred")
            const image = grabScene()
            expectPixel(image, timeline, timeline.width / 2, 0.5, "#315783", "frame border")
            expectPixel(image, timeline, 0.5, timeline.height / 2, "#315783", "frame border")
            expectPixel(image, timeline, 5, timeline.height / 2, "#10213A", "frame fill")
            expectPixel(image, timeline, timeline.width / 2, 5, "#10213A", "frame fill")
        }

        // The toolbar with an unavailable source beside a hidden one, to look at.
        function test_grabHiddenAndUnavailable() {
            useModel(shortTimelineModel)
            rebuilt()
            mouseClick(toggle("evidence"))
            mouseMove(scene, scene.width - 2, scene.height - 2)
            rebuilt()
            verify(!toggle("cookie").enabled && !toggle("evidence").checked,
                   "cookies unavailable, evidence hidden")
            keep(grabScene(), "acquisitiontimeline-toolbar-hidden-unavailable.png")
        }

        // The icon is a centred square of three quarters of the smaller side.
        function test_eventIcon_data() {
            return [
                { tag: "square", width: 20, height: 20, opacity: 1 },
                { tag: "wide", width: 50, height: 25, opacity: 0.45 },
                { tag: "tall", width: 16, height: 40, opacity: 1 },
                { tag: "empty", width: 0, height: 30, opacity: 1 },
            ]
        }

        function test_eventIcon(data) {
            const icon = createTemporaryObject(eventIconComponent, scene,
                                               { width: data.width, height: data.height,
                                                 iconOpacity: data.opacity,
                                                 eventSource: "Certificate",
                                                 iconKey: "certificate-error" })
            const image = findChild(icon, "eventIconImage")
            const side = 0.76 * Math.min(data.width, data.height)
            compare(image.width, side)
            compare(image.height, side)
            // Centred on the pixel grid.
            fuzzyCompare(image.x + side / 2, data.width / 2, 0.5, "centred across")
            fuzzyCompare(image.y + side / 2, data.height / 2, 0.5, "centred down")
            compare(image.opacity, data.opacity)
            compare(image.source, timeline.iconSource("Certificate", "certificate-error"))
            compare(image.fillMode, Image.PreserveAspectFit)
            verify(image.smooth, "smooth")
        }
    }
}
