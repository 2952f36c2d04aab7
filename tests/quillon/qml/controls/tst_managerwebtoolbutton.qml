import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 360
    height: 220
    color: "#10233C"

    Component {
        id: buttonComponent
        QuillonUi.WebToolButton {
            x: 100
            y: 40
            source: "qrc:/svg/zoom_in"
        }
    }

    Component {
        id: imageComponent
        QuillonUi.QuillonImage {
            x: 200
            y: 100
            width: 100
            height: 100
            source: Qt.resolvedUrl("data/small-200x120.png")
        }
    }

    SignalSpy {
        id: clickedSpy
        signalName: "clicked"
    }

    ThemeCase {
        name: "WebToolButton"

        property var button: null

        function init() {
            mouseMove(root, 340, 200)
            button = createTemporaryObject(buttonComponent, root)
            const icon = findChild(button, "webToolButtonIcon")
            tryCompare(icon, "status", Image.Ready)
        }

        function icon() { return findChild(button, "webToolButtonIcon") }
        function tip() { return findChild(button, "webToolButtonToolTip") }

        function hover() {
            mouseMove(button, button.width / 2, button.height / 2)
            tryCompare(button, "hovered", true)
        }

        // The icons the case manager names, found in its resources: the zoom and download
        // icons come from the library it shares with the browser, the fit icon is its own.
        function test_iconsFound_data() {
            return [{ tag: "zoom in", source: "qrc:/svg/zoom_in" },
                    { tag: "zoom out", source: "qrc:/svg/zoom_out" },
                    { tag: "fit", source: "qrc:/svg/fit" },
                    { tag: "download", source: "qrc:/svg/download" },
                    { tag: "download by file name", source: "qrc:/svg/download.svg" }]
        }
        function test_iconsFound(data) {
            button.source = data.source
            tryCompare(icon(), "status", Image.Ready)
        }

        function test_size() {
            compare(button.width, 28)
            compare(button.height, 28)
            compare(icon().width, 16)
            compare(icon().sourceSize, Qt.size(32, 32))
            clickedSpy.target = button
            clickedSpy.clear()
            mouseClick(button, 14, 14)
            compare(clickedSpy.count, 1)
        }

        function test_look_data() {
            return [
                { tag: "at rest", state: "rest", fill: null, border: null, icon: "#D8E5F7" },
                { tag: "hovered", state: "hovered", fill: "#284A79", border: "#F9C712",
                  icon: "#F9C712" },
                { tag: "pressed without hover", state: "pressed", fill: null,
                  border: "#355D93", icon: "#F9C712" }
            ]
        }

        function test_look(data) {
            if (data.state === "hovered") {
                hover()
            } else if (data.state === "pressed") {
                // The keyboard presses it while the pointer is elsewhere.
                button.forceActiveFocus()
                keyPress(Qt.Key_Space)
                tryCompare(button, "pressed", true)
                compare(button.hovered, false)
            }
            const image = grabScene()
            keep(image, "webtoolbutton-" + data.tag.replace(/ /g, "-") + ".png")
            if (data.state === "pressed")
                keyRelease(Qt.Key_Space)
            // The square is 24 wide at (2, 2): its top edge, its inside, and the
            // button's own corner outside it.
            expectPixel(image, button, 14, 2, data.border || root.color, data.tag + " border")
            expectPixel(image, button, 14, 4, data.fill || root.color, data.tag + " fill")
            expectPixel(image, button, 0, 0, root.color, data.tag + " outside the square")
            expectTextColour(image, icon(), Qt.rect(0, 0, 16, 16), data.icon, data.tag + " icon")
        }

        // Laid out wider than high, the highlight stays a square of the smaller side.
        function test_wideButton() {
            button.width = 60
            hover()
            const image = grabScene()
            keep(image, "webtoolbutton-wide.png")
            expectPixel(image, button, 30, 2, "#F9C712", "top edge")
            expectPixel(image, button, 30, 5, "#284A79", "inside, above the icon")
            expectPixel(image, button, 19, 14, "#284A79", "inside its left edge")
            expectPixel(image, button, 16, 14, root.color, "left of the square")
            expectPixel(image, button, 44, 14, root.color, "right of the square")
            expectPixel(image, button, 30, 27, root.color, "below the square")
            // Radius 7: the square's very corner stays clear.
            expectPixel(image, button, 18, 2, root.color, "rounded corner")
        }

        function test_toolTip_data() {
            return [
                { tag: "neither", own: "", attached: "", shown: "" },
                { tag: "attached only", own: "", attached: "Zoom In", shown: "Zoom In" },
                { tag: "own only", own: "Zoom Out", attached: "", shown: "Zoom Out" },
                { tag: "both", own: "Fit to Screen", attached: "Zoom In",
                  shown: "Fit to Screen" }
            ]
        }

        function test_toolTip(data) {
            button.toolTipText = data.own
            button.ToolTip.text = data.attached
            hover()
            const shownTip = tip()
            if (data.shown === "") {
                verify(!shownTip.visible, "no tip")
                return
            }
            tryCompare(shownTip, "opened", true)
            compare(shownTip.text, data.shown)
            const at = shownTip.contentItem.mapToItem(button, 0, 0)
            verify(at.y > button.height, "below the button")
            keep(grabScene(), "webtoolbutton-tip-" + data.tag.replace(/ /g, "-") + ".png")
        }
    }

    ThemeCase {
        name: "QuillonImage"

        function test_fitting() {
            const image = createTemporaryObject(imageComponent, root)
            tryCompare(image, "status", Image.Ready)
            verify(image.smooth)
            verify(image.antialiasing)
            compare(image.paintedWidth, 100)
            compare(image.paintedHeight, 60, "the aspect ratio kept")
            const shot = grabScene()
            keep(shot, "quillonimage.png")
            expectPixel(shot, image, 25, 50, "#C83C3C", "left half")
            expectPixel(shot, image, 75, 50, "#3CA03C", "right half")
            expectPixel(shot, image, 50, 10, root.color, "nothing above the picture")
        }
    }
}
