import QtQuick
import QtQuick.Window
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 640
    height: 440
    color: "#071426"

    readonly property string shortHint: "Copy the hash"
    readonly property string longHint: "Every request and response of the page is recorded "
        + "while the acquisition runs, together with its cookies and certificates."

    // An anchor whose own mouse area takes the presses, as a screen's icon
    // button's does; the tip shows while that area holds the pointer.
    Rectangle {
        id: anchorBox
        x: 260
        y: 200
        width: 120
        height: 40
        color: "#14243A"

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
        }

        QuillonUi.RRToolTip {
            id: tip
            text: root.shortHint
            visible: area.containsMouse
        }
    }

    // A push button as anchor: its pressed and clicked signals also dismiss.
    QuillonUi.QuillonButton {
        id: button
        x: 60
        y: 340
        text: "START"

        QuillonUi.RRToolTip {
            id: buttonTip
            text: "Start the acquisition"
            visible: button.hovered
        }
    }

    // Another anchor's tip, switched on by the cases: opened after its delay,
    // it shows that a tip dismissed before had its full delay and did not open.
    Item {
        id: witnessAnchor
        x: 520
        y: 60
        width: 40
        height: 20

        QuillonUi.RRToolTip {
            id: witness
            text: "witness"
            visible: false
        }
    }

    Item {
        id: idleAnchor
        x: 20
        y: 20
        width: 40
        height: 20

        QuillonUi.RRToolTip {
            id: idle
            text: "never opened"
        }
    }

    Component {
        id: otherWindowComponent
        Window {
            x: 900
            y: 40
            width: 160
            height: 100
            color: "#10233C"
        }
    }

    // A window narrower than a wrapped hint and its padding.
    Component {
        id: narrowWindowComponent
        Window {
            id: narrowWindow
            property alias tip: narrowTip
            property bool hinted: false
            x: 700
            y: 300
            width: 200
            height: 200
            color: "#071426"
            Rectangle {
                id: narrowAnchor
                x: 20
                y: 140
                width: 40
                height: 30
                color: "#14243A"
                QuillonUi.RRToolTip {
                    id: narrowTip
                    text: root.longHint
                    visible: narrowWindow.hinted
                }
            }
        }
    }

    Component {
        id: anchorlessComponent
        QuillonUi.RRToolTip {
            anchorItem: null
            text: "no anchor"
            visible: true
        }
    }

    TextMetrics {
        id: lineMetrics
    }

    SignalSpy {
        id: openedSpy
        target: tip
        signalName: "opened"
    }

    ThemeCase {
        name: "ManagerToolTip"

        function moveAway() {
            mouseMove(root, 10 + Math.random() * 20, 120 + Math.random() * 20)
        }

        function init() {
            moveAway()
            tryCompare(tip, "visible", false)
            tryCompare(buttonTip, "visible", false)
            witness.visible = false
            tryCompare(witness, "visible", false)
            tip.text = root.shortHint
            tip.below = false
            tip.maxTextWidth = 320
            tip.delay = 500
            anchorBox.enabled = true
            anchorBox.visible = true
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 5000, "the test's window active")
            tip.dismissedUntilNextHover = false
            openedSpy.clear()
        }

        function hoverAnchor() {
            mouseMove(anchorBox, 60, 20)
            tryCompare(tip, "opened", true)
        }

        function text(toolTip) {
            return toolTip.contentItem.item
        }

        function widestLine(label) {
            lineMetrics.font = label.font
            return Math.max(...label.text.split("\n").map(line => {
                lineMetrics.text = line
                return lineMetrics.advanceWidth
            }))
        }

        // Proves that a tip which was pending or dismissed stays shut: the
        // witness, started now with the same delay, opens after the tip's own
        // delay would have run out.
        function expectStaysShut(toolTip, spy) {
            witness.delay = toolTip.delay
            witness.visible = true
            tryCompare(witness, "opened", true)
            compare(spy.count, 0, "the tip never opened")
            compare(toolTip.visible, false)
            witness.visible = false
        }

        function test_geometry_data() {
            return [
                { tag: "short hint above", hint: root.shortHint, below: false, max: 320,
                  wrapped: false },
                { tag: "short hint below", hint: root.shortHint, below: true, max: 320,
                  wrapped: false },
                { tag: "two lines as wide as the longer", hint: "New Web\nAcquisition",
                  below: true, max: 320, wrapped: false, lines: 2 },
                { tag: "long hint wraps at 320", hint: root.longHint, below: false, max: 320,
                  wrapped: true },
                { tag: "plain variant wraps at 440", hint: root.longHint + " " + root.longHint,
                  below: false, max: 440, wrapped: true },
                { tag: "an over-long word breaks", hint: "A".repeat(90), below: true, max: 320,
                  wrapped: true }
            ]
        }

        function test_geometry(data) {
            tip.text = data.hint
            tip.below = data.below
            tip.maxTextWidth = data.max
            hoverAnchor()
            const label = text(tip)
            verify(label, "the text exists once opened")
            if (data.wrapped) {
                compare(tip.width, data.max + 20)
                compare(label.width, data.max)
                verify(label.lineCount > 1, "wrapped into " + label.lineCount + " lines")
                verify(label.contentWidth <= data.max, "lines within " + data.max)
            } else {
                compare(label.lineCount, data.lines || 1)
                fuzzyCompare(tip.width, widestLine(label) + 20, 1)
            }
            compare(tip.height, label.implicitHeight + 14)
            compare(tip.x, Math.round((anchorBox.width - tip.width) / 2))
            compare(tip.y, data.below ? anchorBox.height + 6 : -tip.height - 6)

            const image = grabScene()
            keep(image, "rrtooltip-" + data.tag.replace(/ /g, "-") + ".png")
            const middle = tip.x + tip.width / 2
            const top = tip.y
            const bottom = tip.y + tip.height
            expectPixel(image, anchorBox, middle, top, "#F9C712", "top border")
            expectPixel(image, anchorBox, middle, bottom - 1, "#F9C712", "bottom border")
            expectPixel(image, anchorBox, tip.x + 4, tip.y + tip.height / 2, "#10233C", "fill")
            const gap = data.below ? anchorBox.height + 3 : -3
            expectPixel(image, anchorBox, middle, gap, root.color, "the gap")
            expectTextColour(image, anchorBox, Qt.rect(tip.x + 10, tip.y + 7, tip.width - 20,
                                                       tip.height - 14),
                             "#EAF2FF", "hint text")
            compare(label.font.pixelSize, 11)
            verify(label.font.bold)
        }

        function test_narrowWindow() {
            const narrow = createTemporaryObject(narrowWindowComponent, root)
            narrow.show()
            waitForRendering(narrow.contentItem)
            narrow.hinted = true
            tryCompare(narrow.tip, "opened", true)
            compare(narrow.tip.availableWindowWidth, 200 - 12)
            compare(narrow.tip.width, 200 - 12)
            verify(narrow.tip.contentItem.item.lineCount > 2)
            const topLeft = narrow.tip.contentItem.mapToItem(null, 0, 0)
            verify(topLeft.x - 10 >= 6 && topLeft.x - 10 + narrow.tip.width <= 200 - 6,
                   "kept 6 pixels inside the window: " + topLeft.x)
            const image = grabImage(narrow.contentItem)
            keep(image, "rrtooltip-narrow-window.png")
            fuzzyCompare(image.pixel(6, Math.round(topLeft.y)), "#F9C712", tolerance,
                         "left border 6 pixels in")
        }

        function test_dismissal_data() {
            return [
                { tag: "left press on the anchor's mouse area", anchor: "box", act: "left" },
                { tag: "right press", anchor: "box", act: "right" },
                { tag: "click", anchor: "box", act: "click" },
                { tag: "the button's pressed and clicked by Space", anchor: "button",
                  act: "space" }
            ]
        }

        // The tip goes at once and stays away under the resting pointer; it
        // returns one delay after the pointer leaves and enters again.
        function test_dismissal(data) {
            const toolTip = data.anchor === "box" ? tip : buttonTip
            const anchor = data.anchor === "box" ? anchorBox : button
            mouseMove(anchor, 30, 15)
            tryCompare(toolTip, "opened", true)
            if (data.act === "space") {
                button.forceActiveFocus()
                keyPress(Qt.Key_Space)
                compare(toolTip.visible, false, "gone at the press")
                keyRelease(Qt.Key_Space)
            } else if (data.act === "click") {
                mouseClick(anchor, 30, 15)
            } else {
                const which = data.act === "left" ? Qt.LeftButton : Qt.RightButton
                mousePress(anchor, 30, 15, which)
                compare(toolTip.visible, false, "gone at the press")
                mouseRelease(anchor, 30, 15, which)
            }
            compare(toolTip.visible, false)
            verify(toolTip.dismissedUntilNextHover)
            keep(grabScene(), "rrtooltip-dismissed-" + data.act + ".png")

            spy.target = toolTip
            spy.clear()
            mouseMove(anchor, 34, 16)
            expectStaysShut(toolTip, spy)

            moveAway()
            mouseMove(anchor, 30, 15)
            const entered = Date.now()
            tryCompare(toolTip, "opened", true)
            verify(Date.now() - entered >= toolTip.delay - 20,
                   "shown after its delay, not at once")
        }

        SignalSpy {
            id: spy
            signalName: "opened"
        }

        function test_pendingPress() {
            tip.delay = 800
            mouseMove(anchorBox, 60, 20)
            verify(!tip.opened)
            mousePress(anchorBox, 60, 20)
            mouseRelease(anchorBox, 60, 20)
            verify(tip.dismissedUntilNextHover)
            expectStaysShut(tip, openedSpy)
        }

        function test_anchorChange_data() {
            return [
                { tag: "shown tip, anchor disabled", shown: true, change: "disable" },
                { tag: "shown tip, anchor hidden", shown: true, change: "hide" },
                { tag: "pending tip, anchor disabled", shown: false, change: "disable" },
                { tag: "pending tip, anchor hidden", shown: false, change: "hide" }
            ]
        }

        function test_anchorChange(data) {
            if (!data.shown)
                tip.delay = 800
            mouseMove(anchorBox, 60, 20)
            if (data.shown)
                tryCompare(tip, "opened", true)
            openedSpy.clear()
            if (data.change === "disable")
                anchorBox.enabled = false
            else
                anchorBox.visible = false
            compare(tip.visible, false)
            verify(tip.dismissedUntilNextHover)
            expectStaysShut(tip, openedSpy)
            anchorBox.enabled = true
            anchorBox.visible = true
            moveAway()
            mouseMove(anchorBox, 60, 20)
            tryCompare(tip, "opened", true)
        }

        // Activation moving to another window hides the tip; it returns only
        // when the pointer enters the anchor anew.
        function test_otherWindowActivated() {
            hoverAnchor()
            const other = createTemporaryObject(otherWindowComponent, root)
            // Not the test window's transient: its activation would count as
            // that window's own.
            other.transientParent = null
            other.show()
            other.requestActivate()
            tryVerify(() => other.active && !root.Window.window.active, 5000,
                      "activation moved")
            compare(tip.visible, false)
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 5000, "activation back")
            openedSpy.clear()
            mouseMove(anchorBox, 62, 21)
            expectStaysShut(tip, openedSpy)
            moveAway()
            hoverAnchor()
        }

        function test_neverOpenedBuildsNothing() {
            compare(idle.contentItem.item, null, "no text")
            compare(idle.background.item, null, "no box")
            compare(idle.interactionObserver.parent, idleAnchor)
            compare(idle.interactionObserver.objectName, "rrToolTipObserver")
        }

        // Asked to show from the start, with nothing to explain.
        function test_withoutAnchor() {
            const lone = createTemporaryObject(anchorlessComponent, root)
            spy.target = lone
            spy.clear()
            expectStaysShut(lone, spy)
            compare(lone.x, 0)
            compare(lone.y, 0)
        }
    }
}
