import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 420
    height: 260
    color: "#0A182B"

    readonly property string evidence: "alpha beta gamma"
    readonly property color selection: "#4A90E2"
    property bool persistFlag: false

    // Where the tests paste what "Copy" put on the clipboard.
    TextInput {
        id: sink
        x: 20; y: 220; width: 300; height: 20
    }

    ThemeCase {
        id: copyCase
        name: "ReadOnlyCopyMenu"

        // Each case makes its text control here, with the menu declared inside it.
        function make(kind, settings, withMenu) {
            const menu = withMenu === false ? "" : "ReadOnlyCopyMenu { id: copyMenu }\n" +
                                                   "readonly property var menu: copyMenu\n"
            return createTemporaryQmlObject(
                "import QtQuick\nimport QtQuick.Controls\nimport 'qrc:/'\n" + kind + " {\n" +
                "x: 20; y: 20; width: 300; height: 40\n" +
                "text: root.evidence; readOnly: true; selectByMouse: true\n" +
                "font.pixelSize: 18; color: '#D8E5F7'; selectionColor: root.selection\n" +
                "readonly property alias rightTaps: below.tapCount\n" +
                "TapHandler { id: below; acceptedButtons: Qt.RightButton }\n" +
                menu + settings + "\n}", root)
        }

        function clipboardText() {
            sink.text = ""
            sink.paste()
            return sink.text
        }

        function rightClick(control) {
            mouseClick(control, 200, 20, Qt.RightButton)
        }

        function openMenu(control) {
            rightClick(control)
            const menu = control.menu
            tryCompare(menu, "opened", true)
            // The list lays its entry out after the menu has opened.
            tryVerify(() => menu.height > menu.topPadding + menu.bottomPadding)
        }

        function chooseCopy(control) {
            const entry = control.menu.itemAt(0)
            compare(entry.objectName, "readOnlyCopyAction")
            compare(entry.text, "Copy")
            mouseClick(entry)
            tryCompare(control.menu, "visible", false)
        }

        function kinds() {
            return [{ tag: "TextInput", kind: "TextInput" }, { tag: "TextField", kind: "TextField" },
                    { tag: "TextEdit", kind: "TextEdit" }, { tag: "TextArea", kind: "TextArea" }]
        }

        function init() {
            sink.text = "clipboard before"
            sink.selectAll()
            sink.copy()
        }

        function test_partialSelectionKeptAndCopied_data() { return kinds() }
        function test_partialSelectionKeptAndCopied(data) {
            const control = make(data.kind, "")
            control.select(6, 10)
            openMenu(control)
            compare([control.selectionStart, control.selectionEnd], [6, 10])
            verify(control.persistentSelection, "selection kept while the menu has the focus")
            const image = grabScene()
            keep(image, "copymenu-partial-" + data.kind + ".png")
            expectColourIn(image, control, Qt.rect(0, 0, control.width, control.height),
                           root.selection, "selection shown under the open menu")
            chooseCopy(control)
            compare(clipboardText(), "beta")
            compare(control.selectedText, "beta")
        }

        function test_noSelectionSelectsAllAndCopies_data() { return kinds() }
        function test_noSelectionSelectsAllAndCopies(data) {
            const control = make(data.kind, "")
            openMenu(control)
            compare(control.selectedText, root.evidence)
            chooseCopy(control)
            compare(clipboardText(), root.evidence)
        }

        function test_emptyTextOpensWithCopyDisabled() {
            const control = make("TextField", "")
            control.text = ""
            openMenu(control)
            verify(!control.menu.itemAt(0).enabled)
            control.menu.close()
            tryCompare(control.menu, "visible", false)
        }

        function test_retargetMovesPointerLayer() {
            const first = make("TextEdit", "")
            const second = make("TextEdit", "")
            second.y = 100
            first.menu.target = second
            compare(first.menu.pointerHandler.parent, second)
            rightClick(first)
            compare(first.rightTaps, 1, "the first text no longer has the layer")
            verify(!first.menu.visible)
            rightClick(second)
            tryCompare(first.menu, "opened", true)
            compare(second.selectedText, root.evidence)
            compare(first.selectedText, "")
            first.menu.close()
            tryCompare(first.menu, "visible", false)
        }

        function test_noMenuOnEditableOrUnselectable_data() {
            let rows = []
            for (const row of kinds()) {
                rows.push({ tag: row.kind + " editable", kind: row.kind, change: c => c.readOnly = false })
                rows.push({ tag: row.kind + " unselectable", kind: row.kind,
                            change: c => c.selectByMouse = false })
            }
            return rows
        }
        function test_noMenuOnEditableOrUnselectable(data) {
            const control = make(data.kind, "")
            data.change(control)
            rightClick(control)
            compare(control.rightTaps, 1, "the right press reaches the control")
            verify(!control.menu.visible)
            compare(control.selectedText, "")
        }

        function test_leftButtonSelectsAsWithoutMenu_data() { return kinds() }
        function test_leftButtonSelectsAsWithoutMenu(data) {
            let selections = []
            for (const withMenu of [false, true]) {
                const control = make(data.kind, "", withMenu)
                mouseDrag(control, 4, 20, 120, 0)
                const dragged = control.selectedText
                control.deselect()
                const word = control.positionToRectangle(8)
                mouseDoubleClickSequence(control, word.x, word.y + word.height / 2)
                selections.push([dragged, control.selectedText])
                control.destroy()
                wait(0)
            }
            verify(selections[0][0].length > 0, "a left drag selects")
            compare(selections[0][1], "beta")
            compare(selections[1], selections[0])
        }

        function test_closesWhenControlChanges_data() {
            return [{ tag: "disabled", change: c => c.enabled = false },
                    { tag: "hidden", change: c => c.visible = false },
                    { tag: "made editable", change: c => c.readOnly = false },
                    { tag: "made unselectable", change: c => c.selectByMouse = false },
                    { tag: "retargeted", change: c => c.menu.target = sink }]
        }
        function test_closesWhenControlChanges(data) {
            const control = make("TextField", "")
            openMenu(control)
            data.change(control)
            tryCompare(control.menu, "visible", false)
        }

        function test_ownPersistentSelectionComesBack_data() {
            return [{ tag: "value false", settings: "persistentSelection: false", flag: false },
                    { tag: "value true", settings: "persistentSelection: true", flag: true },
                    { tag: "binding", settings: "persistentSelection: root.persistFlag",
                      flag: false, bound: true }]
        }
        function test_ownPersistentSelectionComesBack(data) {
            root.persistFlag = false
            const control = make("TextEdit", data.settings)
            openMenu(control)
            verify(control.persistentSelection)
            control.menu.close()
            tryCompare(control.menu, "keepSelection", false)
            compare(control.persistentSelection, data.flag)
            if (data.bound) {
                root.persistFlag = true
                compare(control.persistentSelection, true, "the binding is back")
            }
        }

        function test_reopeningBeforeResetKeepsSelection() {
            const control = make("TextEdit", "persistentSelection: false")
            control.select(6, 10)
            openMenu(control)
            control.menu.close()
            control.menu.openAt(100, 20)
            wait(0)
            verify(control.menu.keepSelection)
            verify(control.persistentSelection)
            compare(control.selectedText, "beta")
            control.menu.close()
            tryCompare(control.menu, "keepSelection", false)
        }
    }
}
