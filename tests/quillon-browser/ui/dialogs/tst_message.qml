import QtQuick
import QtQuick.Controls
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 640
    height: 401
    color: "#0A182B"

    // What reaches the window below the popup.
    MouseArea {
        id: below
        property int clicks: 0
        anchors.fill: parent
        onClicked: ++clicks
    }

    TextInput {
        id: behindField
        width: 200
        height: 20
    }

    Component {
        id: messageComponent
        Message {}
    }

    // The lasting instance of the renderer crash notice and the review's export failures.
    Message {
        id: lasting
    }

    TextMetrics {
        id: literal
        font.pixelSize: 13
    }

    DialogCase {
        id: testCase
        name: "Message"

        // A popup made from the resource as the windows make their single-use ones.
        property var single: null

        function init() {
            root.width = 640
            root.height = 401
            below.clicks = 0
            behindField.text = ""
        }

        function cleanup() {
            if (lasting.visible)
                lasting.close()
            tryCompare(lasting, "visible", false)
        }

        function openMessage(properties) {
            return openDialog(messageComponent, properties, ["ok"])
        }

        function buttonShown(popup) {
            return part(popup, "messageCancelButton").visible
        }

        // The height the Part gives: the content's column between the paddings.
        function expectedHeight(popup) {
            const text = part(popup, "messageText")
            return 18 + text.height + 18 + 32 + 22
        }

        function test_cancelButton_data() {
            return [
                { tag: "fresh", canCancel: false, shown: false },
                { tag: "can cancel", canCancel: true, shown: true },
                { tag: "can cancel, set while open", canCancel: false, later: true,
                  shown: true },
                { tag: "okButtonVisible false over canCancel", canCancel: true, write: false,
                  shown: false },
                { tag: "okButtonVisible true without canCancel", canCancel: false, write: true,
                  shown: true },
            ]
        }

        function test_cancelButton(data) {
            const popup = openMessage({ message: "Cancel?", canCancel: data.canCancel })
            if (data.later)
                popup.canCancel = true
            if (data.write !== undefined) {
                popup.okButtonVisible = data.write
                // The write replaced the binding: canCancel no longer moves the button.
                popup.canCancel = !popup.canCancel
            }
            compare(buttonShown(popup), data.shown)
            compare(popup.okButtonVisible, data.shown)
            const ok = part(popup, "messageOkButton")
            verify(ok.visible)
            compare(ok.width, 100)
            compare(ok.height, 32)
            // The buttons keep to the right end, OK last, CANCEL 12 px to its left.
            compare(ok.mapToItem(popup.contentItem, ok.width, 0).x, popup.availableWidth)
            keep(grabScene(), "message-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
            if (!data.shown)
                return
            const cancel = part(popup, "messageCancelButton")
            compare(cancel.mapToItem(popup.contentItem, cancel.width + 12, 0).x,
                    ok.mapToItem(popup.contentItem, 0, 0).x)
            compare(cancel.text, "CANCEL")
            compare(ok.text, "OK")
        }

        function test_answer_data() {
            return [
                { tag: "OK", button: "messageOkButton", events: ["ok", "closed"] },
                { tag: "CANCEL", button: "messageCancelButton", events: ["closed"] },
            ]
        }

        function test_answer(data) {
            const popup = openMessage({ message: "Go on?", canCancel: true })
            const button = part(popup, data.button)
            const centre = button.mapToItem(root, button.width / 2, button.height / 2)
            click(button)
            compare(events, data.events.map((name) => event(name)))
            verify(!popup.visible)
            // A second click where the button was reaches the window, not the popup.
            mouseClick(root, centre.x, centre.y)
            compare(events.length, data.events.length)
            compare(below.clicks, 1)
        }

        function test_staysOpen_data() {
            return [
                { tag: "Escape", escape: true },
                { tag: "click outside", escape: false },
            ]
        }

        function test_staysOpen(data) {
            behindField.forceActiveFocus()
            const popup = openMessage({ message: "Modal" })
            verify(popup.activeFocus)
            verify(!behindField.activeFocus)
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 4, root.height - 4)
            typeText("ab")
            verify(popup.visible)
            compare(events, [])
            compare(below.clicks, 0)
            compare(behindField.text, "")
        }

        // Parents of 500, 540 and 800 px, and odd sizes that the centring rounds.
        function test_geometry_data() {
            return [
                { tag: "500", parentWidth: 500, parentHeight: 400, width: 420 },
                { tag: "540", parentWidth: 540, parentHeight: 400, width: 460 },
                { tag: "800", parentWidth: 800, parentHeight: 400, width: 460 },
                { tag: "odd sizes", parentWidth: 541, parentHeight: 401, width: 460 },
                { tag: "odd, narrow", parentWidth: 499, parentHeight: 333, width: 419 },
            ]
        }

        function test_geometry(data) {
            root.width = data.parentWidth
            root.height = data.parentHeight
            const overlay = root.Overlay.overlay
            tryCompare(overlay, "width", data.parentWidth)
            tryCompare(overlay, "height", data.parentHeight)
            const popup = openMessage({ message: "Centred" })
            compare(popup.parent, overlay)
            compare(popup.width, data.width)
            compare(popup.height, expectedHeight(popup))
            compare(popup.x, Math.round((data.parentWidth - data.width) / 2))
            compare(popup.y, Math.round((data.parentHeight - popup.height) / 2))
            verify(Number.isInteger(popup.x) && Number.isInteger(popup.y))
            compare(popup.leftPadding, 18)
            compare(popup.rightPadding, 18)
            compare(popup.topPadding, 18)
            compare(popup.bottomPadding, 22)
            compare(part(popup, "messageText").width, data.width - 36)
            compare(part(popup, "messageButtonRow").width, data.width - 36)
            keep(grabScene(), "message-geometry-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
        }

        // The popup grows with its text; an empty one still has its buttons.
        function test_height_data() {
            return [
                { tag: "empty", message: "", lines: 1 },
                { tag: "one line", message: "Evidence saved.", lines: 1 },
                { tag: "long word", message: "x".repeat(240), lines: 3 },
                { tag: "long sentence", message: "The page renderer crashed. ".repeat(8),
                  lines: 3 },
            ]
        }

        function test_height(data) {
            const popup = openMessage({ message: data.message })
            const text = part(popup, "messageText")
            verify(text.lineCount >= data.lines, "lines " + text.lineCount)
            verify(text.contentWidth <= text.width, "fits " + text.contentWidth)
            compare(popup.height, expectedHeight(popup))
            const ok = part(popup, "messageOkButton")
            const okBottom = ok.mapToItem(popup.contentItem, 0, ok.height).y
            compare(okBottom, popup.availableHeight)
            const image = grabScene()
            keep(image, "message-" + data.tag.replace(/ /g, "-") + ".png")
            if (data.message !== "") {
                expectTextColour(image, text, Qt.rect(0, 0, text.width, text.height),
                                 "#EAF2FF", "text")
            }
        }

        // Page data in the controller's texts shows as the page wrote it.
        function test_plainText_data() {
            return [
                { tag: "bold", message: "<b>bold</b> title" },
                { tag: "line break", message: "one<br>two" },
                { tag: "entity", message: "a &amp; b" },
                { tag: "link", message: "<a href=\"http://127.0.0.1/\">here</a>" },
            ]
        }

        function test_plainText(data) {
            const popup = openMessage({ message: data.message })
            const text = part(popup, "messageText")
            literal.text = data.message
            compare(text.lineCount, 1)
            fuzzyCompare(text.contentWidth, literal.advanceWidth, 1)
            keep(grabScene(), "message-plain-" + data.tag.replace(/ /g, "-") + ".png")
        }

        // A notice while one shows replaces its text; it is still one open popup.
        function test_lastingReopened() {
            let closes = 0
            const countClose = () => ++closes
            lasting.closed.connect(countClose)
            lasting.message = "The first notice."
            lasting.open()
            tryCompare(lasting, "opened", true)
            const firstHeight = lasting.height
            lasting.message = "The second notice, ".repeat(6) + "longer."
            lasting.open()
            verify(lasting.opened)
            compare(closes, 0)
            compare(part(lasting, "messageText").text, lasting.message)
            // The column lays its rows out again on the next polish.
            tryCompare(lasting, "height", expectedHeight(lasting))
            verify(lasting.height > firstHeight)
            compare(lasting.y, Math.round((root.height - lasting.height) / 2))
            keep(grabScene(), "message-lasting.png")
            click(part(lasting, "messageOkButton"))
            compare(closes, 1)
            lasting.closed.disconnect(countClose)
        }

        // The windows' single messages: made from the resource, destroyed when closed.
        function test_singleUse() {
            const component = Qt.createComponent("qrc:/Message.qml")
            compare(component.status, Component.Ready)
            single = component.createObject(root, {
                message: "No Scrollable elements found on this page."
            })
            single.closed.connect(() => single.destroy())
            single.open()
            tryCompare(single, "opened", true)
            compare(buttonShown(single), false)
            click(part(single, "messageOkButton"))
            tryCompare(testCase, "single", null)
        }
    }
}
