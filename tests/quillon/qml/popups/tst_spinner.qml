import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 640
    height: 420
    color: "#10233C"

    // What the window behind receives while the spinner is open.
    MouseArea {
        id: behind
        anchors.fill: parent
        property int presses: 0
        onPressed: ++presses
    }

    // The controller as the spinner reads it: its status text.
    QtObject {
        id: standInController
        property string status: "Taking Acquisition"
    }

    // The controller's review window control: a close request starts the
    // closing, which ends once the review process is gone.
    Component {
        id: reviewComponent
        QtObject {
            property bool active: true
            property bool closing: false
            property int closeRequests: 0
            function requestClose() {
                ++closeRequests
                closing = true
            }
            function reviewEnded() {
                active = false
                closing = false
            }
        }
    }

    // The status line's text as plain text, to measure against.
    Text {
        id: plainProbe
        visible: false
        textFormat: Text.PlainText
        font.pixelSize: 12
    }

    SignalSpy {
        id: cancelSpy
        signalName: "cancelRequested"
    }

    ThemeCase {
        name: "Spinner"

        property var spinner: null

        function initTestCase() {
            contextProperties.publish("controller", standInController)
            contextProperties.publish("loader", "file://"
                                      + contextProperties.installedDataFolder + "/loader.gif")
        }

        function init() {
            root.width = 640
            root.height = 420
            // The window follows the root's size on a later turn.
            tryCompare(root.Overlay.overlay, "width", 640)
            tryCompare(root.Overlay.overlay, "height", 420)
            behind.presses = 0
            standInController.status = "Taking Acquisition"
        }

        function cleanup() {
            if (spinner) {
                spinner.destroy()
                spinner = null
            }
        }

        // As the main window does: created on demand with itself as parent, opened at once.
        function openSpinner(properties) {
            const component = Qt.createComponent("qrc:/Spinner.qml")
            compare(component.status, Component.Ready, component.errorString())
            spinner = component.createObject(root, properties || {})
            verify(spinner, "created")
            cancelSpy.target = spinner
            cancelSpy.clear()
            spinner.open()
            tryCompare(spinner, "opened", true)
            return spinner
        }

        function child(name) {
            const found = findChild(spinner.contentItem, name)
            verify(found, name)
            return found
        }

        function click(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function expectCentred(what) {
            const overlay = root.Overlay.overlay
            compare(spinner.parent, overlay, what + ": on the overlay")
            compare(spinner.x, Math.round((overlay.width - spinner.width) / 2), what + ": x")
            compare(spinner.y, Math.round((overlay.height - spinner.height) / 2), what + ": y")
        }

        function test_size_data() {
            return [
                { tag: "460 wide", width: 460, expected: 380 },
                { tag: "499 wide", width: 499, expected: 419 },
                { tag: "500 wide", width: 500, expected: 420 },
                { tag: "901 wide", width: 901, expected: 420 }
            ]
        }

        function test_size(data) {
            root.width = data.width
            tryCompare(root.Overlay.overlay, "width", data.width)
            openSpinner()
            compare(spinner.width, data.expected)
            const content = spinner.contentItem
            compare(spinner.height, content.implicitHeight + 18 + 22, "as high as its content")
            expectCentred(data.tag)
            keep(grabScene(), "spinner-" + data.width + ".png")
        }

        // Without properties: tile, heading and status line, nothing else; the
        // window behind is not dimmed.
        function test_plain() {
            openSpinner()
            verify(!child("cancelPreparationButton").visible, "no Cancel")
            verify(!child("closeReviewButton").visible, "no close-review button")
            const image = grabScene()
            keep(image, "spinner-plain.png")
            expectPixel(image, root, 10, 10, root.color, "not dimmed")
            const tile = child("spinnerTile")
            compare(tile.width, 52)
            compare(tile.height, 52)
            expectPixel(image, tile, 2, 26, "#142A4B", "tile")
            expectPixel(image, tile, 26, 0, "#315783", "tile border")
            const heading = child("spinnerHeading")
            compare(heading.text, "Processing")
            expectTextColour(image, heading, Qt.rect(0, 0, heading.width, heading.height),
                             "#EAF2FF", "heading")
            const status = child("spinnerStatus")
            compare(status.text, "Taking Acquisition")
            expectTextColour(image, status, Qt.rect(0, 0, status.width, status.height),
                             "#7FA2D0", "status")
            expectPixel(image, spinner.background, spinner.width / 2, 0, "#42699A", "border")
            expectPixel(image, spinner.background, 0, 0, root.color, "rounded corner")
            const indicator = findChild(spinner.contentItem, "busyIndicator")
            tryCompare(indicator, "status", Image.Ready)
            verify(indicator.playing, "plays while shown")
            compare(indicator.width, 36)
            spinner.close()
            tryCompare(spinner, "visible", false)
            verify(!indicator.playing, "stops once closed")
        }

        // The status follows the controller; without one it is empty.
        function test_status() {
            openSpinner()
            const status = child("spinnerStatus")
            standInController.status = "Closing Case"
            compare(status.text, "Closing Case")
            contextProperties.publish("controller", null)
            compare(status.text, "")
            contextProperties.publish("controller", standInController)
            compare(status.text, "Closing Case")
            // The controller's text quotes outside data: markup stays literal.
            standInController.status = "Importing <b>x</b>.zip"
            plainProbe.text = standInController.status
            fuzzyCompare(status.contentWidth, plainProbe.implicitWidth, 1, "shown literally")
            keep(grabScene(), "spinner-plain-status.png")
        }

        function test_cancel() {
            openSpinner({ cancellable: true })
            const cancel = child("cancelPreparationButton")
            verify(cancel.visible)
            compare(cancel.width, 110)
            compare(cancel.height, 32)
            keep(grabScene(), "spinner-cancellable.png")
            click(cancel)
            compare(cancelSpy.count, 1)
            verify(!cancel.enabled, "disabled once pressed")
            click(cancel)
            compare(cancelSpy.count, 1, "emitted once")
            verify(spinner.opened, "the popup stays")
            keep(grabScene(), "spinner-cancelled.png")
        }

        function test_review_data() {
            return [
                { tag: "cancellable", cancellable: true },
                { tag: "not cancellable", cancellable: false }
            ]
        }

        function test_review(data) {
            const review = createTemporaryObject(reviewComponent, root)
            standInController.status = "Browsing Acquisition"
            openSpinner({ cancellable: data.cancellable, reviewControl: review })
            const cancel = child("cancelPreparationButton")
            const close = child("closeReviewButton")
            const status = child("spinnerStatus")
            verify(!cancel.visible, "Cancel hidden during the review")
            verify(close.visible && close.enabled, "close-review button offered")
            compare(close.text, "Close review window")
            compare(close.Accessible.name, "Close review window")
            verify(close.width >= 180)
            verify(close.height >= 34)
            keep(grabScene(), "spinner-review-" + data.tag.replace(/ /g, "-") + ".png")
            click(close)
            compare(review.closeRequests, 1)
            verify(!close.enabled, "disabled while closing")
            compare(status.text, "Closing review window...")
            click(close)
            compare(review.closeRequests, 1, "asked once")
            keep(grabScene(), "spinner-review-closing-" + data.tag.replace(/ /g, "-") + ".png")
            review.reviewEnded()
            verify(!close.visible, "hidden once the review has ended")
            compare(status.text, "Browsing Acquisition")
            compare(cancel.visible, data.cancellable, "Cancel as the creator set it")
            compare(cancelSpy.count, 0)
        }

        // A long status wraps and the popup grows with it; over-long words
        // break anywhere. The controller's text is shown as it is.
        function test_longStatus() {
            openSpinner()
            const shortHeight = spinner.height
            const status = child("spinnerStatus")
            standInController.status = "Preparing Acquisition Review of "
                + "/home/investigator/cases/2026-0042/<b>acquisitions</b>/"
                + "a-very-long-folder-name-without-any-blanks-in-it-at-all-whatsoever"
            tryVerify(() => spinner.height > shortHeight, 5000, "the popup grew")
            verify(status.lineCount > 2, "wrapped onto " + status.lineCount + " lines")
            verify(status.contentWidth <= status.width)
            compare(spinner.height, spinner.contentItem.implicitHeight + 40)
            expectCentred("grown")
            keep(grabScene(), "spinner-long-status.png")
        }

        function test_stayOpen_data() {
            return [
                { tag: "Escape", act: "escape" },
                { tag: "press outside", act: "outside" }
            ]
        }

        function test_stayOpen(data) {
            openSpinner({ cancellable: true })
            if (data.act === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 20, 400)
            verify(spinner.opened, data.tag + " leaves it open")
            compare(behind.presses, 0, "the window behind took no press")
            compare(cancelSpy.count, 0)
        }

        // Started from another folder: no animation, an empty tile, the rest works.
        function test_missingAnimation() {
            openSpinner({ cancellable: true,
                          animationSource: "file:///nonexistent-folder/loader.gif" })
            const indicator = findChild(spinner.contentItem, "busyIndicator")
            tryCompare(indicator, "status", Image.Error)
            const image = grabScene()
            keep(image, "spinner-no-loader.png")
            const tile = child("spinnerTile")
            expectPixel(image, tile, 26, 26, "#142A4B", "empty tile")
            click(child("cancelPreparationButton"))
            compare(cancelSpy.count, 1)
        }
    }

    // The start-up splash, loaded as start-up loads it, in a window of its own.
    ThemeCase {
        name: "SpinnerWindow"

        property var splashWindow: null

        function cleanup() {
            if (splashWindow) {
                splashWindow.destroy()
                splashWindow = null
            }
        }

        function showSplash(file) {
            contextProperties.publish("splash", "file://" + file)
            const component = Qt.createComponent("qrc:/SpinnerWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            splashWindow = component.createObject(null)
            verify(splashWindow, "created")
            compare(splashWindow.visible, false, "start-up shows it")
            splashWindow.x = 40
            splashWindow.y = 30
            splashWindow.show()
            tryVerify(() => splashWindow.active || splashWindow.visible, 5000, "shown")
            waitForRendering(splashWindow.contentItem)
            return splashWindow
        }

        function frameImage() {
            return grabImage(splashWindow.contentItem)
        }

        function test_window() {
            showSplash(contextProperties.installedDataFolder + "/splash.gif")
            compare(splashWindow.title, "Sablonet")
            compare(splashWindow.width, 400)
            compare(splashWindow.height, 200)
            verify(splashWindow.flags & Qt.Window)
            verify(splashWindow.flags & Qt.FramelessWindowHint, "frameless")
            verify(splashWindow.flags & Qt.WindowStaysOnTopHint, "stays on top")
            compare(splashWindow.color, Qt.color("transparent"))
            const animation = findChild(splashWindow.contentItem, "splashAnimation")
            tryCompare(animation, "status", Image.Ready)
            verify(animation.playing, "plays from the start")
            const at = animation.mapToItem(splashWindow.contentItem, 0, 0)
            compare(Qt.rect(at.x, at.y, animation.width, animation.height),
                    Qt.rect(15, 5, 370, 190))
            const image = frameImage()
            keep(image, "spinnerwindow-splash.png")
            const frame = findChild(splashWindow.contentItem, "splashFrame")
            expectPixel(image, frame, 2, 100, "#1c365e", "border")
            expectPixel(image, frame, 200, 2, "#1c365e", "top border")
            expectPixel(image, frame, 10, 100, "#FFFFFF", "white beside the animation")
            verify(image.pixel(0, 0).a < 0.5, "transparent outside the rounded corner")
        }

        function test_closeWindowByName() {
            showSplash(contextProperties.installedDataFolder + "/splash.gif")
            verify(metaCall.invoke(splashWindow, "closeWindow"), "invoked by name")
            tryCompare(splashWindow, "visible", false)
        }

        // Started from another folder: an empty white frame.
        function test_missingSplash() {
            showSplash("/nonexistent-folder/splash.gif")
            const animation = findChild(splashWindow.contentItem, "splashAnimation")
            tryCompare(animation, "status", Image.Error)
            const image = frameImage()
            keep(image, "spinnerwindow-no-splash.png")
            const frame = findChild(splashWindow.contentItem, "splashFrame")
            expectPixel(image, frame, 200, 100, "#FFFFFF", "empty frame")
            expectPixel(image, frame, 2, 100, "#1c365e", "border")
            verify(metaCall.invoke(splashWindow, "closeWindow"))
            tryCompare(splashWindow, "visible", false)
        }
    }
}
