// Every role of the panel palette against its two values, and the instances' independence.
import QtQuick
import QtTest
import "qrc:/"

Item {
    id: root

    ForensicPanelTheme { id: theme }
    ForensicPanelTheme { id: other }

    TestCase {
        name: "ForensicPanelTheme"

        function init() {
            theme.screenshotMode = false
            other.screenshotMode = false
        }

        function roles() {
            return [
            { tag: "panelBackground", normal: "#0A182B", screenshot: "#FFFFFF" },
            { tag: "gradientStart", normal: "#162B47", screenshot: "#FFFFFF" },
            { tag: "gradientEnd", normal: "#06111F", screenshot: "#FFFFFF" },
            { tag: "surface", normal: "#071426", screenshot: "#FFFFFF" },
            { tag: "buttonSurface", normal: "#0A1628", screenshot: "#FFFFFF" },
            { tag: "snapshotButtonSurface", normal: "#0C1C31", screenshot: "#FFFFFF" },
            { tag: "card", normal: "#10233D", screenshot: "#FFFFFF" },
            { tag: "controlSurface", normal: "#10233C", screenshot: "#FFFFFF" },
            { tag: "raisedSurface", normal: "#142A4B", screenshot: "#F1F1F1" },
            { tag: "headerSurface", normal: "#1A3151", screenshot: "#ECECEC" },
            { tag: "selectedSurface", normal: "#1A355A", screenshot: "#E0E0E0" },
            { tag: "fieldBackground", normal: "#D80A1628", screenshot: "#FFFFFF" },
            { tag: "translucentSurface", normal: "#A60A1628", screenshot: "#FFFFFF" },
            { tag: "alternateRow", normal: "#09192C", screenshot: "#F7F7F7" },
            { tag: "hoverSurface", normal: "#284A79", screenshot: "#E7E7E7" },
            { tag: "rowHoverSurface", normal: "#163152", screenshot: "#E7E7E7" },
            { tag: "timelineRowHoverSurface", normal: "#162F50", screenshot: "#E7E7E7" },
            { tag: "pressedSurface", normal: "#1B2D48", screenshot: "#D8D8D8" },
            { tag: "primaryPressedSurface", normal: "#D9AD0F", screenshot: "#D8D8D8" },
            { tag: "primaryHoverSurface", normal: "#FFE066", screenshot: "#E7E7E7" },
            { tag: "primaryText", normal: "#EAF2FF", screenshot: "#000000" },
            { tag: "accentText", normal: "#06111F", screenshot: "#000000" },
            { tag: "secondaryText", normal: "#D8E5F7", screenshot: "#111111" },
            { tag: "tertiaryText", normal: "#B7C8DE", screenshot: "#222222" },
            { tag: "snapshotButtonText", normal: "#AFC1D9", screenshot: "#222222" },
            { tag: "valueText", normal: "#B8C8DE", screenshot: "#222222" },
            { tag: "mutedText", normal: "#9FB5D2", screenshot: "#333333" },
            { tag: "mutedTextAlt", normal: "#9CB9DE", screenshot: "#333333" },
            { tag: "faintText", normal: "#8AA0BF", screenshot: "#444444" },
            { tag: "subtleText", normal: "#7187A5", screenshot: "#555555" },
            { tag: "blueMutedText", normal: "#7893B8", screenshot: "#555555" },
            { tag: "disabledText", normal: "#6F819D", screenshot: "#707070" },
            { tag: "accent", normal: "#F9C712", screenshot: "#000000" },
            { tag: "border", normal: "#42699A", screenshot: "#000000" },
            { tag: "softBorder", normal: "#315783", screenshot: "#000000" },
            { tag: "fieldBorder", normal: "#355D93", screenshot: "#000000" },
            { tag: "snapshotButtonBorder", normal: "#355476", screenshot: "#000000" },
            { tag: "divider", normal: "#203957", screenshot: "#777777" },
            { tag: "selection", normal: "#4A90E2", screenshot: "#D8D8D8" },
            { tag: "selectedText", normal: "#EAF2FF", screenshot: "#000000" },
            { tag: "scrollThumb", normal: "#4F6F9A", screenshot: "#666666" },
            { tag: "scrollThumbHover", normal: "#7FA2D0", screenshot: "#444444" },
            { tag: "successBackground", normal: "#183B39", screenshot: "#FFFFFF" },
            { tag: "successBorder", normal: "#4DBD8B", screenshot: "#000000" },
            { tag: "successText", normal: "#A9E3CB", screenshot: "#000000" },
            { tag: "errorBackground", normal: "#3A1825", screenshot: "#FFFFFF" },
            { tag: "errorBorder", normal: "#8D3E52", screenshot: "#000000" },
            { tag: "errorText", normal: "#F06A73", screenshot: "#000000" },
            { tag: "certificateErrorText", normal: "#FF9B96", screenshot: "#000000" },
            { tag: "errorTextSoft", normal: "#FFB4AB", screenshot: "#000000" },
            { tag: "errorTextBright", normal: "#FFC2C8", screenshot: "#000000" },
            { tag: "modalOverlay", normal: "#B306111F", screenshot: "transparent" },
            { tag: "strongModalOverlay", normal: "#9906111F", screenshot: "transparent" }
            ]
        }

        function test_role_data() {
            return roles()
        }

        function test_role(data) {
            const role = data.tag
            verify(Qt.colorEqual(theme[role], data.normal), role + " normal: " + theme[role])
            theme.screenshotMode = true
            verify(Qt.colorEqual(theme[role], data.screenshot),
                   role + " screenshot: " + theme[role])
            theme.screenshotMode = false
            verify(Qt.colorEqual(theme[role], data.normal), role + " back: " + theme[role])
        }

        function test_rolesAreReadOnly_data() {
            return roles()
        }

        function test_rolesAreReadOnly(data) {
            let refused = false
            try {
                theme[data.tag] = "#123456"
            } catch (error) {
                refused = true
            }
            verify(refused, data.tag + " took a value")
            verify(Qt.colorEqual(theme[data.tag], data.normal))
        }

        function test_flipTurnsEveryRoleAtOnce() {
            const table = roles()
            theme.screenshotMode = true
            for (const row of table)
                verify(Qt.colorEqual(theme[row.tag], row.screenshot), row.tag)
        }

        // Alpha first: a reading of the last byte as alpha gives a nearly clear red.
        function test_alphaByteComesFirst_data() {
            return [
                { tag: "fieldBackground", a: 0xD8, r: 0x0A, g: 0x16, b: 0x28 },
                { tag: "translucentSurface", a: 0xA6, r: 0x0A, g: 0x16, b: 0x28 },
                { tag: "modalOverlay", a: 0xB3, r: 0x06, g: 0x11, b: 0x1F },
                { tag: "strongModalOverlay", a: 0x99, r: 0x06, g: 0x11, b: 0x1F }
            ]
        }

        function test_alphaByteComesFirst(data) {
            const colour = theme[data.tag]
            compare(Math.round(colour.a * 255), data.a)
            compare(Math.round(colour.r * 255), data.r)
            compare(Math.round(colour.g * 255), data.g)
            compare(Math.round(colour.b * 255), data.b)
        }

        function test_strongOverlayDimsLess() {
            verify(theme.strongModalOverlay.a < theme.modalOverlay.a)
        }

        function test_overlaysClearWhileCapturing() {
            theme.screenshotMode = true
            compare(theme.modalOverlay.a, 0)
            compare(theme.strongModalOverlay.a, 0)
            compare(theme.fieldBackground.a, 1)
            compare(theme.translucentSurface.a, 1)
        }

        function test_instancesKeepTheirOwnMode() {
            other.screenshotMode = true
            verify(Qt.colorEqual(theme.panelBackground, "#0A182B"))
            verify(Qt.colorEqual(other.panelBackground, "#FFFFFF"))
            verify(Qt.colorEqual(theme.accent, "#F9C712"))
            verify(Qt.colorEqual(other.accent, "#000000"))
        }
    }
}
