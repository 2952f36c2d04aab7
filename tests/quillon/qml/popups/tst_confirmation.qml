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

    // What the window behind receives while a message is open.
    MouseArea {
        id: behind
        anchors.fill: parent
        property int presses: 0
        onPressed: ++presses
    }

    // A creator other than the window: a small panel off the window's centre.
    Item {
        id: panel
        x: 30
        y: 40
        width: 120
        height: 80
    }

    // The description as plain text in the message's font, to measure against.
    Label {
        id: plainProbe
        visible: false
        textFormat: Text.PlainText
    }

    SignalSpy {
        id: closedSpy
        signalName: "closed"
    }

    ThemeCase {
        name: "Confirmation"

        property var popup: null

        // As the callers do: created on demand, opened at once, destroyed on closed.
        function openMessage(properties, parentItem) {
            const component = Qt.createComponent("qrc:/Confirmation.qml")
            compare(component.status, Component.Ready, component.errorString())
            popup = component.createObject(parentItem || root, properties)
            verify(popup, "created")
            popup.closed.connect(popup.destroy)
            closedSpy.target = popup
            closedSpy.clear()
            popup.open()
            tryCompare(popup, "opened", true)
            return popup
        }

        function init() {
            root.width = 640
            root.height = 420
            // The window follows the root's size on a later turn.
            tryCompare(root.Overlay.overlay, "width", 640)
            tryCompare(root.Overlay.overlay, "height", 420)
            behind.presses = 0
        }

        function cleanup() {
            if (popup) {
                popup.destroy()
                popup = null
            }
        }

        function child(name) {
            const found = findChild(popup.contentItem, name)
            verify(found, name)
            return found
        }

        function clickOk() {
            const ok = child("confirmationOk")
            mouseClick(ok, ok.width / 2, ok.height / 2)
        }

        function expectCentred(what) {
            const overlay = root.Overlay.overlay
            compare(popup.parent, overlay, what + ": on the overlay")
            compare(popup.x, Math.round((overlay.width - popup.width) / 2), what + ": x")
            compare(popup.y, Math.round((overlay.height - popup.height) / 2), what + ": y")
        }

        function test_look() {
            openMessage({ errorTitle: "ERROR", errorDescription: "The mail server refused the login." })
            compare(popup.width, 450)
            compare(popup.height, 150)
            expectCentred("opened")
            const image = grabScene()
            keep(image, "confirmation-message.png")
            const box = popup.background
            // Not dimmed: the window shows through beside the box.
            expectPixel(image, root, 10, 10, root.color, "window beside the message")
            expectPixel(image, box, box.width / 2, 0, "#42699A", "border")
            expectPixel(image, box, 0, 0, root.color, "rounded corner")
            expectPixel(image, box, 8, 6, "#243A5C", "gradient top")
            expectPixel(image, box, 8, box.height - 4, "#0A172A", "gradient bottom")
            const title = child("confirmationTitle")
            expectTextColour(image, title, Qt.rect(0, 0, title.width, title.height), "#EAF2FF",
                             "title")
            verify(title.font.bold)
            compare(title.font.pointSize, 18)
            const text = child("confirmationDescription")
            expectTextColour(image, text, Qt.rect(0, 0, text.width, text.height), "#D8E5F7",
                             "description")
            const ok = child("confirmationOk")
            compare(ok.width, 250)
            compare(ok.height, 25)
            expectPixel(image, ok, 6, ok.height / 2, "#F9C712", "primary OK")
            compare(Math.round(ok.mapToItem(box, 0, 0).x + ok.width / 2), 225 + 5,
                    "OK centred, shifted by its left margin")
        }

        function test_closing_data() {
            return [
                { tag: "Escape", act: "escape", closes: false },
                { tag: "press outside", act: "outside", closes: false },
                { tag: "OK", act: "ok", closes: true }
            ]
        }

        function test_closing(data) {
            openMessage({ errorTitle: "ATTENTION", errorDescription: "Closing" })
            let destroyed = false
            popup.Component.destruction.connect(() => destroyed = true)
            if (data.act === "escape")
                keyClick(Qt.Key_Escape)
            else if (data.act === "outside")
                mouseClick(root, 20, 400)
            else
                clickOk()
            if (data.closes) {
                closedSpy.wait()
                tryVerify(() => destroyed, 5000, "destroyed by its opener")
            } else {
                // A later click of OK closes it: the first act changed nothing.
                verify(popup.visible, data.tag + " leaves it open")
                compare(closedSpy.count, 0)
                clickOk()
                closedSpy.wait()
            }
            compare(closedSpy.count, 1)
            compare(behind.presses, 0, "the window behind took no press")
        }

        // Created by a panel or the window itself, it sits on the window's
        // overlay, centred over the whole window, and stays so while the window
        // is resized.
        function test_otherParent_data() {
            return [
                { tag: "panel, odd size", creator: "panel", width: 701, height: 433 },
                { tag: "panel, smaller", creator: "panel", width: 500, height: 300 },
                { tag: "window, wider", creator: "window", width: 901, height: 411 }
            ]
        }

        function test_otherParent(data) {
            const creator = data.creator === "panel" ? panel : root.Window.window
            openMessage({ errorTitle: "ERROR", errorDescription: "x" }, creator)
            expectCentred("created by the " + data.creator)
            root.width = data.width
            root.height = data.height
            const overlay = root.Overlay.overlay
            tryCompare(overlay, "width", data.width)
            tryCompare(overlay, "height", data.height)
            expectCentred(data.tag)
            const image = grabScene()
            keep(image, "confirmation-resized-" + data.width + "x" + data.height + ".png")
            expectPixel(image, popup.background, 0, 0, root.color, "still rounded")
            expectPixel(image, popup.background, popup.width / 2, 0, "#42699A", "border")
        }

        function test_longDescription() {
            const longText = "The archive could not be imported because one of its entries "
                + "points outside the case folder. Check the archive and import it again "
                + "once it has been repaired by whoever sent it."
            openMessage({ errorTitle: "ERROR", errorDescription: longText })
            const text = child("confirmationDescription")
            verify(text.lineCount > 1, "wrapped onto " + text.lineCount + " lines")
            verify(text.contentWidth <= text.width)
            compare(popup.width, 450)
            compare(popup.height, 150, "the box does not grow")
            keep(grabScene(), "confirmation-long.png")
        }

        // The extent of the description's first line of glyphs, in its own coordinates.
        function firstLineInk(image, text) {
            let left = text.width
            let right = -1
            for (let y = 0; y < text.height && right < 0; ++y) {
                for (let x = 0; x < text.width; ++x) {
                    const c = pixelAt(image, text, x, y)
                    if (c.r > 0.5 && c.g > 0.5) {
                        left = Math.min(left, x)
                        right = Math.max(right, x)
                    }
                }
                if (right >= 0) {
                    // Scan the rest of that first line's height.
                    for (let yy = y; yy < y + 8 && yy < text.height; ++yy) {
                        for (let x = 0; x < text.width; ++x) {
                            const c = pixelAt(image, text, x, yy)
                            if (c.r > 0.5 && c.g > 0.5) {
                                left = Math.min(left, x)
                                right = Math.max(right, x)
                            }
                        }
                    }
                }
            }
            return { left: left, right: right }
        }

        function test_textAlign_data() {
            return [
                { tag: "centred by default", justify: false },
                { tag: "justified", justify: true }
            ]
        }

        function test_textAlign(data) {
            const text = "Review the acquisition now so that its evidence can be used, "
                + "or later from the case manager page when there is time for it."
            const properties = { errorTitle: "REVIEW", errorDescription: text }
            if (data.justify)
                properties.textAlign = Text.AlignJustify
            openMessage(properties)
            const label = child("confirmationDescription")
            verify(label.lineCount > 1)
            const image = grabScene()
            keep(image, "confirmation-" + data.tag.replace(/ /g, "-") + ".png")
            const ink = firstLineInk(image, label)
            verify(ink.right > 0, "the first line drawn")
            if (data.justify) {
                verify(ink.left <= 2, "starts at the left edge: " + ink.left)
                verify(ink.right >= label.width - 3, "ends at the right edge: " + ink.right)
            } else {
                verify(Math.abs(ink.left - (label.width - 1 - ink.right)) <= 3,
                       "centred: " + ink.left + " .. " + ink.right + " of " + label.width)
                verify(ink.left > 3, "not stretched to the edges")
            }
        }

        // Outside data is shown as it is: markup neither rendered nor swallowed.
        function test_plainText_data() {
            return [
                { tag: "bold markup", title: "<b>x</b>", text: "<b>x</b>" },
                { tag: "lone angle bracket", title: "a<b", text: "a<b" },
                { tag: "image markup", title: "<i>IMAP</i>",
                  text: "<img src=\"http://127.0.0.1:9/x.png\">" }
            ]
        }

        function test_plainText(data) {
            openMessage({ errorTitle: data.title, errorDescription: data.text + "\nnext" })
            const text = child("confirmationDescription")
            compare(text.lineCount, 2, "\\n still breaks the line")
            plainProbe.font = text.font
            plainProbe.text = data.text + "\nnext"
            fuzzyCompare(text.contentWidth, plainProbe.implicitWidth, 1, "the whole text drawn")
            const title = child("confirmationTitle")
            plainProbe.font = title.font
            plainProbe.text = data.title
            fuzzyCompare(title.contentWidth, plainProbe.implicitWidth, 1, "the title too")
            keep(grabScene(), "confirmation-plain-" + data.tag.replace(/ /g, "-") + ".png")
        }
    }
}
