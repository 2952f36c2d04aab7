import QtQuick
import "." as QuillonUi

// The tool tip of the case files panel: what it shows comes from the files and
// the model (names, comments, errors), so it is plain text, wrapped at 440.
QuillonUi.RRToolTip {
    id: tip

    maxTextWidth: 440
    textFormat: Text.PlainText

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        color: "#EAF2FF"
        font.pixelSize: 12
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
}
