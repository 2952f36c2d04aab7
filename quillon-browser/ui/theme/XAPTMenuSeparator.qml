// A divider line between groups of XAPTMenu entries; hidden, it takes no height.
import QtQuick
import QtQuick.Controls

MenuSeparator {
    id: control

    height: visible ? 9 : 0
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8

    contentItem: Rectangle {
        implicitHeight: 1
        color: "#315783"
        opacity: 0.75
    }

    background: Item { }
}
