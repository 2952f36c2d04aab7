import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The panel as the acquisition window's content hosts it: hidden until shown, asked for a
// refresh each time it is shown and given the focus on the next turn, hidden again on
// closeRequested; socialInfoRequested opens the (counted) social information dialog.
Item {
    id: host
    width: 760
    height: 620

    property bool shown: false
    property var model: null
    property bool socialEnabled: false
    property int socialOpenings: 0
    property int escapesReachingHost: 0

    function showPanel() {
        shown = true
        panel.refresh()
        Qt.callLater(() => {
            if (panel.visible)
                panel.forceActiveFocus()
        })
    }

    focus: true
    Keys.onEscapePressed: ++escapesReachingHost

    AcquisitionInformationPanel {
        id: panel
        anchors.fill: parent
        visible: host.shown
        enabled: visible
        acquisitionInformationModel: host.model
        screenshotMode: quillon.isScreenshot
        socialInfoEnabled: host.socialEnabled
        onCloseRequested: host.shown = false
        onSocialInfoRequested: ++host.socialOpenings
    }

    // A model of the test's own that counts the panel's requests, with the real model's
    // properties and roles.
    ListModel {
        id: standIn
        property int refreshes: 0
        property bool loading: false
        property string lastError: ""
        readonly property int evidenceCount: count
        property string acquisitionId: "A-STAND-IN"
        property string totalSize: "0 B"
        property string diskSpaceLeft: "0 B"
        function refresh() { ++refreshes }
    }

    ListModel {
        id: withoutRefresh
    }

    TextMetrics {
        id: metrics
    }

    SignalSpy {
        id: closeSpy
        target: panel
        signalName: "closeRequested"
    }

    SignalSpy {
        id: debounceRuns
        signalName: "runningChanged"
    }

    SignalSpy {
        id: periodicRuns
        signalName: "runningChanged"
    }

    ThemeCase {
        id: panelCase
        name: "AcquisitionInformationPanel"

        readonly property var debounce: findChild(panel, "refreshDebounce")
        readonly property var periodic: findChild(panel, "periodicRefresh")

        ForensicPanelTheme { id: dark }
        ForensicPanelTheme { id: white; screenshotMode: true }

        function init() {
            host.shown = false
            host.model = null
            host.socialEnabled = false
            host.socialOpenings = 0
            host.escapesReachingHost = 0
            quillon.isBusy = false
            quillon.isScreenshot = false
            standIn.clear()
            standIn.loading = false
            standIn.lastError = ""
            standIn.totalSize = "0 B"
            standIn.diskSpaceLeft = "0 B"
            debounce.stop()
            standIn.refreshes = 0
            closeSpy.clear()
            debounceRuns.target = debounce
            debounceRuns.clear()
            periodicRuns.target = periodic
            periodicRuns.clear()
            mouseMove(host, 1, host.height - 1)
        }

        function part(objectName) {
            const found = findChild(panel, objectName)
            verify(found, objectName)
            return found
        }

        function list() {
            const view = part("evidenceList")
            view.forceLayout()
            return view
        }

        function row(index) {
            const view = list()
            view.positionViewAtIndex(index, ListView.Contain)
            const item = view.itemAtIndex(index)
            verify(item, "row " + index)
            return item
        }

        function cell(rowItem, objectName) {
            const found = findChild(rowItem, objectName)
            verify(found, objectName)
            return found
        }

        function figure(objectName) {
            return findChild(part(objectName), "figureValue").text
        }

        // A real model over a new acquisition holding the evidences, read once.
        function realModel(name, evidences) {
            const model = world.acquisition(name)
            verify(model, "the acquisition " + name)
            for (const e of evidences)
                verify(world.addEvidence(name, e.id, e.type, e.bytes), e.id)
            host.model = model
            host.showPanel()
            tryCompare(model, "loading", false, 30000)
            return model
        }

        function busyShown() {
            const busy = findChild(panel, "loadingIndicator")
            return !!busy && busy.visible && busy.running
        }

        // The indicator is drawn, in the palette's dark colour: the panel's own one unless
        // captured.
        function expectBusyDrawn(what) {
            const colour = quillon.isScreenshot ? white.accent : panel.palette.dark
            tryVerify(() => {
                const busy = findChild(panel, "loadingIndicator")
                return busy && nearestColour(grabScene(), busy, Qt.rect(0, 0, 24, 24),
                                             colour).difference <= tolerance
            }, 5000, what)
        }

        function standInRows(count) {
            for (let i = 0; i < count; ++i)
                standIn.append({ evidenceId: "E-" + (i + 1), evidenceType: "Screenshot",
                                 sizeBytes: 1024 * (i + 1), sizeDisplay: (i + 1) + ".0 KiB" })
        }

        function shownWithStandIn() {
            host.model = standIn
            host.showPanel()
            tryVerify(() => panel.activeFocus, 5000, "the panel focused by the host")
            standIn.refreshes = 0
        }

        function keep(fileName) {
            const image = grabScene()
            image.save(artifactDir + "/" + fileName)
            return image
        }

        // Refresh policy: the host's own request on showing, then the debounced triggers.

        function test_refreshWhenShown() {
            host.model = standIn
            compare(standIn.refreshes, 0, "nothing while hidden")
            host.showPanel()
            compare(standIn.refreshes, 1, "at once, not after the debounce")
            verify(!debounce.running)
            tryVerify(() => panel.activeFocus, 5000, "focused on the next turn")
        }

        function test_eventBurst_data() {
            return [
                { tag: "rows inserted", change: () => world.addEvent("User clicked") },
                { tag: "rows removed", change: () => {
                    world.addEvent("User clicked")
                    debounce.stop()
                    debounceRuns.clear()
                    verify(world.removeNewestEvent())
                } }
            ]
        }

        // Three triggers in a row restart the one 450 ms wait: one refresh, counted from the
        // last of them.
        function test_eventBurst(data) {
            shownWithStandIn()
            data.change()
            verify(debounce.running, "the first trigger starts the wait")
            compare(debounce.interval, 450)
            verify(!debounce.repeat)
            const started = debounceRuns.count
            world.addEvent("User scrolled")
            world.addEvent("User typed")
            compare(debounceRuns.count, started + 4, "each later trigger restarts the wait")
            compare(standIn.refreshes, 0, "no refresh before the wait ends")
            tryCompare(standIn, "refreshes", 1)
            verify(!debounce.running, "one refresh for the burst")
        }

        function test_hiddenEvents() {
            host.model = standIn
            world.addEvent("User clicked")
            verify(world.removeNewestEvent())
            verify(!debounce.running, "no wait while hidden")
            host.showPanel()
            compare(standIn.refreshes, 1, "only the host's refresh")
            verify(!debounce.running, "events from before are not caught up")
        }

        // A wait already counting finishes after the panel is hidden.
        function test_hideDuringWait() {
            shownWithStandIn()
            world.addEvent("User clicked")
            host.shown = false
            verify(debounce.running)
            tryCompare(standIn, "refreshes", 1)
        }

        function test_busyEnd_data() {
            return [
                { tag: "shown, busy ends", shown: true, from: true, to: false, waits: true },
                { tag: "shown, busy starts", shown: true, from: false, to: true, waits: false },
                { tag: "hidden, busy ends", shown: false, from: true, to: false, waits: false }
            ]
        }

        function test_busyEnd(data) {
            quillon.isBusy = data.from
            if (data.shown)
                shownWithStandIn()
            else
                host.model = standIn
            quillon.isBusy = data.to
            compare(debounce.running, data.waits)
            if (data.waits)
                tryCompare(standIn, "refreshes", 1)
            else
                compare(standIn.refreshes, 0)
        }

        // Runs exactly while shown, idle and not loading, counting afresh each time that
        // begins: a scan's end starts a whole period.
        function test_periodic() {
            compare(periodic.interval, 15000)
            verify(periodic.repeat)
            host.model = standIn
            verify(!periodic.running, "hidden")
            shownWithStandIn()
            verify(periodic.running, "shown and idle")
            periodic.triggered()
            compare(standIn.refreshes, 1, "each period asks for a refresh")

            const cases = [
                { what: "busy", on: () => quillon.isBusy = true, off: () => quillon.isBusy = false },
                { what: "loading", on: () => standIn.loading = true,
                  off: () => standIn.loading = false }
            ]
            for (const c of cases) {
                periodicRuns.clear()
                c.on()
                verify(!periodic.running, "stopped while " + c.what)
                c.off()
                verify(periodic.running, "running again after " + c.what)
                compare(periodicRuns.count, 2, "stopped and started afresh around " + c.what)
            }
            host.shown = false
            verify(!periodic.running, "hidden again")
        }

        // The real model over a real acquisition.

        function test_figuresAndRows() {
            const model = realModel("rows", [
                { id: "E-1", type: "Screenshot", bytes: 700 },
                { id: "E-2", type: "Web Page", bytes: 5000 },
                { id: "E-3", type: "Video", bytes: 3 * 1024 * 1024 }
            ])
            compare(part("acquisitionIdLine").text, model.acquisitionId)
            verify(model.totalSize !== "0 B", "the folder was measured")
            compare(figure("totalDiskUsage"), model.totalSize)
            compare(figure("diskSpaceLeft"), model.diskSpaceLeft)
            compare(figure("evidenceCount"), "3")
            verify(!part("emptyState").visible)
            verify(!part("errorLine").visible)
            compare(list().count, 3)
            const expected = [["E-3", "Video", "3.0 MiB"], ["E-2", "Web Page", "4.9 KiB"],
                              ["E-1", "Screenshot", "700 B"]]
            for (let i = 0; i < expected.length; ++i) {
                const r = row(i)
                compare([cell(r, "evidenceIdCell").text, cell(r, "evidenceTypeCell").text,
                         cell(r, "evidenceSizeCell").text], expected[i], "row " + i)
                compare(r.Accessible.name, expected[i][0] + ", " + expected[i][1])
            }

            // A new evidence arrives with its chain-of-custody event.
            verify(world.addEvidence("rows", "E-4", "Screenshot", 10))
            world.addEvent("Screenshot saved")
            tryVerify(() => figure("evidenceCount") === "4", 30000, "read again after the event")
            compare(cell(row(0), "evidenceIdCell").text, "E-4")
        }

        function test_loading() {
            // While the real model's first scan runs: the rows it holds, no second request.
            const model = world.acquisition("loading")
            verify(model)
            host.model = model
            host.showPanel()
            const button = part("refreshButton")
            verify(model.loading)
            verify(busyShown(), "busy while loading")
            verify(!button.enabled, "no second request while loading")
            verify(!part("emptyState").visible, "nothing said about evidence while loading")
            tryCompare(model, "loading", false, 30000)
            verify(!busyShown())
            verify(button.enabled)
            verify(part("emptyState").visible)

            host.model = standIn
            mouseClick(button)
            compare(standIn.refreshes, 1, "a click asks for a refresh")
            standIn.loading = true
            verify(!button.enabled)
            mouseClick(button)
            compare(standIn.refreshes, 1, "the disabled button asks nothing")
            standIn.loading = false
            verify(button.enabled)
        }

        // Scans shorter than the indicator's fade, one after the other: each shows it.
        function test_busyIndicatorEachScan_data() {
            return [ { tag: "dark", screenshot: false }, { tag: "white", screenshot: true } ]
        }

        function test_busyIndicatorEachScan(data) {
            quillon.isScreenshot = data.screenshot
            shownWithStandIn()
            for (let scan = 1; scan <= 3; ++scan) {
                standIn.loading = true
                expectBusyDrawn("drawn for scan " + scan)
                standIn.loading = false
                verify(!busyShown(), "gone after scan " + scan)
            }
        }

        function test_emptyThenErrorThenClean() {
            const model = realModel("failing", [])
            const empty = part("emptyState")
            verify(empty.visible)
            compare(empty.text, "No evidence has been collected yet.")
            const total = figure("totalDiskUsage")
            verify(world.removeAcquisition("failing"))
            mouseClick(part("refreshButton"))
            tryCompare(model, "loading", false, 30000)
            const error = part("errorLine")
            verify(error.visible)
            compare(error.text, "Acquisition information could not be loaded.")
            verify(!empty.visible, "the error replaces the empty-state text")
            compare(figure("totalDiskUsage"), total, "the figures keep their last values")

            verify(world.restoreAcquisition("failing"))
            panel.refresh()
            verify(!error.visible, "gone as the next scan starts")
            tryCompare(model, "loading", false, 30000)
            verify(!error.visible)
            verify(empty.visible)
        }

        function test_withoutModel() {
            host.showPanel()
            compare([figure("totalDiskUsage"), figure("diskSpaceLeft"), figure("evidenceCount")],
                    ["0 B", "0 B", "0"])
            compare(part("acquisitionIdLine").text, "")
            compare(list().count, 0)
            verify(part("emptyState").visible)
            verify(!part("errorLine").visible)
            host.model = withoutRefresh
            panel.refresh()
            verify(part("emptyState").visible, "an object without refresh is asked nothing")
        }

        // Escape closes once, from the panel or any of its controls, and goes no further.
        function test_escape_data() {
            return [ { tag: "panel" }, { tag: "refresh button", button: "refreshButton" },
                     { tag: "social button", button: "socialInfoButton" } ]
        }

        function test_escape(data) {
            host.socialEnabled = true
            shownWithStandIn()
            if (data.button) {
                part(data.button).forceActiveFocus(Qt.TabFocusReason)
                verify(part(data.button).activeFocus)
            }
            keyClick(Qt.Key_Escape)
            compare(closeSpy.count, 1)
            compare(host.escapesReachingHost, 0, "the key was consumed")
            verify(!panel.visible, "the host hid the panel")
        }

        function test_tabOrder() {
            host.socialEnabled = true
            shownWithStandIn()
            const order = ["refreshButton", "closeButton", "socialInfoButton"]
            for (const name of order) {
                keyClick(Qt.Key_Tab)
                verify(part(name).activeFocus, name + " takes the focus by Tab")
                verify(part(name).visualFocus)
            }
        }

        function test_socialButton_data() {
            return [ { tag: "disabled-dark", enabled: false, screenshot: false, theme: dark },
                     { tag: "enabled-dark", enabled: true, screenshot: false, theme: dark },
                     { tag: "disabled-white", enabled: false, screenshot: true, theme: white },
                     { tag: "enabled-white", enabled: true, screenshot: true, theme: white } ]
        }

        function test_socialButton(data) {
            quillon.isScreenshot = data.screenshot
            const theme = data.theme
            host.socialEnabled = data.enabled
            shownWithStandIn()
            const button = part("socialInfoButton")
            compare([button.width, button.height], [36, 36])
            const icon = part("socialInfoIcon")
            compare(icon.source.toString(), "qrc:/svg/social_media.svg")
            compare(button.Accessible.name, "Social info")
            const tip = findChild(button, "rrToolTip")
            verify(tip)
            // In and across it, as a person's pointer comes.
            mouseMove(button, 8, 8)
            mouseMove(button, button.width / 2, button.height / 2)
            if (data.enabled) {
                tryVerify(() => tip.opened, 5000, "the tip shows while hovered")
                compare(tip.text, "Social info")
            } else {
                wait(tip.delay + 200)
                verify(!tip.visible, "no tip while disabled")
            }
            const image = keep("informationpanel-social-" + data.tag + ".png")
            expectColourIn(image, icon, Qt.rect(0, 0, icon.width, icon.height),
                           data.enabled ? theme.accent : theme.disabledText, "the icon")
            expectPixel(image, button, 0.5, button.height / 2, theme.softBorder, "the border")
            expectPixel(image, button, 4, 4,
                        data.enabled ? theme.hoverSurface : theme.buttonSurface, "the surface")
            mouseClick(button)
            compare(host.socialOpenings, data.enabled ? 1 : 0)
            if (data.enabled)
                tryVerify(() => !tip.visible, 5000, "the click dismissed the tip")
        }

        // Refresh and close: lit by the pointer or the keyboard focus, plain otherwise.
        function test_headerButtonLooks_data() {
            return [
                { tag: "refresh idle", button: "refreshButton", how: "idle" },
                { tag: "refresh hovered", button: "refreshButton", how: "hover" },
                { tag: "refresh focused", button: "refreshButton", how: "focus" },
                { tag: "close idle", button: "closeButton", how: "idle" },
                { tag: "close hovered", button: "closeButton", how: "hover" },
                { tag: "close focused", button: "closeButton", how: "focus" }
            ]
        }

        function test_headerButtonLooks(data) {
            shownWithStandIn()
            const button = part(data.button)
            compare([button.width, button.height], [32, 32])
            if (data.how === "hover") {
                mouseMove(button, 6, 6)
                mouseMove(button, button.width / 2, button.height / 2)
                tryVerify(() => button.hovered)
            } else if (data.how === "focus") {
                button.forceActiveFocus(Qt.TabFocusReason)
            }
            const lit = data.how !== "idle"
            const image = grabScene()
            const whole = Qt.rect(0, 0, button.width, button.height)
            expectColourIn(image, button, Qt.rect(8, 8, 16, 16),
                           lit ? dark.accent : dark.secondaryText, "the glyph")
            if (lit)
                expectPixel(image, button, 16, 0.5, dark.accent, "the border")
            else
                verify(nearestColour(image, button, whole, dark.accent).difference > tolerance,
                       "no accent while idle")
            if (data.how === "hover")
                expectPixel(image, button, 4, 16, dark.hoverSurface, "the hover surface")
        }

        function test_rowHover() {
            standInRows(3)
            shownWithStandIn()
            const hovered = row(1)
            mouseMove(hovered, 30, 10)
            mouseMove(hovered, 40, 20)
            const image = grabScene()
            expectPixel(image, hovered, 4, 4, dark.rowHoverSurface, "the hovered row")
            const idCell = cell(hovered, "evidenceIdCell")
            expectTextColour(image, idCell, Qt.rect(0, 0, 40, idCell.height), dark.accent,
                             "the hovered identifier")
            expectPixel(image, row(0), 4, 4, dark.surface, "the row above")
            expectTextColour(image, cell(row(0), "evidenceIdCell"),
                             Qt.rect(0, 0, 40, hovered.height), dark.primaryText,
                             "an identifier not hovered")
        }

        function test_scrollBarNarrowsRows() {
            standInRows(3)
            shownWithStandIn()
            const bar = part("evidenceScrollBar")
            verify(!bar.visible)
            compare(row(0).width, list().width, "full width without the bar")
            standInRows(30)
            tryVerify(() => bar.visible, 5000, "the bar shows for a long list")
            compare(bar.width, 12)
            compare(row(0).width, list().width - 12)
            const image = keep("informationpanel-scrollbar-dark.png")
            expectPixel(image, row(0), row(0).width + 6, 10, dark.scrollThumb, "the thumb")
        }

        function test_longIdentifier() {
            const id = "A-20261229-120000000UTC-" + "0123456789".repeat(12) + "-LAST"
            realModel("long", [{ id: id, type: "Screenshot", bytes: 1 }])
            const idCell = cell(row(0), "evidenceIdCell")
            compare(idCell.text, id)
            verify(idCell.truncated, "too long for its column")
            compare(idCell.elide, Text.ElideMiddle)
            metrics.font = idCell.font
            metrics.text = id
            metrics.elide = Text.ElideMiddle
            metrics.elideWidth = idCell.width
            const shown = metrics.elidedText
            verify(shown.startsWith("A-2026") && shown.endsWith("-LAST"), shown)
            keep("informationpanel-longid-dark.png")
        }

        // A summary value too wide at 21 px shrinks before it is cut; one too wide even at
        // 13 px is cut.
        function test_figureShrinks() {
            shownWithStandIn()
            const value = findChild(part("totalDiskUsage"), "figureValue")
            metrics.font.bold = true
            metrics.elide = Text.ElideNone
            let text = "1"
            metrics.font.pixelSize = 13
            metrics.text = text
            while (metrics.advanceWidth < value.width * 0.9) {
                text += "0"
                metrics.text = text
            }
            metrics.font.pixelSize = 21
            verify(metrics.advanceWidth > value.width, "the sample needs shrinking")
            standIn.totalSize = text + text
            tryVerify(() => value.truncated, 5000, "cut below 13 px")
            standIn.totalSize = text
            tryVerify(() => !value.truncated, 5000, "shrunk to fit")
        }

        // Drawn character by character: a rich text would draw the markup's words only.
        function expectPlain(textItem, literal) {
            compare(textItem.text, literal)
            metrics.font = textItem.font
            metrics.elide = Text.ElideNone
            metrics.text = literal
            fuzzyCompare(textItem.implicitWidth, metrics.advanceWidth, 1,
                         "every character drawn: " + literal)
        }

        function test_markupShownLiterally() {
            realModel("markup", [{ id: "E-1", type: "<b>Web</b> <i>Page</i>", bytes: 1 }])
            expectPlain(cell(row(0), "evidenceTypeCell"), "<b>Web</b> <i>Page</i>")
            // The real model accepts no such identifier; a model of the test's own gives one.
            standIn.append({ evidenceId: "<font color='red'>X</font>", evidenceType: "t",
                             sizeBytes: 0, sizeDisplay: "0 B" })
            host.model = standIn
            expectPlain(cell(row(0), "evidenceIdCell"), "<font color='red'>X</font>")
            expectPlain(part("acquisitionIdLine"), "A-STAND-IN")
        }

        // Every main state in both palettes, checked where the palette shows.
        function test_pictures_data() {
            return [ { tag: "dark", screenshot: false, theme: dark },
                     { tag: "white", screenshot: true, theme: white } ]
        }

        function test_pictures(data) {
            quillon.isScreenshot = data.screenshot
            const theme = data.theme
            const card = part("summaryCard")
            const states = [
                { name: "empty", set: () => {} },
                { name: "rows", set: () => standInRows(4) },
                { name: "scrollbar", set: () => standInRows(40) },
                { name: "busy", set: () => { standInRows(2); standIn.loading = true } },
                { name: "error", set: () => {
                    standIn.lastError = "Acquisition information could not be loaded." } }
            ]
            for (const s of states) {
                init()
                quillon.isScreenshot = data.screenshot
                standIn.totalSize = "3.4 MiB"
                standIn.diskSpaceLeft = "118 GiB"
                s.set()
                host.socialEnabled = s.name === "rows"
                shownWithStandIn()
                if (standIn.loading)
                    expectBusyDrawn("the busy indicator")
                const image = keep("informationpanel-" + s.name + "-" + data.tag + ".png")
                expectPixel(image, card, card.width / 2, 4, theme.card, s.name + " card")
                expectPixel(image, card, card.width / 2, 0, theme.softBorder,
                            s.name + " card border")
                expectPixel(image, panel, panel.width / 2, 0, theme.border,
                            s.name + " panel border")
                expectPixel(image, part("evidenceHeader"), 2, 20, theme.headerSurface,
                            s.name + " header")
                if (standIn.count > 1) {
                    expectPixel(image, row(0), 4, 4, theme.surface, "even row")
                    expectPixel(image, row(1), 4, 4, theme.alternateRow, "odd row")
                    expectPixel(image, row(0), 4, row(0).height - 1, theme.divider, "row line")
                }
                const error = part("errorLine")
                // Black 10 px glyphs never quite reach black: the white palette's error line
                // is told by a wider allowance.
                if (s.name === "error")
                    expectShown(image, error, Qt.rect(0, 0, error.width, error.height),
                                theme.errorTextSoft, "the error line",
                                data.screenshot ? 40 : textTolerance)

            }
        }
    }
}
