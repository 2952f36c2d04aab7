import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 420
    height: 160
    color: "#071426"

    QuillonUi.QuillonText {
        id: label
        x: 10
        y: 10
        text: "Case C-20261230-213000000UTC"
    }

    QuillonUi.QuillonText {
        id: narrow
        x: 10
        y: 40
        width: 90
        text: "An acquisition name far wider than its column"
    }

    // A check box caption as the selection controls bind it.
    Text {
        id: caption
        x: 10
        y: 70
        text: "Capture the page source"
        color: "#EAF2FF"
        font.pointSize: QuillonUi.Style.selectionTextPointSize
        font.pixelSize: QuillonUi.Style.selectionTextPixelSize
    }

    Text {
        id: twelvePixels
        visible: false
        text: caption.text
        font.pixelSize: 12
    }

    QuillonUi.ManagerStyleProbe {
        id: probe
    }

    Component {
        id: buttonComponent
        QuillonUi.QuillonButton {}
    }

    ThemeCase {
        name: "ManagerStyle"

        function init() {
            // A -1 reaching a font is reported as a warning.
            failOnWarning(/.*/)
        }

        function test_property_data() {
            const sizes = [
                ["isMac", "boolean", false, true],
                ["controlPanelTextSize", "int", 9, false],
                ["defaultTextPointSize", "int", 8, true],
                ["tabTextPointSize", "int", 8, true],
                ["controlTextPixelSize", "int", 12, true],
                ["selectionTextPointSize", "int", -1, true],
                ["selectionTextPixelSize", "int", 12, true],
                ["buttonTextPixelSize", "int", 12, true],
                ["settingsControlHeight", "int", 25, true]
            ]
            const colours = [
                ["redTextColor", "#F9C712"], ["whiteTextColor", "#EAF2FF"],
                ["childBackgroundColor", "#10233C"], ["blackTextColor", "#EAF2FF"],
                ["darkGreyTextColor", "#6F819D"], ["lightGreyTextColor", "#7FA2D0"],
                ["greenButtonColor", "#F9C712"], ["greyButtonColor", "#14243A"],
                ["tabBackgroundColor", "#102542"], ["darkGreyBackgroundColor", "#14243A"],
                ["tableCellBorder", "#315783"], ["slectedTableCellText", "#F9C712"],
                ["tableHeaderBackground", "#142A4B"], ["panelBackgroundColor", "#10233C"],
                ["panelBorderColor", "#42699A"], ["hoverBackgroundColor", "#284A79"],
                ["inputBackgroundColor", "#071426"]
            ]
            return sizes.map(s => ({ tag: s[0], type: s[1], value: s[2], readOnly: s[3] }))
                .concat(colours.map(c => ({ tag: c[0], type: "color", value: c[1],
                                            readOnly: false })))
        }

        function test_property(data) {
            const style = probe.byName
            const value = style[data.tag]
            if (data.type === "color") {
                verify(Qt.colorEqual(value, data.value), data.tag + " is " + value)
                compare(value.toString().length, 7, "an opaque six-digit colour")
            } else {
                compare(typeof value, data.type === "int" ? "number" : data.type)
                if (data.type === "int")
                    verify(Number.isInteger(value))
                compare(value, data.value)
            }
            let refused = false
            try {
                style[data.tag] = data.type === "color" ? "#000000" : 3
            } catch (error) {
                refused = true
            }
            compare(refused, data.readOnly, "read-only")
            if (!refused)
                style[data.tag] = data.value
            verify(data.type === "color" ? Qt.colorEqual(style[data.tag], data.value)
                                         : style[data.tag] === data.value)
        }

        // A root document's two ways to the palette meet one instance, the one
        // the button reads by name: a change made through the qualified name
        // reaches the button.
        function test_oneInstance() {
            verify(probe.byName === probe.qualified)
            const button = createTemporaryObject(buttonComponent, root)
            verify(Qt.colorEqual(button.backgroundColor, "#14243A"))
            probe.qualified.greyButtonColor = "#123456"
            const seen = String(button.backgroundColor)
            probe.qualified.greyButtonColor = "#14243A"
            verify(Qt.colorEqual(seen, "#123456"), "the button saw " + seen)
            verify(Qt.colorEqual(button.backgroundColor, "#14243A"))
        }

        function test_selectionCaption() {
            compare(caption.font.pixelSize, 12)
            compare(caption.implicitWidth, twelvePixels.implicitWidth)
            compare(caption.implicitHeight, twelvePixels.implicitHeight)
        }

        function test_label() {
            compare(label.font.pointSize, 8)
            compare(label.elide, Text.ElideRight)
            verify(!label.truncated)
            const image = grabScene()
            keep(image, "quillontext.png")
            expectTextColour(image, label, Qt.rect(0, 0, label.width, label.height),
                             "#D8E5F7", "label text")
        }

        function test_elision() {
            verify(narrow.truncated)
            verify(narrow.contentWidth <= narrow.width, "drawn within " + narrow.width)
            const image = grabScene()
            // The ellipsis ends the line at the right; past the width nothing is drawn.
            const dots = nearestColour(image, narrow,
                                       Qt.rect(narrow.width - 8, 0, 8, narrow.height), "#D8E5F7")
            verify(dots.difference < 128, "the ellipsis at the right edge: " + dots.colour)
            const beyond = pixelAt(image, narrow, narrow.width + 4, narrow.height / 2)
            verify(Qt.colorEqual(beyond, root.color), "nothing past the width: " + beyond)
        }
    }
}
