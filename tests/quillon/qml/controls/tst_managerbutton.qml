import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 560
    height: 300
    color: "#071426"

    // Each case gets a new one.
    Component {
        id: buttonComponent
        QuillonUi.QuillonButton {
            property bool opensDialog: false
            x: 40
            y: 40
            width: 140
            text: "IMPORT"
            onClicked: if (opensDialog) dialog.open()
        }
    }

    QuillonUi.QuillonButton {
        id: other
        x: 240
        y: 40
        text: "CANCEL"
    }

    // A confirmation of the test's own, opened by the button's click.
    Popup {
        id: dialog
        modal: true
        focus: true
        x: 220
        y: 120
        width: 220
        height: 120
        closePolicy: Popup.CloseOnEscape
        contentItem: Text {
            text: "Delete the case?"
            color: "#EAF2FF"
        }
        background: Rectangle { color: "#10233C" }
    }

    SignalSpy {
        id: clickedSpy
        signalName: "clicked"
    }

    Text {
        id: twelvePixels
        visible: false
        font.bold: true
        font.pixelSize: 12
    }

    ThemeCase {
        name: "ManagerButton"

        function moveAway() {
            mouseMove(root, 20 + Math.random() * 10, 250 + Math.random() * 10)
        }

        property var button: null

        function init() {
            dialog.close()
            tryCompare(dialog, "visible", false)
            moveAway()
            button = createTemporaryObject(buttonComponent, root)
            compare(button.visualHovered, false)
        }

        function guard() {
            const found = findChild(button, "buttonHoverGuard")
            verify(found, "the button's hover guard")
            return found
        }

        function hover() {
            mouseMove(button, 70, 16)
            tryCompare(button, "visualHovered", true)
        }

        // The button's fill, its top border and its caption.
        function expectLook(image, look, what) {
            const fill = look.opacity === undefined ? look.fill
                                                    : mixed(look.fill, look.opacity)
            expectPixel(image, button, 10, 16, fill, what + " fill")
            const border = look.opacity === undefined ? look.border
                                                      : mixed(look.border, look.opacity)
            expectPixel(image, button, button.width / 2, 0, border, what + " border")
            if (look.caption) {
                // Each part is drawn at the button's opacity: the caption over the fill.
                const caption = look.opacity === undefined
                        ? look.caption : mixed(look.caption, look.opacity, fill)
                expectTextColour(image, button, Qt.rect(40, 6, 60, 20), caption,
                                 what + " caption")
            }
        }

        // A colour drawn at an opacity over another, by default the window's.
        function mixed(colour, opacity, base) {
            const c = Qt.color(colour)
            return Qt.tint(base === undefined ? root.color : base,
                           Qt.rgba(c.r, c.g, c.b, opacity))
        }

        function test_look_data() {
            const standard = "#D8E5F7"
            const primary = "#071426"
            return [
                { tag: "standard at rest", primary: false, state: "rest", fill: "#14243A",
                  border: "#355D93", caption: standard },
                { tag: "standard hovered", primary: false, state: "hovered", fill: "#284A79",
                  border: "#4A90E2", caption: standard },
                { tag: "standard pressed", primary: false, state: "pressed", fill: "#1B2D48",
                  border: "#355D93", caption: standard },
                { tag: "standard released under the pointer", primary: false,
                  state: "released", fill: "#14243A", border: "#355D93", caption: standard },
                { tag: "standard disabled", primary: false, state: "disabled",
                  fill: "#14243A", border: "#355D93", caption: standard, opacity: 0.55 },
                { tag: "primary at rest", primary: true, state: "rest", fill: "#F9C712",
                  border: "#FFE066", caption: primary },
                { tag: "primary hovered", primary: true, state: "hovered", fill: "#FFE066",
                  border: "#FFE066", caption: primary },
                { tag: "primary pressed", primary: true, state: "pressed", fill: "#D9AD0F",
                  border: "#FFE066", caption: primary },
                { tag: "primary released under the pointer", primary: true,
                  state: "released", fill: "#F9C712", border: "#FFE066", caption: primary },
                { tag: "primary disabled", primary: true, state: "disabled", fill: "#F9C712",
                  border: "#FFE066", caption: primary, opacity: 0.55 }
            ]
        }

        function test_look(data) {
            button.primary = data.primary
            if (data.state === "hovered") {
                hover()
            } else if (data.state === "pressed" || data.state === "released") {
                hover()
                mousePress(button, 70, 16)
                tryCompare(button, "down", true)
                if (data.state === "released") {
                    mouseRelease(button, 70, 16)
                    tryCompare(button, "down", false)
                    mouseMove(button, 71, 16)
                }
            } else if (data.state === "disabled") {
                button.enabled = false
                hover_disabled()
            }
            compare(button.opacity, data.opacity === undefined ? 1 : data.opacity)
            const image = grabScene()
            keep(image, "quillonbutton-" + data.tag.replace(/ /g, "-") + ".png")
            expectLook(image, data, data.tag)
            if (data.state === "pressed")
                mouseRelease(button, 70, 16)
        }

        function hover_disabled() {
            mouseMove(button, 70, 16)
            compare(button.visualHovered, false, "never hovered while disabled")
        }

        function test_cursor() {
            hover()
            compare(pointerCursor.shape(button), Qt.PointingHandCursor)
            moveAway()
            tryCompare(button, "visualHovered", false)
            button.enabled = false
            hover_disabled()
            compare(pointerCursor.shape(button), Qt.ArrowCursor)
        }

        // The dialog opened by the click takes the pointer from the button:
        // once it closes under the resting pointer the button is not hovered,
        // until the pointer leaves and comes back.
        function test_modalDialog() {
            button.opensDialog = true
            hover()
            mouseClick(button, 70, 16)
            tryCompare(dialog, "opened", true)
            mouseMove(button, 72, 17)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            mouseMove(button, 73, 16)
            compare(button.visualHovered, false)
            const image = grabScene()
            keep(image, "quillonbutton-after-dialog.png")
            expectLook(image, { fill: "#14243A", border: "#355D93" }, "after the dialog")
            moveAway()
            hover()
            expectLook(grabScene(), { fill: "#284A79", border: "#4A90E2" }, "hovered again")
        }

        // Space clicks without any pointer press: the button's own signals
        // start the suppression under the resting pointer.
        function test_keyboardClick() {
            hover()
            clickedSpy.target = button
            clickedSpy.clear()
            root.forceActiveFocus()
            // Past the other button, made first.
            for (let i = 0; i < 3 && !button.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(button.activeFocus, "Tab brings the focus to the button")
            keyClick(Qt.Key_Space)
            compare(clickedSpy.count, 1)
            compare(button.visualHovered, false)
            mouseMove(button, 71, 17)
            compare(button.visualHovered, false, "not hovered while the pointer rests")
            moveAway()
            hover()
        }

        function test_reenabled_data() {
            return [
                { tag: "pointer leaves the button", leave: "button" },
                { tag: "pointer leaves the window", leave: "window" }
            ]
        }

        function test_reenabled(data) {
            hover()
            button.enabled = false
            compare(button.visualHovered, false)
            button.enabled = true
            mouseMove(button, 71, 17)
            compare(button.visualHovered, false, "still unhovered under the resting pointer")
            expectLook(grabScene(), { fill: "#14243A", border: "#355D93" }, "re-enabled")
            if (data.leave === "button")
                moveAway()
            else
                windowLeave.send(button)
            tryVerify(() => !guard().suppressed, 5000, "the suppression ended")
            hover()
        }

        function test_captionSize_data() {
            return [
                { tag: "default", fontPixelSize: -1, textPixelSize: 0, expected: 12 },
                { tag: "caller's font.pixelSize 14", fontPixelSize: 14, textPixelSize: 0,
                  expected: 14 },
                { tag: "textPixelSize wins", fontPixelSize: 14, textPixelSize: 16,
                  expected: 16 }
            ]
        }

        function test_captionSize(data) {
            if (data.fontPixelSize > 0)
                button.font.pixelSize = data.fontPixelSize
            button.textPixelSize = data.textPixelSize
            const caption = button.contentItem
            compare(caption.font.pixelSize, data.expected)
            verify(caption.font.bold)
            twelvePixels.font.pixelSize = data.expected
            twelvePixels.text = button.text
            compare(caption.implicitWidth, twelvePixels.implicitWidth, "drawn at that size")
        }

        function test_emptyText() {
            button.text = ""
            const image = grabScene()
            keep(image, "quillonbutton-empty.png")
            const best = nearestColour(image, button, Qt.rect(12, 4, button.width - 24, 24),
                                       "#D8E5F7")
            verify(best.difference > 100, "no caption drawn: nearest " + best.colour)
            expectLook(image, { fill: "#14243A", border: "#355D93" }, "background")
        }

        function test_longText() {
            button.text = "START NEW ACQUISITION OF THE WHOLE CASE"
            verify(button.contentItem.truncated)
            verify(button.contentItem.contentWidth <= button.width)
            compare(button.width, 140, "the button does not grow")
            keep(grabScene(), "quillonbutton-elided.png")
        }

        // Screens assign these; the look stays the standard one.
        function test_unusedColours() {
            button.backgroundColor = "red"
            button.borderColor = "black"
            expectLook(grabScene(), { fill: "#14243A", border: "#355D93",
                                      caption: "#D8E5F7" }, "with red assigned")
            hover()
            expectLook(grabScene(), { fill: "#284A79", border: "#4A90E2" }, "hovered")
        }
    }
}
