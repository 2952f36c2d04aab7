import QtQuick

// An entry that opens a security menu of its own, beside it in a menu or
// alone at a point of any item.
NorvaSecurityMenuItem {
    id: control

    default property alias menuItems: ownSubMenu.menuItems
    property string label: ""
    property int actionCount: 0
    property int subMenuWidth: 250
    // MenuItem's own `subMenu` belongs to Qt's Menu, which these menus do not use.
    readonly property NorvaSecurityMenu subMenuPopup: NorvaSecurityMenu {
        id: ownSubMenu
        menuWidth: control.subMenuWidth
        menuDesign: control.effectiveMenuDesign
        menuDarkTheme: control.effectiveMenuDarkTheme
        onActionTriggered: control.menuActionTriggered()
    }

    signal menuActionTriggered()

    // The count and arrow are layout, not words: never translated.
    text: label + " (" + actionCount + ")  >"
    closeMenuOnClick: false

    function showSubMenu() {
        const containing = containingMenu();
        if (containing)
            containing.openSubMenu(ownSubMenu, control);
    }

    function openStandaloneAt(parentItem, position) {
        if (!parentItem)
            return;
        ownSubMenu.parentMenu = null;
        ownSubMenu.parent = parentItem;
        ownSubMenu.openAt(position);
    }

    function closeStandalone() {
        ownSubMenu.closeBranch();
    }

    onClicked: showSubMenu()
    onHoveredChanged: {
        if (hovered)
            showSubMenu();
    }
}
