import QtQuick
import QtQuick.Controls

// A popup menu of the security tools. Cascading, placement and closing are
// its own (not Qt's Menu), so that sub-menus share their opener's coordinate
// space and a whole tree closes as one after an action.
Popup {
    id: menu

    default property alias menuItems: column.children
    property var parentMenu: null
    property var activeSubMenu: null
    property var menuDesign: null
    property bool menuDarkTheme: true
    property int menuWidth: 220

    signal actionTriggered()

    padding: 0
    margins: 4
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    implicitWidth: menuWidth
    implicitHeight: panel.implicitHeight
    background: null

    contentItem: Rectangle {
        id: panel
        implicitWidth: menu.menuWidth
        implicitHeight: column.implicitHeight + 12
        radius: 8
        clip: true
        color: menu.menuDesign ? Qt.lighter(menu.menuDesign.contextBackground, 1.15) : "#08172B"
        border.width: 1
        border.color: menu.menuDesign ? Qt.darker(menu.menuDesign.contextBackground, 1.12)
                                      : "#315783"

        Column {
            id: column
            // Entries find their menu through this.
            readonly property var menuRoot: menu
            anchors.fill: parent
            anchors.margins: 6
            spacing: 0
        }
    }

    onAboutToHide: {
        closeActiveSubMenu();
        if (parentMenu && parentMenu.activeSubMenu === menu)
            parentMenu.activeSubMenu = null;
    }

    function popup(position) {
        openAt(position);
    }

    // Clamps on the right and bottom only inside a parent that has a size;
    // the left and top margin win when the menu is larger than the space.
    function openAt(position) {
        const point = position ? position : Qt.point(0, 0);
        // Hidden entries take no room only once the popup shows, so the size
        // is read after opening, before the first frame.
        open();
        column.forceLayout();
        const host = menu.parent;
        const availableWidth = host && host.width > 0 ? host.width
                                                      : point.x + implicitWidth + margins;
        const availableHeight = host && host.height > 0 ? host.height
                                                        : point.y + implicitHeight + margins;
        x = Math.max(margins, Math.min(point.x, availableWidth - implicitWidth - margins));
        y = Math.max(margins, Math.min(point.y, availableHeight - implicitHeight - margins));
    }

    function closeBranch() {
        closeActiveSubMenu();
        close();
    }

    function closeActiveSubMenu() {
        const subMenu = activeSubMenu;
        if (!subMenu)
            return;
        activeSubMenu = null;
        subMenu.closeBranch();
    }

    function closeTree() {
        let current = menu;
        while (current) {
            const above = current.parentMenu;
            current.closeBranch();
            current = above;
        }
    }

    function topmostMenu() {
        let current = menu;
        while (current.parentMenu)
            current = current.parentMenu;
        return current;
    }

    function closeTreeAfterAction() {
        const topmost = topmostMenu();
        topmost.closeBranch();
        topmost.actionTriggered();
    }

    // Beside the entry on the right, or on its left when the right would
    // cross the parent's edge.
    function openSubMenu(subMenu, sourceItem) {
        if (!subMenu || !sourceItem || !sourceItem.enabled)
            return;
        if (activeSubMenu && activeSubMenu !== subMenu)
            closeActiveSubMenu();
        activeSubMenu = subMenu;
        subMenu.parentMenu = menu;
        subMenu.parent = menu.parent;
        // Popups stack in the order of their first parenting; a sub-menu goes
        // above its opener whatever that order was.
        subMenu.z = menu.z + 1;
        const host = menu.parent;
        const right = sourceItem.mapToItem(host, sourceItem.width - 2, -6);
        let x = right.x;
        if (host && host.width > 0 && right.x + subMenu.implicitWidth + subMenu.margins > host.width)
            x = sourceItem.mapToItem(host, 2 - subMenu.implicitWidth, -6).x;
        subMenu.openAt(Qt.point(x, right.y));
    }
}
