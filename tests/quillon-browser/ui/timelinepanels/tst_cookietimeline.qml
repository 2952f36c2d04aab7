import QtQuick
import QtQuick.Controls
import QtTest
import QtWebEngine
import ThemeTesting
import "qrc:/"
import "qrc:/CookieDetails.js" as CookieDetails

Item {
    id: root
    width: 1280
    height: 900

    // The browser row as the acquisition window makes it: the two views beside the panel.
    WebEngineView {
        id: mainView
        x: 0
        width: 140
        height: 200
        profile: cookieHost.mainProfile
        property url loadedUrl
        onLoadingChanged: (request) => {
            if (request.status === WebEngineView.LoadSucceededStatus)
                loadedUrl = request.url
        }
    }

    WebEngineView {
        id: splitView
        x: 0
        y: 210
        width: 140
        height: 200
        profile: cookieHost.splitProfile
        property url loadedUrl
        onLoadingChanged: (request) => {
            if (request.status === WebEngineView.LoadSucceededStatus)
                loadedUrl = request.url
        }
    }

    CookieTimeline {
        id: panel
        x: 140
        width: 1140
        height: 900
        timeline: cookieHost.recorder
    }

    // Where the cases paste what COPY ALL put on the clipboard.
    TextInput {
        id: sink
        x: 0
        y: 880
        width: 100
        height: 20
    }

    // Rows the recorder never emits, with the recorder's role names.
    ListModel {
        id: ownRows
        property var domains: []
    }

    Component {
        id: panelComponent
        CookieTimeline {
            x: 140
            width: 1140
            height: 900
        }
    }

    SignalSpy {
        id: closeSpy
        target: panel
        signalName: "closeRequested"
    }

    ThemeCase {
        id: timelineCase
        name: "CookieTimeline"

        readonly property var recorder: cookieHost.recorder
        readonly property var dialog: findChild(panel, "cookieDetailsDialog")

        function part(item, objectName) {
            const found = findChild(item, objectName)
            verify(found, objectName)
            return found
        }

        function loadPage(view, lines, script, host) {
            const url = cookieHost.page(lines, script || "", host || "")
            view.url = url
            tryCompare(view, "loadedUrl", Qt.resolvedUrl(url), 30000)
        }

        function list(p) { return part(p, "timelineList") }

        // The shown texts of the filtered list's row.
        function rowTexts(p, index) {
            const view = list(p)
            // A new panel lays its list out on its first polish.
            tryVerify(() => view.height > 0, 5000, "the list laid out")
            view.forceLayout()
            view.positionViewAtIndex(index, ListView.Contain)
            const item = view.itemAtIndex(index)
            verify(item, "row " + index)
            return {
                time: part(item, "timeCell").text, badge: part(item, "eventBadgeLabel").text,
                profile: part(item, "profileCell").text, domain: part(item, "domainCell").text,
                name: part(item, "nameCell").text, value: part(item, "valueCell").text,
                sequence: part(item, "sequenceCell").text, flags: part(item, "flagsCell").text,
                item: item
            }
        }

        function search(p, text) {
            part(p, "searchField").text = text
        }

        function choose(p, filterName, index) {
            chooseByMouse(part(p, filterName), index)
        }

        function followButton(p) { return part(p, "followLiveButton") }

        function clipboardText() {
            sink.text = ""
            sink.paste()
            return sink.text
        }

        function ownRow(fields) { return TimelineRows.cookie(fields) }

        function fillOwnRows() {
            ownRows.clear()
            ownRows.domains = ["a.localhost", ".a.localhost", "b.localhost"]
            const rows = [
                { sequence: 1, name: "added", eventType: "ADDED", profileId: "main" },
                { sequence: 2, name: "updated", eventType: "UPDATED", profileId: "split",
                  domain: "b.localhost", previousValue: "before" },
                { sequence: 3, name: "removed", eventType: "REMOVED", domain: ".a.localhost",
                  value: "", previousValue: "gone" },
                { sequence: 4, name: "unchanged", eventType: "UNCHANGED", profileId: "split",
                  domain: "A.LOCALHOST", sourceType: "SCRIPT" },
                { sequence: 5, name: "snapshot", eventType: "PRESENT_IN_STARTUP_SNAPSHOT",
                  changeCause: "" },
                { sequence: 6, name: "existing", eventType: "EXISTING_AT_SESSION_START",
                  profileId: "split", changeCause: "" },
                { sequence: 4711, name: "newkind", eventType: "NEW_KIND" }
            ]
            for (const row of rows)
                ownRows.append(ownRow(row))
        }

        function shownNames(p) {
            let names = []
            for (let i = 0; i < p.filteredCount; ++i)
                names.push(rowTexts(p, i).name)
            return names
        }

        function ownPanel() {
            fillOwnRows()
            const p = createTemporaryObject(panelComponent, root, { timeline: ownRows })
            tryCompare(p, "filteredCount", ownRows.count)
            return p
        }

        function init() {
            const window = root.Window.window
            window.width = 1280
            window.height = 900
            if (dialog.opened)
                dialog.close()
            panel.visible = true
            panel.width = 1140
            panel.screenshotMode = false
            search(panel, "")
            for (const name of ["domainFilter", "eventFilter", "profileFilter"])
                part(panel, name).currentIndex = 0
            if (!panel.followLive)
                panel.toggleFollowLive()
            panel.forceActiveFocus()
            closeSpy.clear()
        }

        // Pages of both views set, re-set and delete cookies; the rows come oldest first.
        function test_rowsOfRealPages() {
            search(panel, "rowcase")
            loadPage(mainView, ["rowcase_a=1; Path=/; Max-Age=3600; HttpOnly"],
                     cookieHost.cookieScript(["rowcase_b=2; path=/"]))
            loadPage(mainView, ["rowcase_a=11; Path=/; Max-Age=3600; HttpOnly"],
                     cookieHost.cookieScript(["rowcase_b=; max-age=0; path=/"]))
            // The two profiles report apart: the split page loads once the main one's are in.
            tryCompare(panel, "filteredCount", 4, 20000)
            loadPage(splitView, [], cookieHost.cookieScript(["rowcase_s=9; path=/"]))
            tryCompare(panel, "filteredCount", 5, 20000)
            let rows = []
            for (let i = 0; i < 5; ++i)
                rows.push(rowTexts(panel, i))
            const seq = rows.map(row => Number(row.sequence.substring(1)))
            compare(seq.slice().sort((a, b) => a - b), seq, "oldest first")
            compare(rows.map(row => row.badge + " " + row.name + " " + row.profile),
                    ["ADDED rowcase_a MAIN", "ADDED rowcase_b MAIN", "UPDATED rowcase_a MAIN",
                     "REMOVED rowcase_b MAIN", "ADDED rowcase_s SPLIT"])
            verify(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} UTC$/.test(rows[0].time), rows[0].time)
            compare(rows[0].domain, "a.localhost")
            compare(rows[0].value, "1")
            compare(rows[2].value, "11")
            verify(rows[0].flags.startsWith("a.localhost/    Persistent  \u00B7  HttpOnly"),
                   rows[0].flags)
            verify(/  ·  Expires \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} UTC$/.test(rows[0].flags),
                   rows[0].flags)
            verify(rows[4].flags.startsWith("a.localhost/    Session"), rows[4].flags)
            verify(rows[4].flags.indexOf("Expires") < 0)
            const image = grabScene()
            keep(image, "cookietimeline-rows-dark.png")
            expectColourIn(image, rows[0].item, Qt.rect(140, 7, 100, 25), "#4DBD8B",
                           "the ADDED badge's outline")
        }

        // One event from its live row and from the review map of its artifact row.
        function test_liveAndReviewTextsOfOneEvent() {
            loadPage(mainView, ["liveandreview=1; Path=/"])
            search(panel, "liveandreview")
            tryCompare(panel, "filteredCount", 1, 20000)
            const sequence = Number(rowTexts(panel, 0).sequence.substring(1))
            let map = {}
            tryVerify(() => { map = cookieHost.reviewMap(sequence); return map.record !== undefined },
                      30000, "the event in the artifact")
            mouseClick(rowTexts(panel, 0).item)
            tryCompare(dialog, "opened", true)
            const live = panel.selectedDetailText.split("\n")
            const review = CookieDetails.buildReviewText(map).split("\n")
            compare(live.length + 2, review.length, "the review's two recorder fields")
            const onlyReview = review.filter(line => live.indexOf(line) < 0)
                                     .map(line => line.substring(0, line.indexOf(":")))
            const allowed = ["", "Derivation", "Source signal layer", "Derived partition key",
                             "Top-level site", "Site debug string", "Site opaque",
                             "Has cross-site ancestor", "Has nonce", "Nonce", "From script",
                             "Serializable", "Forbids unpartitioned access"]
            for (const label of onlyReview)
                verify(allowed.indexOf(label) >= 0, "differs: " + label)
            compare(live.filter(line => line.startsWith("Effective secure")),
                    ["Effective secure: <unavailable>"], "the recorder did not observe it")
        }

        function test_filters_data() {
            const all = ["added", "updated", "removed", "unchanged", "snapshot", "existing",
                         "newkind"]
            return [
                { tag: "all", names: all },
                { tag: "Added", event: 1, names: ["added"] },
                { tag: "Updated", event: 2, names: ["updated"] },
                { tag: "Removed", event: 3, names: ["removed"] },
                { tag: "Unchanged write", event: 4, names: ["unchanged"] },
                { tag: "Startup snapshot", event: 5, names: ["snapshot", "existing"] },
                { tag: "Main", profile: 1, names: ["added", "removed", "snapshot", "newkind"] },
                { tag: "Split", profile: 2, names: ["updated", "unchanged", "existing"] },
                { tag: "domain any case", domain: 1, names: ["added", "unchanged", "snapshot",
                                                             "existing", "newkind"] },
                { tag: "domain with leading dot", domain: 2, names: ["removed"] },
                { tag: "two fields", search: "added main", names: ["added"] },
                { tag: "previous value", search: "GONE", names: ["removed"] },
                { tag: "source type", search: "script", names: ["unchanged"] },
                { tag: "type with underscore", search: "new_kind", names: ["newkind"] },
                { tag: "sequence not searched", search: "4711", names: [] },
                { tag: "blanks only", search: "   ", names: all },
                { tag: "combined", event: 5, profile: 2, names: ["existing"] }
            ]
        }
        function test_filters(data) {
            const p = ownPanel()
            if (data.event)
                choose(p, "eventFilter", data.event)
            if (data.profile)
                choose(p, "profileFilter", data.profile)
            if (data.domain)
                choose(p, "domainFilter", data.domain)
            if (data.search)
                search(p, data.search)
            compare(shownNames(p), data.names)
            compare(p.filtersActive, data.names.length < 7 || data.domain !== undefined)
            compare(part(p, "searchField").clearButton.visible, data.search !== undefined)
        }

        // The rows the recorder never emits, as the table shows them.
        function test_ownRowTexts() {
            const p = ownPanel()
            const removed = rowTexts(p, 2)
            compare(removed.value, "gone", "a removed cookie's previous value")
            compare(rowTexts(p, 4).badge, "SNAPSHOT")
            compare(rowTexts(p, 5).badge, "EXISTING")
            const unknown = rowTexts(p, 6)
            compare(unknown.badge, "NEW KIND")
            compare(part(unknown.item, "eventBadge").border.color, Qt.color("#8AA0BF"))
            compare(rowTexts(p, 1).value, "v")
            compare(part(rowTexts(p, 1).item, "eventBadgeLabel").color, Qt.color("#D8E5F7"))
        }

        // Recorded data is shown as written.
        function test_cellsArePlainText() {
            const p = ownPanel()
            const written = "<b>x</b>" + "y".repeat(120)
            ownRows.setProperty(0, "name", written)
            const cell = part(rowTexts(p, 0).item, "nameCell")
            compare(cell.text, written)
            compare(cell.textFormat, Text.PlainText)
            tryVerify(() => cell.truncated, 5000, "the name cut")
            compare(part(cell, "cellToolTip").item, null, "a tip is made only while wanted")
            for (let x = 10; x < cell.width; x += 20)
                mouseMove(cell, x, cell.height / 2, 20)
            const loader = part(cell, "cellToolTip")
            tryVerify(() => loader.item !== null && loader.item.opened, 5000, "the cut cell's tip")
            compare(loader.item.text, written)
            compare(loader.item.textFormat, Text.PlainText)
        }

        function test_searchClearButton() {
            const p = ownPanel()
            const field = part(p, "searchField")
            verify(!field.clearButton.visible)
            search(p, "added")
            compare(p.filteredCount, 1)
            verify(field.clearButton.visible)
            compare(field.rightPadding, 38)
            mouseClick(field.clearButton)
            compare(field.text, "")
            verify(!field.clearButton.visible)
            compare(p.filteredCount, ownRows.count)
        }

        // Another recorder object, or none: the domain filter is rebuilt on the next turn.
        function test_timelineReplaced() {
            const p = ownPanel()
            p.timeline = null
            tryCompare(part(p, "domainFilter"), "count", 1)
            compare(p.filteredCount, 0)
            compare(part(p, "emptyTitle").text, "COOKIE RECORDER NOT CONNECTED")
            verify(!part(p, "clearViewButton").enabled)
            p.timeline = ownRows
            tryCompare(part(p, "domainFilter"), "count", 4)
            compare(p.filteredCount, ownRows.count)
        }

        function test_domainChoiceSurvivesRebuild() {
            const p = ownPanel()
            choose(p, "domainFilter", 1)
            compare(p.domainFilterValue, "a.localhost")
            ownRows.domains = ["0.localhost", "A.LOCALHOST", "b.localhost"]
            tryCompare(p, "domainFilterValue", "A.LOCALHOST")
            compare(part(p, "domainFilter").currentIndex, 2)
            compare(shownNames(p), ["added", "unchanged", "snapshot", "existing", "newkind"])
            ownRows.domains = ["b.localhost"]
            tryCompare(part(p, "domainFilter"), "count", 2)
            compare(part(p, "domainFilter").currentIndex, 0, "back to all domains")
            compare(p.filteredCount, ownRows.count)
        }

        function test_followLiveCountsOnlyShownRows() {
            search(panel, "follow.localhost")
            panel.toggleFollowLive()
            compare(followButton(panel).text, "FOLLOW LIVE")
            verify(followButton(panel).primary)
            cookieHost.reportAddedCookies(3, "follow.localhost", "seen_")
            compare(followButton(panel).text, "FOLLOW LIVE (3)")
            cookieHost.reportAddedCookies(2, "hidden.localhost", "hidden_")
            compare(followButton(panel).text, "FOLLOW LIVE (3)")
            mouseClick(followButton(panel))
            compare(followButton(panel).text, "PAUSE AUTO-SCROLL")
            compare(panel.unseenEventCount, 0)
            verify(!followButton(panel).primary)
        }

        function test_followingReturnsToTheEnd() {
            search(panel, "scroll.localhost")
            cookieHost.reportAddedCookies(40, "scroll.localhost", "scroll_")
            const view = list(panel)
            tryVerify(() => view.atYEnd, 5000, "following")
            view.positionViewAtBeginning()
            verify(!view.atYEnd)
            verify(panel.followLive, "a manual scroll keeps following")
            cookieHost.reportAddedCookies(1, "scroll.localhost", "scroll_more_")
            tryVerify(() => view.atYEnd, 5000, "back at the end")
        }

        // At the recorder's 2000 rows each event pushes the oldest row out.
        function test_rowLimit() {
            cookieHost.reportAddedCookies(2000 - recorder.rowCount(), "limit.localhost", "fill_")
            cookieHost.reportAddedCookies(5, "limit.localhost", "full_")
            compare(recorder.rowCount(), 2000)
            panel.toggleFollowLive()
            cookieHost.reportAddedCookies(3, "limit.localhost", "paused_")
            compare(followButton(panel).text, "FOLLOW LIVE (3)")
            mouseClick(followButton(panel))
            const view = list(panel)
            tryVerify(() => view.atYEnd, 5000, "at the end")
            cookieHost.reportAddedCookies(1, "limit.localhost", "last_")
            tryVerify(() => view.atYEnd && rowTexts(panel, panel.filteredCount - 1).name === "last_0",
                      5000, "the newest row in view")
            compare(panel.filteredCount, 2000)
        }

        function test_clearView() {
            cookieHost.reportAddedCookies(2, "clear.localhost", "before_")
            const view = list(panel)
            const last = Number(rowTexts(panel, panel.filteredCount - 1).sequence.substring(1))
            const domains = part(panel, "domainFilter").count
            const events = recorder.totalEventCount
            tryVerify(() => cookieHost.artifactEventCount() === events, 60000,
                      "the writer caught up")
            mouseClick(part(panel, "clearViewButton"))
            compare(view.count, 0)
            compare(panel.unseenEventCount, 0)
            compare(panel.actionMessage,
                    "View cleared. The append-only evidence timeline was not deleted.")
            compare(part(panel, "footerText").text, panel.actionMessage)
            compare(part(panel, "domainFilter").count, domains)
            compare(cookieHost.artifactEventCount(), events, "the artifact keeps every event")
            cookieHost.reportAddedCookies(1, "clear.localhost", "after_")
            compare(panel.filteredCount, 1)
            verify(Number(rowTexts(panel, 0).sequence.substring(1)) > last)
            tryCompare(panel, "actionMessage", "", 10000)
            verify(!part(panel, "footer").visible)
        }

        function test_popup() {
            cookieHost.reportAddedCookies(1, "popup.localhost", "popup_")
            search(panel, "popup.localhost")
            tryCompare(panel, "filteredCount", 1)
            const row = rowTexts(panel, 0)
            mouseClick(row.item)
            tryCompare(dialog, "opened", true)
            compare(panel.selectedDetailSummary, "#" + row.sequence.substring(1)
                    + " - popup.localhost - ADDED")
            const text = panel.selectedDetailText
            verify(text.startsWith("EVENT IDENTITY\n"))
            recorder.clearView()
            compare(panel.selectedDetailText, text, "kept after the row left the view")
            compare(part(dialog.contentItem, "detailsText").text, text)
            const image = grabScene()
            keep(image, "cookiedetails-dark.png")
            expectColourIn(image, root, Qt.rect(10, 10, 20, 20), Qt.tint(mainView.backgroundColor,
                           "#B306111F"), "the dimmed window")

            mouseClick(dialog.copyButton)
            compare(clipboardText(), text)
            compare(dialog.textView.selectedText, "")
            compare(panel.detailActionMessage, "Complete cookie details copied to clipboard.")
            tryCompare(panel, "detailActionMessage", "", 8000)

            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "opened", false)
            compare(panel.selectedDetailText, "")
            compare(closeSpy.count, 0)
            keyClick(Qt.Key_Escape)
            compare(closeSpy.count, 1)
        }

        function test_popupSize_data() {
            return [{ tag: "large", width: 1280, height: 900, w: 1040, h: 820 },
                    { tag: "small", width: 560, height: 540, w: 520, h: 520 }]
        }
        function test_popupSize(data) {
            const window = root.Window.window
            window.width = data.width
            window.height = data.height
            panel.openCookieDetails(ownRow({}))
            tryCompare(dialog, "opened", true)
            tryCompare(dialog, "width", data.w)
            compare(dialog.height, data.h)
            compare(dialog.x, Math.round((data.width - data.w) / 2))
            compare(dialog.y, Math.round((data.height - data.h) / 2))
        }

        // Opened under a resting pointer, the close button does not look hovered.
        function test_popupOpensUnderPointer() {
            panel.openCookieDetails(ownRow({}))
            tryCompare(dialog, "opened", true)
            const button = dialog.closeButton
            const centre = button.mapToItem(root, button.width / 2, button.height / 2)
            dialog.close()
            tryCompare(dialog, "opened", false)
            mouseMove(root, centre.x, centre.y)
            panel.openCookieDetails(ownRow({}))
            tryCompare(dialog, "opened", true)
            tryVerify(() => button.hovered, 5000, "the popup opened under the pointer")
            verify(!button.highlightedLook, "not hovered at opening")
            verify(!findChild(button, "rrToolTip").visible, "no tool tip at opening")
            mouseMove(root, centre.x + 60, centre.y + 60)
            mouseMove(root, centre.x, centre.y)
            tryVerify(() => button.highlightedLook, 5000, "hovered once the pointer moves in")
        }

        function test_detailTextIsFixedPitch() {
            panel.openCookieDetails(ownRow({}))
            tryCompare(dialog, "opened", true)
            const view = dialog.textView
            const narrow = Qt.createQmlObject("import QtQuick; TextMetrics { text: 'iiiiiiii' }",
                                              view)
            const wide = Qt.createQmlObject("import QtQuick; TextMetrics { text: 'WWWWWWWW' }",
                                            view)
            narrow.font = view.font
            wide.font = view.font
            compare(view.font.family, "Consolas")
            compare(narrow.advanceWidth, wide.advanceWidth)
            narrow.destroy()
            wide.destroy()
        }

        function test_layoutWidths_data() {
            return [{ tag: "1139", width: 1139, compact: true, columns: 2, radius: 8, time: 128 },
                    { tag: "1140", width: 1140, compact: false, columns: 6, radius: 16,
                      time: 170 }]
        }
        function test_layoutWidths(data) {
            panel.width = data.width
            compare(panel.compactLayout, data.compact)
            compare(panel.timeColumnWidth, data.time)
            compare(panel.background.radius, data.radius)
            const field = part(panel, "searchField")
            const filter = part(panel, "domainFilter")
            const close = part(panel, "closeButton")
            const margin = data.compact ? 12 : 20
            const at = item => item.mapToItem(panel, 0, 0)
            tryVerify(() => at(field).x === margin, 5000, "the content's margin")
            tryVerify(() => at(close).x + close.width === data.width - margin, 5000,
                      "the close button at the right margin")
            if (data.compact)
                tryVerify(() => at(filter).y >= at(field).y + field.height, 5000,
                          "the domain filter below the search field")
            else
                tryVerify(() => Math.abs(at(filter).y + filter.height / 2
                                         - at(field).y - field.height / 2) < 1, 5000,
                          "the filters beside the search field")
            keep(grabScene(), "cookietimeline-width-" + data.width + ".png")
        }

        // The one panel across the limit and back, each time resized again before a frame.
        function test_liveWidthSwitch() {
            // Beside the views the window has room for 1140 pixels.
            expectFilterBarAcross(panel, [{ widths: [1000, 990], compact: true },
                                          { widths: [1150, 1140], compact: false },
                                          { widths: [1139, 1100], compact: true },
                                          { widths: [1280, 1140], compact: false }],
                                  part(panel, "searchField"), part(panel, "domainFilter"),
                                  part(panel, "clearViewButton"), "cookietimeline")
        }

        function test_screenshotMode() {
            const p = ownPanel()
            p.screenshotMode = true
            const image = grabScene()
            keep(image, "cookietimeline-white.png")
            const badge = part(rowTexts(p, 0).item, "eventBadge")
            compare(badge.color, Qt.color("transparent"))
            compare(badge.border.color, Qt.color("#000000"))
            expectPixel(image, p, 4, 200, "#FFFFFF", "the panel's background")
            const row = rowTexts(p, 1).item
            expectPixel(image, row, row.width - 30, 4, "#F7F7F7", "an odd row")
            expectTextColour(image, row, Qt.rect(0, 0, 130, 30), "#111111", "the time text")
            p.openCookieDetails(ownRow({}))
            const popup = findChild(p, "cookieDetailsDialog")
            tryCompare(popup, "opened", true)
            const withPopup = grabScene()
            keep(withPopup, "cookiedetails-white.png")
            expectPixel(withPopup, p, 4, 200, "#FFFFFF", "nothing dimmed")
            expectPixel(withPopup, popup.contentItem, 4, 100, "#FFFFFF", "the popup")
            popup.close()
            tryCompare(popup, "opened", false)
        }

        function test_recorderErrorInFooter() {
            verify(!cookieHost.attachRefusedProfile())
            const error = recorder.lastError
            verify(error.length > 0)
            panel.clearView()
            const footer = part(panel, "footer")
            const text = part(panel, "footerText")
            compare(text.text, error, "the error before the action message")
            compare(footer.color, Qt.color("#3A1825"))
            compare(text.color, Qt.color("#FFC2C8"))
            panel.width = 300
            compare(text.elide, Text.ElideMiddle)
            tryVerify(() => text.truncated, 5000, "cut at 300 pixels")
            mouseMove(text, text.width / 2, text.height / 2)
            const tip = findChild(text, "rrToolTip")
            tryCompare(tip, "opened", true)
            compare(tip.text, error)
            keep(grabScene(), "cookietimeline-error.png")
        }
    }
}
