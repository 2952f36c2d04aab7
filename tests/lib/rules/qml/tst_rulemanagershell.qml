import QtQuick
import QtQuick.Window
import QtTest

// The header, the window it moves and closes, the resize areas, the scope
// warning and the enabling of the editor.
RuleManagerCase {
    name: "RuleManagerShell"

    function test_headerButtonsReachTheHostWindow() {
        openView("header/rules.json", twoRules);
        var header = item("managerHeader");
        compare(header.radius, 14);
        mousePress(header, 300, 25);
        mouseRelease(header, 300, 25);
        compare(host.windowStandIn.calls, ["move"]);
        click("minimizeButton");
        compare(host.windowStandIn.calls, ["move", "minimize"]);
        // The assistant is opened by its host, never from the header.
        compare(item("assistantButton").visible, false);
        save("header-window");
        click("closeButton");
        compare(host.windowStandIn.calls, ["move", "minimize", "close"]);
        tryCompare(host, "visible", false);
    }

    function test_embeddedHeader() {
        openView("embedded/rules.json", twoRules, { embeddedMode: true });
        var header = item("managerHeader");
        compare(header.radius, 6);
        compare(item("minimizeButton").visible, false);
        compare(item("closeButton").visible, false);
        mouseClick(header, 300, 25);
        compare(host.windowStandIn.calls, []);
        compare(findChild(host.contentItem, "titleResizeArea").visible, false);
        save("header-embedded");
    }

    function test_resizeZonesFollowTheWindowState_data() {
        return [
            { tag: "windowed", visibility: Window.Windowed, shown: true },
            { tag: "maximised", visibility: Window.Maximized, shown: false },
            { tag: "full screen", visibility: Window.FullScreen, shown: false }
        ];
    }

    function test_resizeZonesFollowTheWindowState(data) {
        openView("zones/rules.json", twoRules);
        var title = findChild(host.contentItem, "titleResizeArea");
        var content = findChild(host.contentItem, "contentResizeArea");
        host.windowStandIn.visibility = data.visibility;
        compare(title.visible, data.shown);
        compare(content.visible, data.shown);
        host.windowStandIn.visibility = Window.Windowed;
        verify(title.visible && content.visible);
        // The bottom-right corner resizes from both edges.
        mousePress(host.contentItem, host.width - 2, host.height - 2);
        mouseRelease(host.contentItem, host.width - 2, host.height - 2);
        compare(host.windowStandIn.calls, ["resize " + (Qt.BottomEdge | Qt.RightEdge)]);
    }

    function test_scopeChangeWithConditions() {
        openView("scope/rules.json", twoRules);
        compare(item("scopeCombo").currentText, "PageLoad");
        var warning = item("scopeChangeWarning");
        chooseInCombo("scopeCombo", "Navigation");
        tryCompare(warning, "opened", true);
        compare(item("scopeCombo").currentText, "PageLoad");
        save("scope-warning");
        mouseClick(findButton(warning, "Cancel"));
        tryCompare(warning, "visible", false);
        compare(item("statusLine").text, "Scope change cancelled");
        compare(item("scopeCombo").currentText, "PageLoad");
        compare(item("directionCombo").currentText, "Both");
        compare(view.conditionRows.length, 1);

        chooseInCombo("scopeCombo", "Navigation");
        tryCompare(warning, "opened", true);
        mouseClick(findButton(warning, "OK"));
        tryCompare(warning, "visible", false);
        compare(item("statusLine").text, "Scope changed and conditions cleared");
        compare(item("scopeCombo").currentText, "Navigation");
        compare(item("directionCombo").currentText, view.manager.defaultDirectionForScope("Navigation"));
        compare(view.conditionRows.length, 0);
        compare(view.conditionsText, "{}");
        tryVerify(function () { return view.rules[0].scope === "Navigation"; });
        compare(JSON.stringify(view.rules[0].conditions), "{}");
    }

    function test_scopeChangeWithoutConditionsIsImmediate() {
        openView("scope-free/rules.json", twoRules);
        clickItem(item("ruleCard1"));
        chooseInCombo("scopeCombo", "Response");
        compare(item("scopeChangeWarning").visible, false);
        compare(item("scopeCombo").currentText, "Response");
        compare(item("directionCombo").currentText, view.manager.defaultDirectionForScope("Response"));
        tryVerify(function () { return view.rules[1].scope === "Response"; });
    }

    function test_longStatusIsElided() {
        openView("elide/rules.json", twoRules);
        view.setStatus("A very long status message ".repeat(20), false);
        waitForRendering(view);
        verify(item("statusLine").truncated);
    }
}
