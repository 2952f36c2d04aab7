import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 240
    height: 120
    color: "#0A182B"

    Component {
        id: xaptComponent
        XAPTRadioButton { x: 20; y: 20 }
    }

    Component {
        id: quillonComponent
        QuillonRadioButton { x: 20; y: 20 }
    }

    Component {
        id: xaptColumn
        Column {
            XAPTRadioButton { text: "Smart"; checked: true }
            XAPTRadioButton { text: "Up" }
            XAPTRadioButton { text: "Down" }
        }
    }

    Component {
        id: quillonColumn
        Column {
            QuillonRadioButton { text: "Smart"; checked: true }
            QuillonRadioButton { text: "Up" }
            QuillonRadioButton { text: "Down" }
        }
    }

    ThemeCase {
        name: "RadioButtons"

        function moveAway() {
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function create(component, data) {
            const button = createTemporaryObject(component, root, {
                text: "Crawl links", enabled: data.enabled, checked: data.checked })
            if (data.hovered)
                mouseMove(button.indicator, 8, 8)
            else
                moveAway()
            compare(button.hovered, data.hovered)
            return button
        }

        function test_xaptIndicator_data() {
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

        function test_xaptIndicator(data) {
            const button = create(xaptComponent, data)
            const indicator = button.indicator
            compare(Qt.size(indicator.width, indicator.height), Qt.size(17, 17))
            compare(indicator.x, button.leftPadding)
            compare(indicator.y, button.height / 2 - indicator.height / 2)
            compare(button.contentItem.leftPadding, 25)

            const image = grabScene()
            keep(image, "xaptradiobutton-" + data.tag.replace(" ", "-") + ".png")
            expectPixel(image, indicator, 3, 8, data.fill, "fill")
            expectPixel(image, indicator, 8, 0, data.border, "top border")
            expectPixel(image, indicator, 8, 8, data.checked ? "#F9C712" : data.fill, "centre")
            const label = button.contentItem
            expectTextColour(image, label, Qt.rect(25, 0, label.width - 25, label.height),
                             data.label, "label")
        }

        function test_quillonIndicator_data() {
            return [
                { tag: "resting", enabled: true, checked: false, hovered: false },
                { tag: "hovered", enabled: true, checked: false, hovered: true },
                { tag: "checked hovered", enabled: true, checked: true, hovered: true },
                { tag: "disabled checked", enabled: false, checked: true, hovered: false },
            ]
        }

        // Black on white in every state.
        function test_quillonIndicator(data) {
            const button = create(quillonComponent, data)
            const indicator = button.indicator
            compare(Qt.size(indicator.width, indicator.height), Qt.size(16, 16))
            compare(indicator.x, button.leftPadding)

            const image = grabScene()
            keep(image, "quillonradiobutton-" + data.tag.replace(" ", "-") + ".png")
            expectPixel(image, indicator, 3, 8, "#FFFFFF", "fill")
            expectPixel(image, indicator, 8, 0, "#000000", "top border")
            expectPixel(image, indicator, 8, 8, data.checked ? "#000000" : "#FFFFFF", "centre")
        }

        function test_exclusiveUnderOneParent_data() {
            return [
                { tag: "XAPTRadioButton", column: xaptColumn },
                { tag: "QuillonRadioButton", column: quillonColumn },
            ]
        }

        // No button group: checking one unchecks its sibling, and a checked one stays so.
        function test_exclusiveUnderOneParent(data) {
            const column = createTemporaryObject(data.column, root)
            const buttons = column.children
            const checkedStates = () => [buttons[0].checked, buttons[1].checked,
                                         buttons[2].checked]
            mouseClick(buttons[1])
            compare(checkedStates(), [false, true, false])
            mouseClick(buttons[1])
            compare(checkedStates(), [false, true, false])
            mouseClick(buttons[2])
            compare(checkedStates(), [false, false, true])
        }
    }
}
