import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 900
    height: 560
    color: "#10233C"

    readonly property url bands: Qt.resolvedUrl("data/bands-1920x1080.png")
    // The small picture as the evidence screen passes snapshots: a data URL.
    readonly property string smallDataUrl: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAMgAAAB4CAIAAAA48Cq8AAABVklEQVR42u3SQQ0AAAgEIINdWOMYywrONxsRqEk4SnNVuoglllhiiSUWYoklllhiiYVYYoklllhiIZZYYokllliIJZZYYoklFmKJJZZYYomFWGKJJZZYYiGWWGKJJZZYiCWWWGKJJRZiiSWWWGKJhVhiiSWWWGIhllhiiSWWWIglllhiiSUWYoklllhiiYUuYoklllhiiYVYYoklllhiIZZYYokllliIJZZYYoklFmKJJZZYYomFWGKJJZZYYiGWWGKJJZZYiCWWWGKJJRZiiSWWWGKJhVhiiSWWWGIhllhiiSWWWIglllhiiSUWYoklllhiiYVYYoklllhiIZZYYoklllhiGSOWWGKJJZZYiCWWWGKJJRZiiSWWWGKJhVhiiSWWWGIhllhiiSWWWIglllhiiSUWYoklllhiiYVYYoklllhiIZZYYokllliIJZZYYoklFmJ9LIJi42RVcur1AAAAAElFTkSuQmCC"
    readonly property string brokenDataUrl: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA"
    // The colours of the large picture's 240-pixel bands, left to right.
    readonly property var bandColours: ["#C83C3C", "#3CA03C", "#3C5AC8", "#DCC83C",
                                        "#A03CC8", "#3CC8C8", "#F08C28", "#787878"]

    Component {
        id: viewerComponent
        QuillonUi.CustomImage {
            x: 10
            y: 10
            title: "Evidence Snapshot:"
        }
    }

    ThemeCase {
        name: "CustomImage"

        property var viewer: null

        function cleanup() {
            if (viewer) {
                viewer.destroy()
                viewer = null
            }
        }

        // A viewer as the evidence screen lays it out: its own width, a fixed height.
        function makeViewer(source, properties) {
            const settings = Object.assign({ height: 420 }, properties || {})
            const made = viewerComponent.createObject(root, settings)
            verify(made, "created")
            if (settings.width === undefined)
                made.width = Qt.binding(() => made.implicitWidth)
            viewer = made
            if (source !== undefined) {
                viewer.source = source
                tryVerify(() => image().status !== Image.Loading
                                 && image().status !== Image.Null, 5000, "loaded")
            }
            return viewer
        }

        function image() { return findChild(viewer, "customImageImage") }
        function view() { return findChild(viewer, "imageFlickable") }
        function button(name) {
            const found = findChild(viewer, name + "Button")
            verify(found, name)
            return found
        }
        function click(name) {
            const b = button(name)
            mouseClick(b, b.width / 2, b.height / 2)
        }

        function test_largePicture() {
            makeViewer(root.bands)
            compare(image().status, Image.Ready)
            compare(viewer.viewerHeight, 384)
            fuzzyCompare(viewer.fittedImageScale, 368 / 1080, 1e-9)
            fuzzyCompare(viewer.implicitWidth, 670.2, 0.05)
            compare(view().height, 384)
            // The layout gives the view whole pixels: 670 of the 670.2.
            fuzzyCompare(image().scale, 368 / 1080, 5e-4, "the automatic fit agrees")
            verify(view().fitToScreenActive)
            fuzzyCompare(view().minZoom, image().scale, 1e-9)
            const image0 = grabScene()
            keep(image0, "customimage-large-fitted.png")
            // The whole picture shows: its first and last bands inside the frame.
            const v = view()
            expectPixel(image0, v, 12, 192, root.bandColours[0], "first band")
            expectPixel(image0, v, v.width - 12, 192, root.bandColours[7], "last band")
            expectPixel(image0, v, v.width / 2, 1, "#071426", "frame fill above the picture")
            expectPixel(image0, v, v.width / 2, 0, "#315783", "frame border")
        }

        function test_smallPicture() {
            makeViewer(root.smallDataUrl)
            compare(image().status, Image.Ready)
            compare(image().scale, 1, "never enlarged")
            compare(view().minZoom, 1)
            compare(viewer.implicitWidth, 320, "the viewer's least width")
            click("zoomOut")
            compare(image().scale, 1, "zoom out keeps it")
            compare(image().x, 8, "at the left margin")
            compare(image().y, Math.round((view().height - 120) / 2), "centred vertically")
            const shot = grabScene()
            keep(shot, "customimage-small.png")
            expectPixel(shot, image(), 50, 60, "#C83C3C", "left half")
            expectPixel(shot, image(), 150, 60, "#3CA03C", "right half")
        }

        function test_zoomSteps() {
            makeViewer(root.smallDataUrl, { width: 600 })
            const steps = [1.1, 1.21, 1.331, 1.4641, 1.61051, 1.771561, 1.9487171, 2.14358881]
            for (let i = 0; i < steps.length; ++i) {
                click("zoomIn")
                fuzzyCompare(image().scale, steps[i], 1e-6, "step " + (i + 1))
            }
            click("zoomIn")
            fuzzyCompare(image().scale, 2.14358881, 1e-6, "a ninth click changes nothing")
            verify(!view().fitToScreenActive)
            keep(grabScene(), "customimage-zoomed.png")
            // Below the last fit's scale once, then back to it.
            view().minZoom = 2
            click("zoomOut")
            fuzzyCompare(image().scale, 1.929229929, 1e-6, "one step below minZoom")
            click("zoomOut")
            compare(image().scale, 2, "back to minZoom")
        }

        function test_resizeAfter_data() {
            return [
                { tag: "zoom in", act: "zoomIn", refits: false },
                { tag: "zoom out", act: "zoomOut", refits: false },
                { tag: "fit to screen", act: "fit", refits: true },
                { tag: "new source", act: "source", refits: true }
            ]
        }

        function test_resizeAfter(data) {
            makeViewer(root.bands, { width: 700 })
            click("zoomIn")
            click("zoomIn")
            if (data.act === "source") {
                viewer.source = root.smallDataUrl
                tryCompare(image(), "status", Image.Ready)
                viewer.source = root.bands
                tryCompare(image(), "status", Image.Ready)
                verify(view().fitToScreenActive, "a new source starts fitted")
            } else {
                click(data.act)
            }
            const before = image().scale
            viewer.height = 300
            viewer.width = 560
            if (data.refits) {
                const fit = Math.min((view().width - 16) / 1920, (view().height - 16) / 1080)
                fuzzyCompare(image().scale, fit, 1e-6, "refitted")
                verify(Math.abs(image().scale - before) > 0.01, "the scale changed")
            } else {
                compare(image().scale, before, "the scale is kept")
                verify(view().contentX <= view().contentWidth - view().width,
                       "brought back into bounds")
            }
        }

        function test_viewerHeight_data() {
            return [
                { tag: "height 0 uses the implicit height", height: 0, expected: 384 },
                { tag: "height 200 gives the floor", height: 200, expected: 260 },
                { tag: "height 296", height: 296, expected: 260 },
                { tag: "height 500", height: 500, expected: 464 }
            ]
        }

        function test_viewerHeight(data) {
            makeViewer(undefined, { height: data.height, width: 400 })
            compare(viewer.viewerHeight, data.expected)
            compare(viewer.fittedImageScale, 1, "nothing loaded")
            compare(viewer.implicitWidth, 640)
        }

        function test_brokenPicture() {
            makeViewer(root.brokenDataUrl, { width: 320 })
            compare(image().status, Image.Error)
            compare(viewer.implicitWidth, 640)
            compare(viewer.fittedImageScale, 1)
            const message = findChild(viewer, "customImageError")
            verify(message.visible)
            compare(message.text, "Unable to load preview. Select the evidence again to retry.")
            compare(message.width, view().width - 24)
            const centre = message.mapToItem(view(), message.width / 2, message.height / 2)
            fuzzyCompare(centre.x, view().width / 2, 1, "centred across")
            fuzzyCompare(centre.y, view().height / 2, 1, "centred down")
            verify(message.lineCount > 1, "wrapped in a narrow viewer")
            const shot = grabScene()
            keep(shot, "customimage-broken.png")
            expectTextColour(shot, message, Qt.rect(0, 0, message.width, message.height),
                             "#F9C712", "message")
            click("zoomIn")
            compare(view().fitToScreenActive, false, "the buttons stay usable")
            viewer.source = root.smallDataUrl
            tryCompare(image(), "status", Image.Ready)
            verify(!message.visible, "another source clears it")
        }

        // The centred group runs under a long caption before its ellipsis.
        function test_header() {
            makeViewer(root.smallDataUrl, { width: 320 })
            viewer.title = "Evidence Snapshot of the selected acquisition's first page"
            const first = button("zoomIn")
            const last = button("fit")
            compare(first.mapToItem(viewer, 0, 0).x, 116)
            compare(last.mapToItem(viewer, last.width, 0).x, 204)
            const caption = findChild(viewer, "customImageTitle")
            compare(caption.width, 220)
            verify(caption.truncated, "ends with an ellipsis")
            keep(grabScene(), "customimage-header-320.png")
        }

        function test_icons_data() {
            return [
                { tag: "zoom in", name: "zoomIn", tip: "Zoom In" },
                { tag: "zoom out", name: "zoomOut", tip: "Zoom Out" },
                { tag: "fit", name: "fit", tip: "Fit to Screen" }
            ]
        }

        function test_icons(data) {
            makeViewer(root.smallDataUrl, { width: 400 })
            mouseMove(root, 880, 540)
            const b = button(data.name)
            verify(b.isImage)
            compare(b.ToolTip.text, data.tip)
            const icon = findChild(b, "webToolButtonIcon")
            tryCompare(icon, "status", Image.Ready)
            const iconArea = Qt.rect(0, 0, 16, 16)
            let shot = grabScene()
            keep(shot, "customimage-icon-" + data.name + ".png")
            expectTextColour(shot, icon, iconArea, "#D8E5F7", "drawn at rest")
            mouseMove(b, b.width / 2, b.height / 2)
            tryCompare(b, "hovered", true)
            shot = grabScene()
            keep(shot, "customimage-icon-" + data.name + "-hovered.png")
            expectTextColour(shot, icon, iconArea, "#F9C712", "tinted under the pointer")
            expectPixel(shot, b, 14, 4, "#284A79", "highlight square")
        }

        // Zooming a wide picture keeps the content point at the view's centre.
        function test_zoomKeepsCentre() {
            makeViewer(root.bands, { width: 700 })
            const v = view()
            click("zoomIn")
            click("zoomIn")
            click("zoomIn")
            v.contentX = (v.contentWidth - v.width) / 2
            const centre = (v.contentX + v.width / 2) / image().scale
            let shot = grabScene()
            const before = pixelAt(shot, v, v.width / 2, v.height / 2)
            click("zoomIn")
            fuzzyCompare((v.contentX + v.width / 2) / image().scale, centre, 1.5,
                         "the same point of the picture at the centre")
            shot = grabScene()
            keep(shot, "customimage-zoom-centre.png")
            expectPixel(shot, v, v.width / 2, v.height / 2, before, "the same band")
        }

        function test_narrowPictureNotShifted() {
            makeViewer(root.smallDataUrl, { width: 700 })
            click("zoomIn")
            click("zoomIn")
            compare(view().contentX, 0, "fits the width: not shifted")
        }

        // Two fingers spread on the picture: the scale follows, fit mode stays
        // on, so the next resize refits.
        function test_pinch() {
            makeViewer(root.bands, { width: 700 })
            const v = view()
            const pinchArea = findChild(viewer, "customImagePinch")
            verify(pinchArea.enabled)
            const before = image().scale
            const y = v.height / 2
            const touch = touchEvent(v)
            // The pinch starts once both fingers have moved past the drag threshold.
            touch.press(0, v, 330, y).press(1, v, 370, y).commit()
            for (let step = 1; step <= 15; ++step)
                touch.move(0, v, 330 - 20 * step, y).move(1, v, 370 + 20 * step, y).commit()
            touch.release(0, v, 30, y).release(1, v, 670, y).commit()
            verify(image().scale > before * 1.5, "enlarged to " + image().scale)
            verify(v.interactive, "panning again once the pinch ended")
            verify(v.fitToScreenActive, "fit mode stays on")
            keep(grabScene(), "customimage-pinched.png")
            viewer.height = 400
            fuzzyCompare(image().scale, Math.min((v.width - 16) / 1920, (v.height - 16) / 1080),
                         1e-6, "the resize refits")
        }
    }
}
