import QtQuick

// The read-only text of a timeline pane: plain text wrapped anywhere, so hashes and Base64
// never need a horizontal scroll, selectable by mouse and copied through its menu. The panes
// create one for every text they show and never change its text in place.
TextEdit {
    id: editor

    readOnly: true
    selectByMouse: true
    persistentSelection: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.WrapAnywhere
    verticalAlignment: TextEdit.AlignTop
    color: "#D8E5F7"
    selectedTextColor: "#EAF2FF"
    selectionColor: "#4A90E2"

    ReadOnlyCopyMenu {}
}
