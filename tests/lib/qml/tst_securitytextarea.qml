import QtQuick
import QtQuick.Window
import QtTest
import ThemeTesting
import "qrc:/"

// The security text area in a host window as a person uses it: the mouse,
// the keys of X11, the clipboard and the primary selection as another client
// (xclip) sees them.
TestCase {
    id: testCase
    name: "SecurityTextArea"
    when: windowShown

    property var host: null
    property var area: null
    property var editor: null

    readonly property string sample: "hxxps://evil[.]example/login 203.0.113.7\n"
                                     + "d41d8cd98f00b204e9800998ecf8427e 1700000000"

    Component {
        id: hostComponent
        Window {
            property alias area: textArea
            property alias elsewhere: elsewhere
            property int shortcutHits: 0
            property bool shortcutEnabled: false
            width: 420
            height: 220
            color: "#0B1A2E"

            NorvaSecurityTextArea {
                id: textArea
                x: 10
                y: 10
                width: 400
                height: 120
            }
            // Where focus goes when a key should reach the window's shortcut.
            Item {
                id: elsewhere
                y: 140
                width: 100
                height: 20
                focus: true
            }
            Shortcut {
                sequences: [StandardKey.Copy, StandardKey.Cut, StandardKey.Paste]
                enabled: shortcutEnabled
                onActivated: shortcutHits += 1
            }
        }
    }

    readonly property var design: ({
        selectionBackground: "#A01010", selectionText: "#10F010", placeholder: "#3030C0",
        scrollTrack: "#111111", scrollTrackBorder: "#222222", scrollThumb: "#333333",
        scrollThumbHover: "#444444", active: "#555555", hover: "#666666",
        activeBorder: "#777777",
        // What the context menu reads of the same design.
        contextBackground: "#181818", contextBorder: "#888888", contextText: "#EEEEEE",
        contextDisabledText: "#999999", contextHoverBackground: "#303030"
    })

    // The witnesses are written before the window opens: Qt claims a
    // selection with the time of the last X event it saw, which must be
    // later than xclip's claim.
    function openArea(properties) {
        verify(securityHost.writeSelection("clipboard", "before"));
        verify(securityHost.writeSelection("primary", "before"));
        host = createTemporaryObject(hostComponent, testCase);
        verify(host);
        area = host.area;
        for (var key in properties)
            area[key] = properties[key];
        WindowFocus.showFocused(testCase, host);
        editor = findChild(area, "securityTextEditor");
        verify(editor);
        return area;
    }

    function contextMenu() {
        var menu = findChild(area, "securityTextContextMenu");
        verify(menu);
        return menu;
    }

    // The menu entry a person reads by its caption.
    function menuEntry(caption) {
        var stack = [contextMenu().contentItem];
        while (stack.length > 0) {
            var current = stack.pop();
            if (current.text === caption && current.enabled !== undefined)
                return current;
            for (var i = 0; i < current.children.length; ++i)
                stack.push(current.children[i]);
        }
        fail("no entry " + caption);
        return null;
    }

    function save(name) {
        grabImage(host.contentItem).save(artifactDir + "/textarea-" + name + ".png");
    }

    function focusEditor() {
        mouseClick(editor, editor.width - 40, editor.height - 20);
        tryVerify(function () { return editor.activeFocus; });
    }

    function cleanup() {
        host = null;
        area = null;
        editor = null;
    }

    function test_rootReportsTheEditorsFocus() {
        openArea({ text: sample });
        verify(!area.activeFocus);
        mouseClick(editor, 20, 10);
        tryVerify(function () { return area.activeFocus; });
        host.elsewhere.forceActiveFocus();
        verify(!area.activeFocus);
    }

    // Every binding xcb gives the three standard keys, with the policy and
    // without it.
    function test_clipboardKeys_data() {
        var copy = [[Qt.Key_C, Qt.ControlModifier], [Qt.Key_Insert, Qt.ControlModifier],
                    [Qt.Key_F16, Qt.NoModifier]];
        var cut = [[Qt.Key_X, Qt.ControlModifier], [Qt.Key_Delete, Qt.ShiftModifier],
                   [Qt.Key_F20, Qt.NoModifier]];
        var paste = [[Qt.Key_V, Qt.ControlModifier],
                     [Qt.Key_Insert, Qt.ControlModifier | Qt.ShiftModifier],
                     [Qt.Key_Insert, Qt.ShiftModifier], [Qt.Key_F18, Qt.NoModifier]];
        var rows = [];
        function add(kind, keys) {
            keys.forEach(function (key) {
                [false, true].forEach(function (allowed) {
                    rows.push({ tag: kind + " " + key[0] + "+" + key[1]
                                     + (allowed ? " allowed" : " forbidden"),
                                kind: kind, key: key[0], modifiers: key[1], allowed: allowed });
                });
            });
        }
        add("copy", copy);
        add("cut", cut);
        add("paste", paste);
        return rows;
    }

    function test_clipboardKeys(data) {
        openArea({ text: "alpha beta", clipboardCopyAllowed: data.kind === "paste" || data.allowed,
                   clipboardPasteAllowed: data.kind !== "paste" || data.allowed });
        // A window shortcut would take some of the allowed bindings before
        // the editor sees them; a blocked one must not reach it either.
        host.shortcutEnabled = !data.allowed;
        if (!data.allowed) {
            keyClick(data.key, data.modifiers);
            compare(host.shortcutHits, 1);
        }
        focusEditor();
        editor.select(0, 5);
        keyClick(data.key, data.modifiers);
        var changed = { copy: "alpha beta", cut: " beta", paste: "before beta" };
        var copied = { copy: "alpha", cut: "alpha", paste: "before" };
        compare(editor.text, data.allowed ? changed[data.kind] : "alpha beta");
        compare(securityHost.readSelection("clipboard"),
                data.allowed ? copied[data.kind] : "before");
        compare(host.shortcutHits, data.allowed ? 0 : 1);
    }

    function test_clipboardShortcutBlocked_data() {
        return [
            { tag: "all allowed", copy: true, paste: true, blocked: [] },
            { tag: "copy forbidden", copy: false, paste: true, blocked: ["copy", "cut"] },
            { tag: "paste forbidden", copy: true, paste: false, blocked: ["paste"] },
            { tag: "both forbidden", copy: false, paste: false, blocked: ["copy", "cut", "paste"] }
        ];
    }

    // The policy's own judgement of key events, other keys included.
    function test_clipboardShortcutBlocked(data) {
        openArea({ clipboardCopyAllowed: data.copy, clipboardPasteAllowed: data.paste });
        var keys = { copy: StandardKey.Copy, cut: StandardKey.Cut, paste: StandardKey.Paste,
                     selectAll: StandardKey.SelectAll };
        for (var kind in keys) {
            var event = { matches: function (key) { return key === keys[kind]; } };
            compare(area.clipboardShortcutBlocked(event), data.blocked.indexOf(kind) >= 0, kind);
        }
    }

    function test_rightClickKeepsTheSelectionForCopy_data() {
        return [
            { tag: "forward", start: 0, end: 5, cursor: 5, selected: "hxxps" },
            { tag: "backward", start: 5, end: 0, cursor: 0, selected: "hxxps" },
            { tag: "no selection", start: 7, end: 7, cursor: 7, selected: "" }
        ];
    }

    function test_rightClickKeepsTheSelectionForCopy(data) {
        openArea({ text: sample, readOnly: true });
        editor.select(data.start, data.end);
        mouseClick(editor, 150, 30, Qt.RightButton);
        var menu = contextMenu();
        tryCompare(menu, "opened", true);
        // At the pointer, in the menu's parent's coordinates.
        compare(Qt.point(menu.x, menu.y), editor.mapToItem(menu.parent, 150, 30));
        compare(editor.selectedText, data.selected);
        compare(editor.cursorPosition, data.cursor);
        compare(menuEntry("Copy").enabled, data.selected !== "");
        // A read-only editor cannot paste, whatever the clipboard holds.
        verify(!menuEntry("Paste").enabled);
        save("menu-read-only-" + data.tag.replace(" ", "-"));
        if (data.selected === "")
            return;
        mouseClick(menuEntry("Copy"));
        tryCompare(menu, "visible", false);
        compare(securityHost.readSelection("clipboard"), data.selected);
    }

    function test_menuFollowsThePolicy_data() {
        return [
            { tag: "both allowed", copy: true, paste: true },
            { tag: "copy forbidden", copy: false, paste: true },
            { tag: "paste forbidden", copy: true, paste: false }
        ];
    }

    function test_menuFollowsThePolicy(data) {
        openArea({ text: sample, clipboardCopyAllowed: data.copy,
                   clipboardPasteAllowed: data.paste });
        verify(securityHost.writeSelection("clipboard", "pasted "));
        focusEditor();
        editor.select(0, 5);
        mouseClick(editor, 150, 30, Qt.RightButton);
        tryCompare(contextMenu(), "opened", true);
        compare(editor.selectedText, "hxxps");
        compare(menuEntry("Copy").enabled, data.copy);
        compare(menuEntry("Paste").enabled, data.paste);
        save("menu-" + data.tag.replace(" ", "-"));
        if (data.paste) {
            mouseClick(menuEntry("Paste"));
            tryCompare(editor, "text", "pasted " + sample.slice(5));
        }
    }

    // What would hand a selection of the area to X11's primary selection.
    function selectByGesture(gesture) {
        if (gesture === "drag") {
            mouseDrag(editor, 8, 12, 60, 0);
        } else if (gesture === "double click") {
            mouseDoubleClickSequence(editor, 20, 12);
        } else if (gesture === "shift click") {
            mouseClick(editor, 8, 12);
            mouseClick(editor, 90, 12, Qt.LeftButton, Qt.ShiftModifier);
        } else if (gesture === "shift keys") {
            mouseClick(editor, 2, 12);
            keyClick(Qt.Key_Right, Qt.ShiftModifier);
            keyClick(Qt.Key_Right, Qt.ShiftModifier | Qt.ControlModifier);
            keyClick(Qt.Key_Down, Qt.ShiftModifier);
            keyClick(Qt.Key_End, Qt.ShiftModifier);
        } else {
            mouseClick(editor, 8, 12);
            keyClick(Qt.Key_A, Qt.ControlModifier);
        }
    }

    // Each gesture with copying allowed shows the leak the policy closes:
    // the editor's own selection becomes the primary selection.
    function test_primarySelection_data() {
        var rows = [];
        ["drag", "double click", "shift click", "shift keys", "select all"].forEach(
            function (gesture) {
                [false, true].forEach(function (copy) {
                    rows.push({ tag: gesture + (copy ? " copy allowed" : " copy forbidden"),
                                gesture: gesture, copy: copy });
                });
            });
        return rows;
    }

    function test_primarySelection(data) {
        openArea({ text: sample, clipboardCopyAllowed: data.copy });
        selectByGesture(data.gesture);
        // The person still selects, by mouse and by key.
        verify(editor.selectedText.length > 0, editor.selectedText);
        var primary = securityHost.readSelection("primary");
        compare(primary, data.copy ? editor.selectedText : "before");
        if (!data.copy)
            save("primary-" + data.gesture.replace(" ", "-"));
    }

    // A read-only editor selects all by key but moves no selection, with
    // the policy or without it; only without it is the selection primary.
    function test_readOnlyKeys_data() {
        return [
            { tag: "copy allowed", copy: true },
            { tag: "copy forbidden", copy: false }
        ];
    }

    function test_readOnlyKeys(data) {
        openArea({ text: sample, readOnly: true, clipboardCopyAllowed: data.copy });
        focusEditor();
        editor.cursorPosition = 3;
        keyClick(Qt.Key_Right, Qt.ShiftModifier);
        compare(editor.selectedText, "");
        keyClick(Qt.Key_A, Qt.ControlModifier);
        compare(editor.selectedText, sample);
        compare(securityHost.readSelection("primary"), data.copy ? sample : "before");
    }

    function test_keySelectionMovesLikeTheEditor_data() {
        return [
            { tag: "next char", key: Qt.Key_Right, modifiers: Qt.ShiftModifier, from: 2,
              selected: "x" },
            { tag: "previous char", key: Qt.Key_Left, modifiers: Qt.ShiftModifier, from: 2,
              selected: "x" },
            { tag: "next word", key: Qt.Key_Right, from: 0, selected: "hxxps",
              modifiers: Qt.ShiftModifier | Qt.ControlModifier },
            { tag: "next word after punctuation", key: Qt.Key_Right, from: 5, selected: "://",
              modifiers: Qt.ShiftModifier | Qt.ControlModifier },
            { tag: "next word and its space", key: Qt.Key_Right, from: 23, selected: "login ",
              modifiers: Qt.ShiftModifier | Qt.ControlModifier },
            { tag: "next word over a line break", key: Qt.Key_Right, from: 40, selected: "\n",
              modifiers: Qt.ShiftModifier | Qt.ControlModifier },
            { tag: "previous word", key: Qt.Key_Left, from: 12, selected: "evil",
              modifiers: Qt.ShiftModifier | Qt.ControlModifier },
            { tag: "previous word over a space", key: Qt.Key_Left, from: 29, selected: "login ",
              modifiers: Qt.ShiftModifier | Qt.ControlModifier },
            { tag: "previous word over a line break", key: Qt.Key_Left, from: 41,
              selected: "\n", modifiers: Qt.ShiftModifier | Qt.ControlModifier },
            { tag: "end of line", key: Qt.Key_End, modifiers: Qt.ShiftModifier, from: 29,
              selected: "203.0.113.7" },
            { tag: "start of line", key: Qt.Key_Home, modifiers: Qt.ShiftModifier, from: 5,
              selected: "hxxps" },
            { tag: "end of document", key: Qt.Key_End, from: 41, selected: sample.slice(41),
              modifiers: Qt.ShiftModifier | Qt.ControlModifier },
            { tag: "next line", key: Qt.Key_Down, modifiers: Qt.ShiftModifier, from: 0,
              selected: sample.slice(0, 41) }
        ];
    }

    // The quiet key selection of a forbidden copy lands where the editor's
    // own would.
    function test_keySelectionMovesLikeTheEditor(data) {
        openArea({ text: sample });
        var results = [];
        [true, false].forEach(function (allowed) {
            area.clipboardCopyAllowed = allowed;
            focusEditor();
            editor.cursorPosition = data.from;
            keyClick(data.key, data.modifiers);
            results.push(editor.selectedText.replace("\u2029", "\n"));
        });
        compare(results[1], results[0]);
        compare(results[0], data.selected);
    }

    function test_middleClick_data() {
        return [
            { tag: "paste allowed", paste: true, text: "beforealpha" },
            { tag: "paste forbidden", paste: false, text: "alpha" }
        ];
    }

    function test_middleClick(data) {
        openArea({ text: "alpha", clipboardPasteAllowed: data.paste });
        focusEditor();
        editor.cursorPosition = 0;
        mouseClick(editor, 2, 12, Qt.MiddleButton);
        compare(editor.text, data.text);
    }

    function lines(count) {
        var text = [];
        for (var i = 0; i < count; ++i)
            text.push("line " + i);
        return text.join("\n");
    }

    // The bar shows from 2 pixels of overflow, and the text makes room for it.
    function test_paddingFollowsTheBar_data() {
        return [
            { tag: "fits", overflow: 0, visible: false, padding: 8 },
            { tag: "1 px over", overflow: 1, visible: false, padding: 8 },
            { tag: "2 px over", overflow: 2, visible: true, padding: 26 }
        ];
    }

    function test_paddingFollowsTheBar(data) {
        openArea({ text: lines(6) });
        var bar = findChild(area, "securityTextScrollBar");
        verify(bar);
        var contentHeight = findChild(area, "securityTextView").contentHeight;
        area.height = contentHeight - data.overflow;
        compare(bar.visible, data.visible);
        compare(editor.rightPadding, data.padding);
    }

    function test_colours_data() {
        return [
            { tag: "built-in", design: null, selection: "#5477A5", selected: "#FFFFFF",
              placeholder: "#8FA4C3", track: "#071426", trackBorder: "#315783",
              thumb: "#4F6F9A", thumbHover: "#7FA2D0", pressed: "#F9C712",
              thumbBorder: "#315783", hoverBorder: "#9CB9DE", pressedBorder: "#FFE066" },
            { tag: "themed", design: design, selection: "#A01010", selected: "#10F010",
              placeholder: "#3030C0", track: "#111111", trackBorder: "#222222",
              thumb: "#333333", thumbHover: "#444444", pressed: "#555555",
              thumbBorder: "#222222", hoverBorder: "#666666", pressedBorder: "#777777" }
        ];
    }

    function test_colours(data) {
        openArea({ text: lines(20), design: data.design, darkTheme: false });
        var bar = findChild(area, "securityTextScrollBar");
        var expected = [
            [editor.selectionColor, data.selection], [editor.selectedTextColor, data.selected],
            [editor.placeholderTextColor, data.placeholder], [bar.trackColor, data.track],
            [bar.trackBorderColor, data.trackBorder], [bar.thumbColor, data.thumb],
            [bar.thumbHoverColor, data.thumbHover], [bar.thumbPressedColor, data.pressed],
            [bar.thumbBorderColor, data.thumbBorder],
            [bar.thumbHoverBorderColor, data.hoverBorder],
            [bar.thumbPressedBorderColor, data.pressedBorder]
        ];
        expected.forEach(function (pair, index) {
            verify(Qt.colorEqual(pair[0], pair[1]), index + ": " + pair[0] + " " + pair[1]);
        });
        // The fill and the track as drawn.
        var image = grabImage(area);
        verify(Qt.colorEqual(image.pixel(area.width / 2, area.height - 3), area.backgroundColor));
        verify(Qt.colorEqual(image.pixel(area.width - 2, area.height / 2), data.track));
        editor.select(0, 6);
        mouseClick(editor, 120, 20, Qt.RightButton);
        tryCompare(contextMenu(), "opened", true);
        save("colours-" + data.tag);
    }

    function test_fillAndRadiusFromTheHost() {
        openArea({ text: lines(20), backgroundColor: "#204060", backgroundRadius: 10 });
        var bar = findChild(area, "securityTextScrollBar");
        compare(bar.y, 10);
        compare(bar.height, area.height - 20);
        var image = grabImage(area);
        verify(Qt.colorEqual(image.pixel(area.width / 2, area.height / 2), "#204060"));
        // The corner is rounded away.
        verify(!Qt.colorEqual(image.pixel(0, 0), "#204060"));
        // The fill stays in the viewport while the text scrolls.
        findChild(area, "securityTextView").contentY = 40;
        verify(Qt.colorEqual(grabImage(area).pixel(area.width / 2, area.height - 3), "#204060"));
        save("scrolled-rounded");
    }
}
