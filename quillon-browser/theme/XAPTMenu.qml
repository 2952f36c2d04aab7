// The browser's popup menu: a dark rounded panel. The list of entries and the transitions are
// the running style's; the colours are fixed, so a menu looks the same in a captured window.
import QtQuick
import QtQuick.Controls

Menu {
    id: root

    padding: 6
    topPadding: 6
    bottomPadding: 6
    leftPadding: 6
    rightPadding: 6
    margins: 4
    clip: true

    // The style's own menu leaves room around its frame for a shadow this one does not draw.
    leftInset: 0
    topInset: 0
    rightInset: 0
    bottomInset: 0

    background: Rectangle {
        implicitWidth: 220
        radius: 8
        color: "#08172B"
        border.width: 1
        border.color: "#315783"
    }
}
