import QtQuick
import "." as QuillonUi

// The right-button menu of an editable text element: Cut, Copy, Paste and
// Select All over `target`. Its texts stand in the text field's context, so
// that every element showing it reads them translated.
QuillonUi.Menu {
    id: editMenu

    property Item target: null
    readonly property bool writable: target !== null && !target.readOnly
    readonly property bool selected: target !== null && target.selectedText !== ""

    objectName: "editableTextMenu"

    QuillonUi.MenuItem {
        text: qsTranslate("QuillonTextField", "Cut")
        enabled: editMenu.writable && editMenu.selected
        onTriggered: editMenu.target.cut()
    }
    QuillonUi.MenuItem {
        text: qsTranslate("QuillonTextField", "Copy")
        enabled: editMenu.selected
        onTriggered: editMenu.target.copy()
    }
    QuillonUi.MenuItem {
        text: qsTranslate("QuillonTextField", "Paste")
        enabled: editMenu.writable
        onTriggered: editMenu.target.paste()
    }
    QuillonUi.MenuItem {
        text: qsTranslate("QuillonTextField", "Select All")
        enabled: editMenu.target !== null && editMenu.target.text !== ""
        onTriggered: editMenu.target.selectAll()
    }
}
