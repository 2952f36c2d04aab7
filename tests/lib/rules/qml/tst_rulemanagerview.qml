import QtQuick
import QtTest

// Start-up, the rule list and the rules file.
RuleManagerCase {
    name: "RuleManagerView"

    // ---- start-up and palette

    function test_startUp_data() {
        var palette = {
            background: "#102030", panelBackground: "#203040", controlBackground: "#304050",
            buttonBackground: "#405060", hover: "#506070", selectionBackground: "#607080",
            inputDisabledBackground: "#708090", panelBorder: "#8090A0", controlBorder: "#90A0B0",
            active: "#E0A000", normal: "#00A0E0", inputDisabledText: "#A0B0C0", normalInverse: "#F0F0F0",
            backgroundText: "#F0E0D0", placeholder: "#C0B0A0", errorText: "#FF0000",
            scrollTrack: "#112233", scrollTrackBorder: "#223344", scrollThumb: "#334455",
            scrollThumbHover: "#445566", radioOn: "#556677", radioOff: "#667788",
            inputBackground: "#778899", overlayModal: "#80101010"
        };
        return [
            { tag: "dark", dark: true, palette: null, windowBg: "#071421", panelBg: "#071421",
              selected: "#168bff", accent: "#168bff" },
            { tag: "light", dark: false, palette: null, windowBg: "#ffffff", panelBg: "#ffffff",
              selected: "#bbd7ff", accent: "#1c365e" },
            { tag: "theme palette", dark: true, palette: palette, windowBg: "#102030",
              panelBg: "#203040", selected: "#506070", accent: "#e0a000" }
        ];
    }

    function test_startUp(data) {
        openView("startup/rules.json", twoRules, { darkTheme: data.dark, themePalette: data.palette });
        compare(item("ruleList").count, 2);
        compare(view.selectedIndex, 0);
        compare(item("idField").text, "block-login");
        compare(item("filePathField").text, ruleFiles.path("startup/rules.json"));
        compare(item("statusLine").text, "Loaded 2 rules");
        compare(String(item("statusLine").color), data.accent);
        // Between the panels the window shows; inside them the panel colour.
        var image = grabImage(view);
        compare(String(image.pixel(6, 400)), data.windowBg);
        compare(String(image.pixel(20, 700)), data.panelBg);
        var card = item("ruleCard0");
        var cardPoint = card.mapToItem(view, card.width - 4, card.height / 2);
        compare(String(image.pixel(cardPoint.x, cardPoint.y)), data.selected);
        save("startup-" + data.tag.replace(" ", "-"));
    }

    function test_startUpWithoutFile() {
        openView("fresh/rules.json");
        compare(item("ruleList").count, 0);
        compare(item("filePathField").text, ruleFiles.path("fresh/rules.json"));
        compare(item("statusLine").text, "File does not exist yet. Empty rules file is ready.");
        compare(String(item("statusLine").color), String(view.accent));
        compare(item("duplicateRuleButton").enabled, false);
        compare(item("removeRuleButton").enabled, false);
        compare(item("idField").enabled, false);
        compare(item("addConditionButton").enabled, false);
        compare(item("actionTypeCombo").enabled, false);
        compare(item("addRuleButton").enabled, true);
        compare(item("validateButton").enabled, true);
        compare(item("prioritySpin").value, 100);
        compare(item("domainField").text, "*");
        compare(item("scopeCombo").currentText, "Request");
        compare(item("directionCombo").currentText, "Outbound");
        save("startup-empty");
        // A first rule, as a new user makes one, reaches the default file.
        click("addRuleButton");
        retype(item("idField"), "first-rule");
        mouseClick(item("saveButton"), 10, 14);
        compare(item("statusLine").text, "Saved 1 rules to " + ruleFiles.path("fresh/rules.json"));
        compare(ruleFiles.engineLoad("fresh/rules.json").ids, ["first-rule"]);
        click("closeButton");
        tryCompare(host, "visible", false);
    }

    // Ids and names come from a file: markup in them is shown, never rendered.
    function test_outsideTextsArePlain() {
        var markup = "<b>bold</b><img src='file:///nowhere.png'>";
        openView("markup/rules.json", [{ id: markup, name: markup, scope: "Request",
                                         direction: "Outbound", actions: [{ type: "Log" }] }]);
        var label = item("ruleCardId", item("ruleCard0"));
        compare(label.text, markup);
        // Rendered, it would be one short bold word and an image.
        verify(label.truncated);
        click("removeRuleButton");
        var dialog = item("removalConfirmation");
        tryCompare(dialog, "opened", true);
        var body = item("dialogBody", dialog.contentItem);
        compare(body.text, "Are you sure you want to remove the rule '" + markup + "'?");
        compare(body.textFormat, Text.PlainText);
        keyClick(Qt.Key_Escape);
    }

    // ---- rules and files

    function test_draftReachesTheListOnlyWhenValid() {
        openView("draft/rules.json", twoRules);
        clearField("idField");
        typeText("renamed");
        // Not yet: the draft timer runs from the last key.
        compare(view.rules[0].id, "block-login");
        tryVerify(function () { return view.rules[0].id === "renamed"; });
        clearField("idField");
        waitForDraft();
        compare(view.rules[0].id, "renamed");
        clickItem(item("ruleCard1"));
        compare(view.selectedIndex, 0);
        compare(item("statusLine").text, "Rule id is required");
        compare(String(item("statusLine").color), String(view.danger));
    }

    function test_ruleListOperations() {
        openView("list/rules.json", twoRules);
        click("addRuleButton");
        compare(view.rules.length, 3);
        compare(view.selectedIndex, 2);
        compare(item("statusLine").text, "Rule added");
        var addedId = view.rules[2].id;
        verify(addedId !== "block-login" && addedId !== "log-all");

        clickItem(item("ruleCard0"));
        click("duplicateRuleButton");
        compare(view.rules.length, 4);
        compare(view.selectedIndex, 3);
        compare(view.rules[3].name, "Block login copy");
        compare(view.rules[3].note, "kept by the editor");
        compare(item("statusLine").text, "Rule duplicated");
        var ids = view.rules.map(function (rule) { return rule.id; });
        compare(ids.filter(function (id, i) { return ids.indexOf(id) === i; }).length, 4);

        clickItem(item("ruleCard1"));
        click("duplicateRuleButton");
        compare(view.rules[4].name, "Rule copy");

        click("removeRuleButton");
        var dialog = item("removalConfirmation");
        tryCompare(dialog, "opened", true);
        compare(item("dialogBody", dialog.contentItem).text,
                "Are you sure you want to remove the rule 'Rule copy'?");
        keyClick(Qt.Key_Escape);
        tryCompare(dialog, "visible", false);
        compare(view.rules.length, 5);
        compare(item("statusLine").text, "Removal cancelled");

        click("removeRuleButton");
        tryCompare(dialog, "opened", true);
        mouseClick(findButton(dialog, "Remove"));
        tryCompare(dialog, "visible", false);
        compare(view.rules.length, 4);
        compare(view.selectedIndex, 3);
        compare(item("statusLine").text, "Rule removed");
    }

    function test_removingTheOnlyRuleClearsTheForm() {
        openView("only/rules.json", [twoRules[1]]);
        click("removeRuleButton");
        var dialog = item("removalConfirmation");
        tryCompare(dialog, "opened", true);
        mouseClick(findButton(dialog, "Remove"));
        tryCompare(dialog, "visible", false);
        compare(view.selectedIndex, -1);
        compare(item("idField").text, "");
        compare(item("idField").enabled, false);
        compare(item("duplicateRuleButton").enabled, false);
    }

    function test_savedFileIsTheBackendsAndTheEngineLoadsIt() {
        openView("save/rules.json", twoRules);
        click("nameField");
        keyClick(Qt.Key_End);
        typeText(" now");
        mouseClick(item("saveButton"), 10, 14);
        compare(item("statusLine").text, "Saved 2 rules to " + ruleFiles.path("save/rules.json"));
        compare(ruleFiles.read("save/rules.json").trim(), view.manager.previewJson(view.rules).trim());
        var saved = fileRules("save/rules.json");
        compare(saved[0].name, "Block login now");
        // The form does not show it, the rules file keeps it.
        compare(saved[0].note, "kept by the editor");
        compare(ruleFiles.engineLoad("save/rules.json").ids, ["block-login", "log-all"]);
    }

    function test_keyUnknownToTheFormSurvivesSelectEditAndSave() {
        openView("unknown/rules.json", twoRules);
        clickItem(item("ruleCard1"));
        clickItem(item("ruleCard0"));
        click("domainField");
        keyClick(Qt.Key_End);
        typeText(".uk");
        waitForDraft();
        clickItem(item("ruleCard1"));
        compare(view.rules[0].note, "kept by the editor");
        compare(view.rules[0].domain, "*.example.org.uk");
        mouseClick(item("saveButton"), 10, 14);
        compare(fileRules("unknown/rules.json")[0].note, "kept by the editor");
    }

    function test_saveWithoutPath() {
        openView("", undefined);
        compare(item("filePathField").text, "");
        mouseClick(item("saveButton"), 10, 14);
        var dialog = item("saveErrorDialog");
        tryCompare(dialog, "opened", true);
        compare(dialog.detailText, "Choose a rules file first");
        compare(item("statusLine").text, "Choose a rules file first");
        compare(String(item("statusLine").color), String(view.danger));
        save("save-failed");
        mouseClick(findButton(dialog, "OK"));
        tryCompare(dialog, "visible", false);
    }

    function test_saveFailureShowsTheBackendsMessage() {
        openView("blocked/rules.json", twoRules);
        // A file where the folder of the target should be.
        verify(ruleFiles.write("blocked/file", "x"));
        view.saveRulesAs(ruleFiles.path("blocked/file/rules.json"));
        var dialog = item("saveErrorDialog");
        tryCompare(dialog, "opened", true);
        verify(dialog.detailText.length > 0);
        compare(item("statusLine").text, dialog.detailText);
        compare(item("filePathField").text, ruleFiles.path("blocked/rules.json"));
        keyClick(Qt.Key_Escape);
        tryCompare(dialog, "visible", false);
    }

    function test_validateAndRefusedLoad() {
        var duplicate = JSON.parse(JSON.stringify(twoRules));
        openView("validate/rules.json", duplicate);
        click("validateButton");
        compare(item("statusLine").text, "Rules file is valid");
        compare(String(item("statusLine").color), String(view.accent));
        clearField("idField");
        typeText("log-all");
        click("validateButton");
        compare(String(item("statusLine").color), String(view.danger));
        verify(item("statusLine").text !== "Rules file is valid");

        verify(ruleFiles.write("elsewhere/broken.json", "{ not json"));
        view.loadRules(ruleFiles.path("elsewhere/broken.json"));
        compare(String(item("statusLine").color), String(view.danger));
        verify(item("statusLine").text.indexOf("Invalid rules JSON") === 0, item("statusLine").text);
        compare(view.rules.length, 2);
        compare(item("filePathField").text, ruleFiles.path("validate/rules.json"));
    }

    function test_fileDialogs() {
        openView("dialogs/rules.json", twoRules);
        verify(ruleFiles.write("other/more.json", rulesText([twoRules[1]])));
        click("loadFileButton");
        tryVerify(function () { return fileDialogs.shownFolder(host) !== ""; });
        compare(fileDialogs.shownFolder(host), ruleFiles.path("dialogs"));
        verify(fileDialogs.open(host, ruleFiles.path("other/more.json")));
        tryVerify(function () { return view.rules.length === 1; });
        compare(item("filePathField").text, ruleFiles.path("other/more.json"));
        // The next opening starts in the folder of the file now loaded.
        click("loadFileButton");
        tryVerify(function () { return fileDialogs.shownFolder(host) !== ""; });
        compare(fileDialogs.shownFolder(host), ruleFiles.path("other"));
        verify(fileDialogs.cancel(host));

        var saveButton = item("saveButton");
        mouseClick(saveButton, saveButton.width - 8, saveButton.height / 2);
        var menu = item("saveAsMenu");
        tryCompare(menu, "opened", true);
        mouseClick(findButton(menu, "Save As"));
        tryVerify(function () { return fileDialogs.shownFolder(host) !== ""; });
        verify(fileDialogs.save(host, ruleFiles.path("other/copy.json")));
        tryCompare(item("filePathField"), "text", ruleFiles.path("other/copy.json"));
        compare(fileRules("other/copy.json").length, 1);

        click("newFileButton");
        tryVerify(function () { return fileDialogs.shownFolder(host) !== ""; });
        verify(fileDialogs.save(host, ruleFiles.path("other/new.json")));
        tryCompare(item("filePathField"), "text", ruleFiles.path("other/new.json"));
        compare(view.rules.length, 0);
        compare(fileRules("other/new.json"), []);
        compare(item("statusLine").text, "Saved 0 rules to " + ruleFiles.path("other/new.json"));
    }
}
