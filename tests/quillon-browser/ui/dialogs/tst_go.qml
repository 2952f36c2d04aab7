import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 760
    height: 460
    color: "#0A182B"

    // Counts what reaches the window below the dialog.
    MouseArea {
        id: below
        property int clicks: 0
        anchors.fill: parent
        onClicked: ++clicks
    }

    Component {
        id: goComponent
        Go {}
    }

    DialogCase {
        name: "Go"

        function init() {
            quillon.vevovovir = quillon.engineWithApps
            quillon.isScreenshot = false
            below.clicks = 0
        }

        function openGo(properties) {
            return openDialog(goComponent, properties, ["go"])
        }

        function test_webApps() {
            compare(quillon.vevovovir.webApps.length, 2)
            const dialog = openGo()
            compare(part(dialog, "urlCombo").count, 2)
            compare(part(dialog, "urlCombo").displayText, quillon.vevovovir.webApps[0])
            keep(grabScene(), "go.png")
        }

        // The address row sends -1 and the text as typed, however it is confirmed.
        function test_addressRow_data() {
            return [
                { tag: "OK, typed", start: "", typed: "example.org/a b ", by: "click" },
                { tag: "OK, empty", start: "", typed: "", by: "click" },
                { tag: "Return, prefilled", start: "https://view.example/", typed: "x",
                  by: "return" },
                { tag: "keypad Enter", start: "", typed: "a.example", by: "enter" },
            ]
        }

        function test_addressRow(data) {
            const dialog = openGo({ currentUrl: data.start })
            const field = part(dialog, "textUrl")
            compare(field.text, data.start)
            click(field)
            field.cursorPosition = field.length
            typeText(data.typed)
            if (data.by === "click")
                click(part(dialog, "okButton"))
            else if (data.by === "return")
                keyClick(Qt.Key_Return)
            else
                keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            compare(events, [event("go", [-1, data.start + data.typed]), event("closed")])
            verify(!dialog.visible)
        }

        function test_applicationRow_data() {
            return [
                { tag: "OK untouched", apps: true, keys: [], by: "click", index: 0 },
                { tag: "Return on the list", apps: true, keys: [Qt.Key_Tab, Qt.Key_Tab],
                  by: "return", index: 0 },
                { tag: "second entry", apps: true, keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Down],
                  by: "enter", index: 1 },
                { tag: "empty list", apps: false, keys: [], by: "click", index: -1 },
            ]
        }

        function test_applicationRow(data) {
            if (!data.apps)
                quillon.vevovovir = quillon.engineWithoutApps
            const dialog = openGo({ currentUrl: "https://view.example/" })
            for (const key of data.keys)
                keyClick(key)
            if (data.by === "click")
                click(part(dialog, "okAppButton"))
            else if (data.by === "return")
                keyClick(Qt.Key_Return)
            else
                keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            const name = data.index < 0 ? "" : quillon.vevovovir.webApps[data.index]
            compare(events, [event("go", [data.index, name]), event("closed")])
        }

        // An empty list shows the address the dialog was opened with.
        function test_emptyListShowsTheAddress() {
            quillon.vevovovir = quillon.engineWithoutApps
            const dialog = openGo({ currentUrl: "https://view.example/" })
            compare(part(dialog, "urlCombo").displayText, "https://view.example/")
            keep(grabScene(), "go-no-applications.png")
        }

        // Opening focuses the popup, not a row: Return confirms nothing.
        function test_returnBeforeChoosingARow() {
            const dialog = openGo({ currentUrl: "https://view.example/" })
            keyClick(Qt.Key_Return)
            verify(dialog.visible)
            compare(events, [])
        }

        function test_closesWithoutGo_data() {
            return [
                { tag: "Escape", by: "escape" },
                { tag: "CANCEL", by: "cancel" },
                { tag: "the opener", by: "opener" },
            ]
        }

        function test_closesWithoutGo(data) {
            const dialog = openGo({ currentUrl: "https://view.example/" })
            if (data.by === "escape")
                keyClick(Qt.Key_Escape)
            else if (data.by === "cancel")
                click(part(dialog, "cancelButton"))
            else
                dialog.close()
            compare(events, [event("closed")])
            verify(!dialog.visible)
        }

        function test_clickOutside() {
            const dialog = openGo()
            mouseClick(root, 5, 5)
            verify(dialog.visible)
            compare(below.clicks, 0)
            compare(events, [])
        }

        // The window's white capture palette leaves the dialog dark.
        function test_darkWhileCapturing() {
            quillon.isScreenshot = true
            const dialog = openGo()
            const image = grabScene()
            keep(image, "go-while-capturing.png")
            const face = dialog.background
            expectPixel(image, face, face.width / 2, 0, "#42699A", "panel border")
            expectPixel(image, face, face.width / 2, 2, "#243A5C", "panel top")
            const ok = part(dialog, "okButton")
            expectPixel(image, ok, 4, ok.height / 2, "#F9C712", "OK")
            const cancel = part(dialog, "cancelButton")
            expectPixel(image, cancel, 4, cancel.height / 2, "#14243A", "CANCEL")
            expectPixel(image, part(dialog, "textUrl"), 0, 25, "#355D93", "outline")
        }
    }
}
