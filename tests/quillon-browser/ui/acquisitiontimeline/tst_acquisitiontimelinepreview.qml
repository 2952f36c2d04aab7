import QtQuick
import QtQuick.Layouts
import QtTest
import ThemeTesting
import "qrc:/"

// The artifact preview pane beside the selected event's record, driven by the screen's own
// selection over the real model of an acquisition whose evidence shows every face of the
// preview: its width beside panels of three widths, each state of its body with the header's
// badges and the accessible texts, the image held only while shown, the text's editor and
// scroll bar, the video paused in the real player, markup shown as written, and grabs of the
// pane. A model of the test's own gives what the real one never answers.
Item {
    id: scene
    width: 1200
    height: 640

    AcquisitionTimeline {
        id: timeline
        anchors.fill: parent
    }

    // A pane of the test's own over the same screen, at a panel width a case gives.
    Component {
        id: paneOfItsOwn

        TimelineArtifactPreview {
            height: 300
        }
    }

    TextMetrics {
        id: metrics
    }

    // Where the clipboard's text is pasted to be read.
    TextEdit {
        id: pasted
        visible: false
    }

    SignalSpy {
        id: playingChanges
        signalName: "isPlayingChanged"
    }

    // The preview image's changes of status and the loading notice's of visibility, in order.
    QtObject {
        id: imageChanges
        property var seen: []
        property Item image
        property Item notice

        function note(change) { seen = seen.concat([change]) }
    }

    Connections {
        target: imageChanges.image

        function onStatusChanged() { imageChanges.note("status " + imageChanges.image.status) }
    }

    Connections {
        target: imageChanges.notice

        function onVisibleChanged() {
            imageChanges.note("notice " + (imageChanges.notice.visible ? "shown" : "hidden"))
        }
    }

    // A model that answers one evidence's detail and preview as a case sets them.
    QtObject {
        id: ownModel

        property bool available: true
        property var acquisitionStartUtcMs: 1700000000000
        property var acquisitionEndUtcMs: 1700000010000
        property var sourceCoverage: ({})
        property var answer: ({})

        function eventsInRange(startUtcMs, endUtcMs) { return [] }

        function detail(stableId) {
            return { stableId: stableId, source: "evidence", subtype: "Screenshot",
                     fileName: "own.png", filePath: "Evidences/E1/own.png",
                     displayName: "own.png", detailAvailable: true }
        }

        function preview(stableId) {
            if (answer instanceof Error)
                throw answer
            return answer
        }
    }

    readonly property var ownSummary: ({ stableId: "evidence:1", source: "evidence",
                                         subtype: "Screenshot", title: "Screenshot",
                                         secondary: "own.png",
                                         timestampUtc: "2023-11-14T22:13:21.000Z" })

    TimelineCase {
        id: testCase
        name: "AcquisitionTimelinePreview"

        readonly property string unverified:
            "Evidence image preview; no verification hash was available"

        function item(name) { return findChild(timeline, name) }
        function pane() { return item("artifactPreviewPane") }
        function editor() { return item("previewEditorLoader").editor }
        function player() { return item("artifactPreviewVideo") }

        function eventNamed(fileName) {
            const model = acquisitionTimelineModel
            const found = Array.prototype.slice.call(
                        model.eventsInRange(model.acquisitionStartUtcMs,
                                            model.acquisitionEndUtcMs))
                .filter(event => event.secondary === fileName)
            compare(found.length, 1, "one event of " + fileName)
            return found[0]
        }

        // The evidence selected and its preview applied: its editor made and its viewport
        // at the start.
        function show(fileName) {
            timeline.selectEvent(eventNamed(fileName))
            nextTurn()
        }

        function useOwnModel(answer) {
            ownModel.answer = answer
            timeline.timelineModel = ownModel
            nextTurn()
            timeline.selectEvent(ownSummary)
            nextTurn()
        }

        function init() {
            scene.height = 640
            timeline.visible = true
            if (timeline.timelineModel !== acquisitionTimelineModel) {
                timeline.timelineModel = acquisitionTimelineModel
                nextTurn()
            }
            timeline.clearSelection()
            nextTurn()
        }

        function cleanupTestCase() {
            timeline.timelineModel = null
        }

        // The pane's width rule beside details panels of three widths: at least 340, or 520
        // for a video, 0.4 of the panel, at most 680; no room at all without a preview.
        function test_widths_data() {
            const rows = []
            const widths = { image: [340, 400, 680], text: [340, 400, 680],
                             video: [520, 520, 680], none: [0, 0, 0] }
            const files = { image: "shot.png", text: "whois.txt", video: "clip.mp4", none: "" }
            for (const kind in widths) {
                [600, 1000, 2000].forEach((panel, i) => rows.push(
                    { tag: kind + " beside a panel of " + panel, file: files[kind],
                      panel: panel, width: widths[kind][i],
                      minimum: kind === "none" ? 0 : kind === "video" ? 520 : 340,
                      maximum: kind === "none" ? 0 : 680 }))
            }
            return rows
        }

        function test_widths(data) {
            if (data.file !== "")
                show(data.file)
            const own = createTemporaryObject(paneOfItsOwn, scene,
                                              { timeline: timeline, panelWidth: data.panel })
            verify(own)
            compare(own.visible, data.width > 0)
            compare(own.width, data.width)
            compare(own.Layout.preferredWidth, data.width)
            compare(own.Layout.minimumWidth, data.minimum)
            compare(own.Layout.maximumWidth, data.maximum)
            compare(own.Layout.fillWidth, false)
            // The screen's own pane follows the same rule from the width it is given.
            compare(pane().width, data.width === 0 ? 0
                    : Math.max(data.minimum, Math.min(680, 0.4 * pane().panelWidth)))
        }

        // Each state of the pane's body: what shows, the status block's title, its colour and
        // its message, and the header's badges, which follow their own flags alone.
        function test_states_data() {
            const unavailable = "ARTIFACT PREVIEW UNAVAILABLE"
            const mismatch = "ARTIFACT INTEGRITY MISMATCH"
            const hashFailed = "Evidence preview SHA2-256 integrity check failed"
            return [
                { tag: "loading", file: "shot.png", settled: false,
                  title: "LOADING ARTIFACT PREVIEW", message: null, content: "",
                  hash: false, truncated: false },
                { tag: "image changed after recording", file: "changed.png",
                  title: mismatch, message: hashFailed, content: "", hash: false,
                  truncated: false },
                { tag: "text changed after recording", file: "edited.html",
                  title: mismatch, message: hashFailed, content: "", hash: false,
                  truncated: false },
                // Its hash matched before the PNG check failed: verified beside the error.
                { tag: "image that is no PNG", file: "picture.png", title: unavailable,
                  message: "Evidence image preview has an invalid PNG header or dimensions",
                  content: "", hash: true, truncated: false },
                { tag: "image shown", file: "shot.png", title: null, content: "image",
                  hash: true, truncated: false },
                { tag: "image held only by its row", file: "stored.png", title: null,
                  content: "image", hash: true, truncated: false },
                { tag: "image without a digest", file: "unverified.png", title: null,
                  content: "image", hash: false, truncated: false },
                { tag: "image that cannot be decoded", file: "broken.png", title: unavailable,
                  message: "The evidence image could not be decoded.", content: "image",
                  hash: true, truncated: false },
                { tag: "text over 1 MiB", file: "large.html", title: null, content: "text",
                  hash: true, truncated: true },
                { tag: "text with a byte-order mark", file: "bom.html", title: null,
                  content: "text", text: "<p>marked \u00e9</p>", hash: true,
                  truncated: false },
                { tag: "WHOIS text", file: "whois.txt", title: null, content: "text",
                  text: whoisText, hash: true, truncated: false },
                { tag: "empty text", file: "empty.html", title: null, content: "text",
                  text: "", hash: true, truncated: false },
                { tag: "mp4 video", file: "clip.mp4", title: null, content: "video",
                  hash: true, truncated: false },
                { tag: "webm video without a digest", file: "clip.webm", title: null,
                  content: "video", hash: false, truncated: false },
                { tag: "video the player cannot play", file: "unplayable.mp4",
                  title: unavailable, message: "player", content: "video", hash: true,
                  truncated: false },
            ]
        }

        function test_states(data) {
            timeline.selectEvent(eventNamed(data.file))
            if (data.settled !== false)
                nextTurn()
            if (data.content === "image")
                tryVerify(() => item("artifactPreviewImage").status !== Image.Loading)
            if (data.message === "player")
                tryVerify(() => player().lastError !== "", 10000, "the player's error")
            compare(pane().visible, true)
            compare(item("previewFileName").text, data.file, "the header names the file")
            const status = item("previewStatus")
            compare(status.visible, data.title !== null, "the status block")
            if (data.title !== null) {
                const title = item("previewStatusTitle")
                compare(title.text, data.title)
                compare(title.color, Qt.color(data.title === "ARTIFACT INTEGRITY MISMATCH"
                                              ? "#FF9B96" : "#8AA0BF"))
                const message = item("previewStatusMessage")
                compare(message.visible, data.message !== null, "the status message")
                if (data.message !== null)
                    compare(message.text, data.message === "player" ? player().lastError
                                                                    : data.message)
            }
            const image = item("artifactPreviewImage")
            compare(image.visible, data.content === "image")
            if (data.content === "image")
                compare(image.status, data.title === null ? Image.Ready : Image.Error)
            compare(item("previewTextFlick").visible, data.content === "text")
            compare(player().visible, data.content === "video")
            compare(editor() !== null, data.content === "text", "an editor only for a text")
            if (data.text !== undefined)
                compare(editor().text, data.text)
            compare(item("emptyTextNotice").visible, data.content === "text" && data.text === "")
            compare(item("hashVerifiedBadge").visible, data.hash)
            compare(item("truncatedBadge").visible, data.truncated)
        }

        // The status block of a preview map the real model never answers with.
        function test_ownAnswers_data() {
            return [
                { tag: "unavailable without a reason",
                  answer: { kind: "image", available: false },
                  message: "The artifact preview is unavailable.", truncated: false },
                { tag: "truncated, unverified and unavailable",
                  answer: { kind: "text", available: false, truncated: true,
                            integrity: "unverified", error: "Locked" },
                  message: "Locked", truncated: true },
                { tag: "thrown", answer: new Error("The artifact folder is gone"),
                  message: "The artifact folder is gone", truncated: false },
            ]
        }

        function test_ownAnswers(data) {
            useOwnModel(data.answer)
            compare(pane().visible, true)
            compare(item("previewStatusTitle").text, "ARTIFACT PREVIEW UNAVAILABLE")
            compare(item("previewStatusMessage").text, data.message)
            compare(item("truncatedBadge").visible, data.truncated)
            compare(item("hashVerifiedBadge").visible, false)
            compare(editor(), null)
        }

        // A badge is as wide as its label and 12, 20 high, and takes no room while hidden:
        // the file name reaches up to the first badge shown, or to the header's margin.
        function test_badgeSizes_data() {
            return [
                { tag: "both", file: "large.html", truncated: true, hash: true },
                { tag: "hash only", file: "shot.png", truncated: false, hash: true },
                { tag: "none", file: "changed.png", truncated: false, hash: false },
            ]
        }

        function test_badgeSizes(data) {
            show(data.file)
            const header = item("previewHeader")
            const fileName = item("previewFileName")
            const title = item("previewTitle")
            let nameEnd = header.width - 9
            const badges = [["truncatedBadge", "truncatedLabel", "TRUNCATED", data.truncated],
                            ["hashVerifiedBadge", "hashVerifiedLabel", "HASH VERIFIED",
                             data.hash]]
            waitForRendering(timeline)
            for (const [badgeName, labelName, text, shown] of badges) {
                const badge = item(badgeName)
                const label = item(labelName)
                compare(label.text, text)
                compare(label.font.pixelSize, 11)
                compare(label.font.bold, true)
                compare(badge.visible, shown, badgeName)
                compare(badge.Layout.preferredWidth, shown ? label.implicitWidth + 12 : 0)
                if (shown) {
                    compare(badge.width, label.implicitWidth + 12)
                    compare(badge.height, 20)
                    nameEnd = Math.min(nameEnd, badge.mapToItem(header, 0, 0).x - 7)
                }
            }
            compare(title.mapToItem(header, 0, 0).x, 9)
            compare(fileName.mapToItem(header, 0, 0).x, 9 + title.width + 7)
            compare(fileName.mapToItem(header, fileName.width, 0).x, nameEnd)
        }

        // The accessible names and descriptions of the pane and of what it shows.
        function test_accessibleTexts_data() {
            return [
                { tag: "verified image", file: "shot.png", element: "artifactPreviewImage",
                  name: "Image preview of shot.png",
                  description: "Hash-verified evidence image preview",
                  role: Accessible.Graphic },
                { tag: "unverified image", file: "unverified.png",
                  element: "artifactPreviewImage", name: "Image preview of unverified.png",
                  description: unverified, role: Accessible.Graphic },
                { tag: "verified video", file: "clip.mp4", element: "artifactPreviewVideo",
                  name: "Video artifact preview of clip.mp4",
                  description: "Hash-verified evidence video playback",
                  role: Accessible.Pane },
                { tag: "unverified video", file: "clip.webm", element: "artifactPreviewVideo",
                  name: "Video artifact preview of clip.webm",
                  description: "Evidence video playback; no verification hash was available",
                  role: Accessible.Pane },
                { tag: "truncated text", file: "large.html", element: "previewEditor",
                  name: "Plain text preview of large.html",
                  description: "The displayed artifact text is truncated",
                  role: Accessible.StaticText },
                { tag: "complete text", file: "whois.txt", element: "previewEditor",
                  name: "Plain text preview of whois.txt",
                  description: "Complete artifact text", role: Accessible.StaticText },
                { tag: "empty text", file: "empty.html", element: "emptyTextNotice",
                  name: "The selected text artifact is empty", description: "",
                  role: Accessible.StaticText },
            ]
        }

        function test_accessibleTexts(data) {
            show(data.file)
            compare(pane().Accessible.name, "Selected evidence artifact preview")
            compare(pane().Accessible.role, Accessible.Pane)
            compare(item("previewFileName").Accessible.name, "Preview file: " + data.file)
            const element = item(data.element)
            verify(element, data.element)
            compare(element.Accessible.name, data.name)
            compare(element.Accessible.description, data.description)
            compare(element.Accessible.role, data.role)
        }

        // The image's source is bound only while the image shows, is never cached and is
        // decoded off the GUI thread.
        function test_imageHeldOnlyWhileShown() {
            const image = item("artifactPreviewImage")
            compare(image.cache, false)
            compare(image.asynchronous, true)
            show("shot.png")
            compare(String(image.source), timeline.selectedPreviewSource)
            timeline.visible = false
            compare(String(image.source), "", "hidden with the screen")
            timeline.visible = true
            compare(String(image.source), timeline.selectedPreviewSource)
            tryCompare(image, "status", Image.Ready)
            show("whois.txt")
            compare(String(image.source), "", "another kind shown")
            show("changed.png")
            compare(String(image.source), "", "a mismatch shown")
            timeline.clearSelection()
            compare(String(image.source), "")
        }

        // A 32 MiB image: the notice while it is decoded, then the picture.
        function test_largeImage() {
            imageChanges.image = item("artifactPreviewImage")
            imageChanges.notice = item("imageLoadingNotice")
            imageChanges.seen = []
            show("large.png")
            compare(timeline.selectedPreview.byteCount, 33554432)
            const image = item("artifactPreviewImage")
            tryCompare(image, "status", Image.Ready, 20000)
            compare(image.sourceSize, Qt.size(48, 32))
            compare(imageChanges.seen, ["status " + Image.Loading, "notice shown",
                                        "status " + Image.Ready, "notice hidden"])
            compare(item("imageLoadingNotice").text, "Loading image preview\u2026")
            compare(item("previewStatus").visible, false)
            imageChanges.image = null
            imageChanges.notice = null
        }

        // The first MiB of a longer page source, whole in the editor, scrolled from its
        // start to its end.
        function test_largeText() {
            show("large.html")
            compare(timeline.selectedPreview.returnedByteCount, 1048576)
            compare(timeline.selectedPreviewTruncated, true)
            compare(editor().text.length, 1048576)
            compare(editor().text, timeline.selectedPreviewText)
            const flick = item("previewTextFlick")
            compare(flick.contentY, flick.originY)
            verify(flick.contentHeight > 100 * flick.height, "the whole text is laid out")
            verify(item("previewScrollBar").visible)
            flick.contentY = flick.contentHeight - flick.height
            flick.returnToBounds()
            compare(flick.contentY, flick.contentHeight - flick.height)
        }

        // No scroll bar for a text 1 px taller than its view, one for 2 px.
        function test_scrollBarBeyondOnePixel_data() {
            return [
                { tag: "1 px taller", excess: 1, bar: false },
                { tag: "2 px taller", excess: 2, bar: true },
            ]
        }

        function test_scrollBarBeyondOnePixel(data) {
            show("whois.txt")
            const flick = item("previewTextFlick")
            const textHeight = Math.ceil(editor().implicitHeight)
            for (let attempt = 0; attempt < 4 && flick.height !== textHeight - data.excess;
                 ++attempt) {
                scene.height += textHeight - data.excess - flick.height
                waitForRendering(timeline)
            }
            compare(flick.height, textHeight - data.excess)
            verify(Math.abs(flick.contentHeight - flick.height - data.excess) < 1,
                   flick.contentHeight + " over " + flick.height)
            compare(item("previewScrollBar").visible, data.bar)
        }

        // An empty text: the notice over an empty editor, no scroll bar.
        function test_emptyText() {
            show("empty.html")
            compare(timeline.selectedPreviewAvailable, true)
            compare(editor().text, "")
            compare(item("emptyTextNotice").text, "EMPTY TEXT ARTIFACT")
            compare(item("emptyTextNotice").visible, true)
            compare(item("previewScrollBar").visible, false)
            compare(item("previewStatus").visible, false)
        }

        // A press on the scroll bar's track moves the view there, never beyond the text's
        // end; its thumb dragged back to the top brings the view back to the start.
        function test_textScrolledByTheBar() {
            show("large.html")
            const flick = item("previewTextFlick")
            const bar = item("previewScrollBar")
            const end = flick.originY + flick.contentHeight - flick.height
            mousePress(bar, bar.width / 2, bar.height - 2)
            mouseRelease(bar, bar.width / 2, bar.height - 2)
            tryVerify(() => flick.contentY > end - flick.height, 5000, "moved to the end")
            verify(flick.contentY <= end, "never beyond the end")
            mouseDrag(bar, bar.width / 2, bar.height - 16, 0, -bar.height)
            tryCompare(flick, "contentY", flick.originY)
        }

        // A right press with nothing selected selects the whole text for the menu's Copy.
        function test_copyMenu() {
            show("whois.txt")
            const text = editor()
            mouseClick(text, 40, 20, Qt.RightButton)
            const menu = findChild(text, "readOnlyCopyMenu")
            verify(menu, "the copy menu")
            tryCompare(menu, "opened", true)
            compare(menu.count, 1)
            compare(menu.itemAt(0).text, "Copy")
            compare(text.selectedText.length, text.length)
            menu.itemAt(0).triggered()
            pasted.text = ""
            pasted.paste()
            compare(pasted.text, whoisText)
            menu.close()
        }

        // Tab reaches the text's editor.
        function test_tabReachesTheEditor() {
            show("whois.txt")
            timeline.forceActiveFocus()
            for (let press = 0; press < 40 && !editor().activeFocus; ++press)
                keyClick(Qt.Key_Tab)
            verify(editor().activeFocus, "the editor has the keyboard")
        }

        // A video preview is loaded paused at its start and never starts by itself.
        function test_videoPausedAtItsStart_data() {
            return [
                { tag: "mp4", file: "clip.mp4" },
                { tag: "webm", file: "clip.webm" },
            ]
        }

        function test_videoPausedAtItsStart(data) {
            const video = player()
            playingChanges.target = video
            playingChanges.clear()
            show(data.file)
            verify(video.currentFile !== "", "a file loaded")
            tryVerify(() => video.mediaDurationMs > 0 || data.file.endsWith(".webm"), 10000,
                      "the media loaded")
            nextTurn()
            compare(playingChanges.count, 0, "never started")
            compare(video.isPlaying, false)
            compare(video.playbackPositionMs, 0)
            compare(video.lastError, "")
            compare(item("previewStatus").visible, false)
        }

        // Markup in a file name and in an error is shown as written: laid out as wide as its
        // characters, not as what markup would make of them.
        function test_markupShownAsWritten_data() {
            return [
                { tag: "file name", file: "<b>bold&lt;.png", element: "previewFileName",
                  text: "<b>bold&lt;.png" },
                { tag: "error", answer: { kind: "text", available: false,
                                          error: "<i>gone</i> &lt;now&gt;" },
                  element: "previewStatusMessage", text: "<i>gone</i> &lt;now&gt;" },
            ]
        }

        function test_markupShownAsWritten(data) {
            if (data.file)
                show(data.file)
            else
                useOwnModel(data.answer)
            const element = item(data.element)
            compare(element.text, data.text)
            metrics.font = element.font
            metrics.text = data.text
            waitForRendering(timeline)
            verify(Math.abs(element.contentWidth - metrics.advanceWidth) < 2,
                   element.contentWidth + " for " + metrics.advanceWidth)
        }

        function grabPane(fileName) {
            waitForRendering(timeline)
            const image = grabScene()
            keep(image, fileName)
            return image
        }

        // The pane as people see it: its frame, header and what its body shows.
        function expectFrame(image, what) {
            const header = item("previewHeader")
            expectPixel(image, pane(), pane().width / 2, pane().height - 2, "#08172A",
                        what + " pane")
            expectPixel(image, header, header.width / 2, 2, "#132947", what + " header")
            expectTextColour(image, item("previewTitle"),
                             Qt.rect(0, 0, item("previewTitle").width,
                                     item("previewTitle").height), "#D8E5F7", what + " title")
        }

        function expectBadge(image, name, fill, ink) {
            const badge = item(name)
            expectPixel(image, badge, 2, badge.height / 2, fill, name + " fill")
            expectPixel(image, badge, badge.width / 2, 0, ink === "#8ED7BB" ? "#4C977D"
                                                                               : "#4F6F9A",
                        name + " border")
            expectTextColour(image, badge, Qt.rect(4, 2, badge.width - 8, badge.height - 4),
                             ink, name + " label")
        }

        function test_grabVerifiedImage() {
            show("shot.png")
            const shown = item("artifactPreviewImage")
            tryCompare(shown, "status", Image.Ready)
            const image = grabPane("acquisitiontimeline-preview-image.png")
            expectFrame(image, "image")
            expectBadge(image, "hashVerifiedBadge", "#14372F", "#8ED7BB")
            // The pattern's first pixel is black, its neighbours are not.
            const left = (shown.width - shown.paintedWidth) / 2
            const top = (shown.height - shown.paintedHeight) / 2
            expectPixel(image, shown, left + 1, top + 1, "#000000", "the picture's corner")
        }

        function test_grabTruncatedText() {
            show("large.html")
            const image = grabPane("acquisitiontimeline-preview-text.png")
            expectFrame(image, "text")
            expectBadge(image, "truncatedBadge", "#1A355A", "#D8E5F7")
            expectBadge(image, "hashVerifiedBadge", "#14372F", "#8ED7BB")
            const flick = item("previewTextFlick")
            expectTextColour(image, flick, Qt.rect(10, 9, 120, 16), "#D8E5F7", "the first line")
        }

        function test_grabMismatch() {
            show("changed.png")
            const image = grabPane("acquisitiontimeline-preview-mismatch.png")
            expectFrame(image, "mismatch")
            const title = item("previewStatusTitle")
            expectTextColour(image, title, Qt.rect(0, 0, title.width, title.height), "#FF9B96",
                             "the mismatch title")
            const message = item("previewStatusMessage")
            expectTextColour(image, message, Qt.rect(0, 0, message.width, message.height),
                             "#6F819D", "the message")
        }

        function test_grabPausedVideo() {
            show("clip.mp4")
            const video = player()
            tryVerify(() => video.mediaDurationMs > 0, 10000, "the media loaded")
            const image = grabPane("acquisitiontimeline-preview-video.png")
            expectFrame(image, "video")
            expectBadge(image, "hashVerifiedBadge", "#14372F", "#8ED7BB")
            compare(video.isPlaying, false)
        }
    }
}
