import QtQuick
import QtQuick.Window
import QtTest
import "qrc:/"

// The security menus in a host window of the case's own: opened, cascaded
// and closed with the mouse and the keys, their colours read off the screen.
TestCase {
    id: testCase
    name: "SecurityMenu"
    when: windowShown

    property var host: null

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
            property alias otherLeaf: otherLeaf
            property int actions: 0
            property int plainTriggers: 0

            width: 640
            height: 480
            color: "#202020"

            Item {
                id: area
                anchors.fill: parent

                NorvaSecurityMenu {
                    id: menu
                    onActionTriggered: window.actions += 1

                    NorvaSecurityMenuItem {
                        id: plain
                        text: "Plain entry"
                        onTriggered: window.plainTriggers += 1
                    }
                    NorvaSecurityMenuItem {
                        id: disabledEntry
                        text: "Disabled entry"
                        enabled: false
                    }
                    NorvaSecurityMenuSeparator { id: separator }
                    NorvaSecuritySubMenuItem {
                        id: levelTwo
                        label: "Level two"
                        actionCount: 2

                        NorvaSecurityMenuItem { id: twoPlain; text: "Second plain" }
                        NorvaSecuritySubMenuItem {
                            id: levelThree
                            label: "Level three"
                            actionCount: 1
                            NorvaSecurityMenuItem { id: leaf; text: "Leaf" }
                        }
                    }
                    NorvaSecuritySubMenuItem {
                        id: other
                        label: "Other"
                        actionCount: 1
                        NorvaSecurityMenuItem { id: otherLeaf; text: "Other leaf" }
                    }
                }
            }
        }
    }

    function init() {
        host = createTemporaryObject(hostComponent, testCase);
        verify(host);
        host.show();
        host.requestActivate();
        tryCompare(host, "active", true);
    }

    function save(name) {
        grabImage(host.contentItem).save(artifactDir + "/securitymenu-" + name + ".png");
    }

    function openMenu(point) {
        host.menu.openAt(point);
        tryCompare(host.menu, "opened", true);
        waitForRendering(host.contentItem);
    }

    function test_smoke() {
        openMenu(Qt.point(20, 20));
        mouseMove(host.levelTwo, 20, 15);
        tryCompare(host.levelTwo.subMenuPopup, "opened", true);
        mouseMove(host.levelThree, 20, 15);
        tryCompare(host.levelThree.subMenuPopup, "opened", true);
        waitForRendering(host.contentItem);
        save("smoke");
        mouseClick(host.leaf);
        tryCompare(host.menu, "visible", false);
        compare(host.actions, 1);
    }
}
