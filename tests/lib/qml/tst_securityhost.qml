import QtQuick
import QtTest

// The Security entry as a person meets it in the test host: a word of the
// host's text double-clicked, a right click, the tree walked with the mouse,
// the outcome shown by the feedback.
SecurityHostCase {
    id: testCase
    name: "SecurityHost"

    readonly property string md5: "9e107d9d372bb6826bd81d3542a419d6"

    function rightClickAt(index) {
        const rect = host.textEdit.positionToRectangle(index + 2);
        mouseClick(host.textEdit, rect.x + 1, rect.y + rect.height / 2, Qt.RightButton);
        tryCompare(host.menu, "opened", true);
    }

    // Double-clicks the word of the host's text at that index and right-clicks it.
    function selectWordAndRightClick(index) {
        const rect = host.textEdit.positionToRectangle(index + 2);
        mouseDoubleClickSequence(host.textEdit, rect.x + 1, rect.y + rect.height / 2);
        rightClickAt(index);
    }

    // A mouse word ends at a dot: the address is selected as by a drag.
    function selectAndRightClick(word) {
        const index = host.textEdit.text.indexOf(word);
        host.textEdit.select(index, index + word.length);
        rightClickAt(index);
    }

    function test_hashOfADoubleClickedDigest() {
        showHost();
        putOnClipboard("before");
        selectWordAndRightClick(host.textEdit.text.indexOf(md5));
        compare(host.textEdit.selectedText, md5);
        compare(host.security.selectedText, md5);
        save("host-menu");
        const hash = hoverPath(["Hash"]);
        save("hash-menu");
        mouseClick(entry(hash.subMenuPopup, "Copy SHA-256"));
        tryCompare(host.menu, "visible", false);
        compare(clipboard(), "955e6b0e5c578b1709ef87fbba45eea5d2cf6de022a11e9e56fe73a4e89dbf99");
        tryCompare(host.feedback, "successText", "Copied");
        const toast = findChild(host.feedback, "copiedToast");
        tryVerify(function() { return toast.visible && toast.opacity > 0.9; });
        save("copied-toast");
        compare(host.feedback.errorVisible, false);
    }

    function test_currentTimeOpensOnThreeLevels() {
        showHost();
        selectWordAndRightClick(host.textEdit.text.indexOf("1700000000"));
        const currentTime = hoverPath(["Convert Time", "Copy Current Time"]);
        const levels = [host.menu, host.security.subMenuPopup,
                        subMenu(["Convert Time"]).subMenuPopup, currentTime.subMenuPopup];
        for (let i = 0; i < levels.length; ++i)
            verify(levels[i].opened, "level " + i + " open");
        compare(subMenu(["Convert Time"]).text, "Convert Time (14)  >");
        save("current-time-levels");
        mouseClick(entry(currentTime.subMenuPopup, "Unix Milliseconds"));
        tryCompare(host.menu, "visible", false);
        verify(/^[0-9]{13}$/.test(clipboard()), clipboard());
        tryCompare(host.feedback, "successText", "Copied");
    }

    function test_noSelectionOffersOnlyTheCurrentTime() {
        showHost();
        rightClickAt(0);
        compare(host.security.selectedText, "");
        compare(host.security.text, "Security (9)  >");
        const security = hoverPath([]);
        const notice = findChild(security.subMenuPopup.contentItem, "noSelectionNotice");
        verify(notice.visible);
        mouseClick(notice);
        verify(security.subMenuPopup.opened, "a notice keeps the menu open");
        const hash = hoverPath(["Hash"]);
        compare(hash.text, "Hash (0)  >");
        save("no-selection-hash");
        mouseClick(entry(hash.subMenuPopup, "Copy MD5"));
        verify(hash.subMenuPopup.opened, "a disabled entry keeps the menu open");
        compare(host.outcomes, []);
    }

    function test_failureShowsTheErrorBox() {
        showHost();
        selectAndRightClick("192.0.2.44");
        compare(host.security.selectedText, "192.0.2.44");
        mouseClick(entry(hoverPath(["Decode / Encode"]).subMenuPopup, "Decode Base64"));
        tryCompare(host.feedback, "errorVisible", true);
        verify(host.feedback.errorText.length > 0);
        compare(host.outcomes, ["error: " + host.feedback.errorText]);
        save("error-box");
        keyClick(Qt.Key_Return);
        tryCompare(host.feedback, "errorVisible", false);
    }

    function test_textMenuCopiesTheSelection() {
        showHost();
        putOnClipboard("before");
        selectAndRightClick("192.0.2.44");
        mouseClick(entry(host.menu, "Copy"));
        tryCompare(host.menu, "visible", false);
        compare(clipboard(), "192.0.2.44");
        compare(host.textEdit.selectedText, "192.0.2.44");
    }

    function test_lightDesign() {
        showHost({ darkTheme: false });
        host.design = host.lightDesign;
        selectWordAndRightClick(host.textEdit.text.indexOf(md5));
        hoverPath(["Investigate"]);
        save("light-investigate");
        const panel = host.security.subMenuPopup;
        const image = grabImage(host.contentItem);
        const fill = image.pixel(panel.x + panel.width / 2, panel.y + panel.height - 3);
        verify(Qt.colorEqual(fill, Qt.lighter("#E8EDF4", 1.15)), fill);
    }
}
