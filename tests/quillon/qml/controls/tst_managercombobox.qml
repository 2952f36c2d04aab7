import QtQuick
import QtQuick.Controls as Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 560
    height: 420
    color: "#10233C"

    Component {
        id: comboComponent
        QuillonUi.ComboBox {
            x: 40
            y: 40
            model: ["Chrome on Windows", "Firefox on Linux", "Safari on macOS"]
        }
    }

    // Something else to hold the focus.
    Rectangle {
        id: elsewhere
        x: 400
        y: 360
        width: 40
        height: 20
        activeFocusOnTab: true
        color: "transparent"
    }

    ListModel {
        id: proxyModel
        ListElement { name: "Office proxy"; port: 3128 }
        ListElement { name: "Tor"; port: 9050 }
    }

    // A context menu of the test's own holding the case manager's entries.
    Component {
        id: menuComponent
        Controls.Menu {
            x: 300
            y: 40
            padding: 6
            background: Rectangle {
                implicitWidth: 180
                radius: 8
                color: "#071426"
                border.color: "#355D93"
            }
            QuillonUi.MenuItem { text: "Open case" }
            QuillonUi.MenuItem { text: "Export case"; enabled: false }
            QuillonUi.MenuItem { text: "Close case" }
        }
    }

    Component {
        id: menuItemComponent
        QuillonUi.MenuItem {}
    }

    // Option rows' text at 12 pixels.
    Text {
        id: twelvePixels
        visible: false
        font.pixelSize: 12
    }

    function slug(tag) {
        return tag.replace(/[ ,]+/g, "-")
    }

    SignalSpy {
        id: activatedSpy
        signalName: "activated"
    }

    SignalSpy {
        id: paintSpy
        signalName: "painted"
    }

    ThemeCase {
        name: "ManagerComboBox"

        property var combo: null

        function make(properties) {
            combo = createTemporaryObject(comboComponent, root, properties || {})
            verify(combo)
            activatedSpy.target = combo
            activatedSpy.clear()
            return combo
        }

        function moveAway() {
            mouseMove(root, 10 + Math.random() * 10, 390 + Math.random() * 10)
        }

        function init() {
            failOnWarning(/.*/)
            moveAway()
            elsewhere.forceActiveFocus()
        }

        function list() {
            return combo.popup.contentItem
        }

        function openByPointer() {
            mouseClick(combo, 40, combo.height / 2)
            tryCompare(combo.popup, "opened", true)
        }

        function test_fieldBorder_data() {
            return [
                { tag: "at rest", border: "#355D93" },
                { tag: "hovered", hover: true, border: "#7FA2D0" },
                { tag: "focused", focus: true, border: "#F9C712" },
                { tag: "focused and hovered", focus: true, hover: true, border: "#F9C712" },
                { tag: "open without focus", open: true, border: "#F9C712" },
                { tag: "disabled under the pointer", disabled: true, hover: true,
                  border: "#355D93", text: "#6F819D", arrow: "#6F819D" }
            ]
        }

        function test_fieldBorder(data) {
            make({ enabled: !data.disabled, focusPolicy: data.open ? Qt.NoFocus : Qt.StrongFocus })
            if (data.focus) {
                for (let i = 0; i < 3 && !combo.activeFocus; ++i)
                    keyClick(Qt.Key_Tab)
                verify(combo.activeFocus, "Tab brings the focus to the field")
            }
            if (data.open) {
                openByPointer()
                verify(!combo.activeFocus, "the field has no focus")
            }
            if (data.hover) {
                mouseMove(combo, 60, combo.height / 2)
                if (!data.disabled)
                    tryCompare(combo, "hovered", true)
            }
            const image = grabScene()
            keep(image, "combobox-" + root.slug(data.tag) + ".png")
            expectPixel(image, combo, combo.width / 2, 0, data.border, data.tag + " border")
            expectPixel(image, combo, 4, combo.height / 2, "#071426", data.tag + " background")
            expectTextColour(image, combo, Qt.rect(16, 4, 96, combo.height - 8),
                             data.text || "#EAF2FF", data.tag + " text")
            expectPixel(image, combo.indicator, 5, 1, data.arrow || "#F9C712",
                        data.tag + " arrow")
            combo.popup.close()
        }

        function test_arrow() {
            make()
            const at = combo.indicator.mapToItem(combo, 0, 0)
            compare([at.x, at.y], [combo.width - 22, 14])
            compare([combo.indicator.width, combo.indicator.height], [10, 7])
            const image = grabScene()
            // Its tip is at the bottom middle; the top corners are filled.
            expectPixel(image, combo.indicator, 1, 0, "#F9C712", "top left")
            expectPixel(image, combo.indicator, 8, 0, "#F9C712", "top right")
            expectPixel(image, combo.indicator, 0, 6, "#071426", "bottom left is the field")
        }

        // The arrow repaints itself: no forced repaint before this grab.
        function test_arrowFollowsEnabled_data() {
            return [
                { tag: "disabled", enabled: false, arrow: "#6F819D", text: "#6F819D" },
                { tag: "enabled again", enabled: true, arrow: "#F9C712", text: "#EAF2FF" }
            ]
        }

        function test_arrowFollowsEnabled(data) {
            make({ enabled: !data.enabled })
            grabScene()
            paintSpy.target = combo.indicator
            paintSpy.clear()
            combo.enabled = data.enabled
            paintSpy.wait()
            const image = grabImage(root)
            keep(image, "combobox-arrow-" + root.slug(data.tag) + ".png")
            expectPixel(image, combo.indicator, 5, 1, data.arrow, "arrow")
            expectTextColour(image, combo, Qt.rect(16, 4, 96, combo.height - 8), data.text,
                             "field text")
        }

        // The first and the last column the field's text inks; the texts
        // start with a stem, so the first ink is the text's left edge.
        function inkedColumns(image) {
            const inked = x => {
                for (let y = 8; y < combo.height - 8; ++y) {
                    const c = pixelAt(image, combo, x, y)
                    if (Math.max(c.r, c.g, c.b) > 0.3)
                        return true
                }
                return false
            }
            let first = -1
            let last = -1
            for (let x = 2; x < combo.width - 24; ++x) {
                if (inked(x)) {
                    if (first < 0)
                        first = x
                    last = x
                }
            }
            return { first: first, last: last }
        }

        function test_fieldText_data() {
            return [
                { tag: "short", text: "Home proxy", truncated: false },
                { tag: "long", text: "Mozilla/5.0 (X11; Linux x86_64) Gecko Firefox/115.0",
                  truncated: true }
            ]
        }

        function test_fieldText(data) {
            make({ model: [data.text] })
            compare(combo.displayText, data.text)
            compare(combo.contentItem.truncated, data.truncated)
            const image = grabScene()
            keep(image, "combobox-text-" + data.tag + ".png")
            const columns = inkedColumns(image)
            verify(columns.first >= 16 && columns.first <= 18,
                   "the text starts at " + columns.first)
            verify(columns.last < combo.width - 68, "the text ends at " + columns.last)
            if (data.truncated)
                verify(columns.last > combo.width - 68 - 12, "an elided text uses its room")
        }

        function test_popupHeight_data() {
            const entries = n => Array.from({ length: n }, (_, i) => "Device " + (i + 1))
            return [
                { tag: "empty", model: [], height: 2, scrolls: false },
                { tag: "one", model: entries(1), height: 36, scrolls: false },
                { tag: "seven", model: entries(7), height: 240, scrolls: false },
                { tag: "eight", model: entries(8), height: 240, scrolls: true }
            ]
        }

        function test_popupHeight(data) {
            make({ model: data.model })
            openByPointer()
            compare(combo.popup.height, data.height)
            compare(combo.popup.y, combo.height + 2)
            compare(combo.popup.width, combo.width)
            compare(list().count, data.model.length)
            compare(list().contentHeight > list().height, data.scrolls)
            const image = grabScene()
            keep(image, "combobox-popup-" + data.tag + ".png")
            // The popup's border at its bottom edge, the window right below it.
            const popupItem = list().parent
            expectColourIn(image, popupItem, Qt.rect(popupItem.width / 2 - 2,
                                                     data.height - 1, 4, 1),
                           "#355D93", "the popup's bottom border")
            expectPixel(image, popupItem, popupItem.width / 2, data.height + 1, root.color,
                        "below the popup")
            if (data.scrolls) {
                for (let i = 0; i < data.model.length; ++i)
                    keyClick(Qt.Key_Down)
                compare(combo.highlightedIndex, data.model.length - 1)
                tryVerify(() => list().contentY > 0, 5000, "the list scrolled")
                keep(grabScene(), "combobox-popup-scrolled.png")
            }
        }

        function test_rowsOnlyWhileOpen() {
            make()
            compare(list().count, 0, "no rows while closed")
            verify(list().model === null)
            openByPointer()
            compare(list().count, 3)
            keyClick(Qt.Key_Escape)
            tryCompare(combo.popup, "visible", false)
            compare(list().count, 0, "the rows went with the popup")
        }

        function test_optionText_data() {
            return [
                { tag: "strings", model: ["English", "Italiano"], texts: ["English", "Italiano"] },
                { tag: "objects by textRole", textRole: "name",
                  model: [{ name: "Office proxy" }, { name: "Tor" }],
                  texts: ["Office proxy", "Tor"] },
                { tag: "object without the member", textRole: "name",
                  model: [{ label: "Unnamed" }], texts: ["[object Object]"] },
                { tag: "undefined entry", model: [undefined, "Second"], texts: ["", "Second"] },
                { tag: "list model role", textRole: "name", listModel: true,
                  texts: ["Office proxy", "Tor"] }
            ]
        }

        function test_optionText(data) {
            make({ textRole: data.textRole || "",
                   model: data.listModel ? proxyModel : data.model })
            openByPointer()
            compare(list().count, data.texts.length)
            const shown = data.texts.map((_, i) => list().itemAtIndex(i).optionText)
            compare(shown, data.texts)
            keep(grabScene(), "combobox-options-" + root.slug(data.tag) + ".png")
        }

        // The highlighted row's look, read off the grab.
        function test_highlight_data() {
            return [
                { tag: "opened on the current entry", current: 1, highlighted: 1 },
                { tag: "down key", current: 0, keys: [Qt.Key_Down], highlighted: 1 },
                { tag: "down and up keys", current: 0,
                  keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Up], highlighted: 1 },
                { tag: "pointer on the last row", current: 0, hover: 2, highlighted: 2 }
            ]
        }

        function test_highlight(data) {
            make({ currentIndex: data.current })
            combo.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryCompare(combo.popup, "opened", true)
            for (const key of data.keys || [])
                keyClick(key)
            if (data.hover !== undefined) {
                const row = list().itemAtIndex(data.hover)
                mouseMove(row, 40, row.height / 2)
            }
            tryCompare(combo, "highlightedIndex", data.highlighted)
            compare(list().currentIndex, data.highlighted)
            const image = grabScene()
            keep(image, "combobox-highlight-" + root.slug(data.tag) + ".png")
            for (let i = 0; i < list().count; ++i)
                expectComboRow(image, list().itemAtIndex(i), i === data.highlighted,
                               "row " + i)
            compare(combo.currentIndex, data.current, "highlighting chooses nothing")
        }

        function test_choose_data() {
            return [
                { tag: "click on a row", by: "pointer" },
                { tag: "down and return", by: "keys" }
            ]
        }

        function test_choose(data) {
            make()
            if (data.by === "pointer") {
                chooseByMouse(combo, 2)
            } else {
                combo.forceActiveFocus()
                keyClick(Qt.Key_Space)
                tryCompare(combo.popup, "opened", true)
                keyClick(Qt.Key_Down)
                keyClick(Qt.Key_Down)
                keyClick(Qt.Key_Return)
                tryCompare(combo.popup, "visible", false)
            }
            compare(combo.currentIndex, 2)
            compare(activatedSpy.count, 1)
            compare(combo.displayText, "Safari on macOS")
        }

        // Entries are names of settings and data: markup shows as it stands
        // and loads nothing, in the field and in the list.
        function test_markupShownAsText() {
            make({ model: ["<b>Tor</b> <img src=\"http://127.0.0.1:1/x.png\">", "Tor"] })
            const field = combo.contentItem
            verify(field.implicitWidth - field.leftPadding - field.rightPadding > 150,
                   "the field's text takes the tags' room")
            openByPointer()
            const marked = list().itemAtIndex(0).contentItem
            verify(marked.contentWidth > list().itemAtIndex(1).contentItem.contentWidth * 5,
                   "the row's text takes the tags' room")
            keep(grabScene(), "combobox-markup.png")
            combo.popup.close()
        }

        function test_closedByEscapeOrOutsidePress_data() {
            return [
                { tag: "escape" },
                { tag: "press outside", outside: true }
            ]
        }

        function test_closedByEscapeOrOutsidePress(data) {
            make({ currentIndex: 1 })
            openByPointer()
            if (data.outside)
                mouseClick(root, 500, 20)
            else
                keyClick(Qt.Key_Escape)
            tryCompare(combo.popup, "visible", false)
            compare(combo.currentIndex, 1, "nothing chosen")
            compare(activatedSpy.count, 0)
        }
    }

    ThemeCase {
        name: "ManagerMenuItem"

        function init() {
            failOnWarning(/.*/)
            mouseMove(root, 10 + Math.random() * 10, 390 + Math.random() * 10)
        }

        function test_implicitWidth_data() {
            return [
                { tag: "short text", text: "Copy" },
                { tag: "text just under 146", fill: 140 },
                { tag: "wide text", fill: 200 }
            ]
        }

        // A text of about the given width at 12 pixels.
        function textOf(width) {
            let text = "Export"
            twelvePixels.text = text
            while (twelvePixels.implicitWidth < width) {
                text += " evidence"
                twelvePixels.text = text
            }
            while (twelvePixels.implicitWidth > width) {
                text = text.slice(0, -1)
                twelvePixels.text = text
            }
            return text
        }

        function test_implicitWidth(data) {
            const text = data.text || textOf(data.fill)
            const item = createTemporaryObject(menuItemComponent, root, { text: text })
            twelvePixels.text = text
            const textWidth = twelvePixels.implicitWidth
            compare(item.implicitWidth, Math.max(170, textWidth + 24))
            compare(item.implicitHeight, 34)
            if (textWidth > 146)
                verify(item.implicitWidth > 170, "grown with its text")
        }

        function openMenu() {
            const menu = createTemporaryObject(menuComponent, root)
            menu.open()
            tryCompare(menu, "opened", true)
            return menu
        }

        function test_looks_data() {
            return [
                { tag: "highlighted by the pointer", hover: 0, item: 0, highlighted: true },
                { tag: "not highlighted", hover: 0, item: 2, highlighted: false },
                { tag: "disabled under the pointer", hover: 1, item: 1, highlighted: false,
                  disabled: true }
            ]
        }

        function test_looks(data) {
            const menu = openMenu()
            const hovered = menu.itemAt(data.hover)
            mouseMove(hovered, 40, hovered.height / 2)
            const item = menu.itemAt(data.item)
            if (data.highlighted)
                tryCompare(item, "highlighted", true)
            const image = grabScene()
            keep(image, "menuitem-" + root.slug(data.tag) + ".png")
            compare(item.highlighted, data.highlighted)
            const text = Qt.rect(12, 4, 90, 26)
            if (data.highlighted) {
                expectPixel(image, item, 4, item.height / 2, "#284A79", "fill")
                expectPixel(image, item, item.width / 2, 0, "#F9C712", "border")
                expectTextColour(image, item, text, "#F9C712", "text")
                verify(item.contentItem.font.bold)
            } else {
                const nearest = nearestColour(image, item, Qt.rect(0, 0, item.width, 2),
                                              "#F9C712")
                verify(nearest.difference > 100, "no highlight border: " + nearest.colour)
                expectPixel(image, item, 4, item.height / 2, "#071426", "the menu's own fill")
                expectTextColour(image, item, text, data.disabled ? "#6F819D" : "#D8E5F7",
                                 "text")
            }
            menu.close()
        }

        // The keys pass over the disabled entry.
        function test_keysSkipDisabled() {
            const menu = openMenu()
            keyClick(Qt.Key_Down)
            tryCompare(menu.itemAt(0), "highlighted", true)
            keyClick(Qt.Key_Down)
            tryCompare(menu.itemAt(2), "highlighted", true)
            verify(!menu.itemAt(1).highlighted)
            keyClick(Qt.Key_Up)
            tryCompare(menu.itemAt(0), "highlighted", true)
            verify(!menu.itemAt(1).highlighted)
            keep(grabScene(), "menuitem-keys.png")
            menu.close()
        }
    }
}
