import QtQuick
import QtQuick.Controls.Basic
import "rulehelpers.js" as Helpers

// The editor of a rules file over a RuleManagerBackend, for a host window.
Control {
    id: view

    required property var manager
    property var hostWindow: null
    property bool embeddedMode: false
    property var themePalette: null
    property bool darkTheme: true

    // A role of the host's palette when it has one, else the fallback of the theme.
    function paletteColour(role, dark, light) {
        if (themePalette && role !== "" && themePalette[role] !== undefined)
            return themePalette[role];
        return darkTheme ? dark : light;
    }

    readonly property color windowBg: paletteColour("background", "#071421", "#FFFFFF")
    readonly property color panelBg: paletteColour("panelBackground", "#071421", "#FFFFFF")
    readonly property color panelSoft: paletteColour("controlBackground", "#0A1A2A", "#FFFFFF")
    readonly property color controlBg: paletteColour("buttonBackground", "#0A1A2A", "#FFFFFF")
    readonly property color controlHover: paletteColour("hover", "#168BFF", "#BBD7FF")
    readonly property color controlPressed: paletteColour("selectionBackground", "#416A9A", "#BBD7FF")
    readonly property color disabledControlBg: paletteColour("inputDisabledBackground", "#152536", "#D3D3D3")
    readonly property color borderStrong: paletteColour("panelBorder", "#2A5F91", "#B0C4DE")
    readonly property color borderMuted: paletteColour("controlBorder", "#2A5F91", "#B0C4DE")
    readonly property color accent: paletteColour(darkTheme ? "active" : "normal", "#168BFF", "#1C365E")
    readonly property color accentHover: paletteColour("hover", "#168BFF", "#BBD7FF")
    readonly property color accentDisabled: paletteColour("inputDisabledText", "#8FA9BF", "#1C365E")
    readonly property color accentText: paletteColour("normalInverse", "#FFFFFF", "#FFFFFF")
    readonly property color textMain: paletteColour("backgroundText", "#DCEBFA", "#1C365E")
    readonly property color textMuted: paletteColour("placeholder", "#8FA9BF", "#80000000")
    readonly property color textDisabled: paletteColour("inputDisabledText", "#8FA9BF", "#1C365E")
    readonly property color danger: paletteColour("errorText", "#D92D20", "#D92D20")
    readonly property color warningSurface: paletteColour("", "#2B2309", "#FFF8D7")
    readonly property color scrollTrack: paletteColour("scrollTrack", "#071421", "#FFFFFF")
    readonly property color scrollTrackBorder: paletteColour("scrollTrackBorder", "#2A5F91", "#B0C4DE")
    readonly property color scrollThumb: paletteColour("scrollThumb", "#2A5F91", "#1C365E")
    readonly property color scrollThumbHover: paletteColour("scrollThumbHover", "#2A5F91", "#1C365E")
    readonly property color checkboxOn: paletteColour("radioOn", "#168BFF", "#1C365E")
    readonly property color checkboxOff: paletteColour("radioOff", "#2A5F91", "#1C365E")
    readonly property color checkboxBackground: paletteColour("inputBackground", "#071421", "#FFFFFF")
    readonly property color modalOverlayColor: paletteColour("overlayModal", "#80000000", "#55000000")

    implicitWidth: 960
    implicitHeight: 780
    clip: true
}
