import QtQuick
import QtTest
import ThemeTesting

// A case over the test host window: it opens the host's menu with a right
// click on the host's text and walks the Security tree with the mouse.
TestCase {
    id: hostCase
    when: windowShown

    property var host: null
    // Stand-in facades outlive the host that uses them.
    property var standIns: []

    Component {
        id: hostComponent
        SecurityTestHost {}
    }

    function cleanup() {
        pseudoTranslation.enabled = false;
        if (host)
            host.destroy();
        host = null;
        for (const tools of standIns)
            tools.destroy();
        standIns = [];
    }

    function createHost(properties) {
        host = createTemporaryObject(hostComponent, hostCase, properties || {});
        verify(host);
        return host;
    }

    function showHost(properties) {
        createHost(properties);
        WindowFocus.showFocused(hostCase, host);
        // The first window of a run may be laid out after it turns active.
        tryCompare(host.contentItem, "height", host.height);
        return host;
    }

    function save(name) {
        waitForRendering(host.contentItem);
        grabImage(host.contentItem).save(artifactDir + "/securitycontextmenu-" + name + ".png");
    }

    // The entry of a menu whose label (sub-menu entries) or text is the caption.
    function entry(menu, caption) {
        const items = menu.menuItems;
        for (let i = 0; i < items.length; ++i) {
            const item = items[i];
            if (item.label === caption || item.text === caption)
                return item;
        }
        fail("no entry \"" + caption + "\"");
    }

    function subMenu(path) {
        let item = host.security;
        for (let i = 0; i < path.length; ++i)
            item = entry(item.subMenuPopup, path[i]);
        return item;
    }

    // Selects the text as the host's user would have, then right-clicks it.
    function openHostMenu(selection) {
        host.textEdit.text = selection;
        host.textEdit.selectAll();
        const point = host.textEdit.positionToRectangle(0);
        mouseClick(host.textEdit, point.x + 4, point.y + point.height / 2, Qt.RightButton);
        tryCompare(host.menu, "opened", true);
    }

    // Hovers the Security entry and each sub-menu of the path: all stay open.
    function hoverPath(path) {
        let item = host.security;
        mouseMove(item, 30, item.height / 2);
        tryCompare(item.subMenuPopup, "opened", true);
        for (let i = 0; i < path.length; ++i) {
            item = entry(item.subMenuPopup, path[i]);
            mouseMove(item, 30, item.height / 2);
            tryCompare(item.subMenuPopup, "opened", true);
        }
        return item;
    }

    // Opens the path from a right click on the selection and clicks the entry.
    function clickThrough(selection, path, caption) {
        openHostMenu(selection);
        const leaf = entry(hoverPath(path).subMenuPopup, caption);
        verify(leaf.enabled, caption + " enabled");
        mouseClick(leaf);
        tryCompare(host.menu, "visible", false);
    }

    // Through Qt, not xclip: the X server refuses Qt a selection another client
    // took later than Qt's last X event, and synthetic input brings none.
    function putOnClipboard(text) {
        verify(securityHost.createTools({}).setClipboardText(text));
    }

    function clipboard() {
        return securityHost.readSelection("clipboard");
    }
}
