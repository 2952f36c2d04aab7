// The style singleton's fixed colours, reached by name, and their indifference to the mode.
import QtQuick
import QtTest
import "qrc:/"

Item {
    ForensicPanelTheme { id: theme }

    TestCase {
        name: "Style"

        function colours() {
            return [
                { tag: "redTextColor", value: "#F9C712" },
                { tag: "whiteTextColor", value: "#f0eded" },
                { tag: "childBackgroundColor", value: "#071426" },
                { tag: "darkGreyTextColor", value: "#8AA0BF" },
                { tag: "lightGreyTextColor", value: "#B8C8DE" },
                { tag: "greenButtonColor", value: "#45c045" },
                { tag: "greyButtonColor", value: "#142A4B" },
                { tag: "tabBackgroundColor", value: "#10213A" },
                { tag: "blackTextColor", value: "black" },
                { tag: "darkGreyBackgroundColor", value: "#999999" },
                { tag: "tableCellBorder", value: "#253B5A" },
                { tag: "slectedTableCellText", value: "#F9C712" },
                { tag: "tableHeaderBackground", value: "#142A4B" }
            ]
        }

        function test_colour_data() {
            return colours()
        }

        function test_colour(data) {
            verify(Qt.colorEqual(Style[data.tag], data.value), data.tag + ": " + Style[data.tag])
            theme.screenshotMode = true
            verify(Qt.colorEqual(Style[data.tag], data.value), data.tag + " while capturing")
            theme.screenshotMode = false
        }

        function test_textSize() {
            compare(Style.controlPanelTextSize, 9)
        }
    }
}
