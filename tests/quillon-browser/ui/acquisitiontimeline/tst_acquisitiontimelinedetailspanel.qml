import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The details panel below the track, 1000 px wide: its states from nothing selected to a
// copied record, its header's texts and buttons, the record's scrolling and copy menu, and
// how the record shares its row with the artifact preview, over the real model of an
// acquisition with events of every source; a model of the test's own for summaries the
// acquisition does not have.
Item {
    id: scene
    width: 1020
    height: 640

    AcquisitionTimeline {
        id: timeline
        anchors.fill: parent
    }

    // Where the clipboard's text is pasted to be read.
    TextEdit {
        id: pasted
        visible: false
    }

    // Answers every summary with a short record and, when a case gives one, a clip.
    QtObject {
        id: ownModel

        property bool available: true
        property var acquisitionStartUtcMs: 1700000000000
        property var acquisitionEndUtcMs: 1700000010000
        property var sourceCoverage: ({})
        property var clip: ({})

        function eventsInRange(startUtcMs, endUtcMs) { return [] }
        function detail(stableId) {
            return { detailAvailable: false, detailError: "Record of " + stableId }
        }
        function videoClip(stableId, clipDurationMs) { return clip }
    }

    readonly property string longText: "A very long name of an event that no header is wide "
                                       + "enough to show at once, repeated: " + "ab ".repeat(80)

    TimelineCase {
        name: "AcquisitionTimelineDetailsPanel"

        function item(name) { return findChild(timeline, name) }
        function panel() { return item("detailsPanel") }
        function editor() { return item("detailsEditorLoader").editor }
        function flick() { return item("detailsFlick") }
        function copyButton() { return item("copyDetailsButton") }
        function videoButton() { return item("videoButton") }
        function scrollBar() { return item("detailsScrollBar") }
        function thumb() { return findChild(scrollBar(), "reviewFlickScrollBarThumb") }
        function dialog() { return item("eventVideoDialog") }

        function realEvent(matches) {
            const model = acquisitionTimelineModel
            const found = Array.prototype.slice.call(
                model.eventsInRange(model.acquisitionStartUtcMs, model.acquisitionEndUtcMs))
                .filter(matches)
            verify(found.length > 0, "the acquisition holds the event")
            return found[0]
        }

        function byId(stableId) { return () => realEvent(event => event.stableId === stableId) }
        function bySource(source) { return () => realEvent(event => event.source === source) }
        readonly property var shot: byId("evidence:1")
        readonly property var page: byId("evidence:2")
        readonly property var videoEvidence: byId("evidence:4")
        readonly property var cookie: bySource("cookie")
        readonly property var recordingStart:
            () => realEvent(event => event.source === "video" && event.subtype === "STARTED")

        function useModel(model) {
            if (timeline.timelineModel !== model) {
                timeline.timelineModel = model
                nextTurn()
            }
        }

        function putOnClipboard(text) {
            pasted.text = text
            pasted.selectAll()
            pasted.copy()
        }

        function selectReady(summary) {
            timeline.selectEvent(summary)
            nextTurn()
            verify(editor(), "the editor of the selection")
        }

        function init() {
            scene.width = 1020
            mouseMove(scene, scene.width - 2, scene.height - 2)
            useModel(acquisitionTimelineModel)
            timeline.clearSelection()
            nextTurn()
            tryCompare(panel(), "width", 1000)
        }

        function cleanupTestCase() {
            timeline.timelineModel = null
        }

        // What the header and the body show from no selection to a record ready to copy.
        function test_states_data() {
            const none = { title: "EVENT DETAILS", icon: false, subtitle: false, empty: true,
                           record: false, copy: false, copyEnabled: false, video: false }
            const selected = { title: "Screenshot", icon: true, subtitle: true, empty: false,
                               record: true, copy: true, copyEnabled: true, video: false }
            return [
                { tag: "nothing selected", select: null, turn: true, shown: none },
                { tag: "selected, before the editor exists", select: shot, turn: false,
                  shown: Object.assign({}, selected, { copyEnabled: false }) },
                { tag: "editor ready", select: shot, turn: true, shown: selected },
                { tag: "with a clip of the recording", select: recordingStart, turn: true,
                  shown: Object.assign({}, selected, { title: null, video: true }) },
            ]
        }

        function test_states(data) {
            const summary = data.select ? data.select() : null
            if (summary)
                timeline.selectEvent(summary)
            if (data.turn)
                nextTurn()
            const shown = data.shown
            // null: the summary's own title.
            compare(item("detailsTitle").text, shown.title === null ? summary.title : shown.title)
            compare(item("detailsEventIcon").visible, shown.icon)
            compare(item("detailsSubtitle").visible, shown.subtitle)
            compare(item("detailsEmptyState").visible, shown.empty)
            compare(flick().visible, shown.record)
            compare(scrollBar().visible, shown.record)
            compare(copyButton().visible, shown.copy)
            compare(copyButton().enabled, shown.copyEnabled)
            compare(videoButton().visible, shown.video)
            compare(videoButton().enabled, shown.video)
            compare(item("detailsActionMessage").visible, false)
            verify(panel().visible, "the panel is always there")
            if (!data.select || data.turn === false) {
                compare(editor(), null)
                compare(flick().contentHeight, flick().height, "an empty record pane")
                if (shown.record)
                    compare(thumb().height, scrollBar().height - 4, "the thumb fills its track")
                return
            }
            compare(editor().text, timeline.selectedDetailText)
            compare(editor().cursorPosition, 0)
            compare(editor().selectedText, "")
            compare(flick().contentY, flick().originY)
            compare(editor().Accessible.name, "Complete selected timeline event details")
        }

        // The empty state's two texts, centred in the record pane.
        function test_emptyState() {
            const column = item("detailsEmptyState")
            compare(column.children[0].text, "SELECT AN EVENT ON THE TIMELINE")
            verify(column.children[1].text.startsWith("Choose a cookie event, runtime TLS "))
            verify(column.children[1].text.endsWith(" does not by itself establish causality."))
            compare(column.width, 600)
            const pane = item("detailRecordPane")
            const centre = column.mapToItem(pane, column.width / 2, column.height / 2)
            fuzzyCompare(centre.x, pane.width / 2, 1)
            fuzzyCompare(centre.y, pane.height / 2, 1)
        }

        // Tab goes round the screen's controls: the header's buttons are in the round only
        // while they are shown, and focus reached so is drawn.
        function test_tabOrder_data() {
            return [
                { tag: "nothing selected", select: null, reached: [] },
                { tag: "a record", select: shot, reached: ["copyDetailsButton"] },
                { tag: "a record with a clip", select: recordingStart,
                  reached: ["videoButton", "copyDetailsButton"] },
            ]
        }

        function test_tabOrder(data) {
            if (data.select)
                selectReady(data.select())
            timeline.forceActiveFocus()
            const seen = []
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                const focused = scene.Window.activeFocusItem
                if (focused && (focused === copyButton() || focused === videoButton())) {
                    verify(focused.visualFocus, focused.objectName + " draws its focus")
                    if (seen.indexOf(focused.objectName) < 0)
                        seen.push(focused.objectName)
                }
            }
            compare(seen, data.reached)
            verify(!editor() || !editor().activeFocus, "the editor is not in the round")
        }

        // COPY ALL by the mouse: the whole record on the clipboard, the keyboard in the editor
        // with nothing selected, and the message until its timer runs out.
        function test_copyAll() {
            selectReady(cookie())
            editor().select(0, 5)
            putOnClipboard("stale")
            mouseClick(copyButton())
            pasted.text = ""
            pasted.paste()
            compare(pasted.text, timeline.selectedDetailText)
            compare(editor().activeFocus, true)
            compare(editor().selectedText, "")
            const message = item("detailsActionMessage")
            compare(message.visible, true)
            compare(message.text, "Complete timeline event details copied to clipboard.")
            compare(message.color, Qt.color("#68C5A1"))
            waitForRendering(timeline)
            verify(message.width > 0 && message.width <= 280, "at most 280 wide: " + message.width)
            const timer = item("actionMessageTimer")
            compare(timer.interval, 3200)
            compare(timer.running, true)
            timer.triggered()
            compare(message.visible, false)
        }

        // The header's texts of summaries the acquisition does not have, markup shown as
        // written; the VIDEO button is named after the same title.
        function test_headerTexts_data() {
            const at = "2026-01-01T00:00:05.000Z"
            return [
                { tag: "no title", summary: { source: "certificate", subtype: "TLS",
                                              timestampUtc: at },
                  title: "TLS certificate", subtitle: "TLS certificate · TLS · " + at },
                { tag: "empty title", summary: { source: "video", title: "",
                                                 subtype: "STARTED", timestampUtc: at },
                  title: "Video recording", subtitle: "Video recording · STARTED · " + at },
                { tag: "empty type", summary: { source: "cookie", title: "sid", subtype: "",
                                                timestampUtc: at },
                  title: "sid", subtitle: "Cookie ·  · " + at },
                { tag: "no type and no time", summary: { source: "Evidence", title: "x" },
                  title: "x", subtitle: "Evidence ·  · " },
                { tag: "unknown source", summary: { source: "radar", subtype: "ping" },
                  title: "radar", subtitle: "radar · ping · " },
                { tag: "markup", summary: { source: "cookie", title: "<b>sid</b>&amp;",
                                            subtype: "<i>SET</i>", timestampUtc: at },
                  title: "<b>sid</b>&amp;", subtitle: "Cookie · <i>SET</i> · " + at },
            ]
        }

        function test_headerTexts(data) {
            useModel(ownModel)
            ownModel.clip = { available: true, filePath: "/recording.mp4" }
            timeline.selectEvent(Object.assign({ stableId: "own:1" }, data.summary))
            nextTurn()
            const title = item("detailsTitle")
            const subtitle = item("detailsSubtitle")
            compare(title.text, data.title)
            compare(subtitle.text, data.subtitle)
            compare(title.textFormat, Text.PlainText)
            compare(subtitle.textFormat, Text.PlainText)
            compare(videoButton().visible, true)
            compare(videoButton().Accessible.name, "Show video for " + data.title)
            compare(copyButton().Accessible.name, "Copy complete event details")
            compare(editor().text, "Record of own:1")
        }

        // A long title, subtitle or message is cut at its right end within its room.
        function test_elision_data() {
            return [
                { tag: "title", name: "detailsTitle", summary: { title: longText } },
                { tag: "subtitle", name: "detailsSubtitle", summary: { subtype: longText } },
                { tag: "message", name: "detailsActionMessage", message: longText, at: 280 },
            ]
        }

        function test_elision(data) {
            useModel(ownModel)
            ownModel.clip = {}
            timeline.selectEvent(Object.assign({ stableId: "own:2", source: "cookie",
                                                 title: "sid" }, data.summary))
            nextTurn()
            if (data.message)
                timeline.actionMessage = data.message
            const text = item(data.name)
            waitForRendering(timeline)
            tryVerify(() => text.truncated, 5000, "elided")
            compare(text.elide, Text.ElideRight)
            const right = text.mapToItem(panel(), text.width, 0).x
            verify(right <= copyButton().mapToItem(panel(), 0, 0).x,
                   "left of COPY ALL: " + right + " " + copyButton().mapToItem(panel(), 0, 0).x
                   + " " + text.width + " " + text.x)
            if (data.at)
                compare(text.width, data.at)
        }

        // A record shorter than the pane: the bar stays, its thumb the whole track.
        function test_shortRecordShowsAFullThumb() {
            useModel(ownModel)
            timeline.selectEvent({ stableId: "own:3", source: "cookie" })
            nextTurn()
            waitForRendering(timeline)
            compare(flick().contentHeight, flick().height)
            compare(scrollBar().visible, true)
            compare(thumb().height, scrollBar().height - 4)
            compare(editor().height, flick().height, "the editor covers the whole pane")
        }

        // A record longer than the pane scrolls by the wheel, a flick and the bar, never past
        // its end.
        function test_longRecordScrolls_data() {
            return [
                { tag: "wheel", how: "wheel" },
                { tag: "flick", how: "flick" },
                { tag: "bar", how: "bar" },
            ]
        }

        function test_longRecordScrolls(data) {
            selectReady(cookie())
            waitForRendering(timeline)
            const view = flick()
            verify(view.contentHeight > view.height + 100, "the record is longer than the pane")
            compare(view.contentY, view.originY)
            const end = view.originY + view.contentHeight - view.height
            if (data.how === "wheel")
                mouseWheel(view, view.width / 2, view.height / 2, 0, -240)
            else if (data.how === "flick")
                view.flick(0, -4000)
            else
                mouseClick(scrollBar(), 6, scrollBar().height - 3)
            tryVerify(() => view.contentY > view.originY, 5000, "scrolled")
            tryCompare(view, "moving", false)
            verify(view.contentY <= end + 0.5, "never past the end: " + view.contentY)
            if (data.how === "bar")
                fuzzyCompare(view.contentY, end, 1)
        }

        // The right button's menu copies the selection, or the whole record when nothing is
        // selected, which it selects to show it.
        function test_copyMenu_data() {
            return [
                { tag: "nothing selected", select: null, at: [100, 40] },
                { tag: "part selected", select: [0, 12], at: [160, 70] },
            ]
        }

        function test_copyMenu(data) {
            selectReady(cookie())
            const text = editor()
            if (data.select)
                text.select(data.select[0], data.select[1])
            const expected = data.select ? text.text.substring(data.select[0], data.select[1])
                                         : text.text
            putOnClipboard("stale")
            mousePress(text, data.at[0], data.at[1], Qt.RightButton)
            const menu = findChild(text, "readOnlyCopyMenu")
            tryCompare(menu, "opened", true)
            compare(text.selectedText, expected)
            mouseRelease(text, data.at[0], data.at[1], Qt.RightButton)
            const entry = menu.itemAt(0)
            compare(entry.text, "Copy")
            compare(entry.enabled, true)
            // The menu lays its entry out when the window is next polished.
            waitForRendering(text)
            tryVerify(() => menu.height > entry.height, 5000, "the entry laid out")
            mouseClick(entry, entry.width / 2, entry.height / 2)
            tryCompare(menu, "visible", false)
            pasted.text = ""
            pasted.paste()
            compare(pasted.text, expected)
        }

        // Another event's record comes unselected and from its first line, whatever was
        // selected and scrolled in the one before.
        function test_anotherEventStartsClean() {
            selectReady(cookie())
            waitForRendering(timeline)
            editor().select(10, 60)
            flick().contentY = flick().originY + 120
            timeline.selectEvent(page())
            nextTurn()
            compare(editor().text, timeline.selectedDetailText)
            compare(editor().selectedText, "")
            compare(editor().cursorPosition, 0)
            compare(flick().contentY, flick().originY)
        }

        // The header buttons' faces, borders and labels in each state.
        function test_buttonLooks_data() {
            return [
                { tag: "rest", fill: "#0A1628", border: "#355D93", label: "#D8E5F7" },
                { tag: "hovered", hover: true, fill: "#284A79", border: "#9CB9DE",
                  label: "#D8E5F7" },
                { tag: "pressed", press: true, fill: "#1B2D48", border: "#9CB9DE",
                  label: "#D8E5F7" },
                { tag: "keyboard focus", keyboard: true, fill: "#0A1628", border: "#9CB9DE",
                  wide: true, label: "#D8E5F7" },
                { tag: "disabled", disabled: true, fill: "#0A1628", border: "#355D93",
                  label: "#6F819D" },
            ]
        }

        function test_buttonLooks(data) {
            timeline.selectEvent(shot())
            if (!data.disabled)
                nextTurn()
            const button = copyButton()
            compare(button.enabled, !data.disabled)
            if (data.hover || data.press)
                mouseMove(button, 20, 4)
            if (data.press)
                mousePress(button, 20, 4)
            if (data.keyboard)
                button.forceActiveFocus(Qt.TabFocusReason)
            compare(button.visualFocus, Boolean(data.keyboard))
            waitForRendering(timeline)
            const image = grabScene()
            if (data.press)
                mouseRelease(button, button.width + 40, 4)
            expectPixel(image, button, 6, button.height / 2, data.fill, "face")
            expectPixel(image, button, button.width / 2, 0, data.border, "border")
            expectPixel(image, button, button.width / 2, 1,
                        data.wide ? data.border : data.fill, "border's second pixel")
            const label = button.contentItem
            expectTextColour(image, label, Qt.rect(0, 0, label.width, label.height), data.label,
                             "label")
        }

        // The body row of a panel 1000 wide: the preview's own width, the record the rest,
        // 8 apart.
        function test_rowSharing_data() {
            return [
                { tag: "video", select: videoEvidence, preview: 520, record: 470 },
                { tag: "image", select: shot, preview: 400, record: 590 },
                { tag: "no preview", select: cookie, preview: 0, record: 998 },
                { tag: "nothing selected", select: null, preview: 0, record: 998 },
                // Narrower than both panes' least widths: the preview's end is cut off.
                { tag: "narrow, video", width: 800, select: videoEvidence, preview: 520,
                  record: 360 },
                { tag: "narrow, image", width: 600, select: shot, preview: 340, record: 360 },
            ]
        }

        function test_rowSharing(data) {
            const panelWidth = data.width || 1000
            scene.width = panelWidth + 20
            tryCompare(panel(), "width", panelWidth)
            if (data.select)
                selectReady(data.select())
            nextTurn()
            const body = item("detailsBody")
            const record = item("detailRecordPane")
            const preview = item("artifactPreviewPane")
            compare(body.width, panelWidth - 2)
            compare(preview.visible, data.preview > 0)
            compare(record.width, data.record)
            if (data.preview === 0)
                return
            compare(preview.width, data.preview)
            const left = preview.mapToItem(body, 0, 0)
            compare(left.x, data.record + 8)
            compare(left.y, 0)
            compare(preview.height, body.height)
            if (data.width)
                verify(left.x + preview.width > body.width && panel().clip, "cut off")
            else
                compare(left.x + preview.width, body.width, "flush with the row's end")
        }

        // Closing the clip's dialog gives the preview's player its video back a turn later,
        // paused at its start.
        function test_closedDialogGivesThePreviewItsVideo() {
            selectReady(videoEvidence())
            const player = item("artifactPreviewVideo")
            const file = player.currentFile
            verify(file !== "")
            mouseClick(videoButton())
            tryCompare(dialog(), "opened", true)
            compare(player.currentFile, "")
            dialog().close()
            compare(findChild(dialog().contentItem, "eventVideoPlayer").currentFile, "")
            oneTurn()
            compare(player.currentFile, file)
            compare(player.isPlaying, false)
            compare(player.playbackPositionMs, 0)
        }

        // The panel as it is at start, and with a cookie's record.
        function test_grabs_data() {
            return [
                { tag: "empty", select: null, file: "acquisitiontimeline-details-empty.png" },
                { tag: "cookie", select: cookie, file: "acquisitiontimeline-details-cookie.png" },
            ]
        }

        function test_grabs(data) {
            if (data.select)
                selectReady(data.select())
            waitForRendering(timeline)
            const image = grabScene()
            const header = item("detailsHeader")
            expectPixel(image, panel(), panel().width / 2, 0, "#315783", "panel's border")
            expectPixel(image, header, header.width / 2, header.height / 2 + 18, "#142A4B",
                        "header")
            const pane = item("detailRecordPane")
            expectPixel(image, pane, 4, pane.height - 4, "#071426", "record pane")
            expectTextColour(image, item("detailsTitle"),
                             Qt.rect(0, 0, 60, item("detailsTitle").height), "#D8E5F7", "title")
            keep(image, data.file)
        }
    }
}
