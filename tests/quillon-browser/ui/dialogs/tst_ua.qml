import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 760
    height: 400
    color: "#0A182B"

    // Counts what reaches the window below the dialog.
    MouseArea {
        id: below
        property int clicks: 0
        anchors.fill: parent
        onClicked: ++clicks
    }

    Component {
        id: uaComponent
        UA {}
    }

    DialogCase {
        name: "UA"

        readonly property string agent: "Mozilla/5.0 (X11; Linux x86_64) Example/1.0"

        function init() {
            below.clicks = 0
        }

        function openUa() {
            return openDialog(uaComponent, { currentValue: agent }, ["go"])
        }

        function test_showsTheAgent() {
            const dialog = openUa()
            compare(part(dialog, "userAgentField").text, agent)
            verify(!part(dialog, "userAgentField").activeFocus)
            const image = grabScene()
            keep(image, "ua.png")
            const field = part(dialog, "userAgentField")
            expectTextColour(image, field, Qt.rect(field.leftPadding, 16, 60, 20), "#EAF2FF",
                             "agent")
            const hint = findChild(field, "notchedHint")
            compare(hint.text, "type in Your User Agent")
        }

        // OK, Return and keypad Enter send the field's text unchanged.
        function test_confirms_data() {
            return [
                { tag: "OK, edited", edit: "append", by: "click", sent: agent + " extra " },
                { tag: "OK, emptied", edit: "empty", by: "click", sent: "" },
                { tag: "Return", edit: "append", by: "return", sent: agent + " extra " },
                { tag: "keypad Enter", edit: "empty", by: "enter", sent: "" },
            ]
        }

        function test_confirms(data) {
            const dialog = openUa()
            const field = part(dialog, "userAgentField")
            click(field)
            if (data.edit === "empty") {
                keyClick(Qt.Key_A, Qt.ControlModifier)
                keyClick(Qt.Key_Backspace)
            } else {
                keyClick(Qt.Key_End)
                typeText(" extra ")
            }
            if (data.by === "click")
                click(part(dialog, "okButton"))
            else if (data.by === "return")
                keyClick(Qt.Key_Return)
            else
                keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            compare(events, [event("go", [data.sent]), event("closed")])
            verify(!dialog.visible)
        }

        function test_closesWithoutGo_data() {
            return [
                { tag: "CANCEL", by: "cancel" },
                { tag: "Escape", by: "escape" },
                { tag: "the opener", by: "opener" },
            ]
        }

        function test_closesWithoutGo(data) {
            const dialog = openUa()
            if (data.by === "escape")
                keyClick(Qt.Key_Escape)
            else if (data.by === "cancel")
                click(part(dialog, "cancelButton"))
            else
                dialog.close()
            compare(events, [event("closed")])
        }

        function test_clickOutside() {
            const dialog = openUa()
            mouseClick(root, 5, root.height - 5)
            verify(dialog.visible)
            compare(below.clicks, 0)
        }
    }
}
