import QtQuick
import QtMultimedia
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 720
    height: 420
    color: "#06111F"

    ReviewVideoPlayer {
        id: player
        anchors.fill: parent
    }

    ThemeCase {
        name: "ReviewVideoPlayer"

        // Long enough for a slow machine to open, decode and play a few seconds of media.
        readonly property int mediaTimeout: 20000

        function media() { return findChild(player, "reviewVideoMediaPlayer") }
        function part(name) { return findChild(player, name) }
        function seekBar() { return part("reviewVideoSeek") }
        function readOut() { return part("reviewVideoTime").text }
        function url(name) { return quillon.reviewFileUrl(mediaFiles[name]) }

        // As a pointer does: it comes over the item first, so hover follows it.
        function click(item) {
            mouseMove(item, item.width / 2, item.height / 2)
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function waitLoaded() {
            tryVerify(() => media().mediaStatus === MediaPlayer.LoadedMedia
                      || media().mediaStatus === MediaPlayer.BufferedMedia, mediaTimeout,
                      "the media loaded")
        }

        function load(name) {
            player.loadFile(mediaFiles[name], false)
            waitLoaded()
            if (media().duration > 0)
                tryVerify(() => media().seekable, mediaTimeout, "the media is seekable")
        }

        // On failure it says where playback stood, which a stalled back end and a slow one
        // tell apart.
        function waitPosition(atLeast) {
            const reached = () => player.playbackPositionMs >= atLeast
            for (let waited = 0; !reached() && waited < mediaTimeout; waited += 50)
                wait(50)
            verify(reached(), "playback reached " + atLeast + " ms; at "
                   + player.playbackPositionMs + " ms, the media at " + media().position
                   + " ms, state " + media().playbackState + ", status " + media().mediaStatus)
        }

        // Some pixel of the item's middle third is far from black: a picture is shown.
        function showsPicture(image, item) {
            for (let y = item.height / 3; y < 2 * item.height / 3; y += 4) {
                for (let x = item.width / 3; x < 2 * item.width / 3; x += 4) {
                    const c = pixelAt(image, item, x, y)
                    if (Math.max(c.r, c.g, c.b) > 0.25)
                        return true
                }
            }
            return false
        }

        function init() {
            player.clear()
            quillon.reset()
            mouseMove(root, 1, 1)
            tryCompare(media(), "mediaStatus", MediaPlayer.NoMedia)
        }

        // Also once a file was cleared: the media player keeps that file's duration.
        function test_empty_player() {
            load("clip.mp4")
            player.clear()
            tryCompare(media(), "mediaStatus", MediaPlayer.NoMedia)
            for (const name of ["reviewVideoPlay", "reviewVideoPause", "reviewVideoStop",
                                "reviewVideoSeek"])
                verify(!part(name).enabled, name + " is disabled without a file")
            verify(part("reviewVideoVolume").enabled, "the volume stays usable")
            compare(part("reviewVideoVolume").value, 0.8)
            compare(readOut(), "00:00:00 / 00:00:00")
            compare(part("reviewVideoVolumeLabel").text, "VOL")
            const image = grabScene()
            keep(image, "empty.png")
            expectPixel(image, part("reviewVideoArea"), 100, 100, "#000000", "empty video area")
            expectPixel(image, part("reviewVideoControls"), 4, 4, player.surfaceColor,
                        "transport bar")
            expectPixel(image, part("reviewVideoControls"), 0, 20, player.borderColor,
                        "transport bar's border")
        }

        // Each file loads without playing, then plays and pauses by the buttons and the picture.
        function test_load_and_play_data() {
            return [
                { tag: "mp4 with sound", file: "clip.mp4", seekable: true },
                { tag: "recorder's fragmented mp4", file: "recording.mp4", seekable: true },
                { tag: "mp4 without sound", file: "silent.mp4", seekable: true },
                // The back end reports no duration for WebM here: it plays whole from its start.
                { tag: "webm", file: "clip.webm", seekable: false },
            ]
        }

        function test_load_and_play(data) {
            load(data.file)
            compare(player.currentFile, url(data.file))
            verify(player.hasSource)
            verify(!player.isPlaying, "loading does not play")
            verify(!player.playRequested)
            compare(player.playbackPositionMs, 0)
            compare(seekBar().enabled, data.seekable, "the seek bar needs a duration")
            compare(player.mediaDurationMs > 0, data.seekable)
            compare(quillon.probedSources, [], "off Windows no probe is asked for")
            verify(part("reviewVideoPlay").enabled)
            verify(!part("reviewVideoPause").enabled)

            click(part("reviewVideoPlay"))
            tryCompare(player, "isPlaying", true, mediaTimeout)
            verify(player.playRequested)
            verify(!part("reviewVideoPlay").enabled)
            verify(part("reviewVideoPause").enabled)
            waitPosition(1000)
            verify(readOut().startsWith("00:00:0"), readOut())
            if (data.seekable)
                tryVerify(() => seekBar().value >= 1000, mediaTimeout, "the bar follows playback")
            const image = grabScene()
            keep(image, "playing-" + data.file.replace(".", "-") + ".png")
            verify(showsPicture(image, part("reviewVideoArea")), "the picture plays")

            click(part("reviewVideoPause"))
            tryCompare(player, "isPlaying", false, mediaTimeout)
            verify(!player.playRequested)
            click(part("reviewVideoArea"))
            tryCompare(player, "isPlaying", true, mediaTimeout)
            click(part("reviewVideoArea"))
            tryCompare(player, "isPlaying", false, mediaTimeout)
        }

        // The player's audio thread would crash on a file with sound: without an output device
        // the player gets no audio output, and the picture plays.
        function test_no_audio_device_plays_the_picture() {
            compare(part("reviewVideoMediaDevices").audioOutputs.length, 0,
                    "the set-up left no output device")
            compare(media().audioOutput, null)
            player.loadFile(mediaFiles["clip.mp4"], true)
            tryCompare(player, "isPlaying", true, mediaTimeout)
            waitPosition(1500)
            const image = grabScene()
            keep(image, "no-audio-device.png")
            verify(showsPicture(image, part("reviewVideoArea")), "the picture plays, silent")
            compare(player.lastError, "")
        }

        function test_stop_returns_to_the_start() {
            player.loadFile(mediaFiles["recording.mp4"], true)
            waitPosition(800)
            click(part("reviewVideoStop"))
            tryCompare(player, "isPlaying", false, mediaTimeout)
            tryCompare(player, "playbackPositionMs", 0, mediaTimeout)
            compare(seekBar().value, 0)
            verify(!player.playRequested)
        }

        // Loading the loaded file again drops the range but keeps the media and its position.
        function test_same_file_keeps_the_position() {
            load("recording.mp4")
            player.loadRange(mediaFiles["recording.mp4"], 2000, 4000, 3000, false)
            verify(player.rangeActive, "applied at once to the loaded media")
            tryCompare(player, "playbackPositionMs", 2000, mediaTimeout)

            player.loadFile(mediaFiles["recording.mp4"], false)
            verify(!player.rangeEnabled)
            verify(!player.rangeActive)
            compare(player.rangeStartMs, 0)
            compare(player.rangeEndMs, 0)
            compare(player.playbackPositionMs, 2000)
            compare(seekBar().from, 0)
            compare(seekBar().to, player.mediaDurationMs)
            verify(!player.isPlaying)

            player.loadFile(mediaFiles["recording.mp4"], true)
            tryCompare(player, "isPlaying", true, mediaTimeout)
            verify(player.playbackPositionMs >= 2000, "plays on from " + player.playbackPositionMs)
        }

        function test_empty_paths() {
            load("clip.mp4")
            for (const path of ["", null, undefined]) {
                player.loadFile(mediaFiles["clip.mp4"], false)
                player.loadFile(path, true)
                compare(player.currentFile, "", "loadFile(" + path + ") empties the player")
                compare(player.lastError, "")
                verify(!player.playRequested)
            }
            load("clip.mp4")
            player.loadRange("", 0, 1000, 0, true)
            compare(player.currentFile, "")
            compare(player.lastError, "The video file path is unavailable.")
            verify(!player.rangeEnabled, "the player was cleared")
            tryCompare(media(), "mediaStatus", MediaPlayer.NoMedia)
        }

        // Ranges asked of the recorder's file once it is loaded, so each applies at once; d is
        // its duration.
        function test_range_data() {
            return [
                { tag: "inside", range: d => [1000, 3000, 2000], start: d => 1000,
                  end: d => 3000 },
                { tag: "end clamped to the duration", range: d => [4000, d + 60000, 5000],
                  start: d => 4000, end: d => d },
                { tag: "end before start", range: d => [3000, 1000, 2000], requestedEnd: 3000,
                  error: "The requested video context interval is unavailable." },
                { tag: "start past the duration", range: d => [d + 4000, d + 5000, 0],
                  error: "The requested video context interval is unavailable." },
                { tag: "event at the duration", range: d => [1000, 3000, d], start: d => 1000,
                  end: d => 3000 },
                { tag: "event 1 ms after the duration", range: d => [1000, 3000, d + 1],
                  error: "The selected event is outside the available video duration." },
                { tag: "event checked before the interval", range: d => [3000, 1000, d + 1],
                  error: "The selected event is outside the available video duration." },
                { tag: "non-numeric start and event", range: d => ["soon", 2000, undefined],
                  start: d => 0, end: d => 2000 },
                { tag: "nothing numeric", range: d => [NaN, "late", {}],
                  error: "The requested video context interval is unavailable." },
            ]
        }

        function test_range(data) {
            load("recording.mp4")
            const d = player.mediaDurationMs
            verify(d > 5000, "the recorder's file has its duration: " + d)
            const asked = data.range(d)
            player.loadRange(mediaFiles["recording.mp4"], asked[0], asked[1], asked[2], false)
            verify(player.rangeEnabled)
            verify(!player.pendingRangeApply, "nothing waits for the loaded media")
            verify(!player.pendingAutoPlay)
            if (data.requestedEnd !== undefined)
                compare(player.requestedRangeEndMs, data.requestedEnd)
            if (data.error) {
                compare(player.lastError, data.error)
                verify(!player.rangeActive)
                compare(player.rangeStartMs, 0)
                compare(player.rangeEndMs, 0)
                compare(seekBar().from, 0, "the bar shows the whole file")
                compare(seekBar().to, d)
                return
            }
            compare(player.lastError, "")
            verify(player.rangeActive)
            compare(player.rangeStartMs, data.start(d))
            compare(player.rangeEndMs, data.end(d))
            compare(seekBar().from, data.start(d))
            compare(seekBar().to, data.end(d))
            compare(seekBar().value, data.start(d))
            tryCompare(player, "playbackPositionMs", data.start(d), mediaTimeout)
            compare(readOut(), "00:00:00 / " + player.formatTime(data.end(d) - data.start(d)))
            verify(!player.isPlaying)
        }

        // A range of a file not yet loaded waits for the media, then plays to its end, pauses
        // exactly there and plays again from its start.
        function test_range_plays_to_its_end() {
            player.loadRange(mediaFiles["recording.mp4"], 1000, 2000, 1500, true)
            verify(player.pendingRangeApply)
            verify(!player.rangeActive)
            compare(seekBar().value, 1000)
            tryCompare(player, "rangeActive", true, mediaTimeout)
            tryCompare(player, "isPlaying", true, mediaTimeout)
            verify(player.playbackPositionMs >= 1000)
            tryCompare(player, "isPlaying", false, mediaTimeout)
            compare(player.playbackPositionMs, 2000)
            compare(seekBar().value, 2000)
            compare(readOut(), "00:00:01 / 00:00:01")
            verify(!player.playRequested)
            const image = grabScene()
            keep(image, "range-end.png")
            expectPixel(image, seekBar(), seekBar().leftPadding + seekBar().availableWidth / 2,
                        seekBar().height / 2, player.accentColor, "the bar filled to its end")

            click(part("reviewVideoPlay"))
            tryCompare(player, "isPlaying", true, mediaTimeout)
            verify(player.playbackPositionMs < 2000 - 15,
                   "replays from the start: " + player.playbackPositionMs)
            tryCompare(player, "isPlaying", false, mediaTimeout)
            compare(player.playbackPositionMs, 2000)
        }

        // 15 ms before the range end already counts as the end; 16 ms before does not.
        function test_range_end_tolerance_data() {
            return [
                { tag: "15 ms before", before: 15, atEnd: true },
                { tag: "16 ms before", before: 16, atEnd: false },
            ]
        }

        function test_range_end_tolerance(data) {
            load("recording.mp4")
            player.loadRange(mediaFiles["recording.mp4"], 1000, 3000, 2000, false)
            verify(player.rangeActive)
            media().position = 3000 - data.before
            if (data.atEnd) {
                tryCompare(player, "playbackPositionMs", 3000, mediaTimeout)
                compare(seekBar().value, 3000)
                click(part("reviewVideoPlay"))
                tryCompare(player, "isPlaying", true, mediaTimeout)
                verify(player.playbackPositionMs < 2000, "replays from the range start")
            } else {
                tryCompare(player, "playbackPositionMs", 3000 - data.before, mediaTimeout)
                verify(!player.handlingRangeEnd)
                compare(seekBar().value, 3000 - data.before)
                click(part("reviewVideoPlay"))
                tryCompare(player, "isPlaying", true, mediaTimeout)
                verify(player.playbackPositionMs >= 3000 - data.before - 1,
                       "plays on from where it is: " + player.playbackPositionMs)
            }
        }

        function test_stop_returns_to_the_range_start() {
            player.loadRange(mediaFiles["recording.mp4"], 1000, 4000, 2000, true)
            tryCompare(player, "isPlaying", true, mediaTimeout)
            waitPosition(1500)
            click(part("reviewVideoStop"))
            tryCompare(player, "isPlaying", false, mediaTimeout)
            tryCompare(player, "playbackPositionMs", 1000, mediaTimeout)
            compare(seekBar().value, 1000)
            verify(player.rangeActive)
        }

        function seekValueAt(slider, x) {
            const ratio = (x - slider.leftPadding) / slider.availableWidth
            return Math.round(slider.from + ratio * (slider.to - slider.from))
        }

        // While the bar is dragged, playback moves the media but never the handle; the media
        // follows the pointer and stays at the released position.
        function test_drag_is_not_moved_by_playback() {
            load("recording.mp4")
            click(part("reviewVideoPlay"))
            tryCompare(player, "isPlaying", true, mediaTimeout)
            const bar = seekBar()
            const y = bar.height / 2
            const first = Math.round(bar.leftPadding + bar.availableWidth / 4)
            mousePress(bar, first, y)
            verify(player.isSeeking)
            const pressed = seekValueAt(bar, first)
            compare(bar.value, pressed)
            waitPosition(pressed + 400)
            compare(bar.value, pressed, "playback did not move the dragged handle")

            const second = Math.round(bar.leftPadding + bar.availableWidth / 2)
            mouseMove(bar, second, y, -1, Qt.LeftButton)
            const moved = seekValueAt(bar, second)
            compare(bar.value, moved)
            const image = grabScene()
            keep(image, "dragging.png")
            mouseRelease(bar, second, y)
            verify(!player.isSeeking)
            tryVerify(() => player.playbackPositionMs >= moved
                      && player.playbackPositionMs < moved + 1500, mediaTimeout,
                      "the media is at the released position: " + player.playbackPositionMs)
            click(part("reviewVideoPause"))
            tryCompare(player, "isPlaying", false, mediaTimeout)
            tryCompare(bar, "value", player.playbackPositionMs, mediaTimeout)
        }

        // On Windows a probed duration stands in while the media player reports none; only the
        // current file's answer counts, and the player's own duration wins once it has one.
        function test_probed_duration() {
            quillon.isWin = true
            load("clip.webm")
            compare(quillon.probedSources, [url("clip.webm")])
            compare(media().duration, 0)
            verify(!seekBar().enabled)

            quillon.answerProbe(url("clip.mp4"), 9000)
            quillon.answerProbe(url("clip.webm") + "#", 9000)
            compare(player.probedDurationMs, 0, "answers for other sources are ignored")
            quillon.answerProbe(url("clip.webm"), 5000)
            compare(player.probedDurationMs, 5000)
            compare(player.mediaDurationMs, 5000)
            verify(seekBar().enabled)
            compare(seekBar().to, 5000)
            compare(readOut(), "00:00:00 / 00:00:05")
            player.loadRange(mediaFiles["clip.webm"], 1000, 9000, 5000, false)
            verify(player.rangeActive, "the range applies against the probed duration")
            compare(player.rangeEndMs, 5000)
            compare(player.lastError, "")
            compare(player.probedDurationMs, 5000, "the same file keeps its probed duration")
            quillon.answerProbe(url("clip.webm"), -3)
            compare(player.mediaDurationMs, 0, "a negative answer counts as none")

            load("clip.mp4")
            compare(quillon.probedSources, [url("clip.webm"), url("clip.mp4")])
            compare(player.probedDurationMs, 0, "a new file starts without a probed duration")
            quillon.answerProbe(url("clip.mp4"), 9000)
            compare(player.mediaDurationMs, media().duration, "the player's own duration wins")
        }

        // Off Windows a WebM has no duration here: its range waits, without an error.
        function test_webm_range_stays_pending() {
            player.loadRange(mediaFiles["clip.webm"], 1000, 2000, 1500, true)
            waitLoaded()
            verify(player.pendingRangeApply)
            verify(!player.rangeActive)
            compare(player.lastError, "")
            verify(!player.isPlaying)
            compare(quillon.probedSources, [])
        }

        function test_media_errors_data() {
            return [
                { tag: "corrupt file", file: "corrupt.mp4", range: false },
                { tag: "missing file", file: "missing.mp4", range: false },
                { tag: "corrupt file as a range", file: "corrupt.mp4", range: true },
            ]
        }

        function test_media_errors(data) {
            if (data.range)
                player.loadRange(mediaFiles[data.file], 0, 1000, 0, true)
            else
                player.loadFile(mediaFiles[data.file], true)
            tryVerify(() => player.lastError !== "", mediaTimeout, "the error is reported")
            verify(!player.playRequested)
            verify(!player.pendingAutoPlay)
            verify(!player.pendingRangeApply)
            verify(!player.isPlaying)
            const image = grabScene()
            keep(image, "error-" + data.tag.replace(/ /g, "-") + ".png")
        }

        function test_error_without_text() {
            player.loadFile(mediaFiles["clip.mp4"], true)
            player.handlePlaybackError("")
            compare(player.lastError, "The video could not be played.")
            verify(!player.playRequested)
            player.loadFile(mediaFiles["silent.mp4"], false)
            compare(player.lastError, "", "a new load clears the error")
        }

        function test_formatTime_data() {
            return [
                { tag: "zero", ms: 0, text: "00:00:00" },
                { tag: "just under a second", ms: 999, text: "00:00:00" },
                { tag: "a minute and a second", ms: 61999, text: "00:01:01" },
                { tag: "an hour", ms: 3600000, text: "01:00:00" },
                { tag: "a day less a millisecond", ms: 86399999, text: "23:59:59" },
                { tag: "a hundred hours", ms: 360000000, text: "100:00:00" },
                { tag: "a numeric text", ms: "61999", text: "00:01:01" },
                { tag: "negative", ms: -5000, text: "00:00:00" },
                { tag: "NaN", ms: NaN, text: "00:00:00" },
                { tag: "undefined", ms: undefined, text: "00:00:00" },
                { tag: "infinite", ms: Infinity, text: "00:00:00" },
                { tag: "a word", ms: "soon", text: "00:00:00" },
            ]
        }

        function test_formatTime(data) {
            compare(player.formatTime(data.ms), data.text)
        }
    }
}
