import QtQuick
import QtQuick.Controls as Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 520
    height: 260
    color: "#10233C"

    readonly property var kinds: ({
        "CheckBox": checkBoxComponent,
        "XAPTCheckBox": xaptCheckBoxComponent,
        "RadioButton": radioButtonComponent,
        "XAPTRadioButton": xaptRadioButtonComponent
    })

    Component {
        id: checkBoxComponent
        QuillonUi.CheckBox { x: 40; y: 40; text: "Capture the page source" }
    }
    Component {
        id: xaptCheckBoxComponent
        QuillonUi.XAPTCheckBox { x: 40; y: 40; text: "Capture the page source" }
    }
    Component {
        id: radioButtonComponent
        QuillonUi.RadioButton { x: 40; y: 40; text: "Capture the page source" }
    }
    Component {
        id: xaptRadioButtonComponent
        QuillonUi.XAPTRadioButton { x: 40; y: 40; text: "Capture the page source" }
    }

    // Three choices under one parent and no group, as the DNS-over-HTTPS modes.
    Component {
        id: radioRowComponent
        Row {
            x: 40
            y: 140
            spacing: 16
            QuillonUi.RadioButton { text: "Off" }
            QuillonUi.RadioButton { text: "Automatic" }
            QuillonUi.RadioButton { text: "Secure" }
        }
    }

    QuillonUi.SelectionProbe {
        id: probe
        x: 400
        y: 30
    }

    // The style's own radio button, whose paddings XAPTRadioButton keeps.
    Component {
        id: styleRadioComponent
        Controls.RadioButton { text: "Capture the page source" }
    }

    // The caption's text at the selection size: 12 pixels.
    Text {
        id: twelvePixels
        visible: false
        font.pixelSize: 12
    }

    SignalSpy {
        id: paintSpy
        signalName: "painted"
    }

    ThemeCase {
        name: "ManagerSelection"

        property var control: null

        function make(kind, properties) {
            control = createTemporaryObject(root.kinds[kind], root, properties || {})
            verify(control, kind)
            return control
        }

        function moveAway() {
            mouseMove(root, 10 + Math.random() * 10, 230 + Math.random() * 10)
        }

        function init() {
            // A binding that fails, or a -1 reaching a font, is reported as a warning.
            failOnWarning(/.*/)
            moveAway()
        }

        function isRadio(kind) {
            return kind.indexOf("Radio") >= 0
        }

        // A pixel of the box's fill clear of the tick, the dot and the border.
        function fillPoint(kind) {
            return isRadio(kind) ? [4, 9] : [3, 3]
        }

        // The middle of the box's top edge, where a circle's border is as
        // wholly drawn as a square's.
        function topBorder(box) {
            return Qt.rect(box.width / 2 - 2, 0, 4, 1)
        }

        // The drawn state of the box and its caption, read off the grab.
        function expectLook(image, kind, look, what) {
            const box = control.indicator
            const fillAt = fillPoint(kind)
            const fill = look.fill.length > 7 ? over(root.color, look.fill) : look.fill
            expectPixel(image, box, fillAt[0], fillAt[1], fill, what + " fill")
            // A circle's thin ring is antialiased all round and never quite
            // reaches its colour.
            if (isRadio(kind))
                expectTextColour(image, box, topBorder(box), look.border, what + " border")
            else
                expectColourIn(image, box, topBorder(box), look.border, what + " border")
            const mark = Qt.rect(4, 4, box.width - 8, box.height - 8)
            if (look.mark) {
                expectTextColour(image, box, mark, look.mark, what + " mark")
            } else {
                const nearest = nearestColour(image, box, mark, "#F9C712")
                verify(nearest.difference > 100, what + ": no mark, nearest " + nearest.colour)
            }
            const caption = control.contentItem
            expectTextColour(image, caption, Qt.rect(26, 0, 120, caption.height), look.caption,
                             what + " caption")
        }

        function test_colours_data() {
            const boxes = [
                { state: "rest", fill: "#D80A1628", border: "#355D93", caption: "#EAF2FF" },
                { state: "hovered", fill: "#D80A1628", border: "#7FA2D0", caption: "#EAF2FF" },
                { state: "pressed", fill: "#D80A1628", border: "#7FA2D0", caption: "#EAF2FF" },
                { state: "checked", fill: "#D80A1628", border: "#F9C712", mark: "#F9C712",
                  caption: "#EAF2FF" },
                { state: "checked hovered", fill: "#D80A1628", border: "#F9C712",
                  mark: "#F9C712", caption: "#EAF2FF" },
                { state: "disabled", fill: "#0B1728", border: "#253B5A", caption: "#52647D" },
                { state: "disabled checked", fill: "#0B1728", border: "#253B5A",
                  mark: "#6F819D", caption: "#52647D" }
            ]
            const radios = [
                { state: "rest", fill: "#D80A1628", border: "#355D93", caption: "#EAF2FF" },
                { state: "hovered", fill: "#D80A1628", border: "#7FA2D0", caption: "#EAF2FF" },
                { state: "pressed", fill: "#D80A1628", border: "#7FA2D0", caption: "#EAF2FF" },
                { state: "checked", fill: "#D80A1628", border: "#F9C712", mark: "#F9C712",
                  caption: "#EAF2FF" },
                { state: "checked hovered", fill: "#D80A1628", border: "#F9C712",
                  mark: "#F9C712", caption: "#EAF2FF" },
                { state: "disabled", fill: "#141F30", border: "#355D93", caption: "#6F819D" },
                { state: "disabled checked", fill: "#141F30", border: "#F9C712",
                  mark: "#F9C712", caption: "#6F819D" }
            ]
            const rows = []
            for (const kind of Object.keys(root.kinds)) {
                for (const look of isRadio(kind) ? radios : boxes)
                    rows.push(Object.assign({ tag: kind + " " + look.state, kind: kind }, look))
            }
            return rows
        }

        function test_colours(data) {
            make(data.kind, { checked: data.state.indexOf("checked") >= 0,
                              enabled: data.state.indexOf("disabled") < 0 })
            if (data.state.indexOf("hovered") >= 0) {
                mouseMove(control, 60, control.height / 2)
                tryCompare(control, "hovered", true)
            } else if (data.state === "pressed") {
                // Pressing has no look of its own: the hovered one stays.
                mouseMove(control, 60, control.height / 2)
                mousePress(control, 60, control.height / 2)
                tryCompare(control, "pressed", true)
            } else if (!control.enabled) {
                // Under the pointer a disabled control keeps its disabled look.
                mouseMove(control, 60, control.height / 2)
                tryCompare(control, "hovered", true)
            }
            const image = grabScene()
            keep(image, "selection-" + data.tag.replace(/ /g, "-") + ".png")
            expectLook(image, data.kind, data, data.tag)
            if (data.state === "pressed")
                mouseRelease(control, 60, control.height / 2)
        }

        // Leaving the control restores the resting border.
        function test_hoverLeaves_data() {
            const rows = []
            for (const kind of Object.keys(root.kinds)) {
                rows.push({ tag: kind + " for the panel", kind: kind })
                rows.push({ tag: kind + " out of the window", kind: kind, window: true })
            }
            return rows
        }

        function test_hoverLeaves(data) {
            make(data.kind)
            mouseMove(control, 60, control.height / 2)
            tryCompare(control, "hovered", true)
            if (data.window)
                windowLeave.send(control)
            else
                moveAway()
            tryCompare(control, "hovered", false)
            expectTextColour(grabScene(), control.indicator, topBorder(control.indicator),
                             "#355D93", "resting border")
        }

        // The window as it is drawn now, without the repaint of every canvas
        // that grabScene() asks for: the tick must have repainted itself.
        function grabAfterOwnRepaint(canvas, change) {
            paintSpy.target = canvas
            paintSpy.clear()
            change()
            paintSpy.wait()
            return grabImage(root)
        }

        function test_tickRepaint_data() {
            return [
                { tag: "disabled", change: c => { c.enabled = false }, tick: "#6F819D" },
                { tag: "enabled again", start: c => { c.enabled = false },
                  change: c => { c.enabled = true }, tick: "#F9C712" },
                { tag: "checked again while disabled",
                  start: c => { c.enabled = false; c.checked = false },
                  change: c => { c.checked = true }, tick: "#6F819D" },
                { tag: "checked again when enabled",
                  start: c => { c.enabled = false; c.checked = false; c.enabled = true },
                  change: c => { c.checked = true }, tick: "#F9C712" }
            ]
        }

        function test_tickRepaint(data) {
            make("CheckBox", { checked: true })
            const tick = findChild(control, "checkTick")
            verify(tick, "the tick")
            grabScene()
            if (data.start)
                grabAfterOwnRepaint(tick, () => data.start(control))
            const image = grabAfterOwnRepaint(tick, () => data.change(control))
            keep(image, "selection-tick-" + data.tag.replace(/ /g, "-") + ".png")
            expectTextColour(image, tick, Qt.rect(0, 0, tick.width, tick.height), data.tick,
                             "tick " + data.tag)
        }

        function test_uncheckHidesTick() {
            make("CheckBox", { checked: true })
            mouseClick(control, 9, control.height / 2)
            compare(control.checked, false)
            const nearest = nearestColour(grabScene(), control.indicator,
                                          Qt.rect(3, 3, 12, 12), "#F9C712")
            verify(nearest.difference > 100, "no tick once unchecked: " + nearest.colour)
        }

        function test_implicitSize_data() {
            const rows = []
            for (const kind of ["CheckBox", "XAPTCheckBox", "RadioButton"]) {
                rows.push({ tag: kind + " captioned", kind: kind,
                            text: "Capture the page source" })
                rows.push({ tag: kind + " without caption", kind: kind, text: "" })
            }
            return rows
        }

        function test_implicitSize(data) {
            make(data.kind, { text: data.text })
            twelvePixels.text = data.text
            const textWidth = data.text === "" ? 0 : twelvePixels.implicitWidth
            compare(control.implicitWidth, textWidth + 52)
            compare(control.implicitHeight, 18)
            compare(control.width, control.implicitWidth)
        }

        // The first column, from the box's right edge on, that the caption inks.
        function firstInkedColumn(image, from) {
            const caption = control.contentItem
            for (let x = from; x < from + 60; ++x) {
                for (let y = 0; y < caption.height; ++y) {
                    const c = pixelAt(image, control, x, y)
                    const ink = Math.max(Math.abs(c.r - root.color.r), Math.abs(c.g - root.color.g),
                                         Math.abs(c.b - root.color.b))
                    if (ink > 0.25)
                        return x
                }
            }
            return -1
        }

        function test_captionStart_data() {
            return [
                { tag: "CheckBox", kind: "CheckBox", box: 18, from: 26 },
                { tag: "XAPTCheckBox", kind: "XAPTCheckBox", box: 18, from: 26 },
                { tag: "RadioButton", kind: "RadioButton", box: 18, from: 26 },
                { tag: "XAPTRadioButton", kind: "XAPTRadioButton", box: 17, from: 25 }
            ]
        }

        // "I" starts with its stem, so the text's left edge is its first ink.
        function test_captionStart(data) {
            make(data.kind, { text: "IIII" })
            const left = control.indicator.x
            const image = grabScene()
            keep(image, "selection-caption-" + data.tag + ".png")
            const inked = firstInkedColumn(image, left + data.box)
            verify(inked >= left + data.from && inked <= left + data.from + 2,
                   "caption from " + (inked - left) + " right of the box's left edge")
        }

        function test_indicatorTop_data() {
            return [
                { tag: "CheckBox in 24", kind: "CheckBox", height: 24, top: 3 },
                { tag: "CheckBox in 25", kind: "CheckBox", height: 25, top: 4 },
                { tag: "CheckBox in 26", kind: "CheckBox", height: 26, top: 4 },
                { tag: "XAPTCheckBox in 25", kind: "XAPTCheckBox", height: 25, top: 4 },
                { tag: "RadioButton in 24", kind: "RadioButton", height: 24, top: 3 },
                { tag: "RadioButton in 25", kind: "RadioButton", height: 25, top: 4 },
                { tag: "RadioButton in 26", kind: "RadioButton", height: 26, top: 4 },
                { tag: "XAPTRadioButton in 24", kind: "XAPTRadioButton", height: 24, top: 3.5 }
            ]
        }

        function test_indicatorTop(data) {
            make(data.kind, { height: data.height })
            const box = control.indicator
            compare(box.mapToItem(control, 0, 0).y, data.top)
            const image = grabScene()
            keep(image, "selection-top-" + data.tag.replace(/ /g, "-") + ".png")
            if (data.top === Math.floor(data.top)) {
                // The border's top row is drawn there, the row above it is the panel's.
                expectPixel(image, box, 9, 0, "#355D93", "top border")
                expectPixel(image, box, 9, -1, root.color, "above the box")
            }
        }

        function test_xaptRadioKeepsTheStylesPaddings() {
            const styled = createTemporaryObject(styleRadioComponent, root)
            make("XAPTRadioButton")
            compare([control.leftPadding, control.topPadding, control.rightPadding,
                     control.bottomPadding],
                    [styled.leftPadding, styled.topPadding, styled.rightPadding,
                     styled.bottomPadding])
            verify(control.leftPadding > 0, "the style pads it")
            compare(control.indicator.x, control.leftPadding)
            compare(control.implicitHeight,
                    Math.max(17, control.contentItem.implicitHeight)
                    + control.topPadding + control.bottomPadding)
        }

        function test_toggle_data() {
            const rows = []
            for (const kind of Object.keys(root.kinds)) {
                for (const input of ["click", "space"])
                    rows.push({ tag: kind + " by " + input, kind: kind, input: input,
                                back: !isRadio(kind) })
            }
            return rows
        }

        // A check box toggles both ways; a checked radio button stays checked.
        function test_toggle(data) {
            make(data.kind)
            const toggle = () => {
                if (data.input === "click") {
                    mouseClick(control, 9, control.height / 2)
                } else {
                    control.forceActiveFocus()
                    keyClick(Qt.Key_Space)
                }
            }
            toggle()
            compare(control.checked, true)
            toggle()
            compare(control.checked, !data.back)
        }

        function test_exclusiveRadios() {
            const row = createTemporaryObject(radioRowComponent, root)
            const buttons = [row.children[0], row.children[1], row.children[2]]
            mouseClick(buttons[0], 9, buttons[0].height / 2)
            mouseClick(buttons[1], 9, buttons[1].height / 2)
            compare(buttons.map(b => b.checked), [false, true, false])
            mouseClick(buttons[1], 9, buttons[1].height / 2)
            compare(buttons.map(b => b.checked), [false, true, false], "the checked one stays")
            const image = grabScene()
            keep(image, "selection-exclusive.png")
            expectPixel(image, buttons[1].indicator, 9, 9, "#F9C712", "the second's dot")
            expectPixel(image, buttons[0].indicator, 9, 9, over(root.color, "#D80A1628"),
                        "the first without a dot")
        }

        function test_xaptCheckBoxLooksAlike_data() {
            return [
                { tag: "rest" },
                { tag: "checked", checked: true },
                { tag: "disabled checked", checked: true, enabled: false },
                { tag: "disabled", enabled: false }
            ]
        }

        function test_xaptCheckBoxLooksAlike(data) {
            const properties = { checked: !!data.checked, enabled: data.enabled !== false }
            const plain = createTemporaryObject(checkBoxComponent, root, properties)
            const xapt = createTemporaryObject(xaptCheckBoxComponent, root,
                                               Object.assign({ y: 100 }, properties))
            compare(xapt.implicitWidth, plain.implicitWidth)
            compare(xapt.implicitHeight, plain.implicitHeight)
            // Text antialiasing may differ by a unit in a channel between
            // two places of the scene; anything more is another drawing.
            grabScene()
            const plainImage = grabImage(plain)
            const xaptImage = grabImage(xapt)
            keep(xaptImage, "selection-xapt-alike-" + data.tag.replace(/ /g, "-") + ".png")
            compare(xaptImage.width, plainImage.width)
            compare(xaptImage.height, plainImage.height)
            verify(sameWithin(plainImage, xaptImage, 2 / 255), "the two draw the same pixels")
        }

        function sameWithin(first, second, tolerance) {
            for (let y = 0; y < first.height; ++y) {
                for (let x = 0; x < first.width; ++x) {
                    const a = first.pixel(x, y)
                    const b = second.pixel(x, y)
                    if (Math.abs(a.r - b.r) > tolerance || Math.abs(a.g - b.g) > tolerance
                            || Math.abs(a.b - b.b) > tolerance || Math.abs(a.a - b.a) > tolerance)
                        return false
                }
            }
            return true
        }

        function test_bareCheckBoxIsTheModules() {
            const image = grabScene()
            keep(image, "selection-bare-and-qualified.png")
            compare(probe.qualified.spacing, 8)
            compare(probe.qualified.indicator.implicitWidth, 18)
            verify(probe.bare.indicator.implicitWidth !== 18,
                   "the style's indicator: " + probe.bare.indicator.implicitWidth)
            verify(probe.bare.padding !== 0, "the style's padding: " + probe.bare.padding)
            const nearest = nearestColour(image, probe.bare.indicator,
                                          Qt.rect(0, 0, probe.bare.indicator.width,
                                                  probe.bare.indicator.height), "#355D93")
            verify(nearest.difference > 24, "not drawn in the case manager's border colour")
        }
    }
}
