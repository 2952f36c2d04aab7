// A column title of the live panels' tables.
import QtQuick

Text {
    id: headerCell

    property bool screenshotMode: false

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: headerCell.screenshotMode
    }

    height: 34
    leftPadding: 10
    rightPadding: 8
    color: panelTheme.mutedTextAlt
    font.pixelSize: 10
    font.bold: true
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
}
