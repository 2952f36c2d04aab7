import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The clip dialog of the VIDEO button over real recordings in the recorder's own format: its
// size and place in windows of several sizes, the clip of an event in the middle and of the
// recording's start and end played and stopped at the clip's end, the events it cannot play,
// its keys and its close button.
Item {
    id: scene
    width: 1920
    height: 1080

    AcquisitionTimeline {
        id: timeline
        anchors.fill: parent
    }

    TimelineCase {
        name: "AcquisitionTimelineVideoDialog"

        function item(name) { return findChild(timeline, name) }
        function dialog() { return item("eventVideoDialog") }
        function part(name) {
            const found = findChild(dialog().contentItem, name)
            verify(found, name)
            return found
        }
        function player() { return part("eventVideoPlayer") }
        function errorBox() { return part("eventVideoErrorBox") }

        function eventOf(model, matches) {
            const found = Array.prototype.slice.call(
                model.eventsInRange(model.acquisitionStartUtcMs, model.acquisitionEndUtcMs))
                .filter(matches)
            verify(found.length > 0, "the acquisition holds the event")
            return found[0]
        }

        function recordingEvent(subtype) {
            return event => event.source === "video" && event.subtype === subtype
        }
        function pageSource(event) { return event.source === "evidence" }

        // The event of the model selected and its clip's dialog opened by VIDEO.
        function openFor(model, matches) {
            if (timeline.timelineModel !== model) {
                timeline.timelineModel = model
                nextTurn()
            }
            timeline.selectEvent(eventOf(model, matches))
            nextTurn()
            compare(timeline.selectedVideoAvailable, true)
            mouseClick(item("videoButton"))
            tryCompare(dialog(), "opened", true)
        }

        function init() {
            resizeScene(scene, 1920, 1080)
        }

        function cleanup() {
            dialog().close()
            timeline.clearSelection()
            mouseMove(scene, 1, 1)
        }

        function cleanupTestCase() {
            timeline.timelineModel = null
        }

        // Centred on the window and no larger than it allows, following its size while open;
        // in a window smaller than its least size it overhangs every edge.
        function test_geometry_data() {
            return [
                { tag: "1920 × 1080", size: [1920, 1080], rect: [480, 200, 960, 680] },
                { tag: "1000 × 600", size: [1000, 600], rect: [40, 40, 920, 520] },
                { tag: "700 × 500", size: [700, 500], rect: [30, 20, 640, 460] },
                { tag: "600 × 400", size: [600, 400], rect: [-20, -30, 640, 460] },
            ]
        }

        function test_geometry(data) {
            resizeScene(scene, 1200, 800)
            openFor(recordedTimelineModel, pageSource)
            resizeScene(scene, data.size[0], data.size[1])
            const popup = dialog()
            compare([popup.x, popup.y, popup.width, popup.height], data.rect)
            const at = popup.contentItem.mapToItem(null, 0, 0)
            compare([at.x, at.y], [data.rect[0], data.rect[1]], "drawn where it says")
            compare(player().width, popup.width - 24)
            compare(player().height, popup.height - 52 - 24)
        }

        // The window behind the dialog dimmed; a press there leaves the dialog open, Escape
        // and "×" close it.
        function test_closing_data() {
            return [
                { tag: "press outside", close: () => mouseClick(scene, 40, 40), open: true },
                { tag: "Escape", close: () => keyClick(Qt.Key_Escape), open: false },
                { tag: "close button", close: () => mouseClick(part("closeVideoButton")),
                  open: false },
            ]
        }

        function test_closing(data) {
            waitForRendering(timeline)
            const before = grabScene()
            openFor(recordedTimelineModel, pageSource)
            waitForRendering(timeline)
            const dimmed = grabScene()
            const under = before.pixel(40, 40)
            fuzzyCompare(dimmed.pixel(40, 40), over(under, "#B306111F"), tolerance, "dimmed")
            data.close()
            compare(dialog().opened, data.open)
            compare(timeline.hasSelection, true, "only the dialog closes")
            if (!data.open) {
                tryCompare(dialog(), "visible", false)
                compare(player().currentFile, "", "the recording let go")
                compare(player().lastError, "")
            }
        }

        // Each event's clip and only it: the slider spans the clip, and playback, brought
        // near the clip's end, pauses at the end by itself.
        function test_playsTheClip_data() {
            return [
                { tag: "event in the middle", matches: pageSource, clip: [2500, 7500],
                  position: 5000, description: "0:05.000 around event" },
                { tag: "recording started", matches: recordingEvent("STARTED"),
                  clip: [0, 5000], position: 0, description: "first 0:05.000 of recording" },
                { tag: "recording ended", matches: recordingEvent("ENDED"),
                  clip: [4800, 9800], position: 9800, description: "last 0:05.000 of recording" },
            ]
        }

        function test_playsTheClip(data) {
            openFor(recordedTimelineModel, data.matches)
            const video = player()
            compare(video.currentFile, quillon.reviewFileUrl(recordingPaths.A1))
            compare(timeline.selectedVideoClip.eventPositionMs, data.position)
            tryCompare(video, "rangeActive", true, 10000)
            compare([video.rangeStartMs, video.rangeEndMs], data.clip)
            tryCompare(video, "isPlaying", true, 10000)
            compare(video.lastError, "")
            compare(errorBox().visible, false)
            const slider = findChild(video, "reviewVideoSeek")
            compare([slider.from, slider.to], data.clip)
            verify(video.playbackPositionMs >= data.clip[0] - 50, "within the clip")
            verify(part("eventVideoDescription").text.startsWith(data.description + " · "))
            video.seekMedia(data.clip[1] - 400)
            tryCompare(video, "isPlaying", false, 10000)
            tryCompare(video, "playbackPositionMs", data.clip[1], 5000)
            compare(slider.value, data.clip[1])
            compare(video.lastError, "")
        }

        // Each opening loads the clip afresh, also the same clip after it played to its end.
        function test_reopeningPlaysAgain() {
            openFor(recordedTimelineModel, pageSource)
            const video = player()
            tryCompare(video, "isPlaying", true, 10000)
            video.seekMedia(7100)
            tryCompare(video, "isPlaying", false, 10000)
            dialog().close()
            compare(video.rangeActive, false)
            mouseClick(item("videoButton"))
            tryCompare(dialog(), "opened", true)
            tryCompare(video, "isPlaying", true, 10000)
            compare([video.rangeStartMs, video.rangeEndMs], [2500, 7500])
            verify(video.playbackPositionMs < 7000, "from the clip's start")
        }

        // What the dialog cannot play it says in the box over the player, and plays nothing.
        function test_cannotPlay_data() {
            return [
                { tag: "event after the file's end", model: () => overlongTimelineModel,
                  text: "The selected event is outside the available video duration." },
                { tag: "recording deleted", model: () => removedTimelineModel, text: null },
            ]
        }

        function test_cannotPlay(data) {
            openFor(data.model(), pageSource)
            const video = player()
            tryVerify(() => video.lastError !== "", 10000, "an error")
            if (data.text !== null)
                compare(video.lastError, data.text)
            const box = errorBox()
            compare(box.visible, true)
            compare(part("errorText").text, video.lastError)
            compare(part("errorText").textFormat, Text.PlainText)
            compare(box.width, 520)
            compare(box.height, part("errorText").implicitHeight + 30)
            compare(video.isPlaying, false)
            compare(video.rangeActive, false)
        }

        // A clip without a file: the player says so.
        function test_clipWithoutAFile() {
            timeline.timelineModel = recordedTimelineModel
            nextTurn()
            timeline.selectEvent(eventOf(recordedTimelineModel, pageSource))
            timeline.selectedVideoClip = { available: true, clipStartMs: 0, clipEndMs: 5000 }
            dialog().open()
            tryCompare(dialog(), "opened", true)
            compare(player().lastError, "The video file path is unavailable.")
            compare(errorBox().visible, true)
            compare(player().hasSource, false)
            keyClick(Qt.Key_Space)
            compare(player().isPlaying, false, "Space without a file does nothing")
            compare(player().lastError, "The video file path is unavailable.")
        }

        // Space toggles playback while the dialog holds the keyboard.
        function test_spaceTogglesPlayback() {
            openFor(recordedTimelineModel, pageSource)
            const video = player()
            compare(dialog().contentItem.activeFocus, true)
            tryCompare(video, "isPlaying", true, 10000)
            keyClick(Qt.Key_Space)
            compare(video.isPlaying, false)
            keyClick(Qt.Key_Space)
            tryCompare(video, "isPlaying", true, 5000)
            compare(dialog().opened, true)
        }

        // A new model closes the dialog and drops the selection.
        function test_newModelCloses() {
            openFor(recordedTimelineModel, pageSource)
            timeline.timelineModel = overlongTimelineModel
            compare(dialog().opened, false)
            compare(player().currentFile, "")
            nextTurn()
            compare(timeline.hasSelection, false)
            compare(item("artifactPreviewPane").visible, false)
        }

        // The header's title: the event's, or its source's label; plain text.
        function test_title_data() {
            return [
                { tag: "own title", title: "Recording started", text: "Recording started" },
                { tag: "empty title", title: "", text: "Video recording" },
                { tag: "markup", title: "<b>start</b>", text: "<b>start</b>" },
            ]
        }

        function test_title(data) {
            openFor(recordedTimelineModel, recordingEvent("STARTED"))
            timeline.selectedSummary = Object.assign({}, timeline.selectedSummary,
                                                     { title: data.title })
            const title = part("eventVideoTitle")
            compare(title.text, "VIDEO CONTEXT · " + data.text)
            compare(title.textFormat, Text.PlainText)
        }

        // The close button's label, face and border at rest, hovered and reached by Tab.
        function test_closeButtonLooks_data() {
            return [
                { tag: "rest", label: "#D8E5F7", fill: "#142A4B", border: "#142A4B" },
                { tag: "hovered", hover: true, label: "#F9C712", fill: "#284A79",
                  border: "#F9C712" },
                { tag: "keyboard focus", keyboard: true, label: "#F9C712", fill: "#142A4B",
                  border: "#F9C712" },
            ]
        }

        function test_closeButtonLooks(data) {
            openFor(recordedTimelineModel, pageSource)
            const button = part("closeVideoButton")
            compare(button.Accessible.name, "Close video context")
            compare(button.Accessible.role, Accessible.Button)
            compare([button.width, button.height], [32, 32])
            if (data.hover)
                mouseMove(button, 16, 16)
            if (data.keyboard)
                keyClick(Qt.Key_Tab)
            compare(button.activeFocus, Boolean(data.keyboard))
            compare(button.visualFocus, Boolean(data.keyboard))
            waitForRendering(timeline)
            const image = grabScene()
            expectPixel(image, button, 4, 16, data.fill, "face")
            expectPixel(image, button, 16, 0, data.border, "border")
            expectTextColour(image, button.contentItem,
                             Qt.rect(0, 0, button.width, button.height), data.label, "label")
            if (data.keyboard) {
                keyClick(Qt.Key_Space)
                compare(dialog().opened, false, "Space on the button closes")
            }
        }

        // The dialog in the largest and the smallest window, playing and with its error box.
        function test_grabs_data() {
            return [
                { tag: "1920 playing", size: [1920, 1080], model: () => recordedTimelineModel,
                  file: "acquisitiontimeline-video-1920.png" },
                { tag: "1920 error", size: [1920, 1080], model: () => overlongTimelineModel,
                  file: "acquisitiontimeline-video-1920-error.png", error: true },
                { tag: "600 playing", size: [600, 400], model: () => recordedTimelineModel,
                  file: "acquisitiontimeline-video-600.png" },
                { tag: "600 error", size: [600, 400], model: () => overlongTimelineModel,
                  file: "acquisitiontimeline-video-600-error.png", error: true },
            ]
        }

        function test_grabs(data) {
            resizeScene(scene, data.size[0], data.size[1])
            openFor(data.model(), pageSource)
            const video = player()
            if (data.error)
                tryVerify(() => video.lastError !== "", 10000, "an error")
            else
                tryCompare(video, "isPlaying", true, 10000)
            // A still picture: paused where the clip starts.
            if (!data.error) {
                video.togglePlayback()
                video.seekMedia(video.rangeStartMs)
            }
            waitForRendering(timeline)
            const image = grabScene()
            const header = part("eventVideoHeader")
            expectPixel(image, header, header.width / 2, 40, "#142A4B", "header")
            // The small window shows none of the overhanging dialog's border.
            if (data.size[0] >= dialog().width)
                expectPixel(image, dialog().contentItem, dialog().width / 2, dialog().height - 1,
                            "#42699A", "border")
            if (data.error) {
                const box = errorBox()
                expectPixel(image, box, box.width / 2, 0, "#A84C58", "error box's border")
                expectTextColour(image, part("errorText"),
                                 Qt.rect(0, 0, box.width - 30, part("errorText").height),
                                 "#FFB0AA", "error text")
            }
            keep(image, data.file)
        }
    }
}
