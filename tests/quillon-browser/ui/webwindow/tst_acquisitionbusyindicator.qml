import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 300
    height: 200
    color: "#071426"

    AcquisitionBusyIndicator {
        id: indicator
        x: 20
        y: 20
        width: 150
        height: 150
        source: "qrc:/loader.gif"
    }

    ThemeCase {
        id: testCase
        name: "AcquisitionBusyIndicator"

        readonly property var artwork: findChild(indicator, "acquisitionBusyArtwork")

        function init() {
            indicator.visible = true
            indicator.running = true
            tryCompare(artwork, "status", Image.Ready, 10000)
        }

        function test_image() {
            compare(indicator.implicitWidth, 32)
            compare(indicator.implicitHeight, 32)
            compare(artwork.frameCount, 60)
            compare(artwork.sourceSize, Qt.size(150, 150))
            compare(artwork.fillMode, Image.PreserveAspectFit)
            verify(artwork.asynchronous)
            grabScene().save(artifactDir + "/busy-indicator.png")
        }

        // 60 frames of 30 ms: the frame moves on while playing.
        function test_plays() {
            verify(artwork.playing)
            const start = artwork.currentFrame
            tryVerify(() => artwork.currentFrame !== start, 10000, "the frame moves")
        }

        function test_holds_data() {
            return [
                { tag: "not running", stop: () => { indicator.running = false },
                  resume: () => { indicator.running = true } },
                { tag: "hidden", stop: () => { indicator.visible = false },
                  resume: () => { indicator.visible = true } },
            ]
        }

        function test_holds(data) {
            data.stop()
            verify(!artwork.playing)
            const still = artwork.currentFrame
            // Another image playing beside it shows time passing.
            const beside = createTemporaryQmlObject(
                'import QtQuick; AnimatedImage { source: "qrc:/loader.gif" }', root)
            tryVerify(() => beside.currentFrame >= 3, 10000, "time passes")
            compare(artwork.currentFrame, still)
            data.resume()
            verify(artwork.playing)
            tryVerify(() => artwork.currentFrame !== still, 10000, "it resumes")
        }

        // quillon.loader names loader.gif beside the program; the build puts the drawn one there.
        function test_programLoader() {
            verify(storageFolders.sameBytes(storageFolders.programLoader, ":/loader.gif"),
                   storageFolders.programLoader)
        }
    }
}
