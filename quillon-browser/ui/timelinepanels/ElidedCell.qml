// A table cell of the live panels: recorded data as plain text on one line, cut at the right,
// its whole text in a tool tip while the pointer is over it and it does not fit.
import QtQuick

Text {
    id: cell

    property bool screenshotMode: false
    readonly property bool tipWanted: hover.hovered && truncated && text.length > 0

    height: 25
    leftPadding: 10
    rightPadding: 8
    font.pixelSize: 11
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    maximumLineCount: 1

    HoverHandler {
        id: hover
    }

    // Made only while wanted: a list holds many cells, and a tip is a popup of its own.
    // The tip opens as its visible turns true, after it is made.
    Loader {
        objectName: "cellToolTip"
        active: cell.tipWanted
        sourceComponent: RRToolTip {
            parent: cell
            anchorItem: cell
            text: cell.text
            textFormat: Text.PlainText
            screenshotMode: cell.screenshotMode
        }
        onLoaded: item.visible = Qt.binding(() => cell.tipWanted)
    }
}
