import QtQuick
import QtQuick.Controls

// A scrolling, wrapping text field that keeps to its host's clipboard policy:
// forbidden copy, cut and paste keys go nowhere, the menu offers only what is
// allowed, and on X11 neither the primary selection nor a middle click gets
// round the policy. The root is a focus scope so that it reports active
// focus while its editor has it; consumers highlight their frame by it.
FocusScope {
    id: area

    property alias text: editor.text
    property alias readOnly: editor.readOnly
    property alias textFormat: editor.textFormat
    property alias font: editor.font
    property real leftPadding: 5
    property color color: "#DCEBFF"
    property color backgroundColor: "#071426"
    property alias placeholderText: editor.placeholderText
    property alias wrapMode: editor.wrapMode
    property alias textDocument: editor.textDocument
    property real backgroundRadius: 0
    property bool clipboardCopyAllowed: true
    property bool clipboardPasteAllowed: true
    property var design: null
    property bool darkTheme: true

    clip: true

    function clipboardShortcutBlocked(event) {
        if (!clipboardCopyAllowed && (event.matches(StandardKey.Copy)
                                      || event.matches(StandardKey.Cut)))
            return true;
        return !clipboardPasteAllowed && event.matches(StandardKey.Paste);
    }

    // A design field, or the built-in colour without a design object.
    function designColor(field, builtIn) {
        return area.design ? area.design[field] : builtIn;
    }

    Flickable {
        id: view
        objectName: "securityTextView"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        TextArea.flickable: TextArea {
            id: editor
            objectName: "securityTextEditor"

            width: view.width
            focus: true
            font.pointSize: 8
            renderType: Text.NativeRendering
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            color: area.color
            // While copying is forbidden the editor's own mouse selection would
            // hand the text to X11's primary selection: the selector below takes
            // over.
            selectByMouse: area.clipboardCopyAllowed
            selectionColor: area.designColor("selectionBackground", "#5477A5")
            selectedTextColor: area.designColor("selectionText", "#FFFFFF")
            placeholderTextColor: area.designColor("placeholder", "#8FA4C3")
            topPadding: 6
            bottomPadding: 10
            leftPadding: area.leftPadding
            rightPadding: scrollBar.visible ? scrollBar.width + 14 : 8
            background: Rectangle {
                color: area.backgroundColor
                radius: area.backgroundRadius
            }

            Keys.onShortcutOverride: function (event) {
                if (area.clipboardShortcutBlocked(event))
                    event.accepted = true;
            }
            Keys.onPressed: function (event) {
                if (area.clipboardShortcutBlocked(event))
                    event.accepted = true;
                else if (!area.clipboardCopyAllowed)
                    event.accepted = quietKeys.select(event);
            }

            // While copying is forbidden the keys that select go through the
            // editor's functions, which leave X11's primary selection alone;
            // the editor's own key handling would hand every selection to it.
            QtObject {
                id: quietKeys

                readonly property var moves: [
                    [StandardKey.SelectNextChar, function () { return editor.cursorPosition + 1; }],
                    [StandardKey.SelectPreviousChar,
                     function () { return editor.cursorPosition - 1; }],
                    [StandardKey.SelectNextWord, function () { return quietKeys.nextWord(); }],
                    [StandardKey.SelectPreviousWord,
                     function () { return quietKeys.previousWord(); }],
                    [StandardKey.SelectNextLine, function () { return quietKeys.lineAt(1); }],
                    [StandardKey.SelectPreviousLine, function () { return quietKeys.lineAt(-1); }],
                    [StandardKey.SelectNextPage,
                     function () { return quietKeys.lineAt(quietKeys.pageLines()); }],
                    [StandardKey.SelectPreviousPage,
                     function () { return quietKeys.lineAt(-quietKeys.pageLines()); }],
                    [StandardKey.SelectStartOfLine, function () { return quietKeys.lineEnd(0); }],
                    [StandardKey.SelectEndOfLine,
                     function () { return quietKeys.lineEnd(editor.width); }],
                    [StandardKey.SelectStartOfBlock, function () { return quietKeys.lineEnd(0); }],
                    [StandardKey.SelectEndOfBlock,
                     function () { return quietKeys.lineEnd(editor.width); }],
                    [StandardKey.SelectStartOfDocument, function () { return 0; }],
                    [StandardKey.SelectEndOfDocument, function () { return editor.length; }]
                ]

                // Select All works in a read-only editor too; the moves only
                // where the editor selects by keyboard.
                function select(event) {
                    if (event.matches(StandardKey.SelectAll)) {
                        editor.selectAll();
                        return true;
                    }
                    if (!editor.selectByKeyboard)
                        return false;
                    for (var i = 0; i < moves.length; ++i) {
                        if (event.matches(moves[i][0])) {
                            var target = Math.max(0, Math.min(editor.length, moves[i][1]()));
                            editor.moveCursorSelection(target, TextEdit.SelectCharacters);
                            return true;
                        }
                    }
                    return false;
                }

                function plainText() {
                    return editor.getText(0, editor.length);
                }

                // The editor's classes of characters for word moves: a line
                // break ends a word move, white space is skipped after it,
                // punctuation runs are words of their own.
                function kindAt(text, index) {
                    var character = text.charAt(index);
                    if (character === "\n" || character === "\u2029")
                        return "break";
                    if (/\s/.test(character))
                        return "space";
                    return ".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\".indexOf(character) >= 0
                            ? "separator" : "word";
                }

                function skip(text, position, step, kind) {
                    var index = step > 0 ? position : position - 1;
                    while (index >= 0 && index < text.length && kindAt(text, index) === kind) {
                        position += step;
                        index += step;
                    }
                    return position;
                }

                function nextWord() {
                    var text = plainText();
                    var position = editor.cursorPosition;
                    if (position >= text.length || kindAt(text, position) === "break")
                        return position + 1;
                    position = skip(text, position, 1, kindAt(text, position));
                    return skip(text, position, 1, "space");
                }

                function previousWord() {
                    var text = plainText();
                    var position = editor.cursorPosition;
                    if (position <= 0 || kindAt(text, position - 1) === "break")
                        return position - 1;
                    position = skip(text, position, -1, "space");
                    var kind = position > 0 ? kindAt(text, position - 1) : "break";
                    return kind === "break" ? position : skip(text, position, -1, kind);
                }

                function lineY(lines) {
                    var cursor = editor.cursorRectangle;
                    return cursor.y + cursor.height / 2 + lines * cursor.height;
                }

                function lineAt(lines) {
                    return editor.positionAt(editor.cursorRectangle.x, lineY(lines));
                }

                function lineEnd(x) {
                    return editor.positionAt(x, lineY(0));
                }

                function pageLines() {
                    return Math.max(1, Math.floor(view.height / editor.cursorRectangle.height));
                }
            }

            NorvaSecurityTextContextMenu {
                id: contextMenu
                objectName: "securityTextContextMenu"
                textControl: editor
                copyAllowed: area.clipboardCopyAllowed
                pasteAllowed: area.clipboardPasteAllowed
                menuDesign: area.design
                menuDarkTheme: area.darkTheme
            }

            MouseArea {
                id: selector
                objectName: "securityTextSelector"

                property int anchorPosition: 0

                anchors.fill: parent
                cursorShape: Qt.IBeamCursor
                preventStealing: true
                // The right button opens the menu; the left selects while the
                // editor may not, and the middle button is swallowed while a
                // middle click would paste what the policy keeps out.
                acceptedButtons: Qt.RightButton
                                 | (area.clipboardCopyAllowed ? Qt.NoButton : Qt.LeftButton)
                                 | (area.clipboardPasteAllowed ? Qt.NoButton : Qt.MiddleButton)

                function positionAt(mouse) {
                    return editor.positionAt(mouse.x, mouse.y);
                }

                // A shift click extends the selection from its anchor.
                function press(mouse) {
                    editor.forceActiveFocus(Qt.MouseFocusReason);
                    var extend = (mouse.modifiers & Qt.ShiftModifier) !== 0;
                    if (!extend)
                        anchorPosition = positionAt(mouse);
                    else if (editor.cursorPosition === editor.selectionEnd)
                        anchorPosition = editor.selectionStart;
                    else
                        anchorPosition = editor.selectionEnd;
                    editor.select(anchorPosition, positionAt(mouse));
                }

                function openMenu(mouse) {
                    var start = editor.selectionStart;
                    var end = editor.selectionEnd;
                    var cursor = editor.cursorPosition;
                    var point = mapToItem(contextMenu.parent, mouse.x, mouse.y);
                    contextMenu.popup(Qt.point(point.x, point.y));
                    // The menu takes the focus, and with it the selection: put
                    // it back for the menu's Copy.
                    if (start === end)
                        editor.cursorPosition = cursor;
                    else if (cursor === start)
                        editor.select(end, start);
                    else
                        editor.select(start, end);
                }

                onPressed: function (mouse) {
                    if (mouse.button === Qt.RightButton) {
                        openMenu(mouse);
                    } else if (mouse.button === Qt.LeftButton) {
                        press(mouse);
                    }
                }
                onPositionChanged: function (mouse) {
                    if (pressedButtons & Qt.LeftButton)
                        editor.select(anchorPosition, positionAt(mouse));
                }
                onDoubleClicked: function (mouse) {
                    if (mouse.button !== Qt.LeftButton)
                        return;
                    editor.cursorPosition = positionAt(mouse);
                    editor.selectWord();
                }
            }
        }
    }

    NorvaSecurityScrollBar {
        id: scrollBar
        objectName: "securityTextScrollBar"
        target: view
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.topMargin: Math.max(1, area.backgroundRadius)
        anchors.bottomMargin: Math.max(1, area.backgroundRadius)
        trackColor: area.designColor("scrollTrack", "#071426")
        trackBorderColor: area.designColor("scrollTrackBorder", "#315783")
        thumbColor: area.designColor("scrollThumb", "#4F6F9A")
        thumbHoverColor: area.designColor("scrollThumbHover", "#7FA2D0")
        thumbPressedColor: area.designColor("active", "#F9C712")
        thumbBorderColor: area.designColor("scrollTrackBorder", "#315783")
        thumbHoverBorderColor: area.designColor("hover", "#9CB9DE")
        thumbPressedBorderColor: area.designColor("activeBorder", "#FFE066")
    }
}
