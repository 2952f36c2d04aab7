import QtQuick
import QtQuick.Controls

// A thin line between groups of a security menu.
MenuSeparator {
    id: control

    readonly property var menuRoot: parent && parent.menuRoot ? parent.menuRoot : null
    readonly property var menuDesign: menuRoot ? menuRoot.menuDesign : null

    width: parent ? parent.width : implicitWidth
    implicitHeight: 9
    height: visible ? implicitHeight : 0
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8
    background: null

    contentItem: Rectangle {
        implicitHeight: 1
        color: control.menuDesign ? control.menuDesign.contextBorder : "#315783"
        opacity: 0.75
    }
}
