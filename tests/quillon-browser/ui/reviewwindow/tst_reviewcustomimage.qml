import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 700
    height: 600
    color: "#10213A"

    property Item viewer: null

    Component {
        id: viewerComponent
        CustomImage {
            x: 20
            y: 20
            width: 640
            height: 520
        }
    }

    SignalSpy {
        id: downloads
        signalName: "downloadRequested"
    }

    ThemeCase {
        name: "CustomImage"

        // The view of a 640 x 520 viewer: 612 x 456 inside the frame's 8-px margins.
        readonly property size view: Qt.size(612, 456)
        readonly property color surface: "#071426"
        readonly property color border: "#315783"

        function makeViewer(source) {
            viewer = createTemporaryObject(viewerComponent, root)
            verify(viewer)
            downloads.target = viewer
            downloads.clear()
            if (source !== undefined) {
                viewer.source = source
                tryCompare(viewer, "status", Image.Ready, 5000)
            }
            waitForRendering(viewer)
            return viewer
        }

        function part(name) {
            const item = findChild(viewer, name)
            verify(item, name)
            return item
        }

        function flick() {
            return part("customImageFlickable")
        }

        function media() {
            return part("customImageMedia")
        }

        function click(name) {
            const button = part(name)
            mouseClick(button, button.width / 2, button.height / 2)
        }

        function settled() {
            tryCompare(flick(), "moving", false, 5000)
        }

        // The point of the picture (in its own pixels) that the grab shows at the view's
        // centre, read from the picture's colours.
        function pointAtCentre(width, height) {
            const v = flick()
            const colour = pixelAt(grabScene(), v, v.width / 2, v.height / 2)
            return Qt.point(colour.r * (width - 1), colour.g * (height - 1))
        }

        function expectCentreKept(before, after, width, height, what) {
            // Two colour steps of the picture's gradient, either way.
            const slack = 2 * Math.max(width, height) / 255
            verify(Math.abs(after.x - before.x) <= slack,
                   what + ": x " + before.x + " stays, now " + after.x)
            verify(Math.abs(after.y - before.y) <= slack,
                   what + ": y " + before.y + " stays, now " + after.y)
        }

        function test_toolbar() {
            makeViewer(pictures.picture(120, 80))
            const names = ["customImageZoomInButton", "customImageZoomOutButton",
                           "customImageFitButton", "customImageDownloadButton"]
            const tips = ["Zoom In", "Zoom Out", "Fit to Screen", "Download"]
            const icons = ["qrc:/svg/zoom_in", "qrc:/svg/zoom_out", "qrc:/svg/fit",
                           "qrc:/svg/download"]
            const image = grabScene()
            let left = -1
            for (let i = 0; i < names.length; ++i) {
                const button = part(names[i])
                compare(Qt.size(button.width, button.height), Qt.size(28, 28), names[i])
                compare(button.ToolTip.text, tips[i])
                compare(String(button.source), icons[i])
                const icon = button.contentItem.children[0]
                compare(icon.status, Image.Ready, names[i] + " icon loaded from " + icons[i])
                const x = button.mapToItem(viewer, 0, 0).x
                verify(x > left, names[i] + " follows the one before")
                if (i > 0)
                    compare(x - left, 30, "28 wide, 2 apart")
                left = x
                if (i < 3)
                    expectTextColour(image, button, Qt.rect(6, 6, 16, 16), "#D8E5F7", names[i])
            }
            // The row is centred in the strip above the viewport.
            const first = part(names[0]).mapToItem(viewer, 0, 0)
            compare(first.x, (viewer.width - 4 * 28 - 3 * 2) / 2)
            compare(part("customImageViewport").mapToItem(viewer, 0, 0).y, 36)
            keep(image, "customimage-toolbar.png")
        }

        function test_toolTip_data() {
            return [{ tag: "zoom in", name: "customImageZoomInButton", text: "Zoom In" },
                    { tag: "zoom out", name: "customImageZoomOutButton", text: "Zoom Out" },
                    { tag: "fit", name: "customImageFitButton", text: "Fit to Screen" },
                    { tag: "download", name: "customImageDownloadButton", text: "Download" }]
        }
        function test_toolTip(data) {
            makeViewer(pictures.picture(120, 80))
            viewer.downloadPath = "/cases/shot.png"
            const button = part(data.name)
            let tip = null
            for (let i = 0; i < button.data.length; ++i) {
                if (button.data[i].objectName === "rrToolTip")
                    tip = button.data[i]
            }
            verify(tip, "the button's tool tip")
            tip.delay = 0
            mouseMove(button, 14, 14)
            tryCompare(tip, "opened", true)
            compare(tip.text, data.text)
            const image = grabScene()
            keep(image, "customimage-tooltip-" + data.tag.replace(" ", "-") + ".png")
            verify(tip.y >= button.height, "below the button")
            mouseMove(root, 5, 590)
            tryCompare(tip, "visible", false)
        }

        function test_fitted_data() {
            return [
                // Smaller than the view: 100 %, centred; no zoom out below it.
                { tag: "small", width: 120, height: 80, scale: 1, x: 246, y: 188 },
                // The width limits it: 8 px free left and right.
                { tag: "wide", width: 2400, height: 1600, scale: 596 / 2400, x: 8, y: 29 },
                // The height limits it: 8 px free above and below.
                { tag: "tall", width: 600, height: 2000, scale: 440 / 2000, x: 240, y: 8 }
            ]
        }
        function test_fitted(data) {
            makeViewer(pictures.picture(data.width, data.height))
            const v = flick()
            const m = media()
            compare(Qt.size(v.width, v.height), view)
            compare(Qt.size(m.width, m.height), Qt.size(data.width, data.height))
            fuzzyCompare(m.scale, data.scale, 1e-9)
            fuzzyCompare(v.minZoom, data.scale, 1e-9)
            verify(v.fitToScreenActive)
            compare(Qt.point(m.x, m.y), Qt.point(data.x, data.y))
            verify(!part("customImageVerticalScrollBar").visible)
            verify(!part("customImageHorizontalScrollBar").visible)

            const image = grabScene()
            keep(image, "customimage-fit-" + data.tag + ".png")
            const shown = Qt.size(data.width * data.scale, data.height * data.scale)
            // The picture's corners, and the frame's surface just outside them.
            expectPixel(image, v, data.x + 1, data.y + 1, Qt.rgba(0, 0, pictures.blue / 255, 1),
                        "top left corner")
            expectPixel(image, v, data.x + shown.width - 1, data.y + shown.height - 1,
                        Qt.rgba(1, 1, pictures.blue / 255, 1), "bottom right corner")
            expectPixel(image, v, data.x - 2, data.y + 2, surface, "left of the picture")
            expectPixel(image, v, data.x + 2, data.y - 2, surface, "above the picture")
            expectPixel(image, v, data.x + shown.width + 1, data.y + 2, surface,
                        "right of the picture")
            expectPixel(image, v, data.x + 2, data.y + shown.height + 1, surface,
                        "below the picture")

            click("customImageZoomOutButton")
            fuzzyCompare(m.scale, data.scale, 1e-9, "no zoom out below the fit")
            verify(!v.fitToScreenActive)
        }

        function test_zoomInStopsPastMaximum() {
            makeViewer(pictures.picture(2400, 1600))
            const m = media()
            let steps = 0
            for (let last = -1; m.scale !== last && steps < 40; ++steps) {
                last = m.scale
                click("customImageZoomInButton")
            }
            verify(m.scale >= 3 && m.scale < 3.3, "stops past 3, below 3.3: " + m.scale)
            const stop = m.scale
            click("customImageZoomInButton")
            compare(m.scale, stop, "no step once past 3")
            verify(!flick().fitToScreenActive)
            settled()
            keep(grabScene(), "customimage-zoomed-most.png")
        }

        function test_zoomOutOvershootsThenStopsAtMinimum() {
            makeViewer(pictures.picture(2400, 1600))
            const v = flick()
            const m = media()
            const fit = m.scale
            click("customImageZoomInButton")
            fuzzyCompare(m.scale, fit * 1.1, 1e-9)
            click("customImageZoomOutButton")
            fuzzyCompare(m.scale, fit * 1.1 * 0.9, 1e-9)
            verify(m.scale < v.minZoom, "one step below the minimum")
            click("customImageZoomOutButton")
            compare(m.scale, v.minZoom, "the minimum exactly")
            compare(v.minZoom, fit)
        }

        function test_minimumBeforeFirstFit_data() {
            return [{ tag: "no source" },
                    { tag: "broken", source: pictures.broken },
                    { tag: "missing", source: pictures.missing }]
        }
        function test_minimumBeforeFirstFit(data) {
            makeViewer()
            if (data.source !== undefined) {
                viewer.source = data.source
                tryCompare(viewer, "status", Image.Error, 5000)
            }
            const v = flick()
            const m = media()
            compare(v.minZoom, 0.1)
            viewer.fitToScreen()
            compare(m.scale, 1, "a fit does nothing without a picture")
            let scale = 1
            for (let i = 0; i < 22; ++i) {
                click("customImageZoomOutButton")
                scale *= 0.9
                fuzzyCompare(m.scale, scale, 1e-9)
            }
            verify(m.scale < 0.1)
            click("customImageZoomOutButton")
            compare(m.scale, 0.1)
            click("customImageZoomInButton")
            fuzzyCompare(m.scale, 0.11, 1e-9)
        }

        function test_unloadablePictureDrawsNothing_data() {
            return [{ tag: "broken", source: pictures.broken },
                    { tag: "missing", source: pictures.missing }]
        }
        function test_unloadablePictureDrawsNothing(data) {
            makeViewer(pictures.picture(2400, 1600))
            viewer.source = data.source
            tryCompare(viewer, "status", Image.Error, 5000)
            const v = flick()
            const image = grabScene()
            keep(image, "customimage-error-" + data.tag + ".png")
            for (let y = 4; y < v.height; y += 24) {
                for (let x = 4; x < v.width; x += 24)
                    expectPixel(image, v, x, y, surface, "nothing drawn")
            }
            verify(!part("customImageVerticalScrollBar").visible)
            verify(!part("customImageHorizontalScrollBar").visible)
            verify(!part("customImagePinch").enabled)
        }

        function test_newPictureStartsFitted() {
            makeViewer(pictures.picture(2400, 1600))
            click("customImageZoomInButton")
            click("customImageZoomInButton")
            verify(!flick().fitToScreenActive)
            viewer.source = pictures.picture(600, 2000)
            tryCompare(viewer, "status", Image.Ready, 5000)
            fuzzyCompare(media().scale, 440 / 2000, 1e-9)
            fuzzyCompare(flick().minZoom, 440 / 2000, 1e-9)
            verify(flick().fitToScreenActive)
        }

        function test_fullZoom() {
            makeViewer(pictures.picture(2400, 1600))
            viewer.zoomFull()
            compare(media().scale, 1)
            verify(!flick().fitToScreenActive)
            viewer.fitToScreen()
            fuzzyCompare(media().scale, 596 / 2400, 1e-9)
            verify(flick().fitToScreenActive)
        }

        function test_resize_data() {
            return [{ tag: "after zoom in", zoom: "in", keeps: true },
                    { tag: "after zoom out", zoom: "out", keeps: true },
                    { tag: "after full zoom", zoom: "full", keeps: true },
                    { tag: "after fit", zoom: "fit", keeps: false },
                    { tag: "after zoom and fit", zoom: "in fit", keeps: false }]
        }
        function test_resize(data) {
            makeViewer(pictures.picture(2400, 1600))
            for (const action of data.zoom.split(" ")) {
                if (action === "in")
                    click("customImageZoomInButton")
                else if (action === "out")
                    click("customImageZoomOutButton")
                else if (action === "full")
                    viewer.zoomFull()
                else
                    click("customImageFitButton")
            }
            const before = media().scale
            viewer.height = 300
            // The view is now 612 x 236.
            if (data.keeps)
                compare(media().scale, before)
            else
                fuzzyCompare(media().scale, 220 / 1600, 1e-9, "fitted again, by the height")
            viewer.width = 440
            viewer.height = 560
            // Now 412 x 496.
            if (data.keeps)
                compare(media().scale, before)
            else
                fuzzyCompare(media().scale, 396 / 2400, 1e-9, "fitted again, by the width")
        }

        // A view with no room yet keeps the picture's scale positive and fits once it has some.
        function test_fitWaitsForRoom() {
            makeViewer()
            viewer.width = 20
            viewer.source = pictures.picture(2400, 1600)
            tryCompare(viewer, "status", Image.Ready, 5000)
            verify(media().scale > 0, "not mirrored: " + media().scale)
            verify(flick().minZoom > 0)
            verify(flick().fitToScreenActive)
            viewer.width = 640
            fuzzyCompare(media().scale, 596 / 2400, 1e-9)
        }

        function test_downloadButton_data() {
            return [{ tag: "no path", path: "", enabled: false, opacity: 0.45 },
                    { tag: "path", path: "/cases/Evidences/E 1/shot \"ü\" 'x'.png", enabled: true,
                      opacity: 1 }]
        }
        function test_downloadButton(data) {
            makeViewer(pictures.picture(120, 80))
            viewer.downloadPath = data.path
            const button = part("customImageDownloadButton")
            compare(button.enabled, data.enabled)
            compare(button.opacity, data.opacity)
            mouseMove(root, 5, 590)
            const image = grabScene()
            keep(image, "customimage-download-" + data.tag.replace(" ", "-") + ".png")
            const icon = Qt.rgba(0xD8 / 255, 0xE5 / 255, 0xF7 / 255, data.opacity)
            expectColourIn(image, button, Qt.rect(6, 6, 16, 16), over(root.color, icon),
                           "icon at its opacity")
            click("customImageDownloadButton")
            if (data.enabled) {
                compare(downloads.count, 1)
                compare(downloads.signalArguments[0][0], data.path)
            } else {
                wait(0)
                compare(downloads.count, 0)
            }
        }

        function test_scrollBarsInGutters() {
            makeViewer(pictures.picture(2400, 1600))
            for (let i = 0; i < 8; ++i)
                click("customImageZoomInButton")
            settled()
            const v = flick()
            const frame = part("customImageFrame")
            const port = part("customImageViewport")
            const vertical = part("customImageVerticalScrollBar")
            const horizontal = part("customImageHorizontalScrollBar")
            tryVerify(() => vertical.visible && horizontal.visible, 5000, "both bars shown")
            const at = item => item.mapToItem(port, 0, 0)
            compare(at(frame).x + frame.width, port.width - 12)
            compare(at(frame).y + frame.height, port.height - 12)
            compare(Qt.rect(at(vertical).x, at(vertical).y, vertical.width, vertical.height),
                    Qt.rect(port.width - 12, at(v).y, 12, v.height))
            compare(Qt.rect(at(horizontal).x, at(horizontal).y, horizontal.width,
                            horizontal.height),
                    Qt.rect(at(v).x, port.height - 12, v.width, 12))

            const image = grabScene()
            keep(image, "customimage-scrollbars.png")
            // The picture fills the view but stops inside the frame's border.
            expectColourIn(image, v, Qt.rect(v.width / 2, v.height / 2, 2, 2),
                           Qt.rgba(0.5, 0.5, pictures.blue / 255, 1), "picture in view")
            expectPixel(image, frame, frame.width - 1, frame.height / 2, border, "right border")
            expectPixel(image, frame, frame.width / 2, frame.height - 1, border, "bottom border")
            expectPixel(image, frame, frame.width - 4, frame.height / 2, surface,
                        "the frame's margin beside the view")
            expectColourIn(image, vertical, Qt.rect(0, 0, 12, vertical.height), "#4F6F9A",
                           "vertical thumb")
            expectColourIn(image, horizontal, Qt.rect(0, 0, horizontal.width, 12), "#4F6F9A",
                           "horizontal thumb")
        }

        // From the fit, where the picture stands 29 px below the view's top, straight to 100 %.
        function test_fullZoomKeepsCentre() {
            makeViewer(pictures.picture(2400, 1600))
            const before = pointAtCentre(2400, 1600)
            viewer.zoomFull()
            settled()
            keep(grabScene(), "customimage-full-zoom.png")
            expectCentreKept(before, pointAtCentre(2400, 1600), 2400, 1600, "full zoom")
        }

        function test_zoomKeepsCentre() {
            makeViewer(pictures.picture(2400, 1600))
            const v = flick()
            for (let i = 0; i < 5; ++i)
                click("customImageZoomInButton")
            settled()
            // Away from the middle, so that keeping the centre shows.
            v.contentX = 300
            v.contentY = 100
            let before = pointAtCentre(2400, 1600)
            for (let i = 0; i < 3; ++i)
                click("customImageZoomInButton")
            settled()
            expectCentreKept(before, pointAtCentre(2400, 1600), 2400, 1600, "zoom in")
            before = pointAtCentre(2400, 1600)
            click("customImageZoomOutButton")
            settled()
            expectCentreKept(before, pointAtCentre(2400, 1600), 2400, 1600, "zoom out")
        }

        // Two fingers on the view, from `from` to `to` px either side of the centre. The window
        // hands on touch moves once a frame, so each step waits for one.
        function pinch(touch, centre, from, to) {
            const v = flick()
            const steps = 12
            for (let step = 1; step <= steps; ++step) {
                const half = from + (to - from) * step / steps
                touch.move(0, v, centre.x - half, centre.y).move(1, v, centre.x + half, centre.y)
                     .commit()
                verify(waitForRendering(v), "a frame after step " + step)
            }
        }

        function press(centre, half) {
            const v = flick()
            const touch = touchEvent(v)
            touch.press(0, v, centre.x - half, centre.y).press(1, v, centre.x + half, centre.y)
                 .commit()
            return touch
        }

        function release(touch, centre, half) {
            const v = flick()
            touch.release(0, v, centre.x - half, centre.y).release(1, v, centre.x + half, centre.y)
                 .commit()
        }

        function test_pinch_data() {
            return [{ tag: "spread far", zoomIns: 3, from: 10, to: 300, scale: 2 },
                    { tag: "squeeze", zoomIns: 0, from: 280, to: 5, scale: 0.1 },
                    { tag: "spread a little", zoomIns: 0, from: 60, to: 90 }]
        }
        function test_pinch(data) {
            makeViewer(pictures.picture(2400, 1600))
            const v = flick()
            for (let i = 0; i < data.zoomIns; ++i)
                click("customImageZoomInButton")
            settled()
            const fitMode = v.fitToScreenActive
            const start = media().scale
            const before = pointAtCentre(2400, 1600)
            const centre = Qt.point(v.width / 2, v.height / 2)
            const touch = press(centre, data.from)
            pinch(touch, centre, data.from, data.to)
            release(touch, centre, data.to)
            if (data.scale !== undefined) {
                fuzzyCompare(media().scale, data.scale, 1e-9, "held at the pinch's limit")
            } else {
                verify(media().scale > start * 1.2 && media().scale < start * 1.8,
                       "scaled with the fingers: " + media().scale)
            }
            verify(v.interactive, "panning again once the pinch ended")
            compare(v.fitToScreenActive, fitMode, "a pinch leaves the fit mode as it was")
            settled()
            keep(grabScene(), "customimage-pinch-" + data.tag.replace(/ /g, "-") + ".png")
            if (media().scale > start)
                expectCentreKept(before, pointAtCentre(2400, 1600), 2400, 1600, "pinch")
        }

        // The view follows two fingers that move together, once they pinch.
        function test_pinchPansWithFingers() {
            makeViewer(pictures.picture(2400, 1600))
            for (let i = 0; i < 10; ++i)
                click("customImageZoomInButton")
            settled()
            const v = flick()
            v.contentX = 600
            v.contentY = 400
            let centre = Qt.point(v.width / 2, 150)
            const touch = press(centre, 40)
            pinch(touch, centre, 40, 60)
            verify(!v.interactive, "pinching")
            const before = Qt.point(v.contentX, v.contentY)
            const scale = media().scale
            for (let step = 1; step <= 10; ++step) {
                centre.y += 12
                touch.move(0, v, centre.x - 60, centre.y).move(1, v, centre.x + 60, centre.y)
                     .commit()
                verify(waitForRendering(v))
            }
            compare(media().scale, scale, "the same distance, the same scale")
            fuzzyCompare(v.contentY, before.y - 120, 1, "the view moved with the fingers")
            fuzzyCompare(v.contentX, before.x, 1)
            release(touch, centre, 60)
        }

        function test_wheelScrollsWithinEdges() {
            makeViewer(pictures.picture(2400, 1600))
            for (let i = 0; i < 4; ++i)
                click("customImageZoomInButton")
            settled()
            const v = flick()
            const scale = media().scale
            v.contentY = 0
            mouseWheel(v, v.width / 2, v.height / 2, 0, -120)
            tryVerify(() => v.contentY > 0, 5000, "the wheel scrolls down")
            settled()
            compare(media().scale, scale, "the wheel does not zoom")
            for (let i = 0; i < 40; ++i)
                mouseWheel(v, v.width / 2, v.height / 2, 0, -480)
            settled()
            fuzzyCompare(v.contentY, v.contentHeight - v.height, 1, "stopped at the bottom edge")
            compare(media().scale, scale)
        }

        function test_dragPansWithinEdges() {
            makeViewer(pictures.picture(2400, 1600))
            for (let i = 0; i < 8; ++i)
                click("customImageZoomInButton")
            settled()
            const v = flick()
            v.contentX = 200
            v.contentY = 200
            mouseDrag(v, 300, 300, -120, -80)
            settled()
            verify(v.contentX > 200 && v.contentY > 200, "dragged to " + v.contentX + ", "
                   + v.contentY)
            mouseDrag(v, 100, 100, 500, 400)
            settled()
            compare(Qt.point(v.contentX, v.contentY), Qt.point(0, 0), "stopped at the edges")
        }
    }
}
