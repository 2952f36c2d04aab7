import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The evidence file preview over the real evidence model's rows of a file of every kind: which
// viewer it makes, what it shows instead, and what leaves it as a signal.
Item {
    id: host

    width: 800
    height: 600

    Component {
        id: previewComponent
        EvidenceFilePreview {
            anchors.fill: parent
            reviewModel: evidenceModel
        }
    }

    ThemeCase {
        id: testCase

        name: "EvidenceFilePreview"

        property var preview: null

        SignalSpy { id: downloads; target: testCase.preview; signalName: "downloadRequested" }
        SignalSpy { id: prints; target: testCase.preview; signalName: "openPdfRequested" }

        function cleanup() {
            preview = null
            downloads.clear()
            prints.clear()
        }

        function row(name, changes) {
            let copy = Object.assign({}, previewFiles[name])
            verify(copy.name === name, name + " listed")
            for (const key in changes)
                copy[key] = changes[key]
            return copy
        }

        function make(file, properties) {
            let settings = { file: file }
            for (const key in properties)
                settings[key] = properties[key]
            preview = createTemporaryObject(previewComponent, host, settings)
            verify(preview)
            return preview
        }

        function viewer() {
            return findChild(preview, "evidencePreviewLoader").item
        }

        function placeholder() {
            for (let i = 0; i < preview.children.length; ++i) {
                const child = preview.children[i]
                if (child.text !== undefined && child.font !== undefined
                        && child.wrapMode === Text.Wrap && child.font.pixelSize === 13)
                    return child
            }
            return null
        }

        function test_kinds_data() {
            const unsupported = "Preview is not available for this file type. You can save the "
                                + "original file using the download button."
            return [
                { tag: "image", name: "picture.png", viewer: "downloadPath", picture: true },
                { tag: "video", name: "clip.mp4", viewer: "currentFile" },
                { tag: "pdf", name: "document.pdf", viewer: "active", web: true },
                { tag: "mhtml", name: "page.mhtml", viewer: "active", web: true },
                { tag: "text", name: "notes.txt", text: "first line\nsecond line" },
                { tag: "unsupported", name: "data.bin", error: unsupported },
                { tag: "kind in capitals", name: "document.pdf", changes: { kind: "PDF" },
                  error: unsupported },
                { tag: "unavailable image", name: "missing.png",
                  error: "This file is not available in the extracted acquisition." },
                { tag: "unavailable text", name: "notes.txt", changes: { available: false },
                  error: "This file is not available in the extracted acquisition." },
                { tag: "availability missing", name: "notes.txt",
                  changes: { available: undefined },
                  error: "This file is not available in the extracted acquisition." },
            ]
        }
        function test_kinds(data) {
            make(row(data.name, data.changes))
            compare(preview.previewError, data.error === undefined ? "" : data.error)
            const shown = viewer()
            if (data.viewer !== undefined) {
                verify(shown && shown[data.viewer] !== undefined, "the viewer of " + data.tag)
            } else if (data.text !== undefined) {
                compare(findChild(preview, "evidenceTextPreview").text, data.text)
                verify(!preview.textTruncated)
            } else {
                verify(!shown, "no viewer")
                verify(placeholder().visible)
                compare(placeholder().text, data.error)
            }
            if (data.picture) {
                tryCompare(shown, "status", Image.Ready, 10000)
                const media = findChild(shown, "customImageMedia")
                waitForRendering(media)
                expectPixel(grabScene(), media, media.width / 2, media.height / 2, "#00C000",
                            "the picture")
                compare(shown.downloadPath, previewFiles[data.name].path)
            }
            if (data.web) {
                tryVerify(() => shown.item !== null, 10000, "the web view made")
                compare(shown.item.sourcePath, previewFiles[data.name].path)
                compare(String(shown.item.sourceUrl), previewFiles[data.name].url)
                tryCompare(shown.item, "successfulPreviewUrl", previewFiles[data.name].url,
                           20000)
            }
            keep(grabScene(), "evidencefilepreview-" + data.tag.replace(/ /g, "-") + ".png")
        }

        function test_noFileShowsThePlaceholder() {
            make(null)
            verify(!viewer())
            compare(placeholder().text, "Select a file to preview")
            verify(placeholder().visible)
        }

        function test_inactiveShowsNothing() {
            make(previewFiles["picture.png"], { active: false })
            verify(!viewer())
            verify(!placeholder().visible)
            preview.active = true
            verify(viewer(), "made again")
        }

        function test_largeTextShowsItsBeginning() {
            make(previewFiles["large.log"])
            verify(preview.textTruncated)
            compare(preview.textContent.length, 1048576)
            const notice = "Preview limited to the first 1 MiB. The original file is unchanged."
            tryVerify(() => findChild(preview, "evidenceTextPreview") !== null)
            keep(grabScene(), "evidencefilepreview-large-text.png")
            let found = false
            const walk = item => {
                if (item.text === notice && item.visible)
                    found = true
                const children = item.children || []
                for (let i = 0; i < children.length; ++i)
                    walk(children[i])
            }
            walk(viewer())
            verify(found, "the notice shows")
        }

        function test_textReadErrorAndNoModel() {
            make(row("notes.txt", { path: previewFiles["notes.txt"].path + ".gone" }))
            compare(preview.previewError,
                    "The file is not an available text file of the selected evidence.")
            verify(!viewer())
            preview.reviewModel = null
            compare(preview.previewError, "")
            verify(!viewer())
            verify(!placeholder().visible, "nothing, no message")
        }

        function test_brokenImageKeepsItsViewer() {
            make(previewFiles["broken.png"])
            tryCompare(preview, "previewError", "The image could not be loaded.", 10000)
            verify(viewer(), "the viewer stays")
            const download = findChild(viewer(), "customImageDownloadButton")
            verify(download.enabled)
            mouseClick(download)
            compare(downloads.count, 1)
            compare(downloads.signalArguments[0][0], previewFiles["broken.png"].path)
        }

        function test_pdfPrintReachesTheHost() {
            make(previewFiles["document.pdf"])
            tryVerify(() => viewer().item !== null, 10000)
            tryCompare(viewer().item, "successfulPreviewUrl", previewFiles["document.pdf"].url,
                       20000)
            viewer().item.printRequested()
            compare(prints.count, 1)
            compare(prints.signalArguments[0][0], previewFiles["document.pdf"].url)
        }

        function test_anotherFileDestroysThePlayer() {
            make(previewFiles["clip.mp4"])
            let player = viewer()
            verify(player.currentFile !== "")
            verify(!player.isPlaying, "loaded, not started")
            player.togglePlayback()
            tryVerify(() => player.isPlaying, 10000)
            preview.file = previewFiles["picture.png"]
            // A destroyed object reads as null or as one without properties.
            tryVerify(() => !player || player.isPlaying === undefined, 5000, "the player went")
            verify(viewer().downloadPath !== undefined)
        }
    }
}
