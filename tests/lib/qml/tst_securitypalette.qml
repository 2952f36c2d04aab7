import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/"

// The dialog palette's colours and button recipes, built in and themed, and
// buttons drawn by them as a dialog draws its own.
Item {
    id: root
    width: 360
    height: 120

    // Every field distinct, so that a colour read from the wrong field shows.
    readonly property var design: ({
        overlayModal: "#01010101", popupBackground: "#020202", controlBorder: "#030303",
        popupText: "#040404", contextDisabledText: "#050505", inputBackground: "#060606",
        inputText: "#070707", radioOn: "#080808", inputDisabledText: "#090909",
        inputDisabledBackground: "#0A0A0A", statusError: "#0B0B0B", normal: "#0C0C0C",
        popupButtonBackground: "#0D0D0D", popupButtonBorder: "#0E0E0E",
        tileButtonText: "#0F0F0F", normalInverse: "#101010", activeBorder: "#111111",
        active: "#121212", hover: "#131313", scrollTrack: "#141414",
        scrollTrackBorder: "#151515", scrollThumb: "#161616", scrollThumbHover: "#171717",
        selectionBackground: "#181818", selectionText: "#191919"
    })

    NorvaSecurityDialogPalette { id: dialogPalette }

    // A primary and a secondary button by the one recipe of the dialogs.
    Component {
        id: buttonComponent
        Button {
            id: button
            property bool primary: true
            // The palette function of this kind of button for one part.
            function recipe(part) {
                var name = (primary ? "primary" : "secondary") + "Button" + part;
                return dialogPalette[name].bind(dialogPalette);
            }
            width: 120
            height: 36
            hoverEnabled: true
            font.bold: true
            background: Rectangle {
                radius: 8
                color: button.recipe("Fill")(button.enabled, button.down,
                                             button.hovered || button.activeFocus)
                border.width: button.activeFocus ? 2 : 1
                border.color: button.recipe("Border")(button.enabled, button.activeFocus,
                                                      button.hovered)
            }
            contentItem: Text {
                text: button.text
                font: button.font
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: button.recipe("Text")(button.enabled)
            }
        }
    }

    Rectangle {
        id: panel
        width: 360
        height: 120
        color: dialogPalette.backgroundColor
        border.color: dialogPalette.borderColor
    }

    TestCase {
        name: "SecurityDialogPalette"
        when: windowShown

        function cleanup() {
            dialogPalette.design = null;
            dialogPalette.darkTheme = true;
        }

        function expectColour(actual, expected, what) {
            verify(Qt.colorEqual(actual, expected), what + ": " + actual + ", not " + expected);
        }

        // Property, design field, built-in value.
        readonly property var colours: [
            ["overlayColor", "overlayModal", "#4D000000"],
            ["backgroundColor", "popupBackground", "#071426"],
            ["borderColor", "controlBorder", "#42699A"],
            ["titleTextColor", "popupText", "#EAF2FF"],
            ["labelTextColor", "popupText", "#9CB0CC"],
            ["mutedTextColor", "contextDisabledText", "#8FA8C8"],
            ["inputBackgroundColor", "inputBackground", "#071426"],
            ["inputTextColor", "inputText", "#DCEBFF"],
            ["inputBorderColor", "controlBorder", "#315783"],
            ["activeBorderColor", "activeBorder", "#F9C712"],
            ["radioAccentColor", "radioOn", "#F9C712"],
            ["disabledTextColor", "inputDisabledText", "#63748E"],
            ["disabledBackgroundColor", "inputDisabledBackground", "#283242"],
            ["errorColor", "statusError", "#C9828C"],
            ["warningColor", "active", "#E8B85A"],
            ["scrollTrackColor", "scrollTrack", "#071426"],
            ["scrollTrackBorderColor", "scrollTrackBorder", "#315783"],
            ["scrollThumbColor", "scrollThumb", "#4F6F9A"],
            ["scrollThumbHoverColor", "scrollThumbHover", "#7FA2D0"],
            ["selectionColor", "selectionBackground", "#5477A5"],
            ["selectedTextColor", "selectionText", "#FFFFFF"]
        ]

        function test_colours_data() {
            return [
                { tag: "built-in dark", themed: false, dark: true },
                { tag: "built-in light", themed: false, dark: false },
                { tag: "themed dark", themed: true, dark: true },
                { tag: "themed light", themed: true, dark: false }
            ];
        }

        function test_colours(data) {
            dialogPalette.design = data.themed ? design : null;
            dialogPalette.darkTheme = data.dark;
            compare(dialogPalette.themed, data.themed);
            colours.forEach(function (row) {
                var field = row[1] === "active" && !data.dark ? "normal" : row[1];
                expectColour(dialogPalette[row[0]], data.themed ? design[field] : row[2], row[0]);
            });
        }

        function test_undefinedDesignIsBuiltIn() {
            dialogPalette.design = undefined;
            verify(!dialogPalette.themed);
            expectColour(dialogPalette.backgroundColor, "#071426", "backgroundColor");
        }

        // A design handed in later recolours at once.
        function test_followsTheDesign() {
            expectColour(panel.color, "#071426", "built-in panel");
            dialogPalette.design = design;
            expectColour(panel.color, design.popupBackground, "themed panel");
            expectColour(grabImage(panel).pixel(20, 20), design.popupBackground, "drawn panel");
            dialogPalette.design = null;
            expectColour(grabImage(panel).pixel(20, 20), "#071426", "drawn built-in panel");
        }

        // Function, arguments, built-in, themed (design fields, or a palette
        // property named by "dialogPalette."), themed with darkTheme false.
        function test_functions_data() {
            var t = true, f = false;
            return [
                ["radioBorderColor", [f, f, f], "#315783", "controlBorder"],
                ["radioBorderColor", [t, f, f], "#F9C712", "radioOn"],
                ["radioBorderColor", [f, t, f], "#F9C712", "radioOn"],
                ["radioBorderColor", [f, f, t], "#F9C712", "radioOn"],
                ["secondaryButtonFill", [t, f, f], "#14243A", "popupButtonBackground"],
                ["secondaryButtonFill", [t, f, t], "#284A79", "popupButtonBackground"],
                ["secondaryButtonFill", [t, t, t], "#1B2D48", "popupButtonBackground"],
                ["secondaryButtonFill", [f, t, t], "#142033", "inputDisabledBackground"],
                ["secondaryButtonFill", [f, f, f], "#142033", "inputDisabledBackground"],
                ["secondaryButtonText", [t], "#D8E5F7", "tileButtonText"],
                ["secondaryButtonText", [f], "#63748E", "inputDisabledText"],
                ["secondaryButtonBorder", [t, f, f], "#355D93", "popupButtonBorder"],
                ["secondaryButtonBorder", [t, f, t], "#355D93", "hover"],
                ["secondaryButtonBorder", [t, t, f], "#F9C712", "hover"],
                ["secondaryButtonBorder", [f, t, t], "#F9C712", "inputDisabledText"],
                ["secondaryButtonBorder", [f, f, f], "#2B3D55", "inputDisabledText"],
                ["primaryButtonFill", [t, f, f], "#F9C712", "active", "normal"],
                ["primaryButtonFill", [t, f, t], "#FFD84D", "active", "normal"],
                ["primaryButtonFill", [t, t, t], "#D9AD0F", "active", "normal"],
                ["primaryButtonFill", [f, t, t], "#283242", "inputDisabledBackground"],
                ["primaryButtonText", [t], "#071426", "normalInverse"],
                ["primaryButtonText", [f], "#6E7B8D", "inputDisabledText"],
                ["primaryButtonBorder", [t, f, f], "#FFE066", "popupButtonBorder"],
                ["primaryButtonBorder", [t, f, t], "#FFE066", "hover"],
                ["primaryButtonBorder", [t, t, f], "#FFFFFF", "hover"],
                ["primaryButtonBorder", [f, t, f], "#FFFFFF", "inputDisabledText"],
                ["primaryButtonBorder", [f, f, t], "#46546A", "inputDisabledText"]
            ].map(function (row) {
                return { tag: row[0] + "(" + row[1].join(", ") + ")", name: row[0], args: row[1],
                         builtIn: row[2], field: row[3], lightField: row[4] || row[3] };
            });
        }

        function test_functions(data) {
            var call = function () {
                return dialogPalette[data.name].apply(dialogPalette, data.args);
            };
            expectColour(call(), data.builtIn, "built-in");
            dialogPalette.darkTheme = false;
            expectColour(call(), data.builtIn, "built-in, light");
            dialogPalette.design = design;
            expectColour(call(), design[data.lightField], "themed, light");
            dialogPalette.darkTheme = true;
            expectColour(call(), design[data.field], "themed, dark");
        }

        function test_buttonsAsDrawn_data() {
            return [
                { tag: "primary", primary: true, enabled: true, fill: "#F9C712", border: "#FFE066",
                  label: "#071426" },
                { tag: "primary disabled", primary: true, enabled: false, fill: "#283242",
                  border: "#46546A", label: "#6E7B8D" },
                { tag: "secondary", primary: false, enabled: true, fill: "#14243A",
                  border: "#355D93", label: "#D8E5F7" },
                { tag: "secondary disabled", primary: false, enabled: false, fill: "#142033",
                  border: "#2B3D55", label: "#63748E" }
            ];
        }

        function test_buttonsAsDrawn(data) {
            var button = createTemporaryObject(buttonComponent, panel, {
                x: 20, y: 40, primary: data.primary, enabled: data.enabled, text: "OK" });
            verify(button);
            var image = grabImage(button);
            expectColour(image.pixel(12, button.height / 2), data.fill, "fill");
            expectColour(image.pixel(button.width / 2, 0), data.border, "border");
            expectColour(button.contentItem.color, data.label, "label");
            // Pressing changes the fill of an enabled primary button only.
            if (data.primary && data.enabled) {
                mousePress(button);
                expectColour(grabImage(button).pixel(12, button.height / 2), "#D9AD0F", "down");
                mouseRelease(button);
                mouseMove(panel, panel.width - 5, 5);
            }
            image.save(artifactDir + "/palette-button-" + data.tag.replace(" ", "-") + ".png");
        }
    }
}
