import QtQuick
import QtTest
import "qrc:/rules/ruleactions.js" as Actions

TestCase {
    name: "RuleActions"

    property var manager: null
    // Part of the fields a Request rule offers: the first is the scope's own
    // first field, the second one of the fields that allow a redirect.
    readonly property var requestFields: ["page_domain", "request_url", "request_method"]
    readonly property var fetchFields: ["request_url", "response_status_code"]

    function initTestCase() {
        manager = ruleFiles.backend("actions/rules.json", "Rule Manager");
        verify(manager);
    }

    function definition(type, key) {
        var definitions = Actions.actionOptionDefinitions(type);
        for (var i = 0; i < definitions.length; ++i) {
            if (definitions[i].key === key)
                return definitions[i];
        }
        fail("no option " + key + " for " + type);
    }

    function typesOf(actions) {
        return actions.map(function (action) { return action.type; });
    }

    function test_defaultAction_data() {
        return [
            { tag: "CreateEvent", type: "CreateEvent",
              expected: { type: "CreateEvent", name: "rule.match", severity: "info",
                          description: "", include_context: false, cooldown_seconds: 0 } },
            { tag: "Log", type: "Log",
              expected: { type: "Log", level: "info", message: "", include_context: true,
                          cooldown_seconds: 0 } },
            { tag: "Block", type: "Block", expected: { type: "Block", reason: "", message: "" } },
            { tag: "TakeScreenshot", type: "TakeScreenshot",
              expected: { type: "TakeScreenshot", format: "png", cooldown_seconds: 0 } },
            { tag: "Alert", type: "Alert",
              expected: { type: "Alert", severity: "info", message: "", cooldown_seconds: 0 } },
            { tag: "RedirectToUrl", type: "RedirectToUrl",
              expected: { type: "RedirectToUrl", url: "https://example.invalid/",
                          preserve_query: false } },
            { tag: "TranslateBeforeUpload", type: "TranslateBeforeUpload",
              expected: { type: "TranslateBeforeUpload", mode: "exact", pattern: "",
                          replacement: "", case_sensitive: true } },
            { tag: "TranslateOnReceive", type: "TranslateOnReceive",
              expected: { type: "TranslateOnReceive", mode: "exact", pattern: "",
                          replacement: "", case_sensitive: true } },
            { tag: "unknown type", type: "Unknown", expected: { type: "Unknown" } },
            { tag: "case matters", type: "log", expected: { type: "log" } },
            { tag: "object member name", type: "constructor", expected: { type: "constructor" } },
            { tag: "empty type", type: "", expected: { type: "" } }
        ];
    }

    // Key order is part of the result: it is the order a saved file shows.
    function test_defaultAction(data) {
        compare(JSON.stringify(Actions.defaultActionForType(data.type)),
                JSON.stringify(data.expected));
    }

    function test_cooldownOption_data() {
        return [
            { tag: "Log", type: "Log", cooldown: true },
            { tag: "TakeScreenshot", type: "TakeScreenshot", cooldown: true },
            { tag: "Alert", type: "Alert", cooldown: true },
            { tag: "CreateEvent", type: "CreateEvent", cooldown: true },
            { tag: "Block", type: "Block", cooldown: false },
            { tag: "RedirectToUrl", type: "RedirectToUrl", cooldown: false },
            { tag: "TranslateBeforeUpload", type: "TranslateBeforeUpload", cooldown: false },
            { tag: "TranslateOnReceive", type: "TranslateOnReceive", cooldown: false }
        ];
    }

    function test_cooldownOption(data) {
        var found = Actions.actionOptionDefinitions(data.type).filter(function (definition) {
            return definition.key === "cooldown_seconds";
        });
        compare(found.length, data.cooldown ? 1 : 0);
        if (data.cooldown)
            compare(found[0], Actions.cooldownActionOptionDefinition());
    }

    function test_definitionsAreFreshCopies() {
        var format = definition("TakeScreenshot", "format");
        compare(format.values, Actions.screenshotFormatModel);
        format.values.push("gif");
        format.defaultValue = "gif";
        compare(definition("TakeScreenshot", "format").values, ["png", "jpg"]);
        compare(Actions.screenshotFormatModel, ["png", "jpg"]);
        compare(Actions.defaultActionForType("TakeScreenshot").format, "png");
    }

    function test_normalizeAction_data() {
        return [
            { tag: "unsupported format kept", action: { type: "TakeScreenshot", format: "jpeg" },
              expected: { type: "TakeScreenshot", format: "jpeg", cooldown_seconds: 0 } },
            { tag: "null and absent filled, unknown kept",
              action: { type: "Log", note: "mine", level: null },
              expected: { type: "Log", note: "mine", level: "info", message: "",
                          include_context: true, cooldown_seconds: 0 } },
            { tag: "false, zero-like and empty values stay",
              action: { type: "CreateEvent", name: "", include_context: false,
                        cooldown_seconds: 5, severity: "high", description: "d" },
              expected: { type: "CreateEvent", name: "", include_context: false,
                          cooldown_seconds: 5, severity: "high", description: "d" } },
            { tag: "type without options", action: { type: "Unknown", extra: [1] },
              expected: { type: "Unknown", extra: [1] } },
            { tag: "no type", action: { extra: 1 }, expected: { extra: 1 } },
            { tag: "no action", action: null, expected: {} }
        ];
    }

    function test_normalizeAction(data) {
        compare(JSON.stringify(Actions.normalizeAction(data.action)),
                JSON.stringify(data.expected));
    }

    function test_normalizeActionCopiesDeeply() {
        var original = { type: "Unknown", nested: { list: [1] } };
        var copy = Actions.normalizeAction(original);
        copy.nested.list.push(2);
        compare(original.nested.list, [1]);
    }

    function test_displayValue_data() {
        return [
            { tag: "unsupported format", action: { type: "TakeScreenshot", format: "jpeg" },
              key: "format", shown: "jpeg", choice: 0 },
            { tag: "listed format", action: { type: "TakeScreenshot", format: "jpg" },
              key: "format", shown: "jpg", choice: 1 },
            { tag: "absent enum", action: { type: "Alert" }, key: "severity", shown: "info",
              choice: 0 },
            { tag: "set enum", action: { type: "Alert", severity: "high" }, key: "severity",
              shown: "high", choice: 3 },
            { tag: "false boolean", action: { type: "Log", include_context: false },
              key: "include_context", shown: false, choice: 1 },
            { tag: "absent boolean defaulting to true", action: { type: "Log" },
              key: "include_context", shown: true, choice: 0 },
            { tag: "absent boolean defaulting to false", action: { type: "CreateEvent" },
              key: "include_context", shown: false, choice: 1 },
            { tag: "null number", action: { type: "Log", cooldown_seconds: null },
              key: "cooldown_seconds", shown: 0, choice: 0 },
            { tag: "empty text stays", action: { type: "RedirectToUrl", url: "" }, key: "url",
              shown: "", choice: 0 },
            { tag: "no action", action: null, key: "url", shown: "https://example.invalid/",
              choice: 0 }
        ];
    }

    function test_displayValue(data) {
        var type = data.action ? data.action.type : "RedirectToUrl";
        var option = definition(type, data.key);
        var shown = Actions.actionOptionDisplayValue(data.action, option);
        compare(typeof shown, typeof data.shown);
        compare(shown, data.shown);
        compare(Actions.actionOptionChoiceIndex(data.action, option), data.choice);
    }

    function test_choices() {
        compare(Actions.actionOptionChoices(definition("Log", "level")), Actions.logLevelModel);
        compare(Actions.actionOptionChoices(definition("Log", "include_context")),
                ["true", "false"]);
        compare(Actions.actionOptionChoices(definition("Log", "message")), []);
    }

    function test_optionValueFromInput_data() {
        return [
            { tag: "true", type: "Log", key: "include_context", input: "true", stored: true },
            { tag: "true in capitals", type: "Log", key: "include_context", input: "TRUE",
              stored: true },
            { tag: "false", type: "CreateEvent", key: "include_context", input: "false",
              stored: false },
            { tag: "other text", type: "Log", key: "include_context", input: "yes",
              stored: false },
            { tag: "padded true", type: "Log", key: "include_context", input: " true",
              stored: false },
            { tag: "number", type: "Log", key: "cooldown_seconds", input: 42, stored: 42 },
            { tag: "number text", type: "Alert", key: "cooldown_seconds", input: "17",
              stored: 17 },
            { tag: "no number", type: "Alert", key: "cooldown_seconds", input: "soon",
              stored: 0 },
            { tag: "text untrimmed", type: "Block", key: "reason", input: "  why ",
              stored: "  why " },
            { tag: "empty text", type: "RedirectToUrl", key: "url", input: "", stored: "" },
            { tag: "enum unchanged", type: "TakeScreenshot", key: "format", input: "jpeg",
              stored: "jpeg" }
        ];
    }

    function test_optionValueFromInput(data) {
        var stored = Actions.optionValueFromInput(definition(data.type, data.key), data.input);
        compare(typeof stored, typeof data.stored);
        compare(stored, data.stored);
    }

    function test_actionsWithOption() {
        var actions = [Actions.defaultActionForType("Log"), { type: "Block", mine: 1 }];
        var changed = Actions.actionsWithOption(actions, 1, definition("Block", "reason"), "x");
        compare(JSON.stringify(changed[1]),
                JSON.stringify({ type: "Block", mine: 1, reason: "x" }));
        compare(changed[0], actions[0]);
        compare(actions[1].reason, undefined);
        compare(Actions.actionsWithOption(actions, 2, definition("Block", "reason"), "x"), null);
        compare(Actions.actionsWithOption(actions, -1, definition("Block", "reason"), "x"), null);
    }

    function test_allowedActionNames_data() {
        var request = ["Block", "RedirectToUrl", "CreateEvent", "TakeScreenshot", "Alert",
                       "TranslateBeforeUpload", "Log"];
        var requestWithoutRedirect = ["Block", "CreateEvent", "TakeScreenshot", "Alert",
                                      "TranslateBeforeUpload", "Log"];
        return [
            { tag: "no fields", scope: "Request", fields: [], supported: requestFields,
              expected: request },
            { tag: "no field list", scope: "Request", fields: undefined, supported: requestFields,
              expected: request },
            { tag: "page field", scope: "Request", fields: ["page_domain"],
              supported: requestFields, expected: requestWithoutRedirect },
            { tag: "url field", scope: "Request", fields: ["request_url"],
              supported: requestFields, expected: request },
            { tag: "url and page fields", scope: "Request", fields: ["request_url", "page_domain"],
              supported: requestFields, expected: requestWithoutRedirect },
            { tag: "foreign field ignored", scope: "Request",
              fields: ["response_status_code", "request_url"], supported: requestFields,
              expected: request },
            { tag: "only foreign fields", scope: "Request", fields: ["response_status_code"],
              supported: requestFields, expected: [] },
            { tag: "fetch response field", scope: "Fetch", fields: ["response_status_code"],
              supported: fetchFields,
              expected: ["CreateEvent", "TakeScreenshot", "Alert", "TranslateOnReceive", "Log"] },
            { tag: "unknown scope", scope: "Unknown", fields: [], supported: [], expected: [] }
        ];
    }

    function test_allowedActionNames(data) {
        compare(Actions.allowedActionNames(manager, data.scope, data.fields, data.supported),
                data.expected);
    }

    // A redirect goes once a condition reads a page field, and a later change
    // of that field to the URL does not bring it back.
    function test_redirectPrunedByPageCondition() {
        var actions = [Actions.defaultActionForType("Log"),
                       Actions.defaultActionForType("RedirectToUrl")];
        var allowed = Actions.allowedActionNames(manager, "Request", ["page_domain"],
                                                 requestFields);
        var pruned = Actions.prunedActions(actions, allowed, 1);
        compare(typesOf(pruned.actions), ["Log"]);
        compare(pruned.selectedIndex, 0);
        compare(pruned.removed, 1);
        compare(pruned.message,
                "Actions removed because they are not valid for the current condition property: 1");
        compare(actions.length, 2);

        allowed = Actions.allowedActionNames(manager, "Request", ["request_url"], requestFields);
        verify(allowed.indexOf("RedirectToUrl") >= 0);
        var again = Actions.prunedActions(pruned.actions, allowed, 0);
        compare(typesOf(again.actions), ["Log"]);
        compare(again.selectedIndex, 0);
        compare(again.removed, 0);
        compare(again.message, "");
    }

    function test_pruning_data() {
        return [
            { tag: "nothing removed", types: ["Log", "Alert"], allowed: ["Log", "Alert"],
              selected: 1, kept: ["Log", "Alert"], selectedAfter: 1, removed: 0 },
            { tag: "selection before the removed stays", types: ["Log", "Block", "Alert"],
              allowed: ["Log", "Alert"], selected: 0, kept: ["Log", "Alert"], selectedAfter: 0,
              removed: 1 },
            { tag: "selection past the new end", types: ["Log", "Block", "Block"],
              allowed: ["Log"], selected: 2, kept: ["Log"], selectedAfter: 0, removed: 2 },
            { tag: "all removed", types: ["Block", "RedirectToUrl"], allowed: [], selected: 0,
              kept: [], selectedAfter: -1, removed: 2 },
            { tag: "no selection", types: ["Block", "Log"], allowed: ["Log"], selected: -1,
              kept: ["Log"], selectedAfter: -1, removed: 1 },
            { tag: "empty type", types: ["", "Log"], allowed: ["Log"], selected: 1,
              kept: ["Log"], selectedAfter: 0, removed: 1 }
        ];
    }

    function test_pruning(data) {
        var actions = data.types.map(Actions.defaultActionForType);
        var pruned = Actions.prunedActions(actions, data.allowed, data.selected);
        compare(typesOf(pruned.actions), data.kept);
        compare(pruned.selectedIndex, data.selectedAfter);
        compare(pruned.removed, data.removed);
        compare(pruned.message === "", data.removed === 0);
    }

    function test_actionsError_data() {
        var log = Actions.defaultActionForType("Log");
        var redirect = Actions.defaultActionForType("RedirectToUrl");
        var translate = Actions.defaultActionForType("TranslateBeforeUpload");
        translate.pattern = "secret";
        return [
            { tag: "valid", scope: "Request", fields: [], actions: [log, redirect, translate],
              message: "" },
            { tag: "no actions", scope: "Request", fields: [], actions: [], message: "" },
            { tag: "type of another scope", scope: "XHR", fields: [],
              actions: [log, Actions.defaultActionForType("Block")],
              message: "Action 2 is not valid for the current XHR condition property" },
            { tag: "only foreign fields", scope: "Request", fields: ["response_status_code"],
              actions: [log],
              message: "Action 1 is not valid for the current Request condition property" },
            { tag: "empty type", scope: "Request", fields: [], actions: [{ type: "" }],
              message: "Action 1 is not valid for the current Request condition property" },
            { tag: "cleared target URL", scope: "Request", fields: [],
              actions: [{ type: "RedirectToUrl", url: "" }], message: "Action 1 needs Target URL" },
            { tag: "blank target URL", scope: "Request", fields: [],
              actions: [{ type: "RedirectToUrl", url: "  " }],
              message: "Action 1 needs Target URL" },
            { tag: "null target URL", scope: "Request", fields: [],
              actions: [{ type: "RedirectToUrl", url: null }],
              message: "Action 1 needs Target URL" },
            { tag: "event without name", scope: "Request", fields: [],
              actions: [log, { type: "CreateEvent", name: " " }], message: "Action 2 needs Name" },
            { tag: "numeric event name", scope: "Request", fields: [],
              actions: [{ type: "CreateEvent", name: 7 }], message: "" },
            { tag: "translation without pattern", scope: "Request", fields: [],
              actions: [{ type: "TranslateBeforeUpload", mode: "exact" }],
              message: "Action 1 needs Pattern" },
            { tag: "first failure wins", scope: "Request", fields: ["page_domain"],
              actions: [{ type: "CreateEvent" }, redirect],
              message: "Action 1 needs Name" }
        ];
    }

    function test_actionsError(data) {
        var allowed = Actions.allowedActionNames(manager, data.scope, data.fields, requestFields);
        compare(Actions.actionsError(data.actions, allowed, data.scope), data.message);
    }

    // New actions must pass the backend and the engine as they stand, the
    // required pattern of a translation aside.
    function test_defaultActionsAreAccepted() {
        var rules = [];
        ["Request", "Fetch"].forEach(function (scope) {
            var rule = manager.defaultRule(rules);
            rule.scope = scope;
            rule.actions = Actions.allowedActionNames(manager, scope, [], []).map(function (type) {
                var action = Actions.defaultActionForType(type);
                if (action.pattern !== undefined)
                    action.pattern = "secret";
                return action;
            });
            rules.push(rule);
        });
        var validation = manager.validateRules(rules);
        verify(validation.ok, validation.message);
        var saved = manager.saveRules(ruleFiles.path("actions/rules.json"), rules);
        verify(saved.ok, saved.message);
        var loaded = ruleFiles.engineLoad("actions/rules.json");
        verify(loaded.ok, loaded.error);
        compare(loaded.ids.length, 2);
    }

    function test_movedActions_data() {
        return [
            { tag: "second up", index: 1, delta: -1, order: ["Alert", "Log", "Block"],
              selected: 0 },
            { tag: "second down", index: 1, delta: 1, order: ["Log", "Block", "Alert"],
              selected: 2 },
            { tag: "first down", index: 0, delta: 1, order: ["Alert", "Log", "Block"],
              selected: 1 },
            { tag: "first up", index: 0, delta: -1, order: null },
            { tag: "last down", index: 2, delta: 1, order: null },
            { tag: "no selection", index: -1, delta: 1, order: null },
            { tag: "outside", index: 3, delta: -1, order: null }
        ];
    }

    function test_movedActions(data) {
        var actions = [{ type: "Log" }, { type: "Alert", mine: 1 }, { type: "Block" }];
        var moved = Actions.movedActions(actions, data.index, data.delta);
        if (data.order === null) {
            compare(moved, null);
            return;
        }
        compare(typesOf(moved.actions), data.order);
        compare(moved.selectedIndex, data.selected);
        // Only the moved action is completed with its defaults.
        var others = actions.filter(function (action, position) {
            return position !== data.index;
        });
        var expected = others.slice();
        expected.splice(data.selected, 0, Actions.normalizeAction(actions[data.index]));
        compare(JSON.stringify(moved.actions), JSON.stringify(expected));
        compare(typesOf(actions), ["Log", "Alert", "Block"]);
    }

    function test_actionsWithout_data() {
        return [
            { tag: "only action", count: 1, index: 0, left: 0, selected: -1 },
            { tag: "first of three", count: 3, index: 0, left: 2, selected: 0 },
            { tag: "middle of three", count: 3, index: 1, left: 2, selected: 1 },
            { tag: "last of three", count: 3, index: 2, left: 2, selected: 1 },
            { tag: "no selection", count: 2, index: -1, left: -1 },
            { tag: "outside", count: 2, index: 2, left: -1 }
        ];
    }

    function test_actionsWithout(data) {
        var actions = [];
        for (var i = 0; i < data.count; ++i)
            actions.push({ type: "Log", position: i });
        var result = Actions.actionsWithout(actions, data.index);
        if (data.left < 0) {
            compare(result, null);
            return;
        }
        compare(result.actions.length, data.left);
        compare(result.selectedIndex, data.selected);
        verify(result.actions.every(function (action) { return action.position !== data.index; }));
        compare(actions.length, data.count);
    }

    function test_addedActions() {
        var actions = [{ type: "Alert" }];
        var none = Actions.addedActions(actions, 0, "");
        compare(JSON.stringify(none.actions),
                JSON.stringify([Actions.defaultActionForType("Alert")]));
        compare(none.selectedIndex, 0);

        var added = Actions.addedActions(none.actions, 0, "Alert");
        compare(typesOf(added.actions), ["Alert", "Alert"]);
        compare(added.selectedIndex, 1);
        compare(none.actions.length, 1);

        var first = Actions.addedActions([], -1, "Log");
        compare(JSON.stringify(first.actions),
                JSON.stringify([Actions.defaultActionForType("Log")]));
        compare(first.selectedIndex, 0);
    }

    function test_completedActions() {
        var actions = [{ type: "Alert" }, { type: "Log" }];
        var completed = Actions.completedActions(actions, 1);
        compare(Object.keys(completed[0]), ["type"]);
        compare(JSON.stringify(completed[1]), JSON.stringify(Actions.defaultActionForType("Log")));
        compare(JSON.stringify(Actions.completedActions(actions, 5)), JSON.stringify(actions));
        compare(Object.keys(actions[1]), ["type"]);
    }

    function test_lineTexts_data() {
        return [
            { tag: "first", action: { type: "Log" }, index: 0, line: "1. Log", removal: "Log" },
            { tag: "third", action: { type: "RedirectToUrl" }, index: 2,
              line: "3. RedirectToUrl", removal: "RedirectToUrl" },
            { tag: "empty type", action: { type: "" }, index: 0, line: "1. Action",
              removal: "selected action" },
            { tag: "no type", action: {}, index: 1, line: "2. Action",
              removal: "selected action" }
        ];
    }

    function test_lineTexts(data) {
        compare(Actions.actionLineText(data.action, data.index), data.line);
        compare(Actions.actionRemovalLabel(data.action), data.removal);
    }
}
