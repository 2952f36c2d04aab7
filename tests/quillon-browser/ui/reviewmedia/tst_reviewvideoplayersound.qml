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
        name: "ReviewVideoPlayerSound"

        // Long enough for a slow machine to open, decode and play a few seconds of media.
        readonly property int mediaTimeout: 20000

        function part(name) { return findChild(player, name) }

        function test_sound_reaches_the_device() {
            verify(soundDevice.present)
            verify(part("reviewVideoMediaDevices").audioOutputs.length > 0,
                   "the test's server is an output device")
            const output = part("reviewVideoAudioOutput")
            compare(part("reviewVideoMediaPlayer").audioOutput, output)
            fuzzyCompare(output.volume, 0.8, 0.001)

            player.loadFile(mediaFiles["clip.mp4"], true)
            tryCompare(player, "isPlaying", true, mediaTimeout)
            tryVerify(() => Math.abs(soundDevice.toneHeard() - 440) < 20, mediaTimeout,
                      "the file's 440 Hz tone reached the sink")
            keep(grabScene(), "sound-playing.png")

            const volume = part("reviewVideoVolume")
            mouseClick(volume, volume.leftPadding, volume.height / 2)
            compare(volume.value, 0)
            compare(output.volume, 0, "the slider sets the output's volume")
            player.clear()
        }
    }
}
