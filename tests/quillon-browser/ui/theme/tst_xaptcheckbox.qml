import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 240
    height: 80
    color: "#0A182B"

    Component {
        id: boxComponent
        XAPTCheckBox { x: 20; y: 20 }
    }

    // The label's text alone, to measure what the box adds around it.
    Text {
        id: plainLabel
        visible: false
        font.pixelSize: 12
    }

    ThemeCase {
        name: "XAPTCheckBox"

        function moveAway() {
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function test_implicitSize_data() {
            return [
                { tag: "empty text", text: "" },
                { tag: "short text", text: "Do not ask again" },
            ]
        }

        // Indicator and spacing are counted twice: 52 px plus the text, not 26.
        function test_implicitSize(data) {
            const box = createTemporaryObject(boxComponent, root, { text: data.text })
            plainLabel.text = data.text
            compare(box.implicitWidth, 52 + plainLabel.implicitWidth)
            compare(box.implicitHeight, 18)
            compare(box.width, box.implicitWidth)
        }

        function test_indicator_data() {
            const enabledFill = over(root.color, "#D80A1628")
            return [
                { tag: "resting", enabled: true, checked: false, hovered: false,
                  fill: enabledFill, border: "#355D93", label: "#EAF2FF" },
                { tag: "hovered", enabled: true, checked: false, hovered: true,
                  fill: enabledFill, border: "#7FA2D0", label: "#EAF2FF" },
                { tag: "checked", enabled: true, checked: true, hovered: false,
                  fill: enabledFill, border: "#F9C712", label: "#EAF2FF" },
                { tag: "checked hovered", enabled: true, checked: true, hovered: true,
                  fill: enabledFill, border: "#F9C712", label: "#EAF2FF" },
                { tag: "disabled", enabled: false, checked: false, hovered: false,
                  fill: "#141F30", border: "#355D93", label: "#6F819D" },
                { tag: "disabled checked", enabled: false, checked: true, hovered: false,
                  fill: "#141F30", border: "#F9C712", label: "#6F819D" },
            ]
        }

        // Created in its state, so a box made checked shows its tick with no change after.
        function test_indicator(data) {
            const box = createTemporaryObject(boxComponent, root, {
                text: "Page shots", enabled: data.enabled, checked: data.checked })
            if (data.hovered)
                mouseMove(box, 9, 9)
            else
                moveAway()
            compare(box.hovered, data.hovered)
            const image = grabScene()
            keep(image, "xaptcheckbox-" + data.tag.replace(" ", "-") + ".png")
            const indicator = box.indicator
            expectPixel(image, indicator, 9, 2, data.fill, "fill")
            expectPixel(image, indicator, 9, 0, data.border, "top border")
            expectPixel(image, indicator, 0, 9, data.border, "left border")
            // On the tick's first stroke, (4, 8) on its 12 x 12 canvas.
            const tick = pixelAt(image, indicator, 7, 11)
            if (data.checked)
                fuzzyCompare(tick, "#F9C712", tolerance, "tick")
            else
                fuzzyCompare(tick, data.fill, tolerance, "no tick")
            expectTextColour(image, box, Qt.rect(26, 0, box.width - 26, box.height), data.label,
                             "label")
        }

        function test_hoveredThenChecked() {
            const box = createTemporaryObject(boxComponent, root, { text: "Source code" })
            mouseMove(box, 9, 9)
            expectPixel(grabScene(), box.indicator, 9, 0, "#7FA2D0", "hovered border")
            mouseClick(box, 9, 9)
            verify(box.checked)
            const image = grabScene()
            expectPixel(image, box.indicator, 9, 0, "#F9C712", "checked border under the pointer")
            expectPixel(image, box.indicator, 7, 11, "#F9C712", "tick")
        }

        function test_clicksToggle() {
            const box = createTemporaryObject(boxComponent, root, { text: "Close when done" })
            const states = []
            for (let i = 0; i < 3; ++i) {
                mouseClick(box, 9, 9)
                states.push(box.checkState)
            }
            compare(states, [Qt.Checked, Qt.Unchecked, Qt.Checked])
        }
    }
}
