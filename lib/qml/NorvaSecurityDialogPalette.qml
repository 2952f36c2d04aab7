import QtQuick

// The colours of one security dialog: the host's design fields when it hands
// a design object in, else the built-in dark navy scheme with a yellow accent.
QtObject {
    id: palette

    property var design: null
    property bool darkTheme: true

    readonly property bool themed: design !== null && design !== undefined

    readonly property color overlayColor: themed ? design.overlayModal : "#4D000000"
    readonly property color backgroundColor: themed ? design.popupBackground : "#071426"
    readonly property color borderColor: themed ? design.controlBorder : "#42699A"
    readonly property color titleTextColor: themed ? design.popupText : "#EAF2FF"
    readonly property color labelTextColor: themed ? design.popupText : "#9CB0CC"
    readonly property color mutedTextColor: themed ? design.contextDisabledText : "#8FA8C8"
    readonly property color inputBackgroundColor: themed ? design.inputBackground : "#071426"
    readonly property color inputTextColor: themed ? design.inputText : "#DCEBFF"
    readonly property color inputBorderColor: themed ? design.controlBorder : "#315783"
    readonly property color activeBorderColor: themed ? design.activeBorder : "#F9C712"
    readonly property color radioAccentColor: themed ? design.radioOn : "#F9C712"
    readonly property color disabledTextColor: themed ? design.inputDisabledText : "#63748E"
    readonly property color disabledBackgroundColor: themed ? design.inputDisabledBackground
                                                            : "#283242"
    readonly property color errorColor: themed ? design.statusError : "#C9828C"
    readonly property color warningColor: themed ? themeAccent() : "#E8B85A"
    readonly property color scrollTrackColor: themed ? design.scrollTrack : "#071426"
    readonly property color scrollTrackBorderColor: themed ? design.scrollTrackBorder : "#315783"
    readonly property color scrollThumbColor: themed ? design.scrollThumb : "#4F6F9A"
    readonly property color scrollThumbHoverColor: themed ? design.scrollThumbHover : "#7FA2D0"
    readonly property color selectionColor: themed ? design.selectionBackground : "#5477A5"
    readonly property color selectedTextColor: themed ? design.selectionText : "#FFFFFF"

    // The one choice the dark-theme flag makes: the accent of a dark design
    // is its `active`, a light design's is its `normal`.
    function themeAccent() {
        return darkTheme ? design.active : design.normal;
    }

    // Themed borders of both button kinds follow one rule.
    function themedButtonBorder(enabled, focused, hovered) {
        if (!enabled)
            return disabledTextColor;
        return focused || hovered ? design.hover : design.popupButtonBorder;
    }

    function radioBorderColor(checked, focused, hovered) {
        return checked || focused || hovered ? radioAccentColor : inputBorderColor;
    }

    function secondaryButtonFill(enabled, down, hovered) {
        if (themed)
            return enabled ? design.popupButtonBackground : disabledBackgroundColor;
        if (!enabled)
            return "#142033";
        if (down)
            return "#1B2D48";
        return hovered ? "#284A79" : "#14243A";
    }

    function secondaryButtonText(enabled) {
        if (themed)
            return enabled ? design.tileButtonText : disabledTextColor;
        return enabled ? "#D8E5F7" : "#63748E";
    }

    function secondaryButtonBorder(enabled, focused, hovered) {
        if (themed)
            return themedButtonBorder(enabled, focused, hovered);
        if (focused)
            return "#F9C712";
        return enabled ? "#355D93" : "#2B3D55";
    }

    function primaryButtonFill(enabled, down, hovered) {
        if (themed)
            return enabled ? themeAccent() : disabledBackgroundColor;
        if (!enabled)
            return "#283242";
        if (down)
            return "#D9AD0F";
        return hovered ? "#FFD84D" : "#F9C712";
    }

    function primaryButtonText(enabled) {
        if (themed)
            return enabled ? design.normalInverse : disabledTextColor;
        return enabled ? "#071426" : "#6E7B8D";
    }

    function primaryButtonBorder(enabled, focused, hovered) {
        if (themed)
            return themedButtonBorder(enabled, focused, hovered);
        if (focused)
            return "#FFFFFF";
        return enabled ? "#FFE066" : "#46546A";
    }
}
