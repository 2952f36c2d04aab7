import QtQuick
import QtQuick.Window
import QtTest
import ThemeTesting

// The screen acquisition's panel on a 1280 x 1024 screen of the test's own, with a stand-in
// controller whose answers each case sets and whose calls it reads back.
ThemeCase {
    id: testCase
    name: "ContainerScreen"

    property var panel: null

    // The three capture targets as the controller describes them: a region is outlined and
    // offers a live selection inside it, a screen offers one over the whole screen, and a
    // window has no live area.
    readonly property var targets: ({
        "screen": { title: "Screen 1", recordingRegion: Qt.rect(0, 0, 0, 0),
                    screenshotRegion: Qt.rect(0, 0, 1280, 1024),
                    pixelSize: Qt.size(1280, 1024), regionScreen: 0 },
        "region": { title: "Region 200,300 640x400", recordingRegion: Qt.rect(200, 300, 640, 400),
                    screenshotRegion: Qt.rect(200, 300, 640, 400),
                    pixelSize: Qt.size(640, 400), regionScreen: 0 },
        "window": { title: "Evidence window", recordingRegion: Qt.rect(0, 0, 0, 0),
                    screenshotRegion: Qt.rect(0, 0, 0, 0),
                    pixelSize: Qt.size(-1, -1), regionScreen: -1 }
    })

    function cleanup() {
        if (panel) {
            if (panel.selector)
                panel.selector.destroy()
            panel.destroy()
            panel = null
        }
        quillon.reset()
    }

    function open(mode, screenIndex) {
        quillon.reset()
        const target = targets[mode || "screen"]
        for (const key in target)
            quillon[key] = target[key]
        quillon.screen = screenIndex || 0
        const component = Qt.createComponent("qrc:/ContainerScreen.qml")
        compare(component.status, Component.Ready, component.errorString())
        panel = component.createObject(testCase)
        verify(panel)
        tryVerify(() => panel.visible, 5000)
        waitForRendering(panel.contentItem)
        return panel
    }

    function recording(mode) {
        open(mode)
        panel.closeVideoProgress()
        waitForRendering(panel.contentItem)
        return panel
    }

    function child(name) {
        const found = findChild(panel.contentItem, name) || findChild(panel, name)
        verify(found, name)
        return found
    }

    function clickButton(name) {
        const button = child(name)
        verify(button.enabled, name + " enabled")
        mouseClick(button, button.width / 2, button.height / 2)
    }

    function frame() {
        return child("screenRecordingFrame")
    }

    function clockTick() {
        child("screenRecordingClock").triggered()
    }

    function sameRect(actual, expected, what) {
        compare([actual.x, actual.y, actual.width, actual.height],
                [expected.x, expected.y, expected.width, expected.height], what)
    }

    function buttonsEnabled() {
        return [child("screenScreenshotButton").enabled,
                child("screenRegionScreenshotButton").enabled,
                child("screenStopButton").enabled]
    }

    function grab(name) {
        verify(desktop.grabScreen(name), "screen grab " + name)
    }

    // The drag of a selection on the open selector, from and to points of its window, the
    // screen kept as it then shows, and Take Evidence on the selector's toolbar.
    function selectAndTake(from, to, grabName) {
        const selector = panel.selector
        mousePress(selector.contentItem, from.x, from.y)
        mouseMove(selector.contentItem, (from.x + to.x) / 2, (from.y + to.y) / 2, -1, Qt.LeftButton)
        mouseMove(selector.contentItem, to.x, to.y, -1, Qt.LeftButton)
        mouseRelease(selector.contentItem, to.x, to.y)
        tryVerify(() => selector.finishing, 5000, "selection drawn")
        const take = findChild(selector.contentItem, "takeEvidenceButton")
        waitForRendering(selector.contentItem)
        grab(grabName)
        mouseClick(take, take.width / 2, take.height / 2)
    }

    function openedSelector() {
        tryVerify(() => panel.selector !== null && panel.selector.visible, 5000, "selector shown")
        waitForRendering(panel.selector.contentItem)
        return panel.selector
    }

    function test_placement_data() {
        return [
            { tag: "first screen", screen: 0 },
            { tag: "index beyond the screens", screen: Qt.application.screens.length + 2 },
            { tag: "negative index", screen: -1 }
        ]
    }

    // At the top centre of the chosen screen, fixed in size; without a window manager only
    // the geometry can be checked, not the stacking.
    function test_placement(data) {
        open("screen", data.screen)
        const first = Qt.application.screens[0]
        compare(panel.screen.name, first.name)
        compare([panel.x, panel.y, panel.width, panel.height],
                [first.virtualX + Math.round((first.width - 420) / 2), first.virtualY + 24, 420, 80])
        compare([panel.minimumWidth, panel.maximumWidth, panel.minimumHeight, panel.maximumHeight],
                [420, 420, 80, 80])
        compare(panel.title, "SABLONET")
        const wanted = Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
        compare(panel.flags & wanted, wanted)
        compare(panel._q_macAlwaysShowToolWindow, false)
    }

    // Registered once, recording asked once with the panel itself, then waiting for the
    // recorder with every screenshot action off.
    function test_starting() {
        open("region")
        compare(quillon.calls.length, 2)
        compare(quillon.calls[0][0], "setWindow")
        verify(quillon.calls[0][1] === panel)
        compare(quillon.calls[1][0], "startRecording")
        verify(quillon.calls[1][1] === panel)
        compare([quillon.calls[1][2], quillon.calls[1][3]], [0, 0])
        compare(child("screenAcquisitionStatus").text, "Starting recording")
        verify(child("screenAcquisitionBusyIndicator").visible)
        verify(child("screenAcquisitionBusyIndicator").running)
        compare(child("screenRecordingElapsed").text, "00:00:00")
        compare(child("screenAcquisitionId").text, "A-20260101-120000000UTC")
        compare(buttonsEnabled(), [false, false, true])
        verify(!frame().visible)
        verify(!child("screenRecordingClock").running)
        grab("screen-panel-starting")
    }

    function test_recording_data() {
        return [
            { tag: "screen", outlined: false },
            { tag: "region", outlined: true },
            { tag: "window", outlined: false }
        ]
    }

    // The capture's title as status, the clock running, the outline around a region only.
    function test_recording(data) {
        recording(data.tag)
        compare(child("screenAcquisitionStatus").text, targets[data.tag].title)
        compare(child("screenAcquisitionStatus").color, Qt.color("#EAF2FF"))
        verify(!child("screenAcquisitionBusyIndicator").visible)
        compare(buttonsEnabled(), [true, true, true])
        verify(child("screenRecordingClock").running)
        compare(frame().visible, data.outlined)
        if (data.outlined) {
            sameRect(frame().recordingRegion, targets.region.recordingRegion, "outlined region")
            tryVerify(() => frame().visible, 5000)
        }
        waitForRendering(panel.contentItem)
        grab("screen-panel-recording-" + data.tag)
    }

    // A tool tip below a button stays inside the short panel, over its lower half.
    function test_toolTip() {
        recording("screen")
        const button = child("screenRegionScreenshotButton")
        mouseMove(button, button.width / 2, button.height / 2)
        const tip = findChild(button, "rrToolTip")
        verify(tip)
        tryVerify(() => tip.opened, 5000, "tool tip shown")
        compare(tip.text, "Region screenshot")
        waitForRendering(panel.contentItem)
        grab("screen-panel-tooltip")
        const corner = tip.contentItem.mapToItem(null, 0, 0)
        verify(corner.y + tip.contentItem.height <= panel.height, "tool tip inside the panel")
        mouseMove(panel.contentItem, 5, 5)
    }

    function test_clock_data() {
        return [
            { tag: "five seconds", back: 5000, shown: "00:00:05" },
            { tag: "an hour and a minute", back: 3661000, shown: "01:01:01" },
            { tag: "a hundred hours", back: 100 * 3600000, shown: "100:00:00" }
        ]
    }

    // Hours are not wrapped; the value is what the tick computes from startedAt.
    function test_clock(data) {
        recording("screen")
        verify(Math.abs(panel.startedAt - Date.now()) < 60000)
        panel.startedAt = Date.now() - data.back - 200
        clockTick()
        compare(child("screenRecordingElapsed").text, data.shown)
        waitForRendering(panel.contentItem)
        if (data.shown.length > 8)
            grab("screen-panel-hundred-hours")
    }

    // The timer really ticks: the next tick after start shows a second or more.
    function test_clockRuns() {
        recording("screen")
        const clock = child("screenRecordingClock")
        tickSpy.target = clock
        tickSpy.clear()
        tickSpy.wait(3000)
        verify(child("screenRecordingElapsed").text.match(/^00:00:0[1-2]$/),
               child("screenRecordingElapsed").text)
    }

    SignalSpy {
        id: tickSpy
        signalName: "triggered"
    }

    function test_statusLine_data() {
        return [
            { tag: "two-line busy text", busy: true, busyText: "Taking\nScreenshot",
              status: "Screen 1", shown: "Taking Screenshot", colour: "#F9C712" },
            { tag: "busy without text", busy: true, busyText: "",
              status: "Screen 1", shown: "Screen 1", colour: "#F9C712" },
            { tag: "status with runs of blanks", busy: false, busyText: "Closing Session",
              status: "  Desktop\n\t capture \n", shown: "Desktop capture", colour: "#EAF2FF" }
        ]
    }

    // One line whatever the text, with the busy indicator and no screenshot while busy.
    function test_statusLine(data) {
        recording("screen")
        panel.status = data.status
        quillon.busyText = data.busyText
        quillon.isBusy = data.busy
        const line = child("screenAcquisitionStatus")
        compare(line.text, data.shown)
        compare(line.color, Qt.color(data.colour))
        compare(line.lineCount, 1)
        compare(child("screenAcquisitionBusyIndicator").visible, data.busy)
        compare(buttonsEnabled(), [!data.busy, !data.busy, true])
        if (data.busyText !== "" && data.busy) {
            waitForRendering(panel.contentItem)
            grab("screen-panel-busy")
        }
    }

    // The whole screenshot is the controller's; the panel and the outline leave the screen
    // while the snapshot is taken and come back after it.
    function test_screenshot() {
        recording("region")
        tryVerify(() => frame().visible, 5000)
        clickButton("screenScreenshotButton")
        compare(quillon.callsOf("screenshotScreen").length, 1)
        compare(quillon.callsOf("screenshotScreen")[0][0], false)
        quillon.screenSnapshotCapturing(true)
        verify(!panel.visible)
        verify(!frame().visible)
        quillon.screenSnapshotCapturing(false)
        verify(panel.visible)
        verify(frame().visible)
    }

    function test_liveRegion_data() {
        return [
            // The selector covers the screen; bounds and pixels are the screen's.
            { tag: "screen", from: Qt.point(100, 100), to: Qt.point(400, 300),
              region: Qt.rect(100, 100, 300, 200) },
            // Inside the region, in the region's own pixels.
            { tag: "region", from: Qt.point(300, 400), to: Qt.point(500, 500),
              region: Qt.rect(100, 100, 200, 100) }
        ]
    }

    // A live selector over the recorded area; its region goes to the controller and comes
    // back as the next proposal until it is deleted.
    function test_liveRegion(data) {
        recording(data.tag)
        clickButton("screenRegionScreenshotButton")
        let selector = openedSelector()
        compare(selector.liveSelection, true)
        compare(selector.confirmSelection, true)
        compare(selector.screenIndex, 0)
        sameRect(selector.selectionBounds, targets[data.tag].screenshotRegion, "bounds")
        compare([selector.selectionPixelSize.width, selector.selectionPixelSize.height],
                [targets[data.tag].pixelSize.width, targets[data.tag].pixelSize.height])
        sameRect(selector.initialRegion, Qt.rect(0, 0, 0, 0), "nothing proposed yet")
        compare([selector.deleteToolTip, selector.redefineToolTip, selector.takeToolTip],
                ["Delete", "Redefine Area", "Take Evidence"])
        compare(buttonsEnabled(), [false, false, true])
        selectAndTake(data.from, data.to, "screen-panel-live-selector-" + data.tag)
        compare(panel.selector, null)
        const shots = quillon.callsOf("screenshotScreen")
        compare(shots.length, 1)
        compare(shots[0][0], true)
        sameRect(shots[0][1], data.region, "region asked")

        clickButton("screenRegionScreenshotButton")
        selector = openedSelector()
        sameRect(selector.initialRegion, data.region, "previous region proposed")
        verify(selector.finishing)
        grab("screen-panel-live-selector-proposed-" + data.tag)
        const erase = findChild(selector.contentItem, "deleteAreaButton")
        mouseClick(erase, erase.width / 2, erase.height / 2)
        compare(panel.selector, null)
        sameRect(panel.lastRegion, Qt.rect(0, 0, 0, 0), "forgotten")

        clickButton("screenRegionScreenshotButton")
        selector = openedSelector()
        sameRect(selector.initialRegion, Qt.rect(0, 0, 0, 0), "nothing proposed after delete")
        keyClick(Qt.Key_Escape)
        tryCompare(panel, "selector", null)
        compare(quillon.callsOf("screenshotScreen").length, 1)
        compare(quillon.callsOf("finishScreenScreenshot").length, 0)
    }

    // A recorded window has no live area: the region is chosen on a frozen snapshot shown on
    // the acquisition's screen, in the snapshot's pixels; cancelling discards the snapshot.
    function test_frozenRegion() {
        recording("window")
        clickButton("screenRegionScreenshotButton")
        compare(panel.selector, null)
        const asked = quillon.callsOf("screenshotScreen")
        compare(asked.length, 1)
        compare(asked[0][0], true)
        verify(asked[0][1].width <= 0, "no region asked yet")
        const snapshot = desktop.writeSnapshot(2560, 2048)
        quillon.screenSnapshotReady(snapshot)
        let selector = openedSelector()
        compare(selector.liveSelection, false)
        compare(selector.imageSource, snapshot)
        compare(selector.screenIndex, quillon.screen)
        tryCompare(findChild(selector.contentItem, "regionPreview"), "status", Image.Ready, 5000)
        // The 2560 x 2048 snapshot fills the 1280 x 1024 screen at half its size.
        selectAndTake(Qt.point(320, 100), Qt.point(960, 400), "screen-panel-frozen-selector")
        const finished = quillon.callsOf("finishScreenScreenshot")
        compare(finished.length, 1)
        sameRect(finished[0][0], Qt.rect(640, 200, 1280, 600), "region of the snapshot")

        clickButton("screenRegionScreenshotButton")
        quillon.screenSnapshotReady(desktop.writeSnapshot(2560, 2048))
        selector = openedSelector()
        tryCompare(findChild(selector.contentItem, "regionPreview"), "status", Image.Ready, 5000)
        sameRect(selector.initialRegion, Qt.rect(640, 200, 1280, 600), "previous region proposed")
        keyClick(Qt.Key_Escape)
        tryCompare(panel, "selector", null)
        const discarded = quillon.callsOf("finishScreenScreenshot")
        compare(discarded.length, 2)
        sameRect(discarded[1][0], Qt.rect(0, 0, 0, 0), "snapshot discarded")
    }

    // A failed snapshot says so and the recording goes on.
    function test_screenshotFailed() {
        recording("screen")
        quillon.screenSnapshotFailed()
        compare(child("screenAcquisitionStatus").text, "Screenshot failed")
        verify(panel.ready)
        verify(child("screenRecordingClock").running)
        clockTick()
        compare(child("screenAcquisitionStatus").text, "Screenshot failed")
        compare(buttonsEnabled(), [true, true, true])
        waitForRendering(panel.contentItem)
        grab("screen-panel-screenshot-failed")
    }

    function test_ending_data() {
        return [
            { tag: "stop twice", reason: 0, end: function() {
                clickButton("screenStopButton"); panel.stop() } },
            { tag: "stop then a close request", reason: 0, end: function() {
                clickButton("screenStopButton"); panel.close() } },
            { tag: "close request", reason: 0, end: function() { panel.close() } },
            { tag: "recording failed", reason: 1, end: function() {
                panel.closeVideoProgressWithError(); const stop = child("screenStopButton")
                mouseClick(stop, stop.width / 2, stop.height / 2) } },
            { tag: "target gone", reason: 1, end: function() {
                quillon.available = false; clockTick(); panel.close() } }
        ]
    }

    // One end whatever comes after it, with its reason; the panel then waits, with nothing
    // left to click, and a late start changes nothing.
    function test_ending(data) {
        recording("region")
        tryVerify(() => frame().visible, 5000)
        data.end()
        const ends = quillon.callsOf("endScreenAcquisition")
        compare(ends.length, 1)
        compare(ends[0][0], data.reason)
        verify(panel.visible, "the panel stays until the session ends")
        verify(panel.ending)
        verify(!panel.ready)
        compare(child("screenAcquisitionStatus").text, "Finishing acquisition")
        verify(child("screenAcquisitionBusyIndicator").visible)
        compare(buttonsEnabled(), [false, false, false])
        verify(!frame().visible)
        verify(!child("screenRecordingClock").running)
        panel.closeVideoProgress()
        verify(!panel.ready)
        compare(child("screenAcquisitionStatus").text, "Finishing acquisition")
        compare(quillon.callsOf("endScreenAcquisition").length, 1)
        if (data.tag === "stop twice") {
            waitForRendering(panel.contentItem)
            grab("screen-panel-ending")
        }
    }

    // A failure before the first frame ends the acquisition from the starting state.
    function test_startFailure() {
        open("screen")
        panel.closeVideoProgressWithError()
        compare(quillon.callsOf("endScreenAcquisition"), [[1]])
        panel.closeVideoProgress()
        verify(!panel.ready)
    }

    // Stopping with a frozen snapshot's selector open closes it and discards the snapshot
    // before the end is asked.
    function test_stopWithSelectorOpen() {
        recording("window")
        clickButton("screenRegionScreenshotButton")
        quillon.screenSnapshotReady(desktop.writeSnapshot(640, 480))
        const selector = openedSelector()
        panel.stop()
        compare(panel.selector, null)
        tryVerify(() => selector.visible !== true, 5000, "selector gone")
        const tail = quillon.calls.slice(-2)
        compare(tail[0][0], "finishScreenScreenshot")
        sameRect(tail[0][1], Qt.rect(0, 0, 0, 0), "snapshot discarded")
        compare(tail[1], ["endScreenAcquisition", 0])
    }

    // Pressing the header asks the window system to move the panel; without a window
    // manager nothing happens, and the panel goes on as before.
    function test_headerPress() {
        recording("screen")
        const header = child("screenPanelHeader")
        const before = [panel.x, panel.y]
        mousePress(header, 40, header.height / 2)
        mouseMove(header, 90, header.height / 2, -1, Qt.LeftButton)
        mouseRelease(header, 90, header.height / 2)
        compare([panel.x, panel.y], before)
        verify(panel.visible)
        clickButton("screenScreenshotButton")
        compare(quillon.callsOf("screenshotScreen").length, 1)
    }
}
