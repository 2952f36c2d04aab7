import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 560
    height: 360
    color: "#071426"

    // Each case gets a new one; the icon fills its square, so that its drawn
    // extent is the icon's size.
    Component {
        id: buttonComponent
        QuillonUi.CustomButton {
            x: 40
            y: 40
            visualImageSource: Qt.resolvedUrl("data/square")
        }
    }

    // Another anchor's tip, started by the cases: opened after its delay, it
    // shows that the button's tip had its full delay and stayed shut.
    Item {
        id: witnessAnchor
        x: 480
        y: 300
        width: 40
        height: 20

        QuillonUi.RRToolTip {
            id: witness
            text: "witness"
            visible: false
        }
    }

    SignalSpy {
        id: clickedSpy
        signalName: "clicked"
    }

    SignalSpy {
        id: enterSpy
        signalName: "mouseEnter"
    }

    SignalSpy {
        id: tipSpy
        signalName: "opened"
    }

    ThemeCase {
        name: "ManagerCustomButton"

        property var button: null

        function make(properties) {
            button = createTemporaryObject(buttonComponent, root, properties)
            clickedSpy.target = button
            enterSpy.target = button
            clickedSpy.clear()
            enterSpy.clear()
            tipSpy.target = part("rrToolTip")
            tipSpy.clear()
            return button
        }

        function part(objectName) {
            const found = findChild(button, objectName)
            verify(found, objectName)
            return found
        }

        function moveAway() {
            mouseMove(root, 20 + Math.random() * 10, 320 + Math.random() * 10)
        }

        function init() {
            moveAway()
            witness.visible = false
            tryCompare(witness, "visible", false)
        }

        function hover() {
            mouseMove(button, button.width / 2, button.height / 2)
            tryCompare(button, "containsMouse", true)
        }

        function expectTipStaysShut() {
            witness.delay = tipSpy.target.delay
            witness.visible = true
            tryCompare(witness, "opened", true)
            compare(tipSpy.count, 0, "the button's tip never opened")
            witness.visible = false
        }

        function difference(a, b) {
            return 255 * Math.max(Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b))
        }

        // The box of the pixels of the control's rectangle that pass the test.
        function drawnBox(image, rect, passes) {
            let box = { left: 1e9, top: 1e9, right: -1, bottom: -1 }
            for (let y = rect.y; y < rect.y + rect.height; ++y) {
                for (let x = rect.x; x < rect.x + rect.width; ++x) {
                    if (passes(pixelAt(image, button, x, y))) {
                        box.left = Math.min(box.left, x)
                        box.top = Math.min(box.top, y)
                        box.right = Math.max(box.right, x)
                        box.bottom = Math.max(box.bottom, y)
                    }
                }
            }
            return { x: box.left, y: box.top, width: box.right - box.left + 1,
                     height: box.bottom - box.top + 1 }
        }

        function test_geometry_data() {
            return [
                { tag: "icon only 35 x 36", details: true, width: 35, height: 36,
                  background: [31, 31], icon: 23, iconAt: [6, 6.5] },
                { tag: "icon and label 112 x 36", details: true, width: 112, height: 36,
                  label: "New case", fontPointSize: 6, background: [108, 32], icon: 22,
                  iconAt: [5, 7], labelGap: 7, labelPoints: 8 },
                { tag: "size 16 in 28 x 26", details: true, width: 28, height: 26, size: 16,
                  background: [22, 22], icon: 16, iconAt: [6, 5] },
                { tag: "icon only 20 x 20", details: true, width: 20, height: 20,
                  background: [16, 16], icon: 18, iconAt: [1, 1] },
                { tag: "panel 150 x 72", details: false, width: 150, height: 72,
                  label: "Settings", background: [140, 62], icon: 32, iconAt: [59, 9],
                  labelPoints: 9 }
            ]
        }

        function test_geometry(data) {
            const properties = { isDetails: data.details, width: data.width,
                                 height: data.height, buttonText: data.label || "",
                                 isActive: true }
            if (data.size)
                properties.size = data.size
            if (data.fontPointSize)
                properties.fontPointSize = data.fontPointSize
            make(properties)
            const icon = part(data.details ? "detailImage" : "sideImage")
            const at = icon.mapToItem(button, 0, 0)
            compare(icon.width, data.icon, "icon width")
            compare(icon.height, data.icon, "icon height")
            if (data.iconAt) {
                // Layouts put items on whole pixels.
                fuzzyCompare(at.x, data.iconAt[0], 0.5, "icon across")
                fuzzyCompare(at.y, data.iconAt[1], 0.5, "icon down")
            }

            // The square icon, active, is yellow to its edges.
            const yellow = Qt.color("#F9C712")
            const image = grabScene()
            keep(image, "custombutton-" + data.tag.replace(/ /g, "-") + ".png")
            const iconBox = drawnBox(image, Qt.rect(at.x - 2, at.y - 2, icon.width + 4,
                                                    icon.height + 4),
                                     c => difference(c, yellow) < 40)
            compare(iconBox.width, data.icon, "icon drawn across")
            compare(iconBox.height, data.icon, "icon drawn down")

            // Without an icon to cover it, the background (but not the label)
            // differs from the window.
            button.visualImageSource = Qt.resolvedUrl("data/blank")
            const bare = grabScene()
            const box = drawnBox(bare, Qt.rect(0, 0, button.width, button.height),
                                 c => difference(c, root.color) > 8
                                      && difference(c, yellow) > 60)
            fuzzyCompare(box.width, data.background[0], 1, "background width")
            fuzzyCompare(box.height, data.background[1], 1, "background height")
            fuzzyCompare(box.x, (data.width - data.background[0]) / 2, 1, "centred across")
            fuzzyCompare(box.y, (data.height - data.background[1]) / 2, 1, "centred down")

            const label = part(data.details ? "detailLabel" : "panelLabel")
            compare(label.visible, data.label !== undefined)
            if (data.label) {
                compare(label.font.pointSize, data.labelPoints)
                if (data.labelGap)
                    compare(label.mapToItem(button, 0, 0).x - (at.x + icon.width), data.labelGap)
                expectTextColour(image, label, Qt.rect(0, 0, label.width, label.height),
                                 "#F9C712", "active label")
            }
        }

        // One program icon from the resources, as a screen names it.
        function test_resourceIcon() {
            make({ isDetails: true, width: 35, height: 36,
                   visualImageSource: "qrc:/svg/copy-icon" })
            const icon = part("detailImage")
            tryCompare(icon, "status", Image.Ready)
            const image = grabScene()
            keep(image, "custombutton-copy-icon.png")
            expectColourIn(image, icon, Qt.rect(0, 0, icon.width, icon.height), "#D8E5F7",
                           "the copy icon drawn")
        }

        function test_colours_data() {
            const yellow = "#F9C712"
            const light = "#D8E5F7"
            return [
                { tag: "at rest", state: "rest", fill: null, icon: light, label: light },
                { tag: "hovered", state: "hover", fill: "#284A79", border: yellow,
                  icon: yellow, label: yellow },
                { tag: "hovered, colored off", state: "hover", colored: false,
                  fill: "#284A79", border: yellow, icon: yellow, label: yellow },
                { tag: "pressed", state: "press", fill: "#284A79", border: yellow,
                  icon: yellow, label: yellow },
                { tag: "active", state: "rest", active: true, fill: "#142A4B",
                  border: "#355D93", icon: yellow, label: yellow },
                { tag: "disabled", state: "rest", enabled: false, fill: null,
                  icon: "#6F819D", label: "#7B8EA8" },
                { tag: "disabled and active", state: "rest", enabled: false, active: true,
                  fill: "#142A4B", border: "#355D93", opacity: 0.72, icon: "#6F819D",
                  label: "#7B8EA8" },
                { tag: "after a click", state: "clicked", fill: null, icon: light,
                  label: light },
                { tag: "fixed normalColor at rest", state: "rest", normal: "#5A8F3C",
                  fill: null, icon: "#5A8F3C", label: light },
                { tag: "fixed normalColor hovered", state: "hover", normal: "#5A8F3C",
                  fill: "#284A79", border: yellow, icon: yellow, label: yellow },
                { tag: "fixed normalColor pressed", state: "press", normal: "#5A8F3C",
                  fill: "#284A79", border: yellow, icon: yellow, label: yellow },
                { tag: "fixed normalColor active", state: "rest", normal: "#5A8F3C",
                  active: true, fill: "#142A4B", border: "#355D93", icon: yellow,
                  label: yellow },
                { tag: "fixed normalColor disabled", state: "rest", normal: "#5A8F3C",
                  enabled: false, fill: null, icon: "#6F819D", label: "#7B8EA8" }
            ]
        }

        // A details button with a label: its background lies 2 pixels in, the
        // label's text below its top 4 pixels.
        function test_colours(data) {
            const properties = { isDetails: true, width: 112, height: 36,
                                 buttonText: "Import", isActive: !!data.active,
                                 enabled: data.enabled !== false }
            if (data.normal)
                properties.normalColor = data.normal
            if (data.colored !== undefined)
                properties.colored = data.colored
            make(properties)
            if (data.state !== "rest")
                hover()
            if (data.state === "press")
                mousePress(button, 90, 18)
            if (data.state === "clicked") {
                mouseClick(button, 90, 18)
                mouseMove(button, 91, 18)
            }
            const image = grabScene()
            keep(image, "custombutton-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
            const opacity = data.opacity || 1
            const shown = colour => Qt.tint(root.color, Qt.rgba(Qt.color(colour).r,
                Qt.color(colour).g, Qt.color(colour).b, opacity))
            expectPixel(image, button, 60, 4, data.fill ? shown(data.fill) : root.color,
                        "fill")
            expectPixel(image, button, 2, 18, data.border ? shown(data.border)
                                                          : root.color, "border")
            const icon = part("detailImage")
            expectPixel(image, icon, icon.width / 2, icon.height / 2, data.icon, "icon")
            const label = part("detailLabel")
            expectTextColour(image, label, Qt.rect(0, 0, label.width, label.height),
                             data.label, "label")
            if (data.state === "press")
                mouseRelease(button, 90, 18)
        }

        // A click clears the hover look and the tip under the resting pointer;
        // leaving and entering again brings them back.
        function test_click() {
            make({ isDetails: true, width: 35, height: 36, toolTipText: "Copy the hash" })
            hover()
            compare(enterSpy.count, 1)
            tryCompare(tipSpy.target, "opened", true)
            mouseClick(button, 17, 18)
            compare(clickedSpy.count, 1)
            compare(clickedSpy.signalArguments[0][0], button)
            compare(button.containsMouse, false)
            compare(button.isHover, false)
            compare(tipSpy.target.visible, false)
            tipSpy.clear()
            mouseMove(button, 18, 19)
            expectTipStaysShut()
            compare(button.containsMouse, false)
            expectPixel(grabScene(), button, 4, 18, root.color, "no hover fill")

            moveAway()
            tryCompare(enterSpy, "count", 1)
            hover()
            compare(enterSpy.count, 2)
            tryCompare(tipSpy.target, "opened", true)
            keep(grabScene(), "custombutton-tip.png")
        }

        function test_doubleClick() {
            make({ isDetails: true, width: 35, height: 36 })
            hover()
            mouseDoubleClickSequence(button, 17, 18)
            compare(clickedSpy.count, 1)
        }

        function test_disabled() {
            make({ isDetails: true, width: 35, height: 36, toolTipText: "Copy the hash",
                   enabled: false })
            mouseMove(button, 17, 18)
            mouseClick(button, 17, 18)
            mouseDoubleClickSequence(button, 17, 18)
            expectTipStaysShut()
            compare(clickedSpy.count, 0)
            compare(enterSpy.count, 0)
            compare(button.containsMouse, false)
        }

        function test_noToolTipText() {
            make({ isDetails: true, width: 35, height: 36 })
            hover()
            expectTipStaysShut()
        }
    }
}
