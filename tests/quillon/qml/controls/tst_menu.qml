import QtQuick
import QtQuick.Controls as Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 560
    height: 360
    color: "#10233C"

    // What lies beneath the texts: it counts the right presses that reach it.
    MouseArea {
        id: beneath
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        property int presses: 0
        onPressed: ++presses
    }

    Item {
        id: host
        x: 20
        y: 20
        width: 300
        height: 200
    }

    Component {
        id: menuComponent
        QuillonUi.Menu {
            QuillonUi.MenuItem { text: "Open case" }
            QuillonUi.MenuItem { text: "Export case"; enabled: false }
            QuillonUi.MenuItem { text: "Close case" }
        }
    }

    Component {
        id: itemComponent
        QuillonUi.MenuItem {}
    }

    // The evidence text of a case pane, copied through its menu.
    Component {
        id: textEditComponent
        TextEdit {
            x: 40
            y: 40
            width: 360
            height: 40
            readOnly: true
            selectByMouse: true
            color: "#D8E5F7"
            selectionColor: "#4A90E2"
            font.pixelSize: 14
            text: "https://example.org/evidence/page.html"
            // What the clipboard held when the selection was let go.
            property string clipboardAtRelease: ""
            onPersistentSelectionChanged: {
                if (!persistentSelection)
                    clipboardAtRelease = systemClipboard.text()
            }
            QuillonUi.ReadOnlyCopyMenu {}
        }
    }

    Component {
        id: textAreaComponent
        Controls.TextArea {
            x: 40
            y: 40
            width: 360
            height: 40
            readOnly: true
            selectByMouse: true
            selectionColor: "#4A90E2"
            text: "https://example.org/evidence/page.html"
            QuillonUi.ReadOnlyCopyMenu {}
        }
    }

    function slug(tag) {
        return tag.replace(/[ ,]+/g, "-")
    }

    SignalSpy {
        id: triggeredSpy
        signalName: "triggered"
    }

    ThemeCase {
        name: "ManagerMenu"

        function init() {
            failOnWarning(/.*/)
            mouseMove(root, 540, 340)
            beneath.presses = 0
            triggeredSpy.clear()
            systemClipboard.setText("clipboard before")
        }

        function openMenu(x, y, properties) {
            const menu = createTemporaryObject(menuComponent, host, properties || {})
            verify(menu)
            menu.popup(x, y)
            tryCompare(menu, "opened", true)
            return menu
        }

        function addEntries(menu, count) {
            for (let i = menu.count; i < count; ++i)
                menu.addItem(createTemporaryObject(itemComponent, null, { text: "Proxy " + i }))
        }

        function test_look() {
            const menu = openMenu(40, 50)
            compare([menu.x, menu.y], [40, 50], "opens at the point of its parent")
            compare([menu.leftPadding, menu.topPadding, menu.rightPadding, menu.bottomPadding],
                    [6, 6, 6, 6])
            compare(menu.width, 180)
            compare(menu.height, 3 * 34 + 2 * 2 + 2 * 6)
            for (let i = 0; i < 3; ++i) {
                const entry = menu.itemAt(i)
                compare(entry.mapToItem(menu.background, 0, 0), Qt.point(6, 6 + i * 36),
                        "entry " + i + " with spacing 2")
                compare(entry.width, 168)
            }
            const image = grabScene()
            keep(image, "menu.png")
            const frame = menu.background
            expectPixel(image, frame, 90, 0, "#355D93", "top border")
            expectPixel(image, frame, 0, 60, "#355D93", "left border")
            expectPixel(image, frame, 90, 3, "#071426", "fill")
            expectPixel(image, frame, 0, 0, "#10233C", "rounded corner")
            expectTextColour(image, menu.itemAt(1), Qt.rect(12, 8, 100, 18), "#6F819D",
                             "disabled entry")
        }

        function test_entryClosesMenu() {
            const menu = openMenu(40, 50)
            const entry = menu.itemAt(2)
            triggeredSpy.target = entry
            mouseClick(entry, entry.width / 2, entry.height / 2)
            compare(triggeredSpy.count, 1)
            tryCompare(menu, "visible", false)
        }

        // Qt 6.4's list has no width of its own: without the menu's measure a
        // long entry would be cut at 168 pixels.
        function test_longEntryWidensMenu() {
            const menu = openMenu(10, 10)
            menu.addItem(createTemporaryObject(itemComponent, null,
                         { text: "Export the acquisition's evidence to another folder" }))
            const entry = menu.itemAt(3)
            const needed = entry.contentItem.implicitWidth + 24
            verify(needed > 168, "the entry is longer than the menu's least width")
            tryCompare(menu, "width", needed + 12)
            compare(entry.width, needed)
            verify(!entry.contentItem.truncated, "the long entry is not cut")
            keep(grabScene(), "menu-long-entry.png")
        }

        function test_keptInsideWindow() {
            // 20 pixels from the window's right and bottom edges.
            const menu = openMenu(root.width - host.x - 20, root.height - host.y - 20)
            const at = menu.background.mapToItem(root, 0, 0)
            compare([at.x + menu.width, at.y + menu.height], [root.width, root.height],
                    "shifted inward to the window's edges")
            keep(grabScene(), "menu-near-edge.png")
        }

        function test_scrolling_data() {
            return [
                { tag: "taller than the window", entries: 12, scrolls: true },
                { tag: "short", entries: 3, scrolls: false }
            ]
        }

        function test_scrolling(data) {
            const menu = openMenu(10, 0)
            addEntries(menu, data.entries)
            const list = menu.contentItem
            tryCompare(menu, "implicitHeight", data.entries * 36 - 2 + 12)
            compare(menu.height, Math.min(menu.implicitHeight, root.height))
            compare(list.interactive, data.scrolls)
            keep(grabScene(), "menu-scroll-" + root.slug(data.tag) + ".png")
            mouseDrag(list, 80, list.height - 20, 0, -120)
            if (data.scrolls)
                tryVerify(() => list.contentY > 0, 5000, "the drag scrolls the entries")
            else
                compare(list.contentY, 0)
        }

        function openCopyMenu(target, x) {
            mouseClick(target, x, target.height / 2, Qt.RightButton)
            const menu = findChild(target, "readOnlyCopyMenu")
            tryCompare(menu, "opened", true)
            return menu
        }

        function triggerCopy(menu) {
            const entry = menu.itemAt(0)
            compare(entry.objectName, "readOnlyCopyAction")
            mouseClick(entry, entry.width / 2, entry.height / 2)
            tryCompare(menu, "visible", false)
        }

        function test_copy_data() {
            return [
                { tag: "text edit, nothing selected", component: textEditComponent,
                  copied: "https://example.org/evidence/page.html" },
                { tag: "text edit, part selected", component: textEditComponent,
                  select: [8, 19], copied: "example.org" },
                { tag: "text area, nothing selected", component: textAreaComponent,
                  copied: "https://example.org/evidence/page.html" },
                { tag: "rich text", component: textEditComponent, rich: true,
                  copied: "Case closed" }
            ]
        }

        function test_copy(data) {
            const target = createTemporaryObject(data.component, root)
            if (data.rich) {
                target.textFormat = TextEdit.RichText
                target.text = "<b>Case</b> closed"
            }
            if (data.select)
                target.select(data.select[0], data.select[1])
            const menu = openCopyMenu(target, 200)
            compare(target.selectedText, data.copied)
            compare(menu.count, 1)
            compare(menu.itemAt(0).text, "Copy")
            verify(menu.itemAt(0).enabled)
            compare([menu.x, menu.y], [200, target.height / 2], "opens at the press")
            verify(target.persistentSelection, "the selection stays painted")
            compare(beneath.presses, 0, "the layer takes the press")
            const image = grabScene()
            keep(image, "copymenu-" + root.slug(data.tag) + ".png")
            expectColourIn(image, target, Qt.rect(0, 0, 200, target.height), "#4A90E2",
                           "painted selection")
            triggerCopy(menu)
            compare(systemClipboard.text(), data.copied)
            if (data.rich)
                verify(/font-weight:\s*(700|bold)/.test(systemClipboard.html()),
                       "the clipboard's HTML keeps the bold word: " + systemClipboard.html())
            tryCompare(target, "persistentSelection", false)
            if (data.component === textEditComponent)
                compare(target.clipboardAtRelease, data.copied,
                        "the selection was let go after the copy")
        }

        function test_leftButtonReachesText() {
            const target = createTemporaryObject(textEditComponent, root)
            mouseClick(target, 200, target.height / 2)
            verify(target.cursorPosition > 0, "the left click placed the cursor")
            verify(!findChild(target, "readOnlyCopyMenu").visible)
        }

        function test_noCopyMenu_data() {
            return [
                { tag: "editable", change: { readOnly: false } },
                { tag: "disabled", change: { enabled: false } },
                { tag: "invisible", change: { visible: false } },
                { tag: "not selectable by mouse", change: { selectByMouse: false } }
            ]
        }

        function test_noCopyMenu(data) {
            const target = createTemporaryObject(textEditComponent, root, data.change)
            const menu = findChild(target, "readOnlyCopyMenu")
            verify(!menu.available)
            verify(!findChild(target, "readOnlyCopyPointer").enabled)
            mouseClick(root, 240, 60, Qt.RightButton)
            compare(beneath.presses, 1, "the right button reaches what lies beneath")
            verify(!menu.visible)
            menu.openAt(10, 10)
            verify(!menu.visible, "openAt does nothing")
            compare(target.selectedText, "")
        }

        function test_closesWhenTargetChanges_data() {
            return [
                { tag: "made editable", change: { readOnly: false } },
                { tag: "disabled", change: { enabled: false } },
                { tag: "hidden", change: { visible: false } },
                { tag: "made unselectable", change: { selectByMouse: false } },
                { tag: "another target", retarget: true }
            ]
        }

        function test_closesWhenTargetChanges(data) {
            const target = createTemporaryObject(textEditComponent, root)
            const menu = openCopyMenu(target, 200)
            if (data.retarget)
                menu.target = createTemporaryObject(textEditComponent, root, { y: 120 })
            else
                for (const key in data.change)
                    target[key] = data.change[key]
            tryCompare(menu, "visible", false)
            tryCompare(menu, "keepSelection", false)
        }

        // The target's own binding of persistentSelection comes back.
        function test_persistentSelectionRestored() {
            const target = createTemporaryObject(textEditComponent, root)
            target.persistentSelection = Qt.binding(() => target.width > 1000)
            const menu = openCopyMenu(target, 200)
            verify(target.persistentSelection)
            menu.close()
            tryCompare(target, "persistentSelection", false)
            target.width = 1200
            verify(target.persistentSelection, "the binding is live again")
        }
    }
}
