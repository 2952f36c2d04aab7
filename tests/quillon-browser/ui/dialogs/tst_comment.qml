import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 640
    height: 420
    color: "#0A182B"

    Component {
        id: commentComponent
        Comment {}
    }

    // Puts text on the clipboard as a person's copy would, for a real paste.
    TextEdit {
        id: clipboardSource
        visible: false
    }

    DialogCase {
        name: "Comment"

        function openComment(properties) {
            return openDialog(commentComponent, properties, ["ok"])
        }

        function copyToClipboard(text) {
            clipboardSource.text = text
            clipboardSource.selectAll()
            clipboardSource.copy()
        }

        function test_sanitize_data() {
            const a = (n) => "a".repeat(n)
            const emoji = "\u{1F600}"
            return [
                { tag: "empty", value: "", cleaned: "" },
                { tag: "one CR LF", value: "one\r\ntwo", cleaned: "one two" },
                { tag: "runs of breaks", value: "one\n\r\n\rtwo\nthree", cleaned: "one two three" },
                { tag: "201 units", value: a(201), cleaned: a(200) },
                { tag: "a pair ending at 200", value: a(198) + emoji, cleaned: a(198) + emoji },
                { tag: "a pair split by the cut", value: a(199) + emoji + "b", cleaned: a(199) },
                { tag: "a pair before the cut", value: emoji + a(205), cleaned: emoji + a(198) },
            ]
        }

        function test_sanitize(data) {
            const dialog = openComment()
            compare(dialog.sanitize(data.value), data.cleaned)
        }

        function test_okOnEmptyField() {
            const dialog = openComment()
            const field = part(dialog, "evidenceCommentField")
            verify(field.activeFocus)
            click(part(dialog, "evidenceCommentOkButton"))
            compare(events, [event("ok", ["", false]), event("closed")])
            verify(!dialog.visible)
        }

        function test_pastedLineBreaksBecomeBlanks() {
            const dialog = openComment()
            copyToClipboard("alpha\r\nbeta\r\ngamma")
            keyClick(Qt.Key_V, Qt.ControlModifier)
            const field = part(dialog, "evidenceCommentField")
            compare(field.text, "alpha beta gamma")
            compare(dialog.comment, "alpha beta gamma")
        }

        // Typing and pasting both stop at the limit; a pasted emoji that no longer fits
        // leaves no half behind.
        function test_limit_data() {
            return [
                { tag: "typed", start: 198, paste: "", keys: 4, text: "a".repeat(198) + "xx" },
                { tag: "pasted emoji", start: 199, paste: "\u{1F600}", keys: 0,
                  text: "a".repeat(199) },
            ]
        }

        function test_limit(data) {
            const dialog = openComment()
            const field = part(dialog, "evidenceCommentField")
            field.text = "a".repeat(data.start)
            field.cursorPosition = field.length
            for (let i = 0; i < data.keys; ++i)
                keyClick(Qt.Key_X)
            if (data.paste) {
                copyToClipboard(data.paste)
                keyClick(Qt.Key_V, Qt.ControlModifier)
            }
            compare(field.text, data.text)
            compare(part(dialog, "evidenceCommentCounter").text, field.length + "/200")
            click(part(dialog, "evidenceCommentOkButton"))
            compare(events[0], event("ok", [data.text, false]))
        }

        function test_counterAtTheLimit() {
            const dialog = openComment()
            const field = part(dialog, "evidenceCommentField")
            field.text = "b".repeat(199)
            field.cursorPosition = field.length
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_B)
            compare(part(dialog, "evidenceCommentCounter").text, "200/200")
            keep(grabScene(), "comment-full.png")
        }

        function test_keyConfirms_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier },
                { tag: "keypad Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier },
            ]
        }

        function test_keyConfirms(data) {
            const dialog = openComment()
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_I)
            keyClick(data.key, data.modifiers)
            keyClick(data.key, data.modifiers)
            compare(events, [event("ok", ["hi", false]), event("closed")])
        }

        function test_staysOpen_data() {
            return [
                { tag: "Escape", escape: true },
                { tag: "click outside", escape: false },
            ]
        }

        function test_staysOpen(data) {
            const dialog = openComment()
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 4, root.height - 4)
            verify(dialog.visible)
            compare(events, [])
        }

        function test_doNotAskAgainComesBack() {
            const dialog = openComment()
            keyClick(Qt.Key_Q)
            click(part(dialog, "evidenceCommentDontAskAgain"))
            click(part(dialog, "evidenceCommentOkButton"))
            compare(events[0], event("ok", ["q", true]))
        }

        function test_cancel_data() {
            return [
                { tag: "can cancel", canCancel: true },
                { tag: "cannot cancel", canCancel: false },
            ]
        }

        function test_cancel(data) {
            const dialog = openComment({ canCancel: data.canCancel })
            const cancel = part(dialog, "evidenceCommentCancelButton")
            const ok = part(dialog, "evidenceCommentOkButton")
            compare(cancel.visible, data.canCancel)
            // The buttons keep to the right edge, OK last.
            compare(ok.mapToItem(dialog.contentItem, ok.width, 0).x, dialog.availableWidth)
            keep(grabScene(), "comment-" + data.tag.replace(" ", "-") + ".png")
            if (!data.canCancel)
                return
            compare(cancel.mapToItem(dialog.contentItem, cancel.width + 8, 0).x,
                    ok.mapToItem(dialog.contentItem, 0, 0).x)
            click(cancel)
            compare(events, [event("closed")])
        }

        // Yellow with the focus, blue-grey without, the hint in its notch both times.
        function test_outline_data() {
            return [
                { tag: "focused", focused: true, outline: "#F9C712" },
                { tag: "unfocused", focused: false, outline: "#355D93" },
            ]
        }

        function test_outline(data) {
            const dialog = openComment()
            const field = part(dialog, "evidenceCommentField")
            if (!data.focused)
                click(part(dialog, "evidenceCommentDontAskAgain"))
            compare(field.activeFocus, data.focused)
            const hint = findChild(field, "notchedHint")
            const gapEnd = hint.x + hint.implicitWidth + 6
            // The outline paints by itself once shown, on a later frame.
            tryVerify(() => Qt.colorEqual(pixelAt(grabImage(root), field, gapEnd + 4, 8),
                                          data.outline), 2000, "the outline painted")
            const image = grabImage(root)
            keep(image, "comment-" + data.tag + ".png")
            expectPixel(image, field, 0, 25, data.outline, "left edge")
            const notch = pixelAt(image, field, gapEnd - 2, 8)
            verify(!Qt.colorEqual(notch, data.outline), "notch shows " + notch)
            expectTextColour(image, hint, Qt.rect(0, 0, hint.implicitWidth, hint.height),
                             "#7FA2D0", "hint")
        }
    }
}
