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

    // Qt 6.4's list of entries reports no width of its own: the widest entry sets it, so a
    // long label widens the menu.
    contentWidth: {
        let widest = 0
        for (let i = 0; i < count; ++i)
            widest = Math.max(widest, itemAt(i).implicitWidth)
        return widest
    }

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
