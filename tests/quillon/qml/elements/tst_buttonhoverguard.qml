import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import Sablonet.Ui 1.0

Rectangle {
    id: root
    width: 420
    height: 260
    color: "#0A182B"

    readonly property color restLook: "#1A3151"
    readonly property color hoverLook: "#F9C712"

    // A push button as the case manager draws one: the hover look only while
    // hovered and not suppressed; pressing and clicking suppress it.
    Button {
        id: button
        x: 40
        y: 40
        width: 160
        height: 48
        text: "Open dialog"
        readonly property bool looksHovered:
            enabled && visible && hoverHandler.hovered && !guard.suppressed
        background: Rectangle {
            radius: 4
            color: button.looksHovered ? root.hoverLook : root.restLook
        }
        contentItem: Text {
            text: button.text
            color: button.looksHovered ? root.color : "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        HoverHandler { id: hoverHandler }
        ButtonHoverGuard {
            id: guard
            target: button
            hovered: hoverHandler.hovered
        }
        onPressed: guard.suppress()
        onClicked: {
            guard.suppress()
            dialog.open()
        }
    }

    Popup {
        id: dialog
        modal: true
        focus: true
        x: 230
        y: 20
        width: 170
        height: 120
        closePolicy: Popup.CloseOnEscape
        contentItem: Text { text: "A modal dialog" }
    }

    // A guard whose hover state the cases write themselves.
    ButtonHoverGuard {
        id: manual
        target: button
    }

    Component {
        id: guardComponent
        ButtonHoverGuard {}
    }

    Component {
        id: itemComponent
        Rectangle { x: 40; y: 160; width: 100; height: 60; color: "#10233C" }
    }

    SignalSpy {
        id: suppressedSpy
        signalName: "suppressedChanged"
    }

    ThemeCase {
        name: "ButtonHoverGuard"

        function moveOutside() {
            mouseMove(root, 300 + Math.random() * 100, 200 + Math.random() * 50)
        }

        function init() {
            dialog.close()
            tryCompare(dialog, "visible", false)
            moveOutside()
            manual.hovered = false
            tryCompare(hoverHandler, "hovered", false)
            tryCompare(guard, "suppressed", false)
            compare(manual.suppressed, false)
        }

        function expectLook(colour, fileName, what) {
            const image = grabScene()
            keep(image, fileName)
            expectPixel(image, button, 8, 8, colour, what)
        }

        function test_modal_data() {
            return [
                { tag: "opened by a click", click: true },
                { tag: "opened over the resting pointer", click: false }
            ]
        }

        // The dialog takes the pointer: the button does not look hovered after
        // the dialog closes until the pointer really leaves it.
        function test_modal(data) {
            mouseMove(button, 80, 24)
            tryCompare(hoverHandler, "hovered", true)
            if (!data.click)
                expectLook(root.hoverLook, "buttonhoverguard-hovered.png", "hovered look")
            if (data.click)
                mouseClick(button, 81, 24)
            else
                dialog.open()
            tryCompare(dialog, "opened", true)
            mouseMove(button, 82, 25)
            tryCompare(hoverHandler, "hovered", false)
            compare(guard.suppressed, true)

            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            mouseMove(button, 83, 24)
            tryCompare(hoverHandler, "hovered", true)
            compare(guard.suppressed, true)
            if (!data.click)
                expectLook(root.restLook, "buttonhoverguard-suppressed.png", "suppressed look")

            suppressedSpy.target = guard
            suppressedSpy.clear()
            mouseMove(button, 100, 30)
            compare(guard.suppressed, true, "a move over the button keeps the suppression")
            moveOutside()
            tryCompare(guard, "suppressed", false)
            compare(suppressedSpy.count, 1)
            mouseMove(button, 80, 24)
            tryCompare(hoverHandler, "hovered", true)
            expectPixel(grabScene(), button, 8, 8, root.hoverLook, "hovered look again")
        }

        function test_hoverLoss_data() {
            return [
                { tag: "pointer resting on the button", move: "inside", leave: false,
                  suppressed: true },
                { tag: "no pointer move seen", move: "", leave: false, suppressed: true },
                { tag: "pointer last seen outside the button", move: "outside", leave: false,
                  suppressed: false },
                { tag: "pointer left the window", move: "inside", leave: true,
                  suppressed: false }
            ]
        }

        function test_hoverLoss(data) {
            manual.hovered = true
            if (data.move === "inside")
                mouseMove(button, 20, 20)
            else if (data.move === "outside")
                moveOutside()
            if (data.leave)
                windowLeave.send(root)
            manual.hovered = false
            compare(manual.suppressed, data.suppressed)
        }

        function test_targetDestroyed() {
            const item = itemComponent.createObject(root)
            const destroyed = guardComponent.createObject(root, { target: item })
            destroyed.suppress()
            mouseMove(item, 10, 10)
            compare(destroyed.suppressed, true)
            item.destroy()
            tryVerify(() => destroyed.target === null)
            // Where the item was: only its absence ends the suppression.
            mouseMove(root, 60, 180)
            compare(destroyed.suppressed, false)
            destroyed.destroy()
        }

        function test_withoutTarget() {
            const lone = guardComponent.createObject(root)
            lone.suppress()
            compare(lone.suppressed, true)
            moveOutside()
            mouseMove(button, 20, 20)
            compare(lone.suppressed, true, "no window watched, nothing ends it")
            lone.target = button
            compare(lone.suppressed, true)
            moveOutside()
            compare(lone.suppressed, false)
            lone.destroy()
        }
    }
}
