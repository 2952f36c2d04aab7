import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// One selected event: its complete record in a new editor each time, the preview of an
// evidence artifact asked for one turn later (an image, a text or a paused video in the real
// player), the recording's clip behind the VIDEO button and its dialog, over the real model of
// an acquisition with events of every source; and a model of the test's own that lacks
// operations, throws or answers with failures.
Item {
    id: scene
    width: 1200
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

    // A model whose every operation a case gives or leaves out; what was asked is kept.
    QtObject {
        id: ownModel

        property bool available: true
        property var acquisitionStartUtcMs: 1700000000000
        property var acquisitionEndUtcMs: 1700000010000
        property var sourceCoverage: ({})
        property var detail
        property var preview
        property var artifactVideo
        property var videoClip
        property var asked: []

        function eventsInRange(startUtcMs, endUtcMs) { return [] }

        function ask(operation, stableId) { asked = asked.concat([operation + " " + stableId]) }

        function reset() {
            asked = []
            detail = stableId => {
                ask("detail", stableId)
                return ownDetail
            }
            preview = undefined
            artifactVideo = undefined
            videoClip = undefined
        }
    }

    // The stand-in's evidence and its detail; cases change the file's name.
    property var ownSummary: ({ stableId: "evidence:9", source: "evidence", subtype: "Screenshot",
                                title: "Screenshot", secondary: "shot.png",
                                timestampUtc: "2023-11-14T22:13:21.000Z" })
    property var ownDetail: ({})

    function evidenceDetail(subtype, fileName) {
        return { stableId: "evidence:9", source: "evidence", subtype: subtype, iconKey: "",
                 fileName: fileName, filePath: fileName === "" ? "" : "Evidences/E9/" + fileName,
                 displayName: fileName, detailAvailable: true }
    }

    // Each change of the selected preview, as it was.
    Connections {
        id: previews
        property var seen: []
        target: timeline

        function onSelectedPreviewChanged() {
            previews.seen = previews.seen.concat([Object.assign({}, timeline.selectedPreview)])
        }
    }

    TimelineCase {
        name: "AcquisitionTimelineSelection"

        function item(name) { return findChild(timeline, name) }
        function detailsEditor() { return item("detailsEditorLoader").editor }
        function previewEditor() { return item("previewEditorLoader").editor }
        function previewPlayer() { return item("artifactPreviewVideo") }
        function dialog() { return item("eventVideoDialog") }
        function dialogPlayer() { return findChild(dialog().contentItem, "eventVideoPlayer") }

        function realEvents() {
            const model = acquisitionTimelineModel
            return Array.prototype.slice.call(
                model.eventsInRange(model.acquisitionStartUtcMs, model.acquisitionEndUtcMs))
        }

        function realEvent(matches) {
            const found = realEvents().filter(matches)
            verify(found.length > 0, "the acquisition holds the event")
            return found[0]
        }

        function realById(stableId) { return realEvent(event => event.stableId === stableId) }

        // The screenshot, the page source and the video evidence of the acquisition.
        function shot() { return realById("evidence:1") }
        function page() { return realById("evidence:2") }
        function videoEvidence() { return realById("evidence:4") }

        function useRealModel() {
            if (timeline.timelineModel !== acquisitionTimelineModel) {
                timeline.timelineModel = acquisitionTimelineModel
                nextTurn()
            }
        }

        function useOwnModel() {
            ownModel.reset()
            timeline.timelineModel = ownModel
            nextTurn()
        }

        function init() {
            timeline.visible = true
            useRealModel()
            timeline.clearSelection()
            nextTurn()
            previews.seen = []
        }

        function cleanupTestCase() {
            timeline.timelineModel = null
            spareTimelineModel.close()
        }

        // The record of an event of each source but evidence: its own report in an editor
        // of the next turn, no preview at all, and the VIDEO button while the recording has a
        // clip around the event (the cookies and certificates were recorded after it).
        function test_eventsWithoutPreview_data() {
            const recording = subtype => event => event.source === "video"
                                                  && event.subtype === subtype
            return [
                { tag: "cookie", matches: event => event.source === "cookie",
                  heading: "EVENT IDENTITY", video: false },
                { tag: "certificate", matches: event => event.source === "certificate",
                  heading: "OBSERVATION IDENTITY", video: false },
                { tag: "recording started", matches: recording("STARTED"),
                  heading: "CHAIN OF CUSTODY", video: true },
                { tag: "recording ended", matches: recording("ENDED"),
                  heading: "CHAIN OF CUSTODY", video: true },
            ]
        }

        function test_eventsWithoutPreview(data) {
            const summary = realEvent(data.matches)
            timeline.selectEvent(summary)
            compare(timeline.selectedStableId, summary.stableId)
            compare(timeline.selectedPreview, {})
            verify(timeline.selectedDetailText.startsWith(data.heading + "\n"),
                   timeline.selectedDetailText.split("\n")[0])
            compare(detailsEditor(), null, "the editor comes on the next turn")
            compare(timeline.selectedVideoAvailable, data.video)
            compare(item("videoButton").visible, data.video)
            nextTurn()
            compare(timeline.selectedPreview, {})
            compare(timeline.selectedPreviewRecognized, false)
            compare(item("artifactPreviewPane").visible, false)
            compare(detailsEditor().text, timeline.selectedDetailText)
            compare(previews.seen.every(preview => Object.keys(preview).length === 0), true)
        }

        // A marker of one event selects it; one of several opens its list and keeps the
        // selection; a cluster without events does nothing.
        function test_openCluster_data() {
            return [
                { tag: "one event", events: ["evidence:2"], selected: "evidence:2",
                  expanded: "" },
                { tag: "several events", events: ["evidence:1", "evidence:2"],
                  selected: "evidence:4", expanded: "c1" },
                { tag: "no events", events: [], selected: "evidence:4", expanded: "open" },
                { tag: "no cluster", events: null, selected: "evidence:4", expanded: "open" },
            ]
        }

        function test_openCluster(data) {
            timeline.selectEvent(videoEvidence())
            timeline.expandedClusterId = "open"
            const cluster = data.events === null ? null
                          : { clusterId: "c1", events: data.events.map(realById) }
            timeline.openCluster(cluster)
            compare(timeline.selectedStableId, data.selected)
            compare(timeline.expandedClusterId, data.expanded)
        }

        // A click on the first marker does what opening its cluster does; the marker keeps the
        // keyboard, whose keys it does not use reach the screen.
        function test_markerClickOpensItsCluster() {
            const cluster = timeline.displayClusters[0]
            const button = findChild(timeline, "clusterButton")
            verify(cluster && button)
            mouseClick(button)
            verify(button.activeFocus)
            if (cluster.events.length === 1) {
                compare(timeline.selectedStableId, cluster.events[0].stableId)
                compare(timeline.expandedClusterId, "")
            } else {
                compare(timeline.selectedStableId, "")
                compare(timeline.expandedClusterId, cluster.clusterId)
            }
        }

        // A screenshot: the placeholder of its kind at once, the model's image one turn later.
        function test_screenshotPreview() {
            timeline.selectEvent(shot())
            compare(timeline.selectedPreview, { previewKind: "image", fileName: "shot.png",
                                                displayName: timeline.selectedDetail.displayName,
                                                loading: true, available: false })
            compare(timeline.selectedPreviewLoading, true)
            compare(timeline.selectedPreviewAvailable, false)
            compare(item("artifactPreviewPane").visible, true)
            compare(item("previewStatusTitle").text, "LOADING ARTIFACT PREVIEW")
            oneTurn()
            compare(timeline.selectedPreviewKind, "image")
            compare(timeline.selectedPreviewLoading, false)
            compare(timeline.selectedPreviewAvailable, true)
            verify(timeline.selectedPreview.dataUrl.startsWith("data:image/png;base64,"))
            compare(timeline.selectedPreviewSource, timeline.selectedPreview.dataUrl)
            const image = item("artifactPreviewImage")
            compare(image.visible, true)
            tryCompare(image, "status", Image.Ready)
            compare(image.sourceSize, Qt.size(48, 32))
            compare(item("previewStatus").visible, false)
            compare(previewEditor(), null)
        }

        // A page source: its text in the preview's own editor, from its first line.
        function test_textPreview() {
            timeline.selectEvent(page())
            compare(timeline.selectedPreviewKind, "text")
            compare(timeline.selectedPreviewLoading, true)
            nextTurn()
            compare(timeline.selectedPreviewAvailable, true)
            compare(timeline.selectedPreviewText, "<html></html>")
            compare(previewEditor().text, "<html></html>")
            compare(previewEditor().cursorPosition, 0)
            compare(item("previewTextFlick").visible, true)
        }

        // A video evidence: its file, as the model's file URL, paused in the preview's player.
        function test_videoEvidencePreview() {
            timeline.selectEvent(videoEvidence())
            compare(timeline.selectedPreviewKind, "video")
            nextTurn()
            compare(timeline.selectedPreviewAvailable, true)
            const url = timeline.selectedPreview.fileUrl
            verify(url.startsWith("file:"), url)
            compare(timeline.selectedPreviewSource, url)
            compare(previewPlayer().currentFile, quillon.reviewFileUrl(timelinePaths.videoEvidence))
            compare(previewPlayer().visible, true)
            compare(previewPlayer().isPlaying, false)
        }

        // A then B in one turn: nothing of A's request is ever shown, B's editor text is B's.
        function test_lastSelectionWins() {
            timeline.selectEvent(shot())
            timeline.selectEvent(page())
            nextTurn()
            compare(timeline.selectedStableId, "evidence:2")
            compare(previews.seen.map(preview => [preview.previewKind, preview.loading]),
                    [["image", true], ["text", true], ["text", false]])
            compare(previews.seen.some(preview => Boolean(preview.dataUrl)), false)
            compare(detailsEditor().text, timeline.selectedDetailText)
            verify(timeline.selectedDetailText.indexOf("page.html") >= 0)
        }

        // Each selection, also of the same event, makes a new editor at its start: no cursor,
        // selection or scroll position of the one before.
        function test_newEditorEverySelection_data() {
            return [
                { tag: "the same event again", next: "evidence:1" },
                { tag: "another event", next: "evidence:2" },
            ]
        }

        function test_newEditorEverySelection(data) {
            timeline.selectEvent(shot())
            nextTurn()
            const flick = item("detailsFlick")
            const first = detailsEditor()
            verify(first.height > flick.height, "the record is taller than its pane")
            first.select(3, 40)
            first.cursorPosition = 60
            flick.contentY = flick.originY + 80
            timeline.selectEvent(realById(data.next))
            compare(detailsEditor(), null)
            compare(flick.contentY, flick.originY)
            nextTurn()
            const second = detailsEditor()
            verify(second !== null && second !== first, "a new editor")
            compare(second.cursorPosition, 0)
            compare(second.selectedText, "")
            compare(flick.contentX, flick.originX)
            compare(flick.contentY, flick.originY)
        }

        // Hidden, the preview's player holds nothing; shown again, the same artifact.
        function test_hidingAndShowing() {
            timeline.selectEvent(videoEvidence())
            nextTurn()
            const loaded = previewPlayer().currentFile
            verify(loaded !== "")
            timeline.visible = false
            compare(previewPlayer().currentFile, "")
            timeline.visible = true
            compare(previewPlayer().currentFile, "", "reloaded on the next turn")
            oneTurn()
            compare(previewPlayer().currentFile, loaded)
            compare(previewPlayer().isPlaying, false)
        }

        // A new model drops the selection, its editors and the player's file.
        function test_newModelClearsEverything() {
            timeline.selectEvent(page())
            nextTurn()
            timeline.selectEvent(videoEvidence())
            nextTurn()
            verify(previewPlayer().currentFile !== "")
            timeline.timelineModel = spareTimelineModel
            compare(previewPlayer().currentFile, "", "at once")
            nextTurn()
            compare(timeline.hasSelection, false)
            compare(timeline.selectedSummary, {})
            compare(timeline.selectedDetail, {})
            compare(timeline.selectedDetailText, "")
            compare(timeline.selectedPreview, {})
            compare(timeline.selectedVideoClip, {})
            compare(detailsEditor(), null)
            compare(previewEditor(), null)
            compare(item("detailsEmptyState").visible, true)
            compare(item("detailsFlick").visible, false)
        }

        // VIDEO: the recording's clip plays in the dialog while the preview's player is empty;
        // closed, the dialog lets go of the recording and the preview's file comes back.
        function test_videoDialogTakesTurnsWithThePreview() {
            timeline.selectEvent(videoEvidence())
            nextTurn()
            const evidenceFile = previewPlayer().currentFile
            compare(timeline.selectedVideoAvailable, true)
            timeline.expandedClusterId = "cluster"
            timeline.openSelectedVideo()
            tryCompare(dialog(), "opened", true)
            compare(timeline.expandedClusterId, "")
            compare(previewPlayer().currentFile, "")
            compare(dialogPlayer().currentFile,
                    quillon.reviewFileUrl(timeline.selectedVideoClip.filePath))
            verify(timeline.videoContextDescription().startsWith("0:05.000 around event · "))
            dialog().close()
            compare(dialogPlayer().currentFile, "")
            oneTurn()
            compare(previewPlayer().currentFile, evidenceFile)
        }

        function test_recordingStartDescription() {
            timeline.selectEvent(realEvent(event => event.source === "video"
                                                    && event.subtype === "STARTED"))
            verify(timeline.videoContextDescription()
                   .startsWith("first 0:05.000 of recording · event "))
        }

        // What the record shows when the model cannot give it.
        function test_detailFailures_data() {
            const thrown = message => () => { throw new Error(message) }
            return [
                { tag: "detail throws", detail: thrown("The database is locked"),
                  text: "The database is locked" },
                { tag: "detail throws without a message", detail: thrown(""),
                  text: "The complete source record is unavailable." },
                { tag: "record unavailable with its reason",
                  detail: () => ({ detailAvailable: false,
                                   detailError: "Cookie event 'c' is not unique" }),
                  text: "Cookie event 'c' is not unique" },
                { tag: "record unavailable without a reason",
                  detail: () => ({ detailAvailable: false, detailError: "" }),
                  text: "The complete source record is unavailable." },
            ]
        }

        function test_detailFailures(data) {
            useOwnModel()
            ownModel.detail = data.detail
            timeline.selectEvent(ownSummary)
            compare(timeline.selectedStableId, "evidence:9")
            compare(timeline.selectedDetailText, data.text)
            compare(timeline.selectedPreview, {}, "no source, no preview")
            nextTurn()
            compare(detailsEditor().text, data.text)
        }

        // The VIDEO button wants a clip that is available and names its file.
        function test_videoClips_data() {
            const clip = { available: true, filePath: timelinePaths.videoEvidence, clipStartMs: 0,
                           clipEndMs: 5000 }
            return [
                { tag: "no clip operation", clip: undefined, kept: {}, video: false },
                { tag: "a clip", clip: () => clip, kept: clip, video: true },
                { tag: "a clip without its file",
                  clip: () => ({ available: true, filePath: "" }),
                  kept: { available: true, filePath: "" }, video: false },
                { tag: "a clip outside the recording",
                  clip: () => ({ available: false, filePath: "/recording.mp4",
                                 error: "The selected event is outside the desktop recording" }),
                  kept: { available: false, filePath: "/recording.mp4",
                          error: "The selected event is outside the desktop recording" },
                  video: false },
                { tag: "clip throws", clip: () => { throw new Error("No recording") },
                  kept: { available: false, error: "No recording" }, video: false },
                { tag: "clip answers nothing", clip: () => null, kept: {}, video: false },
            ]
        }

        function test_videoClips(data) {
            useOwnModel()
            ownDetail = evidenceDetail("Log", "")
            ownModel.videoClip = data.clip
            timeline.selectEvent(ownSummary)
            compare(timeline.selectedVideoClip, data.kept)
            compare(timeline.selectedVideoAvailable, data.video)
            compare(item("videoButton").visible, data.video)
            timeline.openSelectedVideo()
            compare(dialog().opened || dialog().visible, data.video)
            dialog().close()
            verify(item("detailsFlick").visible, "the record is shown either way")
        }

        // The preview of an evidence whose model lacks an operation, throws or fails; the
        // pane shows a failed preview of the kind expected, or nothing.
        function test_previewFailures_data() {
            const thrown = message => () => { throw new Error(message) }
            const answer = map => () => map
            return [
                { tag: "no preview operation", subtype: "Screenshot", file: "shot.png",
                  kind: "image", shown: true, available: false,
                  error: "The artifact preview provider is unavailable." },
                { tag: "no preview operation and no kind expected", subtype: "Log", file: "",
                  kind: "", shown: false, available: false,
                  error: "The artifact preview is unavailable." },
                { tag: "preview throws", subtype: "Screenshot", file: "shot.png",
                  preview: thrown("The artifact folder is gone"), kind: "image", shown: true, available: false,
                  error: "The artifact folder is gone" },
                { tag: "preview throws without a message", subtype: "PageSource",
                  file: "page.html", preview: thrown(""), kind: "text", shown: true, available: false,
                  error: "The artifact preview could not be loaded." },
                { tag: "artifact video throws", subtype: "Video", file: "clip.mp4",
                  preview: answer({ kind: "none" }), artifactVideo: thrown("Locked file"),
                  kind: "video", shown: true, available: false, error: "Locked file",
                  asked: ["preview evidence:9", "artifactVideo evidence:9"] },
                { tag: "image answered none with an error", subtype: "Screenshot",
                  file: "shot.png",
                  preview: answer({ kind: "none",
                                    error: "Evidence preview artifact is not present" }),
                  kind: "image", shown: true, available: false,
                  error: "Evidence preview artifact is not present" },
                { tag: "image answered none without an error", subtype: "Screenshot",
                  file: "shot.png", preview: answer({ kind: "none" }), kind: "none",
                  shown: false, available: false,
                  error: "The artifact preview is unavailable." },
                { tag: "integrity mismatch", subtype: "Screenshot", file: "shot.png",
                  preview: answer({ kind: "image", available: true, integrity: "MISMATCH",
                                    dataUrl: "data:image/png;base64,AA==" }),
                  kind: "image", shown: true, available: false, title: "ARTIFACT INTEGRITY MISMATCH",
                  error: "The artifact preview is unavailable." },
                { tag: "text without an available flag", subtype: "Whois", file: "whois.txt",
                  preview: answer({ kind: "text", text: "domain: shop.test" }), kind: "text",
                  shown: true, available: true, error: "The artifact preview is unavailable.",
                  editor: "domain: shop.test" },
                { tag: "video answered none", subtype: "Video", file: "clip.mp4",
                  preview: answer({ kind: "none" }),
                  artifactVideo: () => ({ kind: "video", available: true,
                                          fileUrl: quillon.reviewFileUrl(
                                                       timelinePaths.videoEvidence),
                                          filePath: timelinePaths.videoEvidence }),
                  kind: "video", shown: true, available: true,
                  error: "The artifact preview is unavailable.",
                  asked: ["preview evidence:9", "artifactVideo evidence:9"],
                  player: quillon.reviewFileUrl(timelinePaths.videoEvidence) },
                { tag: "a text expected, nothing answered", subtype: "PageSource",
                  file: "page.html", preview: answer(null), kind: "text", shown: true,
                  available: false, error: "The artifact preview could not be loaded." },
                { tag: "an image expected, answered with a text", subtype: "Screenshot",
                  file: "shot.png", preview: answer("data:image/png;base64,AA=="),
                  kind: "image", shown: true, available: false,
                  error: "The artifact preview could not be loaded." },
                { tag: "nothing expected, nothing answered", subtype: "Log", file: "",
                  preview: answer(undefined), kind: "", shown: false, available: false,
                  error: "The artifact preview is unavailable." },
                { tag: "artifact video answers nothing", subtype: "Video", file: "clip.mp4",
                  preview: answer({ kind: "none", error: "Not previewed" }),
                  artifactVideo: () => null, kind: "video", shown: true, available: false,
                  error: "Not previewed" },
            ]
        }

        function test_previewFailures(data) {
            useOwnModel()
            ownDetail = evidenceDetail(data.subtype, data.file)
            const preview = data.preview
            if (preview)
                ownModel.preview = stableId => {
                    ownModel.ask("preview", stableId)
                    return preview()
                }
            const artifactVideo = data.artifactVideo
            if (artifactVideo)
                ownModel.artifactVideo = stableId => {
                    ownModel.ask("artifactVideo", stableId)
                    return artifactVideo()
                }
            timeline.selectEvent(ownSummary)
            nextTurn()
            compare(timeline.selectedPreviewKind, data.kind)
            compare(timeline.selectedPreviewLoading, false)
            compare(timeline.selectedPreviewRecognized, data.shown)
            compare(timeline.selectedPreviewAvailable, data.available)
            compare(timeline.selectedPreviewError, data.error)
            compare(item("artifactPreviewPane").visible, data.shown)
            if (data.shown && !data.available) {
                compare(item("previewStatusTitle").text,
                        data.title || "ARTIFACT PREVIEW UNAVAILABLE")
                compare(item("previewStatusMessage").text, data.error)
            }
            if (data.shown)
                compare(timeline.selectedPreviewFileName, data.file)
            if (data.asked)
                compare(ownModel.asked.slice(1), data.asked)
            compare(previewEditor() ? previewEditor().text : undefined, data.editor)
            compare(previewPlayer().currentFile, data.player || "")
        }

        // Work deferred for a selection that has moved on does nothing, also when it moved
        // while the model was answering.
        function test_staleRequests_data() {
            return [
                { tag: "cleared in the same turn", during: false,
                  act: () => {
                      timeline.selectEvent(ownSummary)
                      timeline.clearSelection()
                  },
                  selected: "", asked: [], text: "" },
                { tag: "another selected while the model answers", during: true,
                  act: () => timeline.selectEvent(ownSummary), selected: "evidence:8",
                  asked: ["preview evidence:9", "preview evidence:8"], text: "B" },
            ]
        }

        function test_staleRequests(data) {
            useOwnModel()
            ownDetail = evidenceDetail("PageSource", "page.html")
            const other = Object.assign({}, ownSummary, { stableId: "evidence:8" })
            ownModel.preview = stableId => {
                ownModel.ask("preview", stableId)
                if (data.during && stableId === "evidence:9")
                    timeline.selectEvent(other)
                return { kind: "text", available: true,
                         text: stableId === "evidence:9" ? "A" : "B" }
            }
            previews.seen = []
            data.act()
            nextTurn()
            nextTurn()
            compare(timeline.selectedStableId, data.selected)
            compare(ownModel.asked.filter(asked => asked.startsWith("preview")), data.asked)
            compare(previews.seen.some(preview => preview.text === "A"), false)
            compare(timeline.selectedPreviewText, data.text)
            compare(previewEditor() ? previewEditor().text : "", data.text)
        }

        // Clearing closes the clip's dialog first and lets go of its recording.
        function test_clearSelectionClosesTheDialog() {
            useOwnModel()
            ownDetail = evidenceDetail("Log", "")
            ownModel.videoClip = () => ({ available: true, filePath: timelinePaths.videoEvidence,
                                          clipStartMs: 0, clipEndMs: 1000, eventPositionMs: 500 })
            timeline.selectEvent(ownSummary)
            nextTurn()
            timeline.openSelectedVideo()
            tryCompare(dialog(), "opened", true)
            verify(dialogPlayer().currentFile !== "")
            timeline.clearSelection()
            compare(dialog().opened, false)
            compare(dialog().visible, false)
            compare(dialogPlayer().currentFile, "")
            compare(timeline.hasSelection, false)
        }

        // COPY ALL: the whole record on the clipboard, the keyboard focus in the editor, and
        // the message until the timer that each copy starts again has run out.
        function test_copyDetails() {
            const timer = item("actionMessageTimer")
            timeline.selectEvent(shot())
            timeline.copyDetails()
            compare(timeline.actionMessage, "", "no editor yet: nothing copied")
            compare(timer.running, false)
            nextTurn()
            timeline.forceActiveFocus()
            timeline.copyDetails()
            pasted.text = ""
            pasted.paste()
            compare(pasted.text, timeline.selectedDetailText)
            verify(pasted.text.split("\n").length > 10)
            compare(detailsEditor().activeFocus, true)
            compare(timeline.activeFocus, false)
            compare(detailsEditor().selectedText, "")
            compare(timeline.actionMessage, "Complete timeline event details copied to clipboard.")
            compare(timer.interval, 3200)
            compare(timer.running, true)
            // As though the first copy's time had nearly run out: the second starts it again.
            timer.stop()
            timeline.copyDetails()
            compare(timer.running, true)
            timer.triggered()
            compare(timeline.actionMessage, "")
        }

        function test_formatDuration_data() {
            return [
                { tag: "negative", ms: -5, text: "0:00.000" },
                { tag: "missing", ms: undefined, text: "0:00.000" },
                { tag: "not a number", ms: "soon", text: "0:00.000" },
                { tag: "five seconds", ms: 5000, text: "0:05.000" },
                { tag: "a fraction", ms: 65432.7, text: "1:05.432" },
                { tag: "just under a minute", ms: 59999, text: "0:59.999" },
                { tag: "a minute", ms: 60000, text: "1:00.000" },
                { tag: "an hour and three seconds", ms: 3603000, text: "60:03.000" },
                { tag: "an hour, two minutes, three seconds", ms: 3723000, text: "62:03.000" },
                { tag: "a numeric text", ms: "1500", text: "0:01.500" },
            ]
        }

        function test_formatDuration(data) {
            compare(timeline.formatDuration(data.ms), data.text)
        }

        function test_videoContextDescription_data() {
            const at = "2026-01-01T00:00:05.000Z"
            const middle = { clipStartMs: 62500, clipEndMs: 67500 }
            return [
                { tag: "recording started", source: "video", subtype: "STARTED",
                  clip: { clipStartMs: 0, clipEndMs: 5000 },
                  text: "first 0:05.000 of recording · event " + at
                        + " · clip 0:00.000–0:05.000 · estimated UTC alignment" },
                { tag: "recording ended, lower case", source: "Video", subtype: "ended",
                  clip: { clipStartMs: 7345, clipEndMs: 12345 },
                  text: "last 0:05.000 of recording · event " + at
                        + " · clip 0:07.345–0:12.345 · estimated UTC alignment" },
                { tag: "evidence in the middle", source: "evidence", subtype: "STARTED",
                  clip: middle,
                  text: "0:05.000 around event · event " + at
                        + " · clip 1:02.500–1:07.500 · estimated UTC alignment" },
                { tag: "another recording event", source: "video", subtype: "PAUSED",
                  clip: middle,
                  text: "0:05.000 around event · event " + at
                        + " · clip 1:02.500–1:07.500 · estimated UTC alignment" },
                { tag: "clip without its times", source: "cookie", subtype: "", clip: {},
                  text: "0:00.000 around event · event " + at
                        + " · clip 0:00.000–0:00.000 · estimated UTC alignment" },
            ]
        }

        function test_videoContextDescription(data) {
            timeline.selectedSummary = { source: data.source, subtype: data.subtype,
                                         timestampUtc: "2026-01-01T00:00:05.000Z" }
            timeline.selectedVideoClip = data.clip
            compare(timeline.videoContextDescription(), data.text)
        }

        // The screen with the screenshot selected: its record beside its image, below the axis.
        function test_grabWithSelection() {
            timeline.setVisibleWindow(timelinePaths.start, timelinePaths.start + 400)
            timeline.selectEvent(shot())
            nextTurn()
            tryCompare(item("artifactPreviewImage"), "status", Image.Ready)
            const axis = item("timelineAxis")
            const area = item("selectionArea")
            verify(area.mapToItem(timeline, 0, 0).y >= axis.mapToItem(timeline, 0, axis.height).y,
                   "below the axis")
            waitForRendering(timeline)
            keep(grabScene(), "acquisitiontimeline-selection.png")
        }
    }
}
