import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 640
    height: 420
    color: "#14243A"

    SecureDownloadPassword {
        id: dialog
    }

    SignalSpy {
        id: confirmedSpy
        target: dialog
        signalName: "confirmed"
    }

    // What a listener of confirmed finds of the dialog.
    property var seenAtConfirmation: null
    Connections {
        target: dialog
        function onConfirmed(path, password) {
            root.seenAtConfirmation = { visible: dialog.visible, sourcePath: dialog.sourcePath,
                                        field: testCase.field().text, path: path,
                                        password: password }
        }
    }

    ThemeCase {
        id: testCase
        name: "SecureDownloadPassword"

        readonly property string path: "/evidence/Evidences/20261217-090500000UTC-report.7z"

        function field() {
            return findChild(dialog.contentItem, "secureDownloadPasswordField")
        }

        function okButton() {
            return findChild(dialog.contentItem, "secureDownloadPasswordOk")
        }

        function cancelButton() {
            return findChild(dialog.contentItem, "secureDownloadPasswordCancel")
        }

        function openFor(path) {
            dialog.openForFile(path)
            tryCompare(dialog, "opened", true)
            tryVerify(() => field().activeFocus, 2000, "the field has the focus")
        }

        function type(text) {
            for (const character of text)
                keyClick(character)
        }

        function init() {
            root.width = 640
            root.height = 420
            confirmedSpy.clear()
            root.seenAtConfirmation = null
        }

        function cleanup() {
            dialog.close()
            tryCompare(dialog, "visible", false)
        }

        function test_width_data() {
            return [
                { tag: "492 px window", window: 492, width: 460 },
                { tag: "300 px window", window: 300, width: 268 },
                { tag: "20 px window", window: 20, width: 0 },
            ]
        }

        function test_width(data) {
            root.width = data.window
            tryCompare(dialog.parent, "width", data.window)
            openFor(path)
            compare(dialog.width, data.width)
            compare(dialog.x, Math.round((data.window - data.width) / 2))
            if (data.width > 0)
                keep(grabScene(), "securedownloadpassword-" + data.tag.replace(/ /g, "-") + ".png")
        }

        function test_wrappedHeadingMakesItTaller() {
            openFor(path)
            const oneLine = dialog.height
            compare(dialog.height, dialog.implicitHeight)
            dialog.close()
            tryCompare(dialog, "visible", false)
            root.width = 180
            tryCompare(dialog.parent, "width", 180)
            openFor(path)
            // The column sums its rows when polished.
            tryVerify(() => dialog.height > oneLine, 2000, "taller once the heading wraps")
            keep(grabScene(), "securedownloadpassword-wrapped-heading.png")
        }

        function test_okNeedsPathAndCharacter_data() {
            return [
                { tag: "path and character", path: "/a.7z", text: "x", enabled: true },
                { tag: "path, empty field", path: "/a.7z", text: "", enabled: false },
                { tag: "no path, character", path: "", text: "x", enabled: false },
            ]
        }

        function test_okNeedsPathAndCharacter(data) {
            openFor(data.path)
            type(data.text)
            compare(okButton().enabled, data.enabled)
            const image = grabScene()
            keep(image, "securedownloadpassword-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
            keyClick(Qt.Key_Return)
            compare(confirmedSpy.count, data.enabled ? 1 : 0)
            compare(dialog.visible, !data.enabled, "open unless confirmed")
            if (!data.enabled) {
                compare(dialog.sourcePath, data.path)
                dialog.submit()
                compare(confirmedSpy.count, 0, "submit() refuses too")
                mouseClick(okButton(), okButton().width / 2, okButton().height / 2)
                compare(confirmedSpy.count, 0, "a click on the disabled OK does nothing")
            }
        }

        function test_confirmation_data() {
            return [
                { tag: "OK click", how: "click", password: "correct horse" },
                { tag: "Return", how: Qt.Key_Return, password: "correct horse" },
                { tag: "keypad Enter", how: Qt.Key_Enter, password: "tr0ub4dor&3" },
                { tag: "blanks only", how: Qt.Key_Return, password: "   " },
                { tag: "leading and trailing blanks", how: "click", password: " pass word " },
            ]
        }

        function test_confirmation(data) {
            openFor(path)
            type(data.password)
            compare(field().text, data.password)
            compare(field().echoMode, TextInput.Password)
            if (data.how === "click") {
                const image = grabScene()
                keep(image, "securedownloadpassword-typed.png")
                expectPixel(image, field(), field().width / 2, 0, "#F9C712", "focused border")
                mouseClick(okButton(), okButton().width / 2, okButton().height / 2)
            } else {
                keyClick(data.how)
            }
            compare(confirmedSpy.count, 1)
            compare(root.seenAtConfirmation, { visible: false, sourcePath: "", field: "",
                                               path: path, password: data.password })
        }

        function test_everyReopeningIsEmpty_data() {
            return [
                { tag: "CANCEL", how: "cancel" },
                { tag: "Escape", how: "escape" },
                { tag: "confirmation", how: "confirm" },
                { tag: "closed by the owner", how: "owner" },
                { tag: "opened again while open", how: "reopen" },
            ]
        }

        // Empty, and nothing in the field's undo history: a cleared field would keep the last
        // password there, though a masked field's undo only ever empties it.
        function test_everyReopeningIsEmpty(data) {
            openFor(path)
            type("secret")
            if (data.how === "cancel")
                mouseClick(cancelButton(), cancelButton().width / 2, cancelButton().height / 2)
            else if (data.how === "escape")
                keyClick(Qt.Key_Escape)
            else if (data.how === "confirm")
                keyClick(Qt.Key_Return)
            else if (data.how === "owner")
                dialog.close()
            if (data.how !== "reopen") {
                tryCompare(dialog, "visible", false)
                compare([dialog.sourcePath, field().text], ["", ""], "cleared on hiding")
            }
            compare(confirmedSpy.count, data.how === "confirm" ? 1 : 0)
            openFor("/other.7z")
            compare(dialog.sourcePath, "/other.7z")
            compare(field().text, "")
            verify(!okButton().enabled)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(field().text, "", "no undo brings the password back")
            verify(!field().canUndo, "no history holding the last password")
        }

        function test_submitWhileHiddenDoesNothing() {
            verify(!dialog.visible)
            dialog.submit()
            compare(confirmedSpy.count, 0)
        }

        function test_fieldSettings() {
            openFor(path)
            const f = field()
            verify(f.inputMethodHints & Qt.ImhSensitiveData)
            verify(f.inputMethodHints & Qt.ImhNoPredictiveText)
            compare(f.height, 36)
            compare(Qt.size(okButton().width, okButton().height), Qt.size(100, 32))
            compare(Qt.size(cancelButton().width, cancelButton().height), Qt.size(100, 32))
            verify(okButton().x > cancelButton().x, "OK right of CANCEL")
            compare(okButton().mapToItem(dialog.contentItem, okButton().width, 0).x,
                    dialog.availableWidth, "right-aligned")
            const image = grabScene()
            keep(image, "securedownloadpassword-open.png")
            expectPixel(image, dialog.background, dialog.width / 2, 0, "#42699A", "border")
        }
    }
}
