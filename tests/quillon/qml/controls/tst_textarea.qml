import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 560
    height: 400
    color: "#10233C"

    // What lies beneath the area: it counts the right presses that reach it.
    MouseArea {
        id: beneath
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        property int presses: 0
        onPressed: ++presses
    }

    Component {
        id: areaComponent
        QuillonUi.TextArea {
            // The menu takes the focus at once from the area the tap gave it to.
            property bool hadFocus: false
            onActiveFocusChanged: if (activeFocus) hadFocus = true
            x: 40
            y: 40
            width: 260
            height: 90
        }
    }

    // Something else to hold the focus.
    Rectangle {
        id: elsewhere
        x: 520
        y: 360
        width: 20
        height: 20
        activeFocusOnTab: true
        color: "transparent"
    }

    function slug(tag) {
        return tag.replace(/[ ,]+/g, "-")
    }

    ThemeCase {
        name: "ManagerTextArea"

        property var area: null
        readonly property string urls: "https://example.org/a\nhttps://example.org/b"
        readonly property var entries: ["Cut", "Copy", "Paste", "Select All"]

        function make(properties) {
            area = createTemporaryObject(areaComponent, root, properties || {})
            verify(area)
            return area
        }

        function editMenu() {
            return findChild(area, "editableTextMenu")
        }

        function copyMenu() {
            return findChild(area, "readOnlyCopyMenu")
        }

        function rightClick() {
            mouseClick(area, 150, 20, Qt.RightButton)
        }

        function init() {
            failOnWarning(/.*/)
            mouseMove(root, 520 + Math.random() * 10, 330)
            elsewhere.forceActiveFocus()
            beneath.presses = 0
            systemClipboard.setText("clipboard before")
        }

        function cleanup() {
            managerLanguage.use("")
        }

        function test_colours_data() {
            return [
                { tag: "plain", border: "#355D93" },
                { tag: "hovered", hover: true, border: "#7FA2D0" },
                { tag: "focused", focus: true, border: "#F9C712" },
                { tag: "focused and hovered", focus: true, hover: true, border: "#F9C712" },
                { tag: "disabled, focused and hovered", disabled: true, focus: true, hover: true,
                  border: "#253B5A", fill: "#0B1728", text: "#7B8EA8" },
                { tag: "placeholder", placeholder: true, border: "#355D93", text: "#7FA2D0" },
                { tag: "disabled placeholder", placeholder: true, disabled: true,
                  border: "#253B5A", fill: "#0B1728", text: "#52647D" }
            ]
        }

        function test_colours(data) {
            make(data.placeholder ? { placeholderText: "One URL a line" } : { text: urls })
            if (data.focus) {
                area.forceActiveFocus()
                verify(area.activeFocus)
            }
            area.enabled = !data.disabled
            if (data.hover) {
                mouseMove(area, 200, 60)
                if (!data.disabled)
                    tryCompare(area, "hovered", true)
            }
            const image = grabScene()
            keep(image, "textarea-" + root.slug(data.tag) + ".png")
            expectPixel(image, area, area.width / 2, 0, data.border, "top border")
            expectPixel(image, area, 0, area.height / 2, data.border, "left border")
            expectPixel(image, area, area.width / 2, area.height - 5, data.fill || "#071426",
                        "fill")
            expectTextColour(image, area, Qt.rect(12, 8, 120, 18), data.text || "#EAF2FF",
                             "first line")
            if (!data.placeholder)
                expectTextColour(image, area, Qt.rect(12, 28, 120, 18), data.text || "#EAF2FF",
                                 "second line")
        }

        // Entries in the order Cut, Copy, Paste, Select All.
        function test_editMenu_data() {
            return [
                { tag: "empty area", text: "", enabled: [false, false, true, false] },
                { tag: "text, nothing selected", text: "dns.example.org",
                  enabled: [false, false, true, true] },
                { tag: "part selected", text: "dns.example.org", select: [4, 11],
                  enabled: [true, true, true, true] }
            ]
        }

        function test_editMenu(data) {
            make({ text: data.text })
            if (data.select)
                area.select(data.select[0], data.select[1])
            rightClick()
            const menu = editMenu()
            tryCompare(menu, "opened", true)
            verify(area.hadFocus, "the right tap focuses the area")
            verify(!copyMenu().visible)
            compare([menu.x, menu.y], [150, 20], "opens at the tap")
            for (let i = 0; i < 4; ++i) {
                compare(menu.itemAt(i).text, entries[i])
                compare(menu.itemAt(i).enabled, data.enabled[i], entries[i] + " enabled")
            }
            if (data.select)
                compare(area.selectedText, data.text.substring(data.select[0], data.select[1]),
                        "the tap keeps the selection")
            const image = grabScene()
            keep(image, "textarea-menu-" + root.slug(data.tag) + ".png")
            for (let i = 0; i < 4; ++i) {
                const entry = menu.itemAt(i)
                expectTextColour(image, entry, Qt.rect(12, 8, entry.width - 24, 18),
                                 data.enabled[i] ? "#D8E5F7" : "#6F819D", entries[i] + " text")
            }
            menu.close()
        }

        function test_entryActs_data() {
            return [
                { tag: "Cut", entry: 0, select: [0, 4], text: "example.org", clipboard: "dns." },
                { tag: "Copy", entry: 1, select: [4, 11], text: "dns.example.org",
                  clipboard: "example" },
                { tag: "Paste", entry: 2, paste: "\n9.9.9.9", text: "dns.example.org\n9.9.9.9",
                  clipboard: "\n9.9.9.9" },
                { tag: "Select All", entry: 3, text: "dns.example.org", selected: "dns.example.org",
                  clipboard: "clipboard before" }
            ]
        }

        function test_entryActs(data) {
            make({ text: "dns.example.org" })
            if (data.select)
                area.select(data.select[0], data.select[1])
            else
                area.cursorPosition = area.length
            if (data.paste)
                systemClipboard.setText(data.paste)
            rightClick()
            const menu = editMenu()
            tryCompare(menu, "opened", true)
            const entry = menu.itemAt(data.entry)
            mouseClick(entry, entry.width / 2, entry.height / 2)
            tryCompare(menu, "visible", false)
            compare(area.text, data.text)
            compare(systemClipboard.text(), data.clipboard)
            if (data.selected)
                compare(area.selectedText, data.selected)
        }

        // The area's entries read as the text field's in each language.
        function test_menuTranslated_data() {
            return [
                { tag: "de", texts: ["Ausschneiden", "Kopieren", "Einfügen", "Alles auswählen"] },
                { tag: "ar", texts: ["قص", "نسخ", "لصق", "تحديد الكل"] },
                { tag: "zh", texts: ["剪切", "复制", "粘贴", "全选"] }
            ]
        }

        function test_menuTranslated(data) {
            verify(managerLanguage.use(data.tag), "the built translation loads")
            make({ text: urls })
            rightClick()
            const menu = editMenu()
            tryCompare(menu, "opened", true)
            for (let i = 0; i < entries.length; ++i)
                compare(menu.itemAt(i).text, data.texts[i], entries[i])
            keep(grabScene(), "textarea-menu-" + data.tag + ".png")
            menu.close()
            tryCompare(menu, "visible", false)
        }

        function test_readOnlyOffersCopyOnly() {
            make({ text: urls, readOnly: true })
            rightClick()
            const menu = copyMenu()
            tryCompare(menu, "opened", true)
            verify(!editMenu().visible, "no Cut or Paste on a read-only area")
            compare(menu.count, 1)
            compare(menu.itemAt(0).text, "Copy")
            compare(area.selectedText, urls)
            keep(grabScene(), "textarea-read-only-menu.png")
            const entry = menu.itemAt(0)
            mouseClick(entry, entry.width / 2, entry.height / 2)
            tryCompare(menu, "visible", false)
            compare(systemClipboard.text(), urls)
        }

        function test_disabledOpensNoMenu_data() {
            return [
                { tag: "editable", readOnly: false },
                { tag: "read-only", readOnly: true }
            ]
        }

        function test_disabledOpensNoMenu(data) {
            make({ text: urls, readOnly: data.readOnly, enabled: false })
            rightClick()
            compare(beneath.presses, 1, "the press reaches what lies beneath")
            verify(!editMenu().visible)
            verify(!copyMenu().visible)
        }

        // Integrity details carry an archive's names: markup in them is text.
        function test_markupShownLiterally() {
            make({ text: "<b>x</b> a<b", readOnly: true })
            compare(area.length, 12)
            compare(area.getText(0, 3), "<b>")
        }

        function test_longTextWraps_data() {
            return [
                { tag: "words", text: "Every acquisition of this case is checked against what was recorded when it was sealed." },
                { tag: "one long word", text: "https://example.org/evidence/" + "x".repeat(80) }
            ]
        }

        function test_longTextWraps(data) {
            make({ text: data.text })
            const oneLine = createTemporaryObject(areaComponent, root, { text: "x", y: 300 })
            verify(area.lineCount > 1, "the text takes several lines")
            verify(area.contentWidth <= area.width - 24, "no line is wider than the area")
            verify(area.implicitHeight > oneLine.implicitHeight, "the area grows with its lines")
            keep(grabScene(), "textarea-wrap-" + root.slug(data.tag) + ".png")
        }
    }
}
