import QtQuick
import QtQuick.Window
import QtTest
import ThemeTesting
import "qrc:/"

// The security menus in a host window of the case's own: opened, cascaded
// and closed with the mouse and the keys, their colours read off the screen.
ThemeCase {
    id: testCase
    name: "SecurityMenu"

    property var host: null

    readonly property var darkDesign: ({
        contextBackground: "#1E2A38", contextText: "#E0E6EE", contextDisabledText: "#707A88",
        contextHoverBackground: "#3A5070", contextBorder: "#8899AA", hover: "#FFB020"
    })
    readonly property var lightDesign: ({
        contextBackground: "#E8ECF0", contextText: "#202830", contextDisabledText: "#9098A0",
        contextHoverBackground: "#C8D8F0", contextBorder: "#607080", hover: "#FF6600"
    })

    TextMetrics {
        id: markup
        text: "<b>Bold</b>"
    }

    Component {
        id: hostComponent
        Window {
            id: window
            property alias area: area
            property alias menu: menu
            property alias plain: plain
            property alias disabledEntry: disabledEntry
            property alias separator: separator
            property alias levelTwo: levelTwo
            property alias twoPlain: twoPlain
            property alias levelThree: levelThree
            property alias leaf: leaf
            property alias other: other
            property alias stay: stay
            property alias outsider: outsider
            property var events: []

            function record(what) {
                events = events.concat([what]);
            }

            width: 800
            height: 520
            color: "#202020"

            Item {
                id: area
                width: 640
                height: 480

                NorvaSecurityMenu {
                    id: menu
                    onActionTriggered: window.record("menu action")
                    onAboutToHide: window.record("menu closes")

                    NorvaSecurityMenuItem {
                        id: plain
                        text: "Plain entry"
                        iconSource: "qrc:/img/security-shield.svg"
                        onTriggered: window.record("plain")
                    }
                    NorvaSecurityMenuItem {
                        id: disabledEntry
                        text: "Disabled entry"
                        iconSource: "qrc:/img/security-shield.svg"
                        enabled: false
                    }
                    NorvaSecurityMenuSeparator { id: separator }
                    NorvaSecuritySubMenuItem {
                        id: levelTwo
                        label: "Level two"
                        actionCount: 2
                        onMenuActionTriggered: window.record("level two action")

                        NorvaSecurityMenuItem {
                            id: twoPlain
                            text: "Second plain"
                        }
                        NorvaSecuritySubMenuItem {
                            id: levelThree
                            label: "Level three"
                            actionCount: 1
                            onMenuActionTriggered: window.record("level three action")

                            NorvaSecurityMenuItem {
                                id: leaf
                                text: "Leaf"
                                onTriggered: window.record("leaf")
                            }
                        }
                    }
                    NorvaSecuritySubMenuItem {
                        id: other
                        label: "Other"
                        actionCount: 1
                        NorvaSecurityMenuItem { text: "Other leaf" }
                    }
                    NorvaSecurityMenuItem {
                        id: stay
                        text: "Stays open"
                        closeMenuOnClick: false
                        onTriggered: window.record("stay")
                    }
                }

                // An entry outside any menu: it has nothing to close or open.
                NorvaSecuritySubMenuItem {
                    id: outsider
                    x: 600
                    y: 440
                    label: "Outsider"
                    NorvaSecurityMenuItem { text: "Never shown" }
                }
            }
        }
    }

    function init() {
        host = createTemporaryObject(hostComponent, testCase);
        verify(host);
        WindowFocus.showFocused(testCase, host);
    }

    function save(name) {
        waitForRendering(host.contentItem);
        grabImage(host.contentItem).save(artifactDir + "/securitymenu-" + name + ".png");
    }

    function openMenu(point) {
        host.menu.openAt(point);
        tryCompare(host.menu, "opened", true);
    }

    function hoverOpens(entry) {
        mouseMove(entry, entry.width / 2, entry.height / 2);
        tryCompare(entry.subMenuPopup, "opened", true);
    }

    function openThreeLevels() {
        openMenu(Qt.point(20, 20));
        hoverOpens(host.levelTwo);
        hoverOpens(host.levelThree);
    }

    // Where the panel shows in the window, not only what the popup was told.
    function shownAt(menu) {
        return menu.contentItem.mapToItem(host.contentItem, 0, 0);
    }

    function test_placement_data() {
        return [
            { tag: "inside", width: 640, height: 480, point: Qt.point(100, 50), x: 100, y: 50 },
            { tag: "no point", width: 640, height: 480, point: undefined, x: 4, y: 4 },
            { tag: "bottom-right corner", width: 640, height: 480, point: Qt.point(630, 470),
              x: 640 - 220 - 4, y: 480 - 171 - 4 },
            { tag: "left and top of the margin", width: 640, height: 480,
              point: Qt.point(-30, 2), x: 4, y: 4 },
            { tag: "larger than the parent", width: 150, height: 100, point: Qt.point(30, 30),
              x: 4, y: 4 },
            { tag: "zero-size parent", width: 0, height: 0, point: Qt.point(500, 300),
              x: 500, y: 300 },
            { tag: "zero-size parent, negative point", width: 0, height: 0,
              point: Qt.point(-20, -10), x: 4, y: 4 }
        ];
    }

    function test_placement(data) {
        host.area.width = data.width;
        host.area.height = data.height;
        openMenu(data.point);
        compare(host.menu.x, data.x);
        compare(host.menu.y, data.y);
        compare(shownAt(host.menu), Qt.point(data.x, data.y));
        compare(host.menu.width, 220);
        save("placement-" + data.tag.replace(/[ ,]+/g, "-"));
        host.menu.close();
        tryCompare(host.menu, "visible", false);
        host.menu.popup(data.point);
        tryCompare(host.menu, "opened", true);
        compare(Qt.point(host.menu.x, host.menu.y), Qt.point(data.x, data.y), "popup()");
    }

    // The entry's right edge lies at menu x + 6 + 208; the sub-menu is 250 wide.
    function test_subMenuSide_data() {
        return [
            { tag: "right", width: 640, menuX: 20, x: 20 + 212 },
            { tag: "right, 4 px to spare", width: 640, menuX: 174, x: 174 + 212 },
            { tag: "left, 3 px to spare", width: 640, menuX: 175, x: 4 },
            { tag: "left near the edge", width: 640, menuX: 400, x: 400 + 8 - 250 },
            { tag: "zero-width parent", width: 0, menuX: 300, x: 300 + 212 }
        ];
    }

    function test_subMenuSide(data) {
        host.area.width = data.width;
        openMenu(Qt.point(data.menuX, 20));
        hoverOpens(host.levelTwo);
        const subMenu = host.levelTwo.subMenuPopup;
        compare(subMenu.x, data.x);
        // Six above the entry, which follows two entries and the separator.
        compare(subMenu.y, 20 + 6 + 69 - 6);
        compare(shownAt(subMenu).x, data.x);
        compare(subMenu.width, 250);
        compare(subMenu.parent, host.area);
        compare(subMenu.parentMenu, host.menu);
        compare(host.menu.activeSubMenu, subMenu);
        save("submenu-" + data.tag.replace(/[ ,]+/g, "-"));
    }

    function test_hoverSwitchesSubMenus() {
        openMenu(Qt.point(20, 20));
        hoverOpens(host.levelTwo);
        hoverOpens(host.other);
        tryCompare(host.levelTwo.subMenuPopup, "visible", false);
        compare(host.menu.activeSubMenu, host.other.subMenuPopup);
        save("hover-other");

        // Back on the first entry: the same sub-menu object, placed again.
        hoverOpens(host.levelTwo);
        tryCompare(host.other.subMenuPopup, "visible", false);
        compare(host.menu.activeSubMenu, host.levelTwo.subMenuPopup);
        compare(host.levelTwo.subMenuPopup.x, 20 + 212);

        // The open menu placed again near the edge; reaching the entry anew
        // places its open sub-menu on the left.
        host.menu.openAt(Qt.point(400, 20));
        compare(host.menu.x, 400);
        mouseMove(host.twoPlain, 20, 15);
        tryCompare(host.twoPlain, "hovered", true);
        mouseMove(host.levelTwo, host.levelTwo.width - 20, 15);
        tryCompare(host.levelTwo.subMenuPopup, "x", 400 + 8 - 250);
        compare(host.levelTwo.subMenuPopup.opened, true);
    }

    function test_hoverPlainOrDisabled_data() {
        return [
            { tag: "plain entry closes the sub-menu", entry: "plain", closes: true },
            { tag: "disabled entry keeps it", entry: "disabledEntry", closes: false },
            { tag: "entry that stays open keeps it", entry: "stay", closes: false }
        ];
    }

    function test_hoverPlainOrDisabled(data) {
        openThreeLevels();
        const entry = host[data.entry];
        mouseMove(entry, entry.width / 2, entry.height / 2);
        if (data.closes) {
            tryCompare(host.levelTwo.subMenuPopup, "visible", false);
            tryCompare(host.levelThree.subMenuPopup, "visible", false);
            compare(host.menu.activeSubMenu, null);
        } else {
            // The pointer reached the entry: a later hover event would have acted.
            mouseMove(entry, entry.width / 2 + 1, entry.height / 2);
            compare(host.levelTwo.subMenuPopup.opened, true);
            compare(host.levelThree.subMenuPopup.opened, true);
            compare(host.menu.activeSubMenu, host.levelTwo.subMenuPopup);
        }
        compare(host.menu.opened, true);
        save("hover-" + data.entry);
    }

    function test_thirdLevelClickClosesAll() {
        openThreeLevels();
        save("three-levels");
        mouseClick(host.leaf);
        tryCompare(host.menu, "visible", false);
        compare(host.levelTwo.subMenuPopup.visible, false);
        compare(host.levelThree.subMenuPopup.visible, false);
        compare(host.menu.activeSubMenu, null);
        // The tree is closed before the entry's own action runs.
        compare(host.events, ["menu closes", "menu action", "leaf"]);
        save("three-levels-closed");
    }

    function test_plainClick() {
        openMenu(Qt.point(20, 20));
        mouseClick(host.plain);
        tryCompare(host.menu, "visible", false);
        compare(host.events, ["menu closes", "menu action", "plain"]);
    }

    function test_entryThatStaysOpen() {
        openMenu(Qt.point(20, 20));
        mouseClick(host.stay);
        compare(host.events, ["stay"]);
        compare(host.menu.opened, true);
    }

    function test_standalone() {
        const entry = host.levelTwo;
        entry.openStandaloneAt(host.area, Qt.point(300, 200));
        const subMenu = entry.subMenuPopup;
        tryCompare(subMenu, "opened", true);
        compare(host.menu.visible, false);
        compare(subMenu.parentMenu, null);
        compare(subMenu.parent, host.area);
        compare(Qt.point(subMenu.x, subMenu.y), Qt.point(300, 200));
        hoverOpens(host.levelThree);
        save("standalone");
        mouseClick(host.leaf);
        tryCompare(subMenu, "visible", false);
        compare(host.levelThree.subMenuPopup.visible, false);
        compare(host.events, ["level two action", "leaf"]);
    }

    function test_standaloneAfterCascade() {
        // Once opened as a sub-menu, the same sub-menu is topmost when alone.
        openMenu(Qt.point(20, 20));
        hoverOpens(host.levelTwo);
        host.menu.close();
        tryCompare(host.levelTwo.subMenuPopup, "visible", false);
        host.levelTwo.openStandaloneAt(host.area, Qt.point(100, 100));
        tryCompare(host.levelTwo.subMenuPopup, "opened", true);
        mouseClick(host.twoPlain);
        tryCompare(host.levelTwo.subMenuPopup, "visible", false);
        compare(host.events, ["menu closes", "level two action"]);
    }

    function test_closeStandalone() {
        host.levelTwo.openStandaloneAt(host.area, Qt.point(100, 100));
        hoverOpens(host.levelThree);
        host.levelTwo.closeStandalone();
        tryCompare(host.levelTwo.subMenuPopup, "visible", false);
        tryCompare(host.levelThree.subMenuPopup, "visible", false);
        compare(host.events, []);
    }

    function test_missingArguments() {
        host.levelTwo.openStandaloneAt(null, Qt.point(10, 10));
        compare(host.levelTwo.subMenuPopup.visible, false);

        openMenu(Qt.point(20, 20));
        host.menu.openSubMenu(null, host.levelTwo);
        host.menu.openSubMenu(host.levelTwo.subMenuPopup, null);
        host.menu.openSubMenu(host.levelTwo.subMenuPopup, host.disabledEntry);
        compare(host.menu.activeSubMenu, null);
        compare(host.levelTwo.subMenuPopup.visible, false);

        // Outside any menu a sub-menu entry has nowhere to open.
        host.menu.close();
        tryCompare(host.menu, "visible", false);
        mouseClick(host.outsider);
        mouseMove(host.outsider, 5, 5);
        compare(host.outsider.subMenuPopup.visible, false);
        compare(host.events, ["menu closes"]);
    }

    function test_escapeClosesOneLevel() {
        openThreeLevels();
        keyClick(Qt.Key_Escape);
        tryCompare(host.levelThree.subMenuPopup, "visible", false);
        compare(host.levelTwo.subMenuPopup.opened, true);
        compare(host.menu.opened, true);
        compare(host.levelTwo.subMenuPopup.activeSubMenu, null);
        save("escape-one");

        keyClick(Qt.Key_Escape);
        tryCompare(host.levelTwo.subMenuPopup, "visible", false);
        compare(host.menu.opened, true);
        compare(host.menu.activeSubMenu, null);

        keyClick(Qt.Key_Escape);
        tryCompare(host.menu, "visible", false);
        compare(host.events, ["menu closes"]);
    }

    function test_pressOutsideClosesTree() {
        openThreeLevels();
        mouseClick(host.contentItem, 700, 500);
        tryCompare(host.menu, "visible", false);
        compare(host.levelTwo.subMenuPopup.visible, false);
        compare(host.levelThree.subMenuPopup.visible, false);
        compare(host.events, ["menu closes"]);
    }

    function test_parentClosingClosesBranch() {
        openThreeLevels();
        host.menu.close();
        tryCompare(host.levelThree.subMenuPopup, "visible", false);
        compare(host.levelTwo.subMenuPopup.visible, false);
        compare(host.menu.activeSubMenu, null);
        compare(host.levelTwo.subMenuPopup.activeSubMenu, null);
    }

    // Five entries of 30 and a separator of 9 inside 6 on both sides.
    function test_heights_data() {
        return [
            { tag: "all shown", hide: [], before: false, height: 5 * 30 + 9 + 12 },
            { tag: "entry and separator hidden", hide: ["plain", "separator"], before: false,
              height: 4 * 30 + 12 },
            { tag: "hidden before opening", hide: ["plain", "separator", "stay"], before: true,
              height: 3 * 30 + 12 },
            { tag: "hidden before opening, shown while open", hide: ["plain", "separator"],
              before: true, show: true, height: 5 * 30 + 9 + 12 }
        ];
    }

    function test_heights(data) {
        function hide() {
            for (const name of data.hide)
                host[name].visible = false;
        }
        if (data.before)
            hide();
        // At the bottom edge, so that the placement shows the height it used.
        openMenu(Qt.point(20, 470));
        if (!data.before)
            hide();
        if (data.show) {
            for (const name of data.hide)
                host[name].visible = true;
        }
        const hidden = data.show ? [] : data.hide;
        tryCompare(host.menu, "height", data.height);
        compare(host.menu.contentItem.height, data.height);
        for (const name of ["plain", "disabledEntry", "levelTwo", "other", "stay"])
            compare(host[name].height, hidden.indexOf(name) < 0 ? 30 : 0, name);
        compare(host.separator.height, hidden.indexOf("separator") < 0 ? 9 : 0);
        compare(host.plain.width, 220 - 12);
        if (data.before && !data.show)
            compare(host.menu.y, 480 - data.height - 4);
        save("heights-" + data.tag.replace(/[ ,]+/g, "-"));
    }

    function test_entryText() {
        openMenu(Qt.point(20, 20));
        compare(host.levelTwo.text, "Level two (2)  >");
        const plainText = host.plain.contentItem.children[1];
        compare(plainText.x, 16 + 8);
        const stayText = host.stay.contentItem.children[1];
        compare(stayText.x, 0);
        // Captions may carry selected text: markup shows as written.
        host.stay.text = "<b>Bold</b>";
        markup.font = stayText.font;
        tryCompare(stayText, "contentWidth", markup.advanceWidth);
        host.stay.text = "An entry whose caption is far wider than the menu that holds it";
        tryVerify(function () { return stayText.truncated; });
        compare(stayText.width, 220 - 12 - 24);
        save("elided");
    }

    function lit(colour) {
        return Qt.lighter(colour, 1.15);
    }

    // Expected colours: built-in, or the design's by the same rule.
    function test_colours_data() {
        const d = darkDesign;
        const l = lightDesign;
        return [
            { tag: "built-in", design: null, dark: true,
              fill: "#08172B", border: "#315783", line: "#315783", text: "#D8E5F7",
              hoverText: "#FFFFFF", hoverBackground: "#284A79", entryBorder: "#F9C712",
              pressedBackground: "#1B2D48", disabledText: "#6E7E96" },
            { tag: "design, dark", design: d, dark: true,
              fill: lit(d.contextBackground), border: Qt.darker(d.contextBackground, 1.12),
              line: d.contextBorder, text: d.contextText, hoverText: d.hover,
              hoverBackground: d.contextHoverBackground, entryBorder: null,
              pressedBackground: d.contextHoverBackground, disabledText: d.contextDisabledText },
            { tag: "design, light", design: l, dark: false,
              fill: lit(l.contextBackground), border: Qt.darker(l.contextBackground, 1.12),
              line: l.contextBorder, text: l.contextText, hoverText: l.contextText,
              hoverBackground: l.contextHoverBackground, entryBorder: null,
              pressedBackground: l.contextHoverBackground, disabledText: l.contextDisabledText }
        ];
    }

    function test_colours(data) {
        host.menu.menuDesign = data.design;
        host.menu.menuDarkTheme = data.dark;
        openMenu(Qt.point(20, 20));
        // Away from every entry, so that none is hovered.
        mouseMove(host.contentItem, 700, 500);
        const panel = host.menu.contentItem;
        let image = grabImage(host.contentItem);
        expectPixel(image, panel, 3, 60, data.fill, "panel fill");
        expectPixel(image, panel, 0, 60, data.border, "panel border");
        expectPixel(image, host.separator, 100, 4, Qt.tint(data.fill, Qt.rgba(
            Qt.color(data.line).r, Qt.color(data.line).g, Qt.color(data.line).b, 0.75)),
            "separator line");
        expectPixel(image, host.plain, 150, 3, data.fill, "plain background");
        expectColourIn(image, host.plain, Qt.rect(12, 7, 16, 16), data.text, "plain icon");
        expectColourIn(image, host.disabledEntry, Qt.rect(12, 7, 16, 16),
                       Qt.tint(data.fill, Qt.rgba(Qt.color(data.disabledText).r,
                                                  Qt.color(data.disabledText).g,
                                                  Qt.color(data.disabledText).b, 0.45)),
                       "disabled icon");
        expectTextColour(image, host.disabledEntry, Qt.rect(36, 5, 60, 20), data.disabledText,
                         "disabled text");
        compare(host.disabledEntry.textColor, Qt.color(data.disabledText));
        keep(image, "securitymenu-colours-" + data.tag.replace(/[ ,]+/g, "-") + ".png");

        mouseMove(host.plain, 150, 15);
        tryCompare(host.plain, "hovered", true);
        waitForRendering(host.contentItem);
        image = grabImage(host.contentItem);
        expectPixel(image, host.plain, 150, 3, data.hoverBackground, "hovered background");
        expectPixel(image, host.plain, 0, 15, data.entryBorder ? data.entryBorder
                                                               : data.hoverBackground,
                    "hovered border");
        expectColourIn(image, host.plain, Qt.rect(12, 7, 16, 16), data.hoverText,
                       "hovered icon");
        compare(host.plain.textColor, Qt.color(data.hoverText));
        keep(image, "securitymenu-colours-hovered-" + data.tag.replace(/[ ,]+/g, "-") + ".png");

        // Pressing changes the background only.
        mouseMove(host.stay, 150, 15);
        tryCompare(host.stay, "hovered", true);
        mousePress(host.stay, 150, 15);
        tryCompare(host.stay, "down", true);
        waitForRendering(host.contentItem);
        image = grabImage(host.contentItem);
        expectPixel(image, host.stay, 150, 3, data.pressedBackground, "pressed background");
        compare(host.stay.textColor, Qt.color(data.hoverText));
        mouseRelease(host.stay, 150, 15);
    }

    function test_designReachesEveryLevel() {
        host.menu.menuDesign = lightDesign;
        host.menu.menuDarkTheme = false;
        openThreeLevels();
        const third = host.levelThree.subMenuPopup;
        compare(third.menuDesign, lightDesign);
        compare(third.menuDarkTheme, false);
        const image = grabImage(host.contentItem);
        expectPixel(image, third.contentItem, 3, 20, lit(lightDesign.contextBackground),
                    "third-level fill");
        compare(host.leaf.textColor, Qt.color(lightDesign.contextText));
        keep(image, "securitymenu-design-three-levels.png");

        // An entry's own design wins over its menu's.
        host.leaf.menuDesign = darkDesign;
        host.leaf.menuDarkTheme = true;
        mouseMove(host.leaf, 100, 15);
        tryCompare(host.leaf, "hovered", true);
        compare(host.leaf.textColor, Qt.color(darkDesign.hover));
    }
}
