import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 560
    height: 360
    color: "#10233C"

    // What lies beneath the field: it counts the right presses that reach it.
    MouseArea {
        id: beneath
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        property int presses: 0
        onPressed: ++presses
    }

    Component {
        id: fieldComponent
        QuillonUi.QuillonTextField {
            // The menu takes the focus at once from the field the tap gave it to.
            property bool hadFocus: false
            onActiveFocusChanged: if (activeFocus) hadFocus = true
            x: 40
            y: 40
            width: 240
            height: 32
        }
    }

    // Something else to hold the focus.
    Rectangle {
        id: elsewhere
        x: 500
        y: 320
        width: 20
        height: 20
        activeFocusOnTab: true
        color: "transparent"
    }

    function slug(tag) {
        return tag.replace(/[ ,]+/g, "-")
    }

    ThemeCase {
        name: "QuillonTextField"

        property var field: null
        readonly property var entries: ["Cut", "Copy", "Paste", "Select All"]

        function make(properties) {
            field = createTemporaryObject(fieldComponent, root, properties || {})
            verify(field)
            return field
        }

        function editMenu() {
            return findChild(field, "editableTextMenu")
        }

        function copyMenu() {
            return findChild(field, "readOnlyCopyMenu")
        }

        function rightClick(x) {
            mouseClick(field, x, field.height / 2, Qt.RightButton)
        }

        function init() {
            failOnWarning(/.*/)
            managerLanguage.use("")
            mouseMove(root, 500 + Math.random() * 10, 300)
            elsewhere.forceActiveFocus()
            beneath.presses = 0
            systemClipboard.setText("clipboard before")
        }

        function test_colours_data() {
            return [
                { tag: "at rest", border: "#355D93" },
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
            make(data.placeholder ? { placeholderText: "Proxy Port" } : { text: "Proxy Port" })
            if (data.focus) {
                field.forceActiveFocus()
                verify(field.activeFocus)
            }
            field.enabled = !data.disabled
            if (data.hover) {
                mouseMove(field, 200, field.height / 2)
                if (!data.disabled)
                    tryCompare(field, "hovered", true)
            }
            const image = grabScene()
            keep(image, "textfield-" + root.slug(data.tag) + ".png")
            expectPixel(image, field, field.width / 2, 0, data.border, "border")
            expectPixel(image, field, field.width / 2, field.height - 1, data.border, "bottom border")
            expectPixel(image, field, 5, field.height / 2, data.fill || "#071426", "fill")
            expectTextColour(image, field, Qt.rect(12, 6, 90, field.height - 12),
                             data.text || "#EAF2FF", "text")
        }

        // Entries in the order Cut, Copy, Paste, Select All.
        function test_editMenu_data() {
            return [
                { tag: "empty field", text: "", enabled: [false, false, true, false] },
                { tag: "text, nothing selected", text: "Proxy Port",
                  enabled: [false, false, true, true] },
                { tag: "part selected", text: "Proxy Port", select: [0, 5],
                  enabled: [true, true, true, true] },
                { tag: "password field", text: "secret", password: true, select: [0, 6],
                  enabled: [true, true, true, true] }
            ]
        }

        function test_editMenu(data) {
            make({ text: data.text, echoMode: data.password ? TextInput.Password : TextInput.Normal })
            if (data.select)
                field.select(data.select[0], data.select[1])
            rightClick(150)
            const menu = editMenu()
            tryCompare(menu, "opened", true)
            verify(field.hadFocus, "the right tap focuses the field")
            verify(!copyMenu().visible)
            compare([menu.x, menu.y], [150, field.height / 2], "opens at the tap")
            compare(menu.count, 4)
            for (let i = 0; i < 4; ++i) {
                compare(menu.itemAt(i).text, entries[i])
                compare(menu.itemAt(i).enabled, data.enabled[i], entries[i] + " enabled")
            }
            if (data.select)
                compare(field.selectedText, data.text.substring(data.select[0], data.select[1]),
                        "the tap keeps the selection")
            const image = grabScene()
            keep(image, "textfield-menu-" + root.slug(data.tag) + ".png")
            expectPixel(image, menu.background, menu.width / 2, 0, "#355D93", "menu border")
            expectPixel(image, menu.background, menu.width / 2, 3, "#071426", "menu fill")
            for (let i = 0; i < 4; ++i) {
                const entry = menu.itemAt(i)
                expectTextColour(image, entry, Qt.rect(12, 8, entry.width - 24, 18),
                                 data.enabled[i] ? "#D8E5F7" : "#6F819D", entries[i] + " text")
            }
            menu.close()
        }

        function test_entryActs_data() {
            return [
                { tag: "Cut", entry: 0, select: [0, 6], text: "Port", clipboard: "Proxy " },
                { tag: "Copy", entry: 1, select: [6, 10], text: "Proxy Port", clipboard: "Port" },
                { tag: "Paste", entry: 2, paste: "8080", text: "Proxy Port8080",
                  clipboard: "8080" },
                { tag: "Select All", entry: 3, text: "Proxy Port", selected: "Proxy Port",
                  clipboard: "clipboard before" }
            ]
        }

        function test_entryActs(data) {
            make({ text: "Proxy Port" })
            if (data.select)
                field.select(data.select[0], data.select[1])
            else
                field.cursorPosition = field.text.length
            if (data.paste)
                systemClipboard.setText(data.paste)
            rightClick(150)
            const menu = editMenu()
            tryCompare(menu, "opened", true)
            const entry = menu.itemAt(data.entry)
            mouseClick(entry, entry.width / 2, entry.height / 2)
            tryCompare(menu, "visible", false)
            compare(field.text, data.text)
            compare(systemClipboard.text(), data.clipboard)
            if (data.selected)
                compare(field.selectedText, data.selected)
        }

        function test_readOnlyCopy_data() {
            return [
                { tag: "nothing selected", copied: "C-20261231-120000000UTC" },
                { tag: "part selected", select: [2, 10], copied: "20261231" }
            ]
        }

        function test_readOnlyCopy(data) {
            make({ text: "C-20261231-120000000UTC", readOnly: true })
            if (data.select)
                field.select(data.select[0], data.select[1])
            rightClick(150)
            const menu = copyMenu()
            tryCompare(menu, "opened", true)
            verify(!editMenu().visible, "no edit menu on a read-only field")
            compare(menu.count, 1)
            compare(menu.itemAt(0).text, "Copy")
            compare(field.selectedText, data.copied)
            verify(!field.activeFocus, "the menu has the focus")
            const image = grabScene()
            keep(image, "textfield-copy-" + root.slug(data.tag) + ".png")
            expectColourIn(image, field, Qt.rect(12, 4, 150, field.height - 8), "#4A90E2",
                           "the selection stays painted")
            const entry = menu.itemAt(0)
            mouseClick(entry, entry.width / 2, entry.height / 2)
            tryCompare(menu, "visible", false)
            compare(systemClipboard.text(), data.copied)
            tryCompare(field, "persistentSelection", false)
        }

        function test_noMenu_data() {
            return [
                { tag: "read-only, not selectable by mouse", readOnly: true, selectByMouse: false },
                { tag: "read-only and disabled", readOnly: true, disabled: true, beneath: 1 },
                { tag: "editable and disabled", disabled: true, beneath: 1 }
            ]
        }

        function test_noMenu(data) {
            make({ text: "Proxy Port", readOnly: !!data.readOnly, enabled: !data.disabled,
                   selectByMouse: data.selectByMouse !== false })
            rightClick(150)
            // An enabled field takes the press itself.
            if (data.beneath)
                compare(beneath.presses, data.beneath, "the press reaches what lies beneath")
            verify(!editMenu().visible)
            verify(!copyMenu().visible)
            compare(field.selectedText, "")
        }

        function test_showError() {
            make({ placeholderText: "Proxy Port" })
            field.showError()
            compare(field.placeholderText, "Please enter Proxy Port")
            compare(field.placeholderTextColor, Qt.color("#F9C712"))
            verify(field.activeFocus)
            const image = grabScene()
            keep(image, "textfield-show-error.png")
            expectTextColour(image, field, Qt.rect(12, 6, 150, field.height - 12), "#F9C712",
                             "error placeholder")
            field.enabled = false
            compare(field.placeholderTextColor, Qt.color("#F9C712"),
                    "the colour no longer follows enabled")
            field.showError()
            compare(field.placeholderText, "Please enter Proxy Port", "the prompt is prefixed once")
        }

        // Cut, Copy, Paste, Select All, "Please enter ".
        function test_translations_data() {
            return [
                { tag: "ar", texts: ["قص", "نسخ", "لصق", "تحديد الكل", "يرجى إدخال "] },
                { tag: "de", texts: ["Ausschneiden", "Kopieren", "Einfügen", "Alles auswählen",
                                     "Bitte eingeben: "] },
                { tag: "en", texts: ["Cut", "Copy", "Paste", "Select All", "Please enter "] },
                { tag: "es", texts: ["Cortar", "Copiar", "Pegar", "Seleccionar todo",
                                     "Introduzca "] },
                { tag: "fr", texts: ["Couper", "Copier", "Coller", "Tout sélectionner",
                                     "Veuillez saisir "] },
                { tag: "hi", texts: ["काटें", "कॉपी करें", "चिपकाएँ", "सभी चुनें", "कृपया दर्ज करें "] },
                { tag: "it", texts: ["Taglia", "Copia", "Incolla", "Seleziona tutto", "Inserisci "] },
                { tag: "lt", texts: ["Iškirpti", "Kopijuoti", "Įklijuoti", "Pasirinkti viską",
                                     "Įveskite "] },
                { tag: "pt", texts: ["Cortar", "Copiar", "Colar", "Selecionar tudo", "Introduza "] },
                { tag: "ro", texts: ["Taie", "Copiază", "Lipește", "Selectează tot",
                                     "Introduceți "] },
                { tag: "zh", texts: ["剪切", "复制", "粘贴", "全选", "请输入 "] }
            ]
        }

        function test_translations(data) {
            verify(managerLanguage.use(data.tag), "the built translation loads")
            make({ text: "Proxy Port", placeholderText: "Proxy Port" })
            rightClick(150)
            const menu = editMenu()
            tryCompare(menu, "opened", true)
            for (let i = 0; i < 4; ++i)
                compare(menu.itemAt(i).text, data.texts[i])
            keep(grabScene(), "textfield-menu-" + data.tag + ".png")
            menu.close()
            tryCompare(menu, "visible", false)
            compare(copyMenu().itemAt(0).text, data.texts[1], "the copy menu shares Copy")
            field.text = ""
            field.showError()
            compare(field.placeholderText, data.texts[4] + "Proxy Port")
        }

        function cleanupTestCase() {
            managerLanguage.use("")
        }
    }
}
