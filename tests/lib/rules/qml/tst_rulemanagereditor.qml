import QtQuick
import QtTest

// The Conditions and Actions sections of the editor, by mouse and keys.
RuleManagerCase {
    name: "RuleManagerEditor"

    function rule(extra) {
        var base = { id: "r1", name: "One", scope: "PageLoad", direction: "Both",
                     actions: [{ type: "Log" }] };
        for (var key in extra)
            base[key] = extra[key];
        return base;
    }

    function test_conditionStatesOnScreen_data() {
        return [
            { tag: "rows", conditions: { "and": [{ "in": ["login", { "var": "page_url" }] },
                                                 { "==": [{ "var": "page_status_code" }, 200] }] },
              rows: 2, label: "", banner: false },
            { tag: "advanced", conditions: { "if": [{ "var": "page_url" }, true, false] },
              rows: 0, label: "Advanced conditions", banner: false },
            { tag: "none", conditions: {}, rows: 0, label: "No conditions", banner: true }
        ];
    }

    function test_conditionStatesOnScreen(data) {
        openView("conditions/rules.json", [rule({ conditions: data.conditions })]);
        compare(view.conditionRows.length, data.rows);
        compare(item("noConditionsBanner").visible, data.banner);
        compare(item("conditionModeCombo").enabled, data.rows >= 2);
        if (data.rows > 0) {
            var first = item("conditionRow0");
            compare(item("conditionField", first).currentText, "page_url");
            compare(item("conditionOperator", first).currentText, "Contains");
            compare(item("conditionValue", first).text, "login");
        }
        save("conditions-" + data.tag);
        // Shown or not, the conditions are stored as they came.
        click("validateButton");
        compare(JSON.stringify(view.rules[0].conditions), JSON.stringify(data.conditions));
    }

    function test_rowEditsByMouseAndKeys() {
        openView("rowedits/rules.json", [rule({ conditions: {} })]);
        click("addConditionButton");
        compare(view.conditionRows.length, 1);
        var row = item("conditionRow0");
        compare(item("conditionField", row).currentText, "page_title");
        compare(item("conditionOperator", row).currentText, "Contains");
        // An empty value cannot be committed.
        click("validateButton");
        compare(item("statusLine").text, "Condition 1 has no value");
        clickItem(item("conditionValue", row));
        typeText("Inbox");
        waitForDraft();
        compare(JSON.stringify(view.rules[0].conditions), JSON.stringify({ "in": ["Inbox", { "var": "page_title" }] }));

        chooseInCombo("conditionField", "page_status_code");
        row = item("conditionRow0");
        compare(item("conditionOperator", row).currentText, "Equals");
        compare(item("conditionValue", row).text, "");
        clickItem(item("conditionValue", row));
        typeText("abc");
        click("validateButton");
        compare(item("statusLine").text, "Condition 1 value must be numeric");
        chooseInCombo("conditionOperator", "In");
        row = item("conditionRow0");
        compare(item("conditionValue", row).placeholderText, "comma-separated values");
        // The operator needs a value too: what was typed stays.
        compare(item("conditionValue", row).text, "abc");
        retype(item("conditionValue", row), "1, , 2");
        click("addConditionButton");
        compare(item("conditionModeCombo").enabled, true);
        chooseInCombo("conditionModeCombo", "Any (OR)");
        clickItem(item("conditionValue", item("conditionRow1")));
        typeText("x");
        waitForDraft();
        compare(JSON.stringify(view.rules[0].conditions), JSON.stringify(
                    { "or": [{ "in": [{ "var": "page_status_code" }, [1, 2]] },
                             { "in": ["x", { "var": "page_title" }] }] }));
        save("conditions-edited");
        clickItem(item("removeConditionButton", item("conditionRow0")));
        waitForDraft();
        compare(JSON.stringify(view.rules[0].conditions), JSON.stringify({ "in": ["x", { "var": "page_title" }] }));
    }

    function test_operatorLabelsTranslateButIdsDoNot() {
        openView("labels/rules.json", [rule({ conditions: { ">": [{ "var": "page_status_code" }, 300] } })]);
        pseudoTranslation.enabled = true;
        var operator = item("conditionOperator", item("conditionRow0"));
        tryCompare(operator.contentItem, "text", "~Greater than~~");
        compare(operator.currentText, "Greater than");
        compare(item("scopeCombo").contentItem.text, "PageLoad");
        chooseInCombo("conditionOperator", "Less than");
        waitForDraft();
        compare(JSON.stringify(view.rules[0].conditions), JSON.stringify({ "<": [{ "var": "page_status_code" }, 300] }));
    }

    function test_defaultActionsPerType_data() {
        return [
            { tag: "Alert", expected: { type: "Alert", severity: "info", message: "", cooldown_seconds: 0 } },
            { tag: "CreateEvent", expected: { type: "CreateEvent", name: "rule.match", severity: "info",
                                              description: "", include_context: false, cooldown_seconds: 0 } },
            { tag: "TakeScreenshot", expected: { type: "TakeScreenshot", format: "png", cooldown_seconds: 0 } }
        ];
    }

    function test_defaultActionsPerType(data) {
        openView("actiontypes/rules.json", [rule({})]);
        chooseInCombo("actionTypeCombo", data.tag);
        click("addActionButton");
        compare(view.selectedActionIndex, 1);
        waitForDraft();
        compare(JSON.stringify(view.rules[0].actions[1]), JSON.stringify(data.expected));
        reveal(item("actionPropertiesBox"));
        save("actions-" + data.tag);
    }

    function test_actionListButtons() {
        openView("actionlist/rules.json", [rule({ actions: [{ type: "Log" }, { type: "Alert" }, { type: "TakeScreenshot", format: "jpeg" }] })]);
        // A stored value outside the list shows the first choice and stays.
        clickItem(item("actionLine2"));
        compare(item("optionChoice", item("option_format")).currentText, "png");
        waitForDraft();
        compare(view.rules[0].actions[2].format, "jpeg");

        clickItem(item("actionLine1"));
        compare(item("actionUpButton").enabled, true);
        click("actionUpButton");
        compare(view.selectedActionIndex, 0);
        compare(view.actions[0].type, "Alert");
        compare(item("actionUpButton").enabled, false);
        compare(item("actionDownButton").enabled, true);

        click("removeActionButton");
        var dialog = item("removalConfirmation");
        tryCompare(dialog, "opened", true);
        compare(item("dialogBody", dialog.contentItem).text, "Are you sure you want to remove the Alert action?");
        mouseClick(findButton(dialog, "Remove"));
        tryCompare(dialog, "visible", false);
        compare(view.actions.map(function (a) { return a.type; }), ["Log", "TakeScreenshot"]);
    }

    function test_optionEditorsPerKind() {
        openView("options/rules.json", [rule({ actions: [{ type: "Log" }] })]);
        var level = item("option_level");
        compare(item("optionChoice", level).visible, true);
        compare(item("optionChoice", level).currentText, "info");
        compare(item("optionText", item("option_message")).visible, true);
        compare(item("optionChoice", item("option_include_context")).currentText, "true");
        var cooldown = item("optionNumber", item("option_cooldown_seconds"));
        compare(cooldown.visible, true);
        reveal(item("actionPropertiesBox"));
        save("action-options");
        chooseInCombo("optionChoice", "warning");
        clickItem(item("optionText", item("option_message")));
        typeText("seen");
        waitForDraft();
        compare(view.rules[0].actions[0].level, "warning");
        compare(view.rules[0].actions[0].message, "seen");
    }

    function test_pruningAndActionChecks() {
        openView("prune/rules.json", [rule({ scope: "Request", direction: "Outbound", conditions: {},
                                             actions: [{ type: "RedirectToUrl", url: "https://example.net/" }] })]);
        click("addConditionButton");
        compare(view.actions.length, 0);
        compare(item("statusLine").text, "Actions removed because they are not valid for the current condition property: 1");
        compare(item("actionPropertiesBox").children.length > 0, true);
        chooseInCombo("conditionField", "request_url");
        compare(view.actions.length, 0);
        chooseInCombo("actionTypeCombo", "RedirectToUrl");
        click("addActionButton");
        retype(item("conditionValue", item("conditionRow0")), "login");
        retype(item("optionText", item("option_url")), "");
        click("validateButton");
        compare(item("statusLine").text, "Action 1 needs Target URL");
    }

    function test_disabledWithoutSelection() {
        openView("noselection/rules.json", []);
        var names = ["idField", "nameField", "enabledBox", "prioritySpin", "scopeCombo",
                     "directionCombo", "domainField", "urlField", "addConditionButton",
                     "conditionModeCombo", "actionTypeCombo", "addActionButton",
                     "actionUpButton", "actionDownButton", "removeActionButton",
                     "duplicateRuleButton", "removeRuleButton"];
        for (var i = 0; i < names.length; ++i)
            compare(item(names[i]).enabled, false, names[i]);
        var kept = ["addRuleButton", "validateButton", "saveButton", "loadFileButton", "newFileButton"];
        for (var j = 0; j < kept.length; ++j)
            compare(item(kept[j]).enabled, true, kept[j]);
        compare(item("actionPropertiesBox").height, 46);
    }
}
