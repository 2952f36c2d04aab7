import QtQuick
import QtTest
import QtWebEngine
import ThemeTesting

Rectangle {
    id: root
    width: 1400
    height: 900
    color: "#1F3B2A"

    // The review window as far as the popup sees it: a window of the case's size with a
    // control the modal popup must keep the pointer from.
    Item {
        id: reviewWindow
        width: 1400
        height: 900

        Rectangle {
            id: supportButton
            property int clicks: 0
            x: 8
            y: 8
            width: 40
            height: 24
            color: "#6A1B9A"
            MouseArea {
                anchors.fill: parent
                onClicked: ++supportButton.clicks
            }
        }
    }

    ThemeCase {
        name: "Support"

        property var popup: null
        // An object property lets go of its object when that is destroyed.
        property QtObject earlierView: null

        // As the review window does: a new popup each time, destroyed once closed.
        function openSupport(title) {
            const component = Qt.createComponent("qrc:/Support.qml")
            compare(component.status, Component.Ready, component.errorString())
            const instance = component.createObject(reviewWindow, { title: title })
            instance.closed.connect(() => instance.destroy())
            popup = instance
            popup.open()
            tryCompare(popup, "opened", true)
            return popup
        }

        function part(objectName) {
            return findChild(popup.contentItem, objectName)
        }

        function webView() {
            return part("supportWebView")
        }

        // Loaded, and drawn: the engine paints the page some frames after the load ends.
        function waitForPage() {
            tryCompare(webView(), "loadProgress", 100, 20000)
            tryCompare(webView(), "loading", false)
            const frame = part("supportWebFrame")
            tryVerify(() => Qt.colorEqual(pixelAt(grabImage(root), frame, frame.width / 2,
                                                  frame.height / 2), "#E53935"),
                      20000, "the page drawn")
        }

        function init() {
            reviewWindow.width = 1400
            reviewWindow.height = 900
            quillon.support = supportSite.url
            supportButton.clicks = 0
        }

        function cleanup() {
            if (popup !== null && popup.opened) {
                popup.close()
                tryCompare(popup, "visible", false)
            }
            popup = null
        }

        function test_geometry_data() {
            return [
                { tag: "review window's minimum", width: 1100, height: 700,
                  rect: Qt.rect(60, 40, 980, 620) },
                { tag: "larger window", width: 1400, height: 900,
                  rect: Qt.rect(210, 90, 980, 720) },
            ]
        }

        function test_geometry(data) {
            reviewWindow.width = data.width
            reviewWindow.height = data.height
            openSupport("Open Support Ticket")
            compare(Qt.rect(popup.x, popup.y, popup.width, popup.height), data.rect)
            waitForPage()
            const image = grabScene()
            keep(image, "support-" + data.tag.replace(/ /g, "-").replace("'", "") + ".png")
            const frame = part("supportWebFrame")
            expectPixel(image, frame, frame.width / 2, frame.height / 2, "#E53935", "page")
            expectPixel(image, popup.background, popup.width / 2, 2, "#10213A", "background")
            expectPixel(image, reviewWindow, 4, data.height - 4, root.color, "window not dimmed")
            const close = part("supportCloseButton")
            compare(Qt.size(close.width, close.height), Qt.size(240, 42))
            fuzzyCompare(close.mapToItem(popup.contentItem, close.width / 2, 0).x,
                         popup.width / 2, 1, "CLOSE in the middle")
        }

        // The mask rounds the page at the frame's corners; the border lies over the page.
        function test_pageClippedAtTheCorners() {
            openSupport("Open Support Ticket")
            waitForPage()
            const image = grabScene()
            keep(image, "support-page-corners.png")
            const frame = part("supportWebFrame")
            const w = frame.width
            const h = frame.height
            for (const [x, y] of [[0, 0], [w - 1, 0], [0, h - 1], [w - 1, h - 1]])
                expectPixel(image, frame, x, y, "#10213A", "corner")
            expectPixel(image, frame, 0, h / 2, "#315783", "border over the page")
            expectPixel(image, frame, 10, 10, "#E53935", "page inside the corner")
        }

        function test_closing_data() {
            return [
                { tag: "Escape", key: Qt.Key_Escape },
                { tag: "CLOSE", key: 0 },
            ]
        }

        function test_closing(data) {
            openSupport("Open Support Ticket")
            const closedSpy = signalSpy.createObject(root, { target: popup, signalName: "closed" })
            if (data.key) {
                keyClick(data.key)
            } else {
                const close = part("supportCloseButton")
                mouseClick(close, close.width / 2, close.height / 2)
            }
            closedSpy.wait()
            popup = null
            closedSpy.destroy()
        }

        function test_outsideClickReachesNothing() {
            reviewWindow.width = 1100
            reviewWindow.height = 700
            openSupport("Open Support Ticket")
            mouseClick(supportButton, 10, 10)
            verify(popup.opened, "still open")
            compare(supportButton.clicks, 0, "the control under the pointer got nothing")
        }

        function test_nonWebAddressLeavesTheFrameEmpty_data() {
            return [
                { tag: "empty", address: "" },
                { tag: "file", address: "file:///etc/passwd" },
                { tag: "script", address: "javascript:document.title='x'" },
                { tag: "data", address: "data:text/html,<p>x</p>" },
                { tag: "no scheme", address: "127.0.0.1/support" },
            ]
        }

        function test_nonWebAddressLeavesTheFrameEmpty(data) {
            quillon.support = data.address
            const before = supportSite.requests
            openSupport("Open Support Ticket")
            compare(webView().url.toString(), "")
            const image = grabScene()
            keep(image, "support-address-" + data.tag.replace(/ /g, "-") + ".png")
            verify(part("supportHeading").visible)
            verify(part("supportCloseButton").visible)
            const frame = part("supportWebFrame")
            const centre = pixelAt(image, frame, frame.width / 2, frame.height / 2)
            verify(!Qt.colorEqual(centre, "#E53935"), "no page shown")
            compare(supportSite.requests, before)
        }

        function test_reopeningLoadsAgain() {
            const before = supportSite.requests
            openSupport("Open Support Ticket")
            waitForPage()
            compare(supportSite.requests, before + 1)
            earlierView = webView()
            popup.close()
            tryVerify(() => earlierView === null, 5000, "the first popup and its view destroyed")

            openSupport("Open Support Ticket")
            waitForPage()
            compare(supportSite.requests, before + 2)
        }

        function test_longHeadingElided() {
            quillon.support = ""
            openSupport("Open a support ticket about this acquisition and every one of its "
                        + "evidence files, with the review window's details attached")
            const heading = part("supportHeading")
            verify(heading.truncated)
            compare(heading.lineCount, 1)
            verify(heading.width <= popup.width - 48)
            keep(grabScene(), "support-long-heading.png")
        }

        Component {
            id: signalSpy
            SignalSpy {}
        }
    }
}
