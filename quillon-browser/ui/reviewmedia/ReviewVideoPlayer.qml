// The review window's video player: one file of the acquisition folder, whole or as a range
// of a longer recording around one event, with its own transport bar. Hosts show lastError.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia

Item {
    id: root

    property string currentFile: ""
    property color surfaceColor: "#071426"
    property color borderColor: "#315783"
    property color textColor: "#D8E5F7"
    property color mutedTextColor: "#8AA0BF"
    property color accentColor: "#F9C712"
    readonly property bool hasSource: currentFile !== ""
    readonly property bool isPlaying: player.playbackState === MediaPlayer.PlayingState
    readonly property bool rangeActive: rangeEnabled && rangeEndMs > rangeStartMs
    // The media player keeps the last file's duration and position once its source is emptied.
    readonly property real playbackPositionMs: hasSource ? player.position : 0
    property real probedDurationMs: 0
    readonly property real mediaDurationMs:
        hasSource ? effectiveDuration(player.duration, probedDurationMs) : 0
    property bool isSeeking: false
    property bool rangeEnabled: false
    property real rangeStartMs: 0
    property real rangeEndMs: 0
    property real requestedRangeStartMs: 0
    property real requestedRangeEndMs: 0
    property real requestedEventPositionMs: 0
    property bool pendingRangeApply: false
    property bool pendingAutoPlay: false
    property bool handlingRangeEnd: false
    property bool playRequested: false
    property string lastError: ""

    // A position within this many milliseconds of the range end counts as the end.
    readonly property real rangeEndToleranceMs: 15

    function milliseconds(value) {
        const number = Number(value)
        return isNaN(number) ? 0 : number
    }

    function effectiveDuration(playerDuration, fallbackDuration) {
        const own = Math.max(0, milliseconds(playerDuration))
        return own > 0 ? own : Math.max(0, milliseconds(fallbackDuration))
    }

    function fileUrl(path) {
        const text = path === undefined || path === null ? "" : String(path)
        return quillon.reviewFileUrl(text)
    }

    function formatTime(ms) {
        let total = Math.floor(Number(ms) / 1000)
        if (!isFinite(total) || total < 0)
            total = 0
        const twoDigits = value => (value < 10 ? "0" : "") + value
        return [Math.floor(total / 3600), Math.floor(total / 60) % 60, total % 60]
            .map(twoDigits).join(":")
    }

    function seekMedia(ms) {
        player.position = Math.round(ms)
    }

    function seekBar(ms) {
        seekSlider.value = ms
    }

    function resetRange() {
        rangeEnabled = false
        rangeStartMs = 0
        rangeEndMs = 0
        requestedRangeStartMs = 0
        requestedRangeEndMs = 0
        requestedEventPositionMs = 0
        pendingRangeApply = false
        pendingAutoPlay = false
        handlingRangeEnd = false
    }

    function loadFile(path, autoPlay) {
        resetRange()
        lastError = ""
        const next = fileUrl(path)
        if (next !== currentFile) {
            player.stop()
            playRequested = false
            currentFile = next
            player.source = currentFile
            console.info("Review video loading", currentFile)
            seekBar(0)
        }
        // A file the media player refuses fails as its source is set: no play request then.
        if (autoPlay === true && hasSource && lastError === "")
            playFromCurrent()
    }

    function loadRange(path, startMs, endMs, eventPositionMs, autoPlay) {
        const next = fileUrl(path)
        if (next === "") {
            clear()
            lastError = qsTr("The video file path is unavailable.")
            return
        }
        const sourceChanges = next !== currentFile
        player.stop()
        playRequested = Boolean(autoPlay)
        lastError = ""
        rangeEnabled = true
        rangeStartMs = 0
        rangeEndMs = 0
        requestedRangeStartMs = Math.max(0, milliseconds(startMs))
        requestedRangeEndMs = Math.max(requestedRangeStartMs, milliseconds(endMs))
        requestedEventPositionMs = Math.max(0, milliseconds(eventPositionMs))
        pendingRangeApply = true
        pendingAutoPlay = Boolean(autoPlay)
        if (sourceChanges) {
            currentFile = next
            player.source = currentFile
            console.info("Review video range loading", currentFile, requestedRangeStartMs,
                         requestedRangeEndMs)
        }
        seekBar(requestedRangeStartMs)
        if (!sourceChanges)
            applyPendingRange()
    }

    function applyPendingLoadState() {
        applyPendingRange()
    }

    function rangeFailed(message) {
        pendingRangeApply = false
        pendingAutoPlay = false
        lastError = message
    }

    function applyPendingRange() {
        if (!pendingRangeApply || !rangeEnabled || mediaDurationMs <= 0
                || player.mediaStatus === MediaPlayer.LoadingMedia || !player.seekable)
            return
        if (requestedEventPositionMs > mediaDurationMs) {
            rangeFailed(qsTr("The selected event is outside the available video duration."))
            return
        }
        const start = Math.min(Math.max(requestedRangeStartMs, 0), mediaDurationMs)
        const end = Math.max(Math.min(requestedRangeEndMs, mediaDurationMs), start)
        if (end <= start) {
            rangeFailed(qsTr("The requested video context interval is unavailable."))
            return
        }
        rangeStartMs = start
        rangeEndMs = end
        pendingRangeApply = false
        seekMedia(rangeStartMs)
        seekBar(rangeStartMs)
        if (pendingAutoPlay) {
            pendingAutoPlay = false
            playRequested = true
            player.play()
        }
    }

    function clear() {
        player.stop()
        resetRange()
        lastError = ""
        playRequested = false
        currentFile = ""
        player.source = ""
        seekBar(0)
    }

    function togglePlayback() {
        if (!hasSource)
            return
        if (isPlaying)
            pausePlayback()
        else
            playFromCurrent()
    }

    function playFromCurrent() {
        if (!hasSource)
            return
        playRequested = true
        if (rangeActive && (player.position < rangeStartMs
                            || player.position >= rangeEndMs - rangeEndToleranceMs)) {
            seekMedia(rangeStartMs)
            seekBar(rangeStartMs)
        }
        player.play()
    }

    function pausePlayback() {
        playRequested = false
        player.pause()
    }

    function stopPlayback() {
        playRequested = false
        player.stop()
        const start = rangeActive ? rangeStartMs : 0
        seekMedia(start)
        seekBar(start)
    }

    function handlePlaybackError(errorString) {
        console.warn("Review original video playback failed", errorString, player.source)
        lastError = errorString ? String(errorString) : qsTr("The video could not be played.")
        playRequested = false
        pendingAutoPlay = false
        pendingRangeApply = false
    }

    function followPosition() {
        if (!seekSlider.pressed && !isSeeking)
            seekBar(player.position)
        if (rangeActive && !handlingRangeEnd
                && player.position >= rangeEndMs - rangeEndToleranceMs)
            stopAtRangeEnd()
    }

    function stopAtRangeEnd() {
        handlingRangeEnd = true
        playRequested = false
        player.pause()
        seekMedia(rangeEndMs)
        seekBar(rangeEndMs)
        // The player's own seek to the end changes the position once more: that is no second end.
        Qt.callLater(() => { root.handlingRangeEnd = false })
    }

    onCurrentFileChanged: {
        probedDurationMs = 0
        if (quillon.isWin && currentFile !== "")
            quillon.probeReviewVideoDuration(currentFile)
    }

    Connections {
        target: quillon
        ignoreUnknownSignals: true

        function onReviewVideoDurationProbed(sourceUrl, durationMs) {
            if (sourceUrl !== root.currentFile)
                return
            root.probedDurationMs = Math.max(0, root.milliseconds(durationMs))
            root.applyPendingLoadState()
        }
    }

    MediaDevices {
        id: mediaDevices
        objectName: "reviewVideoMediaDevices"
    }

    AudioOutput {
        id: audioOutput
        objectName: "reviewVideoAudioOutput"
        device: mediaDevices.defaultAudioOutput
        volume: volumeSlider.value
    }

    MediaPlayer {
        id: player
        objectName: "reviewVideoMediaPlayer"
        videoOutput: videoOutput
        // The back end's audio thread crashes on a file with sound where no output device
        // exists; without one the picture plays, silent.
        audioOutput: mediaDevices.audioOutputs.length > 0 ? audioOutput : null

        onPositionChanged: root.followPosition()
        onMediaStatusChanged: root.applyPendingLoadState()
        onSeekableChanged: root.applyPendingLoadState()
        onDurationChanged: {
            if (root.mediaDurationMs <= 0)
                root.seekBar(0)
            root.applyPendingLoadState()
        }
        onErrorOccurred: (error, errorString) => root.handlePlaybackError(errorString)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: videoArea
            objectName: "reviewVideoArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                anchors.fill: parent
                color: "black"
            }

            VideoOutput {
                id: videoOutput
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
            }

            MouseArea {
                anchors.fill: parent
                z: 1
                acceptedButtons: Qt.LeftButton
                preventStealing: true
                onClicked: root.togglePlayback()
            }
        }

        Rectangle {
            id: controls
            objectName: "reviewVideoControls"
            Layout.fillWidth: true
            Layout.preferredHeight: 58
            color: root.surfaceColor
            border.width: 1
            border.color: root.borderColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 8

                ReviewVideoButton {
                    objectName: "reviewVideoPlay"
                    visualImageSource: "qrc:/svg/video_play"
                    toolTipText: qsTr("Play")
                    enabled: root.hasSource && !root.isPlaying
                    onClicked: root.playFromCurrent()
                }

                ReviewVideoButton {
                    objectName: "reviewVideoPause"
                    visualImageSource: "qrc:/svg/video_pause"
                    toolTipText: qsTr("Pause")
                    enabled: root.hasSource && root.isPlaying
                    onClicked: root.pausePlayback()
                }

                ReviewVideoButton {
                    objectName: "reviewVideoStop"
                    visualImageSource: "qrc:/svg/video_stop"
                    toolTipText: qsTr("Stop")
                    enabled: root.hasSource
                    onClicked: root.stopPlayback()
                }

                ReviewVideoSlider {
                    id: seekSlider
                    objectName: "reviewVideoSeek"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 30
                    Layout.minimumHeight: 30
                    live: true
                    enabled: root.hasSource && root.mediaDurationMs > 0
                    from: root.rangeActive ? root.rangeStartMs : 0
                    to: root.rangeActive ? root.rangeEndMs : Math.max(1, root.mediaDurationMs)
                    accentColor: root.accentColor
                    handleColor: enabled ? root.accentColor : root.mutedTextColor

                    onMoved: root.seekMedia(value)
                    onPressedChanged: {
                        if (!pressed && root.hasSource)
                            root.seekMedia(value)
                    }

                    function seekFromMouse(x) {
                        if (!enabled || availableWidth <= 0)
                            return
                        const clamped = Math.min(Math.max(x, leftPadding), width - rightPadding)
                        const ratio = Math.min(Math.max((clamped - leftPadding) / availableWidth,
                                                        0), 1)
                        const next = Math.round(from + ratio * (to - from))
                        value = next
                        root.seekMedia(next)
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        enabled: seekSlider.enabled
                        preventStealing: true
                        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onPressed: mouse => {
                            root.isSeeking = true
                            seekSlider.seekFromMouse(mouse.x)
                        }
                        onPositionChanged: mouse => {
                            if (pressed)
                                seekSlider.seekFromMouse(mouse.x)
                        }
                        onReleased: mouse => {
                            seekSlider.seekFromMouse(mouse.x)
                            root.isSeeking = false
                        }
                        onCanceled: root.isSeeking = false
                    }
                }

                QuillonText {
                    id: timeText
                    objectName: "reviewVideoTime"
                    Layout.preferredWidth: Math.max(144, implicitWidth)
                    Layout.minimumWidth: implicitWidth
                    Layout.preferredHeight: 30
                    color: root.textColor
                    font.pointSize: 8
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: root.rangeActive
                          ? root.formatTime(Math.max(0, root.playbackPositionMs - root.rangeStartMs))
                            + " / " + root.formatTime(root.rangeEndMs - root.rangeStartMs)
                          : root.formatTime(root.playbackPositionMs) + " / "
                            + root.formatTime(root.mediaDurationMs)
                }

                QuillonText {
                    objectName: "reviewVideoVolumeLabel"
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 30
                    color: root.mutedTextColor
                    font.pointSize: 8
                    font.bold: true
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("VOL")
                }

                ReviewVideoSlider {
                    id: volumeSlider
                    objectName: "reviewVideoVolume"
                    Layout.preferredWidth: 95
                    Layout.preferredHeight: 30
                    from: 0
                    to: 1
                    stepSize: 0.05
                    value: 0.8
                    accentColor: root.accentColor
                    handleColor: root.accentColor
                }
            }
        }
    }
}
