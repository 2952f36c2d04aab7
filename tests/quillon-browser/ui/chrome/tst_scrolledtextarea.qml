import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 360
    height: 240
    color: "#0A182B"

    readonly property string shortText: "GET /index.html HTTP/1.1"
    readonly property string longText: {
        let lines = []
        for (let i = 0; i < 40; ++i)
            lines.push("Header-" + i + ": value " + i)
        // A token longer than a line, as encoded bodies are.
        lines.push("https://example.test/" + "a".repeat(200))
        return lines.join("\n")
    }

    ScrolledTextArea {
        id: area
        x: 20
        y: 20
        width: 300
        height: 160
    }

    // Takes the focus away from the text.
    Rectangle {
        id: elsewhere
        x: 20; y: 200; width: 40; height: 30
        color: "#333333"
        activeFocusOnTab: true
        TapHandler { onTapped: elsewhere.forceActiveFocus() }
    }

    ThemeCase {
        name: "ScrolledTextArea"

        function view() { return findByName(area, "scrolledTextView") }
        function editor() { return findByName(area, "scrolledTextEditor") }
        function bar() { return findByName(area, "scrolledTextBar") }

        function findByName(item, name) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === name)
                    return child
                const found = findByName(child, name)
                if (found)
                    return found
            }
            return null
        }

        function frameEdgeColour(image) {
            return pixelAt(image, area, 0, area.height / 2)
        }

        function init() {
            quillon.isScreenshot = false
            elsewhere.forceActiveFocus()
            area.text = ""
            view().contentY = 0
        }

        function test_shortTextHasNoBar() {
            area.text = root.shortText
            verify(!bar().visible)
            // The space of a bar shown before goes one turn later.
            tryCompare(view(), "width", area.width - 2)
            compare(Qt.rect(view().x, view().y, view().width, view().height),
                    Qt.rect(1, 1, area.width - 2, area.height - 2))
            compare(editor().height, view().height, "the text fills the frame")
            keep(grabScene(), "scrolledtextarea-short.png")
        }

        function test_longTextShowsBarBesideText_data() {
            return [{ tag: "normal", capture: false }, { tag: "capture", capture: true }]
        }
        function test_longTextShowsBarBesideText(data) {
            quillon.isScreenshot = data.capture
            area.text = root.longText
            tryVerify(() => bar().visible)
            compare(Qt.rect(bar().x, bar().y, bar().width, bar().height),
                    Qt.rect(area.width - 12, 3, 12, area.height - 6))
            tryVerify(() => view().x + view().width === bar().x - 2, 5000,
                      "the text stops 2 px before the bar")
            compare(editor().width, view().width)
            compare(view().contentHeight, editor().contentHeight + 12,
                    "the last line of the re-wrapped text can be scrolled to")
            verify(editor().contentWidth <= editor().width - 16, "long tokens wrap inside the text")
            const image = grabScene()
            keep(image, "scrolledtextarea-long-" + data.tag + ".png")
            expectPixel(image, bar(), 6, bar().height - 10,
                        data.capture ? "white" : "#071426", "track")
            expectPixel(image, area, 4, area.height / 2, "#071426", "frame fill stays dark")
        }

        function test_markupShownAsWritten() {
            const markup = "<b>bold</b> &amp; <i>raw</i>"
            area.text = markup
            compare(editor().textFormat, TextEdit.PlainText)
            compare(editor().length, markup.length, "every character of the markup is shown")
            compare(editor().getText(0, editor().length), markup)
        }

        function test_scrollingStopsAtBothEnds() {
            area.text = root.longText
            tryVerify(() => bar().visible)
            const flickable = view()
            const bottom = flickable.contentHeight - flickable.height
            verify(bottom > 0)
            let lowest = 0
            let highest = 0
            const watch = () => {
                lowest = Math.min(lowest, flickable.contentY)
                highest = Math.max(highest, flickable.contentY)
            }
            flickable.contentYChanged.connect(watch)
            for (let i = 0; i < 30; ++i)
                mouseWheel(flickable, 100, 80, 0, -360)
            tryCompare(flickable, "contentY", bottom)
            tryCompare(flickable, "moving", false)
            for (let i = 0; i < 30; ++i)
                mouseWheel(flickable, 100, 80, 0, 360)
            tryCompare(flickable, "contentY", 0)
            tryCompare(flickable, "moving", false)
            flickable.contentYChanged.disconnect(watch)
            compare(lowest, 0, "never above the first line")
            compare(highest, bottom, "never below the last line")
        }

        function test_frameLightsWhileTextHasFocus() {
            area.text = root.shortText
            fuzzyCompare(frameEdgeColour(grabScene()), "#315783", tolerance, "at rest")
            mouseClick(area, 150, 100)
            tryCompare(editor(), "activeFocus", true)
            const focused = grabScene()
            keep(focused, "scrolledtextarea-focused.png")
            fuzzyCompare(frameEdgeColour(focused), "#F9C712", tolerance, "with focus")
            mouseClick(elsewhere)
            tryCompare(editor(), "activeFocus", false)
            fuzzyCompare(frameEdgeColour(grabScene()), "#315783", tolerance, "focus gone")
        }
    }
}
