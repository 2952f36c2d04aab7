import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 420
    height: 160
    color: "#0A182B"

    NotchedTextField {
        id: field
        x: 20
        y: 20
        width: 380
        hint: "Enter a comment"
    }

    NotchedTextField {
        id: other
        x: 20
        y: 90
        width: 380
        hint: "type in your URL"
    }

    ThemeCase {
        name: "NotchedTextField"

        readonly property color boxFill: over(root.color, "#D80A1628")

        function gapEnd() {
            const hint = findChild(field, "notchedHint")
            return hint.x + hint.implicitWidth + 6
        }

        function test_outline_data() {
            return [
                { tag: "focused", focused: true, outline: "#F9C712" },
                { tag: "unfocused", focused: false, outline: "#355D93" },
            ]
        }

        // The outline's colour follows the focus; the notch stays open around the hint.
        function test_outline(data) {
            mouseClick(data.focused ? field : other, 200, 28)
            compare(field.activeFocus, data.focused)
            const image = grabScene()
            keep(image, "notchedtextfield-" + data.tag + ".png")
            const topRow = 8
            expectPixel(image, field, 9, topRow, data.outline, "top edge before the notch")
            expectPixel(image, field, gapEnd() + 4, topRow, data.outline, "top edge after it")
            expectPixel(image, field, field.width - 20, topRow, data.outline, "top edge right")
            expectPixel(image, field, 0, 25, data.outline, "left edge")
            expectPixel(image, field, field.width - 1, 25, data.outline, "right edge")
            expectPixel(image, field, field.width / 2, field.height - 1, data.outline, "bottom")
            // Between the hint's end and the notch's end only the window shows.
            expectPixel(image, field, gapEnd() - 2, topRow, root.color, "notch")
            expectPixel(image, field, field.width / 2, 4, root.color, "above the box")
            expectPixel(image, field, field.width - 40, 30, boxFill, "box fill")
            expectTextColour(image, field, Qt.rect(18, 0, gapEnd() - 24, 14), "#7FA2D0", "hint")
        }

        function test_typedTextAndCursor() {
            mouseClick(field, 200, 28)
            field.clear()
            keyClick(Qt.Key_W)
            keyClick(Qt.Key_W)
            compare(field.text, "ww")
            const image = grabScene()
            keep(image, "notchedtextfield-typed.png")
            const textStart = field.leftPadding
            expectTextColour(image, field, Qt.rect(textStart, 16, 20, 20), "#EAF2FF", "text")
            const cursor = field.cursorRectangle
            expectColourIn(image, field, Qt.rect(cursor.x - 1, cursor.y + 2, 3, 6),
                           "#F9C712", "cursor")
        }
    }
}
