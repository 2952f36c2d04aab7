import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 520
    height: 420
    color: "#071426"

    readonly property int cx: 200
    readonly property int cy: 210

    Component {
        id: chooserComponent
        QuillonUi.SupportOptions {}
    }

    SignalSpy {
        id: okSpy
        signalName: "ok"
    }

    ThemeCase {
        name: "SupportOptions"

        property var chooser: null

        // Shown as a host shows it: the centre first, then visible.
        function init() {
            chooser = createTemporaryObject(chooserComponent, root)
            chooser.centerX = cx
            chooser.centerY = cy
            chooser.visible = true
            okSpy.target = chooser
            okSpy.clear()
        }

        function sector(name) {
            const found = findChild(chooser, name)
            verify(found, name)
            return found
        }

        function selectedNames() {
            return ["supportOptionsTicket", "supportOptionsFeature", "supportOptionsBug"]
                .filter(name => sector(name).selected)
        }

        function pressedNames() {
            return ["supportOptionsTicket", "supportOptionsFeature", "supportOptionsBug"]
                .filter(name => sector(name).pressed)
        }

        // A point relative to the centre.
        function moveTo(dx, dy, buttons) {
            mouseMove(root, cx + dx, cy + dy, -1, buttons === undefined ? Qt.NoButton : buttons)
        }

        function test_hitTest_data() {
            return [
                { tag: "-45 degrees", prime: null, at: [50, -50], selected: ["supportOptionsTicket"], shown: true, contains: true },
                { tag: "0 degrees", prime: null, at: [100, 0], selected: ["supportOptionsFeature"], shown: true, contains: true },
                { tag: "45 degrees", prime: null, at: [50, 50], selected: ["supportOptionsBug"], shown: true, contains: true },
                { tag: "centre", prime: [50, 50], at: [0, 0], selected: ["supportOptionsFeature"], shown: true, contains: true },
                { tag: "straight above keeps", prime: [50, 50], at: [0, -100], selected: ["supportOptionsBug"], shown: true, contains: true },
                { tag: "straight below keeps", prime: [50, -50], at: [0, 100], selected: ["supportOptionsTicket"], shown: true, contains: true },
                { tag: "on the circle", prime: [100, 0], at: [150, 0], selected: [], shown: false, contains: false },
                { tag: "outside", prime: [100, 0], at: [120, 120], selected: [], shown: false, contains: false },
                { tag: "left within band", prime: [100, 0], at: [-60, 30], selected: [], shown: true, contains: false },
                { tag: "left within band above", prime: [100, 0], at: [-60, -30], selected: [], shown: true, contains: false },
                { tag: "left beyond band", prime: [100, 0], at: [-60, 31], selected: [], shown: false, contains: false },
                { tag: "left beyond band above", prime: [100, 0], at: [-20, -31], selected: [], shown: false, contains: false },
            ]
        }

        function test_hitTest(data) {
            if (data.prime) {
                moveTo(data.prime[0], data.prime[1])
                verify(selectedNames().length === 1, "primed selection")
            }
            moveTo(data.at[0], data.at[1])
            compare(chooser.mouseX, cx + data.at[0])
            compare(chooser.mouseY, cy + data.at[1])
            compare(selectedNames(), data.selected)
            compare(pressedNames(), [])
            compare(chooser.visible, data.shown)
            compare(chooser.containsMouse, data.contains)
            compare(okSpy.count, 0)
        }

        // The button's state goes to the selected sector's pressed flag; the
        // sector under the pointer at the release is the one reported.
        function test_pressOverOneReleaseOverAnother() {
            moveTo(30, -100)
            mousePress(root, cx + 30, cy - 100)
            compare(pressedNames(), ["supportOptionsTicket"])
            moveTo(30, 100, Qt.LeftButton)
            compare(selectedNames(), ["supportOptionsBug"])
            compare(pressedNames(), [])
            mouseRelease(root, cx + 30, cy + 100)
            compare(okSpy.count, 1)
            compare(okSpy.signalArguments[0][0], "Report Bug")
            verify(!chooser.visible)
        }

        function test_clickTitles_data() {
            return [
                { tag: "support ticket", at: [30, -100], title: "Open Support Ticket" },
                { tag: "feature", at: [100, 10], title: "Request new Feature" },
                { tag: "bug", at: [30, 100], title: "Report Bug" },
            ]
        }

        function test_clickTitles(data) {
            moveTo(data.at[0], data.at[1])
            mouseClick(root, cx + data.at[0], cy + data.at[1])
            compare(okSpy.count, 1)
            compare(okSpy.signalArguments[0][0], data.title)
            verify(!chooser.visible)
        }

        function test_clickWithoutSectorHidesSilently() {
            moveTo(-20, 10)
            compare(selectedNames(), [])
            verify(chooser.visible)
            mouseClick(root, cx - 20, cy + 10)
            compare(okSpy.count, 0)
            verify(!chooser.visible)
        }

        // Hiding after a click keeps the flags: shown again, the chosen
        // sector is still drawn selected until the pointer moves.
        function test_selectionKeptAfterClick() {
            moveTo(100, 10)
            mouseClick(root, cx + 100, cy + 10)
            verify(!chooser.visible)
            compare(selectedNames(), ["supportOptionsFeature"])
            chooser.centerX = cx
            chooser.centerY = cy
            chooser.visible = true
            let image = grabScene()
            keep(image, "support-options-after-click.png")
            expectPixel(image, root, cx + 100, cy + 60, "#F9C712", "kept selection")
            expectPixel(image, root, cx + 30, cy - 140, "#1c365e", "ticket")
            moveTo(30, -100)
            compare(selectedNames(), ["supportOptionsTicket"])
            image = grabScene()
            keep(image, "support-options-moved.png")
            expectPixel(image, root, cx + 100, cy + 60, "#1c365e", "feature after the move")
            expectPixel(image, root, cx + 30, cy - 140, "#F9C712", "ticket after the move")
        }

        // Yellow with dark text while selected, yellow with white text while
        // pressed, dark blue with white text otherwise; the veil darkens the
        // host around the half disc.
        function test_sectorColours() {
            moveTo(100, 10)
            let image = grabScene()
            keep(image, "support-options-selected.png")
            expectPixel(image, root, cx + 100, cy + 60, "#F9C712", "selected fill")
            expectTextColour(image, root, Qt.rect(cx + 75, cy - 20, 60, 45), "#1c365e", "selected text")
            expectPixel(image, root, cx + 30, cy - 140, "#1c365e", "ticket fill")
            expectTextColour(image, root, Qt.rect(cx + 10, cy - 120, 60, 30), "white", "ticket text")
            expectPixel(image, root, cx + 30, cy + 140, "#1c365e", "bug fill")
            expectTextColour(image, root, Qt.rect(cx + 10, cy + 75, 60, 30), "white", "bug text")
            expectPixel(image, root, cx - 100, cy + 100, over("#071426", Qt.rgba(0, 0, 0, 0.1)), "veil")

            mousePress(root, cx + 100, cy + 10)
            image = grabScene()
            keep(image, "support-options-pressed.png")
            expectPixel(image, root, cx + 100, cy + 60, "#F9C712", "pressed fill")
            expectTextColour(image, root, Qt.rect(cx + 75, cy - 20, 60, 45), "white", "pressed text")
            mouseRelease(root, cx + 100, cy + 10)
        }
    }
}
