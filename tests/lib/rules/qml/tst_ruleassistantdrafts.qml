import QtQuick
import QtTest
import "qrc:/rules/ruleassistantdrafts.js" as Drafts

TestCase {
    name: "RuleAssistantDrafts"

    property var manager: ruleFiles.backend("drafts/rules.json", "Rule Manager")
    property var scopes: manager.scopeNames()
    readonly property string unsupported: "Unsupported request."

    function condition(property, operator, value) {
        return { property: property, operator: operator, value: value };
    }

    function pageLoad(conditions, actions) {
        return { scope: "PageLoad", conditions: conditions, actions: actions };
    }

    function logDraft(scope) {
        return { scope: scope, actions: [{ type: "Log" }] };
    }

    function convert(draft, present) {
        return Drafts.assistantRuleFromDraft(draft, present || [], manager, scopes);
    }

    function converted(draft) {
        var conversion = convert(draft);
        verify(conversion.ok, conversion.message);
        return conversion.rule;
    }

    function sameJson(actual, expected) {
        compare(JSON.stringify(actual), JSON.stringify(expected));
    }

    function refusal(tag, draft, message) {
        return { tag: tag, draft: draft, message: message };
    }

    function test_refusal_data() {
        var log = [{ type: "Log" }];
        var invalid = "The model returned an invalid rule draft.";
        var noActions = "The generated rule has no actions.";
        var cooldown = "has an invalid Cooldown (seconds).";
        return [
            refusal("text for a draft", "Block example.org", invalid),
            refusal("list for a draft", [logDraft("PageLoad")], invalid),
            refusal("null draft", null, invalid),
            refusal("unknown scope", logDraft("WebSocket"), "Unsupported scope: WebSocket"),
            refusal("scope in lower case", logDraft("navigation"), "Unsupported scope: navigation"),
            refusal("no scope", { actions: log }, "Unsupported scope: "),
            refusal("property outside the scope",
                    { scope: "Navigation", conditions: [condition("request_url", "Contains", "x")],
                      actions: log },
                    "request_url is not supported by Navigation."),
            refusal("empty condition entry", pageLoad([null], log),
                    " is not supported by PageLoad."),
            refusal("operator of another type",
                    pageLoad([condition("page_status_code", "Contains", "404")], log),
                    "Contains is not valid for page_status_code."),
            refusal("unknown operator", pageLoad([condition("page_url", "Like", "x")], log),
                    "Like is not valid for page_url."),
            refusal("blank value", pageLoad([condition("page_url", "Contains", "  ")], log),
                    "page_url needs a condition value."),
            refusal("absent value", pageLoad([{ property: "page_title", operator: "Equals" }], log),
                    "page_title needs a condition value."),
            refusal("list without items",
                    pageLoad([condition("page_status_code", "In", " , ,")], log),
                    "page_status_code needs at least one comma-separated value."),
            refusal("number that is text",
                    pageLoad([condition("page_status_code", "Equals", "abc")], log),
                    "page_status_code needs a numeric value."),
            refusal("infinite number",
                    pageLoad([condition("page_status_code", "Greater than", "Infinity")], log),
                    "page_status_code needs a numeric value."),
            refusal("list item that is text",
                    pageLoad([condition("page_status_code", "Not in", "301, x")], log),
                    "page_status_code needs a numeric value."),
            refusal("enum value outside its list",
                    { scope: "PermissionRequest", actions: log,
                      conditions: [condition("permission_name", "Equals", "Camera")] },
                    "Camera is not valid for permission_name."),
            refusal("one condition checked whole before the next",
                    pageLoad([condition("page_url", "Contains", ""),
                              condition("request_url", "Contains", "x")], log),
                    "page_url needs a condition value."),
            refusal("conditions before actions",
                    pageLoad([condition("page_url", "Regex", "")], []),
                    "page_url needs a condition value."),
            refusal("conditions that are no list", pageLoad({ page_url: "login" }, log), invalid),
            refusal("no actions", { scope: "PageLoad" }, noActions),
            refusal("empty actions", pageLoad([condition("page_url", "Contains", "x")], []),
                    noActions),
            refusal("actions that are no list", pageLoad([], { type: "Log" }), noActions),
            refusal("action outside the scope", { scope: "Click", actions: [{ type: "Block" }] },
                    "Block is not valid for the selected Click conditions."),
            refusal("action outside the conditions",
                    { scope: "Request", conditions: [condition("page_domain", "Contains", "x")],
                      actions: [{ type: "RedirectToUrl", url: "https://example.net/" }] },
                    "RedirectToUrl is not valid for the selected Request conditions."),
            refusal("empty action entry", pageLoad([], [null]),
                    " is not valid for the selected PageLoad conditions."),
            refusal("type twice",
                    pageLoad([], [{ type: "Log" }, { type: "Alert" }, { type: "Log" }]),
                    "The model generated Log more than once."),
            refusal("key of another name",
                    pageLoad([], [{ type: "Log", cooldown: 30, level: "info", extra: 1 }]),
                    "Log does not support cooldown."),
            refusal("required option absent", pageLoad([], [{ type: "CreateEvent" }]),
                    "CreateEvent needs Name."),
            refusal("required option null",
                    pageLoad([], [{ type: "RedirectToUrl", url: null }]),
                    "RedirectToUrl needs Target URL."),
            refusal("required text blank", pageLoad([], [{ type: "CreateEvent", name: "  " }]),
                    "CreateEvent needs Name."),
            refusal("pattern absent",
                    { scope: "Request",
                      actions: [{ type: "TranslateBeforeUpload", mode: "exact" }] },
                    "TranslateBeforeUpload needs Pattern."),
            refusal("negative cooldown", pageLoad([], [{ type: "Log", cooldown_seconds: -1 }]),
                    "Log " + cooldown),
            refusal("fractional cooldown",
                    pageLoad([], [{ type: "Alert", cooldown_seconds: 2.5 }]), "Alert " + cooldown),
            refusal("cooldown that is text",
                    pageLoad([], [{ type: "TakeScreenshot", cooldown_seconds: "soon" }]),
                    "TakeScreenshot " + cooldown),
            refusal("cooldown beyond its range",
                    pageLoad([], [{ type: "Log", cooldown_seconds: 2147483648 }]),
                    "Log " + cooldown),
            refusal("enum option outside its list",
                    pageLoad([], [{ type: "Log", level: "verbose" }]),
                    "Log has an invalid Level."),
            refusal("later action refused",
                    pageLoad([], [{ type: "Log" }, { type: "Unknown" }]),
                    "Unknown is not valid for the selected PageLoad conditions.")
        ];
    }

    function test_refusal(data) {
        var conversion = convert(data.draft);
        compare(conversion.ok, false);
        compare(conversion.message, data.message);
        compare(conversion.rule, undefined);
    }

    // The draft's own id, enabled flag and direction count for nothing.
    function test_completeRule() {
        var present = [{ id: "rule-1" }, { id: "rule-3" }];
        var draft = {
            id: "mine", enabled: false, direction: "Inbound", name: "Block the shop", priority: 5,
            scope: "Navigation", domain: " *.shop.test ", url: "",
            conditions: [condition("page_domain", "Ends with", "shop.test")],
            actions: [{ type: "Block", reason: "closed" }]
        };
        var conversion = convert(draft, present);
        verify(conversion.ok, conversion.message);
        sameJson(conversion.rule, {
            id: "rule-4", name: "Block the shop", enabled: true, priority: 5, scope: "Navigation",
            direction: "Both", domain: "*.shop.test", url: "*",
            actions: [{ type: "Block", reason: "closed", message: "" }],
            conditions: { "ends_with": [{ "var": "page_domain" }, "shop.test"] },
            mapping: [], event: {}, transform: {}
        });
        compare(converted(logDraft("Request")).direction, "Outbound");
        compare(converted(logDraft("Response")).direction, "Inbound");
    }

    function test_actionOptions_data() {
        return [
            { tag: "text true is no boolean", scope: "PageLoad",
              action: { type: "Log", include_context: "true", level: null },
              expected: { type: "Log", level: "info", message: "", include_context: false,
                          cooldown_seconds: 0 } },
            { tag: "boolean true and defaults", scope: "PageLoad",
              action: { type: "CreateEvent", name: "login.seen", include_context: true },
              expected: { type: "CreateEvent", name: "login.seen", severity: "info",
                          description: "", include_context: true, cooldown_seconds: 0 } },
            { tag: "numeric text is a number", scope: "PageLoad",
              action: { cooldown_seconds: "30", severity: "high", type: "Alert" },
              expected: { type: "Alert", severity: "high", message: "", cooldown_seconds: 30 } },
            { tag: "numbers stored as text", scope: "Response",
              action: { type: "TranslateOnReceive", mode: "regex", pattern: "a+", replacement: 5 },
              expected: { type: "TranslateOnReceive", mode: "regex", pattern: "a+",
                          replacement: "5", case_sensitive: true } },
            { tag: "redirect kept by its url condition", scope: "Request",
              conditions: [condition("request_url", "Starts with", "http://")],
              action: { type: "RedirectToUrl", url: "https://example.net/", preserve_query: true },
              expected: { type: "RedirectToUrl", url: "https://example.net/",
                          preserve_query: true } }
        ];
    }

    function test_actionOptions(data) {
        var rule = converted({ scope: data.scope, conditions: data.conditions,
                               actions: [data.action] });
        sameJson(rule.actions, [data.expected]);
    }

    function test_priority_data() {
        return [
            { tag: "zero", priority: 0, expected: 100 },
            { tag: "negative", priority: -5, expected: 100 },
            { tag: "text", priority: "abc", expected: 100 },
            { tag: "none", priority: undefined, expected: 100 },
            { tag: "null", priority: null, expected: 100 },
            { tag: "numeric text", priority: "250", expected: 250 },
            { tag: "lowest", priority: 1, expected: 1 },
            { tag: "highest", priority: 100000, expected: 100000 },
            { tag: "half rounds up", priority: 2.5, expected: 3 },
            { tag: "half below the top", priority: 99999.5, expected: 100000 },
            { tag: "above the top", priority: 100000.5, expected: 100 }
        ];
    }

    function test_priority(data) {
        var draft = logDraft("PageLoad");
        draft.priority = data.priority;
        compare(converted(draft).priority, data.expected);
    }

    function test_targets_data() {
        return [
            { tag: "none", domain: undefined, url: undefined,
              expectedDomain: "*", expectedUrl: "*" },
            { tag: "blank", domain: "  ", url: "", expectedDomain: "*", expectedUrl: "*" },
            { tag: "bare host with www", domain: "*", url: "www.example.org",
              expectedDomain: "*.example.org", expectedUrl: "*" },
            { tag: "bare host", domain: undefined, url: " shop.example.org ",
              expectedDomain: "*.shop.example.org", expectedUrl: "*" },
            { tag: "www is the site's own name", domain: "*", url: "www.org",
              expectedDomain: "*.www.org", expectedUrl: "*" },
            { tag: "scheme", domain: "*", url: "https://www.example.org",
              expectedDomain: "*", expectedUrl: "https://www.example.org" },
            { tag: "path", domain: "*", url: "www.example.org/login",
              expectedDomain: "*", expectedUrl: "www.example.org/login" },
            { tag: "capitals", domain: "*", url: "WWW.Example.org",
              expectedDomain: "*", expectedUrl: "WWW.Example.org" },
            { tag: "domain given", domain: "example.com", url: "www.example.org",
              expectedDomain: "example.com", expectedUrl: "www.example.org" }
        ];
    }

    function test_targets(data) {
        var draft = logDraft("Navigation");
        draft.domain = data.domain;
        draft.url = data.url;
        var rule = converted(draft);
        compare(rule.domain, data.expectedDomain);
        compare(rule.url, data.expectedUrl);
    }

    function test_name_data() {
        return [
            { tag: "none", name: undefined, expected: "Generated rule" },
            { tag: "blank", name: "   ", expected: "Generated rule" },
            { tag: "given", name: "Watch logins", expected: "Watch logins" }
        ];
    }

    function test_name(data) {
        var draft = logDraft("PageLoad");
        draft.name = data.name;
        compare(converted(draft).name, data.expected);
    }

    function test_conditionMode_data() {
        var title = condition("page_title", "Contains", "Login");
        var codes = condition("page_status_code", "In", "301, 302");
        var titleLogic = { "in": ["Login", { "var": "page_title" }] };
        var codesLogic = { "in": [{ "var": "page_status_code" }, [301, 302]] };
        return [
            { tag: "any", mode: "any", conditions: [title, codes],
              expected: { "or": [titleLogic, codesLogic] } },
            { tag: "all", mode: "all", conditions: [title, codes],
              expected: { "and": [titleLogic, codesLogic] } },
            { tag: "none given", mode: undefined, conditions: [title, codes],
              expected: { "and": [titleLogic, codesLogic] } },
            { tag: "capitalised any", mode: "Any", conditions: [title, codes],
              expected: { "and": [titleLogic, codesLogic] } },
            { tag: "one condition", mode: "any", conditions: [codes], expected: codesLogic },
            { tag: "no condition", mode: "any", conditions: undefined, expected: {} }
        ];
    }

    function test_conditionMode(data) {
        var draft = pageLoad(data.conditions, [{ type: "Log" }]);
        draft.condition_mode = data.mode;
        sameJson(converted(draft).conditions, data.expected);
    }

    function test_conditionsFromRows() {
        sameJson(Drafts.assistantConditionsFromRows([], "any"), {});
        var rows = [{ field: "page_url", operator: "Is true", value: "" },
                    { field: "page_url", operator: "Ends with", value: ".pdf" }];
        sameJson(Drafts.assistantConditionsFromRows(rows, "any"),
                 { "or": [{ "==": [{ "var": "page_url" }, true] },
                          { "ends_with": [{ "var": "page_url" }, ".pdf"] }] });
    }

    function validRules(count) {
        var rules = [];
        for (var i = 0; i < count; ++i)
            rules.push(manager.defaultRule(rules));
        return rules;
    }

    function outcome(result, rules) {
        return Drafts.assistantResultOutcome(result, rules || [], manager, scopes, unsupported);
    }

    function test_twoDraftsGetFreshIds() {
        var drafts = [logDraft("PageLoad"), { scope: "Navigation", id: "rule-1",
                                              actions: [{ type: "Alert" }] }];
        var result = outcome({ rules: drafts }, validRules(2));
        compare(result.failed, false);
        compare(result.pending.map(function (rule) { return rule.id; }), ["rule-3", "rule-4"]);
        compare(result.reply, "Rule draft is ready.");
        sameJson(result.drafts, drafts);
    }

    function test_secondDraftFailingLeavesNonePending() {
        var result = outcome({ message: "Two rules.",
                               rules: [logDraft("PageLoad"), logDraft("Nowhere")] });
        compare(result.failed, true);
        compare(result.pending, []);
        compare(result.drafts, []);
        compare(result.reply, "I could not use that draft: Unsupported scope: Nowhere");
    }

    function test_newRulesValidatedAlone() {
        var draft = { scope: "Navigation", actions: [{ type: "RedirectToUrl", url: "no scheme" }] };
        var result = outcome({ rules: [draft] }, validRules(1));
        compare(result.failed, true);
        compare(result.pending, []);
        compare(result.reply, "The generated draft failed validation: "
                + "Rule rule-2 RedirectToUrl action requires an absolute target URL");
    }

    function test_reply_data() {
        var drafts = [logDraft("PageLoad")];
        return [
            { tag: "no result", result: null, reply: unsupported, pending: 0 },
            { tag: "empty rules with a message", result: { message: "Done.", rules: [] },
              reply: unsupported, pending: 0 },
            { tag: "rules that are no list",
              result: { message: "Done.", rules: logDraft("PageLoad") },
              reply: unsupported, pending: 0 },
            { tag: "message trimmed", result: { message: "  Here it is. ", rules: drafts },
              reply: "Here it is.", pending: 1 },
            { tag: "blank message", result: { message: " ", rules: drafts },
              reply: "Rule draft is ready.", pending: 1 }
        ];
    }

    function test_reply(data) {
        var result = outcome(data.result);
        compare(result.failed, false);
        compare(result.reply, data.reply);
        compare(result.pending.length, data.pending);
    }

    function messages(count) {
        var list = [];
        for (var i = 0; i < count; ++i)
            list.push({ role: i % 2 ? "user" : "assistant", text: "message " + i });
        return list;
    }

    function test_historyLength_data() {
        return [
            { tag: "none", count: 0, first: -1, length: 0 },
            { tag: "short", count: 3, first: 0, length: 3 },
            { tag: "eight", count: 8, first: 0, length: 8 },
            { tag: "longer", count: 11, first: 3, length: 8 }
        ];
    }

    function test_historyLength(data) {
        var history = Drafts.assistantConversationHistory(messages(data.count));
        compare(history.length, data.length);
        if (data.length > 0) {
            compare(history[0].content, "message " + data.first);
            compare(history[data.length - 1].content, "message " + (data.count - 1));
        }
    }

    function test_historyElements() {
        var drafts = [logDraft("PageLoad")];
        var conversation = [
            { role: "assistant", text: "Describe it.", rule_drafts: [] },
            { role: "user", text: "Log page loads" },
            { role: "system", text: "Rule draft is ready.", rule_drafts: drafts }
        ];
        var history = Drafts.assistantConversationHistory(conversation);
        sameJson(history, [
            { role: "assistant", content: "Describe it." },
            { role: "user", content: "Log page loads" },
            { role: "assistant", content: "Rule draft is ready.", rule_drafts: drafts }
        ]);
        history[2].rule_drafts[0].scope = "Changed";
        compare(drafts[0].scope, "PageLoad");
    }

    function test_additionAppendsCopies() {
        var rules = validRules(1);
        var pending = [manager.defaultRule(rules), manager.defaultRule(validRules(2))];
        var addition = Drafts.assistantAdditionCandidates(rules, pending, manager);
        verify(addition.ok, addition.message);
        compare(addition.rules.map(function (rule) { return rule.id; }),
                ["rule-1", "rule-2", "rule-3"]);
        verify(addition.rules[0] === rules[0]);
        verify(addition.rules[1] !== pending[0]);
        compare(rules.length, 1);
        compare(addition.message, "Rules added to the current file: 2");
        compare(addition.status, "Generated rules added: 2");
    }

    // The list may have changed since the drafts arrived: a hand-made id clash.
    function test_additionRevalidatesTheWholeList() {
        var rules = validRules(1);
        var pending = [manager.defaultRule([])];
        var addition = Drafts.assistantAdditionCandidates(rules, pending, manager);
        compare(addition.ok, false);
        verify(addition.rules === rules);
        compare(addition.message,
                "The generated draft could not be added: Duplicate rule id: rule-1");
    }
}
