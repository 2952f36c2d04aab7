import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// An entry of a security menu: icon and text in the menu's colours; a click
// closes the whole menu tree.
MenuItem {
    id: control

    property bool closeMenuOnClick: true
    property url iconSource: ""
    property int iconSize: 16
    property var menuDesign: null
    property bool menuDarkTheme: true
    readonly property bool hasIcon: iconSource.toString() !== ""
    readonly property var menuRoot: parent && parent.menuRoot ? parent.menuRoot : null
    readonly property var effectiveMenuDesign: menuDesign ? menuDesign
                                             : menuRoot && menuRoot.menuDesign ? menuRoot.menuDesign
                                             : null
    readonly property bool effectiveMenuDarkTheme: menuDesign ? menuDarkTheme
                                                 : menuRoot ? menuRoot.menuDarkTheme : true
    readonly property bool lit: hovered || highlighted
    property color textColor: {
        const design = effectiveMenuDesign;
        if (!enabled)
            return design ? design.contextDisabledText : "#6E7E96";
        if (lit)
            return design ? (effectiveMenuDarkTheme ? design.hover : design.contextText) : "#FFFFFF";
        return design ? design.contextText : "#D8E5F7";
    }

    function containingMenu() {
        return parent && parent.menuRoot ? parent.menuRoot : null;
    }

    hoverEnabled: true
    implicitWidth: Math.max(190, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 30
    width: parent ? parent.width : implicitWidth
    height: visible ? implicitHeight : 0
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    indicator: null
    arrow: null

    contentItem: Item {
        implicitWidth: label.implicitWidth + (control.hasIcon ? control.iconSize + 8 : 0)
        implicitHeight: Math.max(label.implicitHeight, control.hasIcon ? control.iconSize : 0)
        clip: true

        IconImage {
            id: icon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: control.iconSize
            height: control.iconSize
            sourceSize: Qt.size(control.iconSize, control.iconSize)
            visible: control.hasIcon
            source: control.iconSource
            color: control.textColor
            fillMode: Image.PreserveAspectFit
            smooth: true
            opacity: control.enabled ? 1.0 : 0.45
        }

        Text {
            id: label
            anchors.left: control.hasIcon ? icon.right : parent.left
            anchors.leftMargin: control.hasIcon ? 8 : 0
            anchors.right: parent.right
            height: parent.height
            text: control.text
            textFormat: Text.PlainText
            color: control.textColor
            font.pixelSize: 12
            font.bold: control.highlighted
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        readonly property var design: control.effectiveMenuDesign
        radius: 6
        color: !control.enabled ? "transparent"
             : control.down ? (design ? design.contextHoverBackground : "#1B2D48")
             : control.lit ? (design ? design.contextHoverBackground : "#284A79")
             : "transparent"
        border.width: control.enabled && control.lit && !design ? 1 : 0
        border.color: "#F9C712"
    }

    // Reaching a plain entry closes a sibling's sub-menu.
    onHoveredChanged: {
        if (!hovered || !closeMenuOnClick || !enabled)
            return;
        const containing = containingMenu();
        if (containing && typeof containing.closeActiveSubMenu === "function")
            containing.closeActiveSubMenu();
    }

    onClicked: {
        if (!closeMenuOnClick)
            return;
        const containing = containingMenu();
        if (!containing)
            return;
        if (typeof containing.closeTreeAfterAction === "function")
            containing.closeTreeAfterAction();
        else if (typeof containing.closeTree === "function")
            containing.closeTree();
        else if (typeof containing.close === "function")
            containing.close();
    }
}
