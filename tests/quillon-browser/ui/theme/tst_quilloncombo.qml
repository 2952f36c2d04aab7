import QtQuick
import QtQuick.Controls
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 400
    height: 300
    color: "#FFFFFF"

    ForensicPanelTheme { id: normalPalette }
    ForensicPanelTheme { id: screenshotPalette; screenshotMode: true }

    ListModel {
        id: filterModel
        ListElement { label: "All domains"; value: "" }
        ListElement { label: "alpha.example"; value: "alpha" }
    }

    Component {
        id: comboComponent
        QuillonCombo {
            property bool mirrorLayout: false
            LayoutMirroring.enabled: mirrorLayout
            x: 20
            y: 20
            width: 220
            placeholderText: "Domain"
            model: ["alpha.example", "beta.example", "gamma.example"]
        }
    }

    ThemeCase {
        id: testCase
        name: "QuillonCombo"

        function palette(screenshot) {
            return screenshot ? screenshotPalette : normalPalette
        }

        function create(properties) {
            return createTemporaryObject(comboComponent, root, properties)
        }

        function openPopup(combo) {
            combo.popup.open()
            tryCompare(combo.popup, "opened", true)
        }

        function cleanup() {
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function hintOf(combo) {
            const children = combo.contentItem.children
            for (let i = 0; i < children.length; ++i) {
                if (children[i].text === combo.placeholderText)
                    return children[i]
            }
            return null
        }

        function fileName(prefix, tag) {
            return "quilloncombo-" + prefix + "-" + tag.replace(/ /g, "-") + ".png"
        }

        function test_defaultGeometry() {
            const combo = create({})
            compare(combo.height, 42)
            compare(combo.implicitHeight, 42)
            const field = combo.contentItem
            compare(field.height, 42)
            compare(field.width, combo.width - combo.indicator.width)
            compare(combo.indicator.x, combo.width - combo.indicator.width)
            compare(combo.indicator.y, (combo.height - combo.indicator.height) / 2)
        }

        function test_entryText_data() {
            return [
                { tag: "strings without a role", model: ["Telegram", "WhatsApp"], role: "",
                  valueRole: "", texts: ["Telegram", "WhatsApp"], value: "WhatsApp" },
                { tag: "list model with roles", model: filterModel, role: "label",
                  valueRole: "value", texts: ["All domains", "alpha.example"], value: "alpha" },
                { tag: "objects with roles",
                  model: [{ displayName: "Archive A", providerId: "a" },
                          { displayName: "Archive B", providerId: "b" }],
                  role: "displayName", valueRole: "providerId",
                  texts: ["Archive A", "Archive B"], value: "b" },
            ]
        }

        function test_entryText(data) {
            const combo = create({ model: data.model, textRole: data.role,
                                   valueRole: data.valueRole })
            openPopup(combo)
            const list = combo.popup.contentItem
            compare([list.itemAtIndex(0).text, list.itemAtIndex(1).text], data.texts)
            const second = list.itemAtIndex(1)
            mouseClick(second, second.width / 2, second.height / 2)
            compare(combo.currentIndex, 1)
            compare(combo.currentValue, data.value)
            compare(combo.text, data.texts[1])
        }

        function test_indicatorRoom_data() {
            return [
                { tag: "left to right", mirror: false, visible: true, leftRoom: false,
                  rightRoom: true },
                { tag: "mirrored", mirror: true, visible: true, leftRoom: true,
                  rightRoom: false },
                { tag: "hidden indicator", mirror: false, visible: false, leftRoom: false,
                  rightRoom: false },
            ]
        }

        function test_indicatorRoom(data) {
            const combo = create({ mirrorLayout: data.mirror })
            combo.indicator.visible = data.visible
            const room = combo.indicator.width
            compare(combo.leftPadding, data.leftRoom ? room : 0)
            compare(combo.rightPadding, data.rightRoom ? room : 0)
            if (data.mirror)
                compare(combo.indicator.x, combo.padding)
        }

        function test_outline_data() {
            const rows = []
            for (const screenshot of [false, true]) {
                const p = palette(screenshot)
                const mode = screenshot ? "screenshot " : "normal "
                rows.push({ tag: mode + "resting", screenshot: screenshot, active: false,
                            line: p.fieldBorder, fill: over(root.color, p.fieldBackground) })
                rows.push({ tag: mode + "active", screenshot: screenshot, active: true,
                            line: p.accent, fill: over(root.color, p.fieldBackground) })
            }
            return rows
        }

        function test_outline(data) {
            const combo = create({ screenshotMode: data.screenshot })
            if (data.active)
                combo.forceActiveFocus()
            const image = grabScene()
            keep(image, fileName("outline", data.tag))
            const field = combo.contentItem
            const w = field.width
            const h = field.height
            expectPixel(image, field, w / 2, h - 1, data.line, "bottom edge")
            expectPixel(image, field, w - 1, 25, data.line, "right edge")
            expectPixel(image, field, 0, 25, data.line, "left edge")
            expectPixel(image, field, w - 20, 8, data.line, "top edge")
            expectPixel(image, field, w - 12, 25, data.fill, "field box")
            expectPixel(image, field, w - 12, 4, root.color, "above the box")
        }

        function test_hint_data() {
            return [
                { tag: "normal", screenshot: false, colour: normalPalette.scrollThumbHover },
                { tag: "screenshot", screenshot: true, colour: screenshotPalette.mutedText },
            ]
        }

        // The hint floats in a gap of the top edge, 12 px to 24 px plus its width.
        function test_hint(data) {
            const combo = create({ screenshotMode: data.screenshot })
            const image = grabScene()
            keep(image, fileName("hint", data.tag))
            const field = combo.contentItem
            const p = palette(data.screenshot)
            const hint = hintOf(combo)
            verify(hint.visible)
            expectTextColour(image, field, Qt.rect(18, 0, hint.implicitWidth, hint.height),
                             data.colour, "hint")
            const fill = over(root.color, p.fieldBackground)
            expectPixel(image, field, 10, 8, p.fieldBorder, "top edge before the gap")
            expectPixel(image, field, 14, 8, fill, "gap before the hint")
            expectPixel(image, field, 18 + hint.implicitWidth + 4, 8, fill, "gap after the hint")
            expectPixel(image, field, 18 + hint.implicitWidth + 8, 8, p.fieldBorder,
                        "top edge after the gap")
        }

        // With no text the hint is hidden and the top edge unbroken, whatever the hint says.
        function test_emptyFieldHasNoGap() {
            const combo = create({ currentIndex: -1 })
            compare(combo.contentItem.length, 0)
            const image = grabScene()
            keep(image, "quilloncombo-empty.png")
            const hint = hintOf(combo)
            verify(!hint.visible)
            for (const x of [14, 30, 18 + hint.implicitWidth + 4])
                expectPixel(image, combo.contentItem, x, 8, normalPalette.fieldBorder, "top edge")
        }

        // The gap runs into the top-right corner; the corners are still drawn.
        function test_hintWiderThanBox() {
            const combo = create({ width: 120, model: ["a"],
                                   placeholderText: "A hint far wider than the box it labels" })
            const image = grabScene()
            keep(image, "quilloncombo-wide-hint.png")
            const field = combo.contentItem
            const line = normalPalette.fieldBorder
            expectPixel(image, field, field.width - 1, 25, line, "right edge")
            expectPixel(image, field, field.width / 2, field.height - 1, line, "bottom edge")
            expectPixel(image, field, 0, 25, line, "left edge")
            expectPixel(image, field, 10, 8, line, "top edge before the gap")
        }

        function test_arrowAndText_data() {
            return [
                { tag: "normal", screenshot: false, enabled: true,
                  colour: normalPalette.accent, text: normalPalette.primaryText },
                { tag: "normal disabled", screenshot: false, enabled: false,
                  colour: normalPalette.disabledText, text: normalPalette.disabledText },
                { tag: "screenshot", screenshot: true, enabled: true,
                  colour: screenshotPalette.accent, text: screenshotPalette.primaryText },
                { tag: "screenshot disabled", screenshot: true, enabled: false,
                  colour: screenshotPalette.disabledText, text: screenshotPalette.disabledText },
            ]
        }

        function test_arrowAndText(data) {
            const combo = create({ screenshotMode: data.screenshot, enabled: data.enabled })
            const image = grabScene()
            keep(image, fileName("arrow", data.tag))
            const arrow = combo.indicator
            expectColourIn(image, arrow, Qt.rect(0, 0, arrow.width, arrow.height), data.colour,
                           "arrow")
            const field = combo.contentItem
            compare(field.enabled, data.enabled)
            compare(field.color, data.text)
            expectTextColour(image, field, Qt.rect(16, 14, 80, 20), data.text, "field text")
        }

        function test_entries_data() {
            return [
                { tag: "normal", screenshot: false },
                { tag: "screenshot", screenshot: true },
            ]
        }

        // The current entry (1), another entry under the pointer (2) and a resting one (0);
        // then the current entry under the pointer.
        function test_entries(data) {
            const p = palette(data.screenshot)
            const combo = create({ screenshotMode: data.screenshot, currentIndex: 1 })
            openPopup(combo)
            const list = combo.popup.contentItem
            const entry = index => list.itemAtIndex(index)
            mouseMove(entry(2), 40, entry(2).height / 2)
            compare(combo.highlightedIndex, 2)
            let image = grabScene()
            keep(image, fileName("entries", data.tag))
            expectEntry(image, entry(0), p.raisedSurface, p.secondaryText, false, "resting")
            expectEntry(image, entry(1), p.selectedSurface, p.accent, true, "current")
            expectEntry(image, entry(2), p.hoverSurface, p.primaryText, false, "hovered")

            mouseMove(entry(1), 40, entry(1).height / 2)
            compare(combo.highlightedIndex, 1)
            image = grabScene()
            keep(image, fileName("entries-current-hovered", data.tag))
            expectEntry(image, entry(1), p.hoverSurface, p.accent, true, "current and hovered")
        }

        function expectEntry(image, entry, background, labelColour, bold, what) {
            expectPixel(image, entry, 6, entry.height / 2, background, what + " background")
            const label = entry.contentItem.children[0]
            compare(label.color, labelColour, what + " label colour")
            compare(label.font.bold, bold, what + " bold")
            compare(label.font.pixelSize, 12)
            expectTextColour(image, label, Qt.rect(0, 0, label.width, label.height), labelColour,
                             what + " label")
        }

        function test_popupPosition_data() {
            return [
                { tag: "over the field", y: 20, editable: false },
                { tag: "below an editable field", y: 20, editable: true },
                { tag: "above for want of room", y: 240, editable: false },
            ]
        }

        function test_popupPosition(data) {
            const combo = create({ y: data.y, editable: data.editable })
            openPopup(combo)
            keep(grabScene(), fileName("popup", data.tag))
            const popup = combo.popup
            const top = popup.background.mapToItem(root, 0, 0).y
            const bottom = top + popup.height
            compare(popup.width, combo.contentItem.width)
            compare(popup.height, 3 * popup.contentItem.itemAtIndex(0).height + 16)
            if (data.y + popup.height <= root.height - 12)
                compare(top, data.editable ? data.y + combo.height - 5 : data.y)
            else
                verify(top < data.y && bottom <= root.height - 12,
                       "opens above, from " + top + " to " + bottom)
        }

        // A list taller than the window: the popup keeps 12 px from the top and bottom edges
        // and its list scrolls.
        function test_popupHeightLimitedByWindow() {
            const entries = []
            for (let i = 0; i < 30; ++i)
                entries.push("host" + i + ".example")
            const combo = create({ model: entries })
            openPopup(combo)
            keep(grabScene(), "quilloncombo-popup-limited.png")
            const popup = combo.popup
            compare(popup.height, root.height - 24)
            const top = popup.background.mapToItem(root, 0, 0).y
            verify(top >= 12 && top + popup.height <= root.height - 12)
            const list = popup.contentItem
            verify(list.contentHeight > list.height)
            verify(list.ScrollIndicator.vertical)
        }

        function test_popupShadow_data() {
            return [
                { tag: "normal", screenshot: false, enabled: true, shadow: true },
                { tag: "screenshot", screenshot: true, enabled: true, shadow: false },
                { tag: "disabled", screenshot: false, enabled: false, shadow: false },
            ]
        }

        function test_popupShadow(data) {
            const p = palette(data.screenshot)
            const combo = create({ screenshotMode: data.screenshot, enabled: data.enabled })
            openPopup(combo)
            const image = grabScene()
            keep(image, fileName("shadow", data.tag))
            const background = combo.popup.background
            expectPixel(image, background, background.width / 2, 4, p.raisedSurface, "popup")
            expectPixel(image, background, background.width / 2, 0, p.softBorder, "popup border")
            const below = pixelAt(image, background, background.width / 2,
                                  background.height + 2)
            if (data.shadow)
                verify(below.r < 0.9, "shadow under the popup: " + below)
            else
                fuzzyCompare(below, root.color, tolerance, "no shadow")
        }

        function test_click_data() {
            return [
                { tag: "on the field", editable: false, onArrow: false, opens: true },
                { tag: "on the arrow", editable: false, onArrow: true, opens: true },
                { tag: "on an editable field", editable: true, onArrow: false, opens: false },
                { tag: "on a field whose text is selectable", editable: false, selectable: true,
                  onArrow: false, opens: false },
                { tag: "on an editable combo's arrow", editable: true, onArrow: true,
                  opens: true },
            ]
        }

        // A click opens the list, except on a field that is editable or whose text can be
        // selected: that field takes the click.
        function test_click(data) {
            const combo = create({ editable: data.editable,
                                   selectTextByMouse: data.selectable === true })
            const target = data.onArrow ? combo.indicator : combo.contentItem
            mouseClick(target, target.width / 2, target.height / 2)
            if (data.opens) {
                tryCompare(combo.popup, "opened", true)
                verify(combo.activeFocus, "the combo takes the focus")
                const entry = combo.popup.contentItem.itemAtIndex(2)
                mouseClick(entry, entry.width / 2, entry.height / 2)
                tryCompare(combo.popup, "visible", false)
                compare(combo.text, "gamma.example")
            } else {
                verify(!combo.popup.visible, "no list")
                verify(combo.contentItem.activeFocus, "the field takes the focus")
            }
        }

        function test_editablePressMakesFieldReadOnly() {
            const combo = create({ editable: true })
            verify(!combo.contentItem.readOnly)
            const arrow = combo.indicator
            mousePress(arrow, arrow.width / 2, arrow.height / 2)
            verify(combo.pressed)
            verify(combo.contentItem.readOnly)
            mouseRelease(arrow, arrow.width / 2, arrow.height / 2)
            combo.popup.close()
            tryCompare(combo.popup, "visible", false)
            verify(!combo.contentItem.readOnly)
        }

        // The editable combo's popup leaves the field's top edge in sight.
        function test_activeWhilePopupOpen() {
            const combo = create({ focusPolicy: Qt.NoFocus, editable: true })
            openPopup(combo)
            verify(!combo.activeFocus && !combo.contentItem.activeFocus)
            expectPixel(grabScene(), combo.contentItem, combo.contentItem.width - 20, 8,
                        normalPalette.accent, "top edge")
        }
    }
}
