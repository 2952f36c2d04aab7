import QtQuick
import QtTest

// The rule assistant dialog with a generator of the test's own, and without.
RuleManagerCase {
    name: "RuleAssistantView"

    function openAssistant() {
        var dialog = item("assistantDialog");
        dialog.open();
        tryCompare(dialog, "opened", true);
        tryVerify(function () { return item("assistantInput").activeFocus; });
        return dialog;
    }

    function ask(text) {
        clickItem(item("assistantInput"));
        typeText(text);
        keyClick(Qt.Key_Return);
    }

    function lastMessage() {
        return view.assistantMessages[view.assistantMessages.length - 1];
    }

    readonly property var alertDraft: ({
        scope: "Navigation", name: "Alert on shop", priority: "250", domain: "*", url: "www.shop.example",
        conditions: [], actions: [{ type: "Alert", severity: "high" }]
    })

    function test_withoutGenerator() {
        openView("assistant-none/rules.json", twoRules);
        openAssistant();
        compare(item("assistantStatus").text, "Rule Assistant unavailable");
        compare(String(item("assistantStatus").color), String(view.danger));
        compare(item("assistantFolderButton").visible, true);
        compare(item("assistantRefreshButton").visible, true);
        clickItem(item("assistantInput"));
        typeText("block");
        compare(item("assistantSendButton").enabled, false);
        // Return still sends: one word asks for nothing.
        keyClick(Qt.Key_Return);
        compare(view.assistantMessages[1].role, "user");
        compare(view.assistantMessages[1].text, "block");
        verify(lastMessage().text.indexOf("I could not understand that as a supported XAPT rule.") === 0);
        // A domain to block takes the fast path without a generator.
        ask("Block access to news.example.com.");
        compare(view.assistantPendingRules.length, 1);
        compare(view.assistantPendingRules[0].name, "Block on news.example.com");
        compare(view.assistantPendingRules[0].domain, "*.news.example.com");
        compare(item("assistantPendingBar").visible, true);
        compare(findButton(item("assistantPendingBar"), "Add rule").visible, true);
    }

    function test_generatorRoundTrip() {
        openView("assistant/rules.json", twoRules);
        var generator = bindGenerator();
        openAssistant();
        compare(generator.refreshes, 1);
        compare(item("assistantStatus").text, "Ready - stand-in");
        compare(String(item("assistantStatus").color), String(view.accent));
        compare(item("assistantFolderButton").visible, false);
        ask("  Alert me when a page of the shop loads  ");
        compare(generator.requests.length, 1);
        var sent = generator.requests[0];
        compare(sent.request, "Alert me when a page of the shop loads");
        var catalogue = JSON.parse(sent.catalogue);
        compare(catalogue.version, 1);
        compare(Object.keys(catalogue)[0], "version");
        compare(Object.keys(catalogue.actions), ["Alert"]);
        compare(JSON.parse(sent.history), [{ role: "assistant", content: view.assistantMessages[0].text }]);
        compare(item("assistantBusy").visible, true);
        compare(item("assistantInput").enabled, false);

        generator.busy = false;
        generator.generationReady({ message: "", rules: [alertDraft, alertDraft] });
        compare(view.assistantPendingRules.length, 2);
        var ids = view.assistantPendingRules.map(function (r) { return r.id; });
        verify(ids[0] !== ids[1]);
        verify(ids.indexOf("block-login") < 0 && ids.indexOf("log-all") < 0);
        compare(view.assistantPendingRules[0].priority, 250);
        compare(view.assistantPendingRules[0].domain, "*.shop.example");
        compare(view.assistantPendingRules[0].url, "*");
        compare(lastMessage().text, "Rule draft is ready.");
        compare(lastMessage().rule_drafts.length, 2);
        compare(findButton(item("assistantPendingBar"), "Add rules").visible, true);
        save("assistant-pending");

        // The rule being edited must commit first; the drafts wait.
        item("assistantDialog").close();
        clearField("idField");
        item("assistantDialog").open();
        mouseClick(findButton(item("assistantPendingBar"), "Add rules"));
        compare(lastMessage().text, "Fix the current rule before adding the generated draft.");
        compare(view.assistantPendingRules.length, 2);
        item("assistantDialog").close();
        clickItem(item("idField"));
        typeText("mended");
        item("assistantDialog").open();
        mouseClick(findButton(item("assistantPendingBar"), "Add rules"));
        compare(view.rules.length, 4);
        compare(view.selectedIndex, 2);
        compare(item("statusLine").text, "Generated rules added: 2");
        compare(lastMessage().text, "Rules added to the current file: 2");
        compare(item("assistantPendingBar").visible, false);
        // Nothing is written until saved.
        compare(fileRules("assistant/rules.json").length, 2);
    }

    function test_refusedDraftsAndFailures() {
        openView("assistant-refused/rules.json", twoRules);
        var generator = bindGenerator();
        openAssistant();
        generator.generationReady({ rules: [alertDraft, { scope: "Nowhere", actions: [{ type: "Log" }] }] });
        compare(view.assistantPendingRules.length, 0);
        compare(lastMessage().text, "I could not use that draft: Unsupported scope: Nowhere");
        compare(item("assistantPendingBar").visible, false);
        generator.generationReady({ message: "Here you go", rules: [] });
        verify(lastMessage().text.indexOf("I could not understand that as a supported XAPT rule.") === 0);
        generator.generationFailed("The model is not loaded");
        compare(lastMessage().text, "The model is not loaded");
        var count = view.assistantMessages.length;
        generator.generationFailed("   ");
        compare(view.assistantMessages.length, count);
    }

    function test_historyHoldsTheLastEightMessages() {
        openView("assistant-history/rules.json", twoRules);
        var generator = bindGenerator();
        openAssistant();
        for (var i = 0; i < 5; ++i) {
            ask("Log every request to the api number " + i);
            generator.busy = false;
            generator.generationFailed("no answer " + i);
        }
        ask("Log every request to the api number 5");
        var history = JSON.parse(generator.requests[5].history);
        compare(history.length, 8);
        compare(history[7].content, "no answer 4");
        verify(history.every(function (m) { return m.content !== view.assistantMessages[0].text; }));
    }
}
