import QtQuick
import QtTest
import "qrc:/rules/ruleassistantanalysis.js" as Analysis

TestCase {
    name: "RuleAssistantAnalysis"

    readonly property var manager: ruleFiles.backend("analysis/rules.json", "Rule Manager")

    // Stand-ins for the view's catalogues: the option definitions of the
    // types used here and the fields of the scopes used here, as the view
    // defines them (Fetch: a few of its fields only).
    readonly property var severities: ["info", "low", "medium", "high", "critical"]
    readonly property var cooldownOption: ({ key: "cooldown_seconds", label: "Cooldown (seconds)",
                                             kind: "number", defaultValue: 0, minimum: 0,
                                             maximum: 2147483647 })
    readonly property var optionDefinitions: ({
        "Block": [
            { key: "reason", label: "Reason", kind: "string", defaultValue: "" },
            { key: "message", label: "User message", kind: "string", defaultValue: "" }
        ],
        "Log": [
            { key: "level", label: "Level", kind: "enum", defaultValue: "info",
              values: ["debug", "info", "warning", "error"] },
            { key: "message", label: "Message", kind: "string", defaultValue: "" },
            { key: "include_context", label: "Include context", kind: "boolean",
              defaultValue: true },
            cooldownOption
        ],
        "TakeScreenshot": [
            { key: "format", label: "Format", kind: "enum", defaultValue: "png",
              values: ["png", "jpg"] },
            cooldownOption
        ],
        "Alert": [
            { key: "severity", label: "Severity", kind: "enum", defaultValue: "info",
              values: severities },
            { key: "message", label: "Message", kind: "string", defaultValue: "" },
            cooldownOption
        ],
        "CreateEvent": [
            { key: "name", label: "Name", kind: "string", defaultValue: "rule.match",
              required: true },
            { key: "severity", label: "Severity", kind: "enum", defaultValue: "info",
              values: severities },
            { key: "description", label: "Description", kind: "string", defaultValue: "" },
            { key: "include_context", label: "Include context", kind: "boolean",
              defaultValue: false },
            cooldownOption
        ],
        "RedirectToUrl": [
            { key: "url", label: "Target URL", kind: "string",
              defaultValue: "https://example.invalid/", required: true },
            { key: "preserve_query", label: "Preserve query", kind: "boolean",
              defaultValue: false }
        ]
    })
    readonly property var scopeFields: ({
        "Navigation": ["page_domain", "navigation_from_url", "navigation_to_url", "navigation_type",
                       "navigation_is_redirect"],
        "Request": ["page_domain", "request_url", "request_method", "request_headers",
                    "request_body", "request_content_type", "request_user_agent",
                    "request_referer", "request_authorization", "request_cookie",
                    "request_cache_control", "request_x_request_id", "remote_hostname",
                    "remote_ip", "has_body"],
        "CookieAccess": ["request_cookie", "cookie_name", "cookie_value", "cookie_domain",
                         "cookie_path", "cookie_secure", "cookie_same_site", "cookie_operation"],
        "PermissionRequest": ["permission_name", "permission_origin"],
        "Console": ["page_title", "page_url", "console_level", "console_message",
                    "console_source", "console_line"],
        "Fetch": ["request_url", "has_body", "response_status_code", "response_body"]
    })
    readonly property var fieldTypes: ({
        "navigation_is_redirect": "boolean", "has_body": "boolean", "cookie_secure": "boolean",
        "console_line": "number", "response_status_code": "number", "permission_name": "enum"
    })
    readonly property var permissionNames: [
        "MediaAudioCapture", "MediaVideoCapture", "MediaAudioVideoCapture", "DesktopVideoCapture",
        "DesktopAudioVideoCapture", "MouseLock", "Notifications", "Geolocation",
        "ClipboardReadWrite", "LocalFontsAccess", "Unsupported"
    ]
    readonly property var operatorsByType: ({
        "string": ["Contains", "Does not contain", "Equals", "Not equals", "Starts with",
                   "Ends with", "Regex"],
        "number": ["Equals", "Not equals", "Greater than", "Greater or equal", "Less than",
                   "Less or equal", "In", "Not in"],
        "boolean": ["Is true", "Is false"],
        "enum": ["Equals", "Not equals"]
    })

    function actionOptionDefinitions(type) {
        return optionDefinitions[type] || [];
    }

    function defaultActionForType(type) {
        var action = { "type": type };
        var definitions = actionOptionDefinitions(type);
        for (var i = 0; i < definitions.length; ++i)
            action[definitions[i].key] = definitions[i].defaultValue;
        return action;
    }

    function viewCatalogues() {
        return {
            scopeNames: manager.scopeNames(),
            supportedPropertiesForScope: function (scope) { return scopeFields[scope] || []; },
            conditionFieldType: function (field) { return fieldTypes[field] || "string"; },
            conditionFieldValues: function (field) {
                return field === "permission_name" ? permissionNames : [];
            },
            operatorsByType: operatorsByType,
            actionOptionDefinitions: actionOptionDefinitions
        };
    }

    function catalog(request) {
        return Analysis.assistantCapabilityCatalog(request, manager, viewCatalogues());
    }

    function navigationDraft(name, domain, actions) {
        return { "message": "Rule draft is ready.", "rules": [{
            "name": name + " on " + domain, "priority": 100, "scope": "Navigation",
            "domain": "*." + domain, "url": "*", "condition_mode": "all", "conditions": [],
            "actions": actions }] };
    }

    // The fast path's actions, keys in the order of their default actions.
    function blockAction(domain) {
        return { "type": "Block", "reason": "Access to " + domain + " blocked", "message": "" };
    }

    function alertAction(domain, cooldown) {
        return { "type": "Alert", "severity": "info",
                 "message": "Access to " + domain + " detected", "cooldown_seconds": cooldown };
    }

    function test_normalizedRequest_data() {
        return [
            { tag: "trimmed, lower case", request: "  BLOCK Access\tTo ",
              text: "block access\tto" },
            { tag: "Lithuanian letters", request: "Užblokuok SVETAINĘ ąčęėįšųūž",
              text: "uzblokuok svetaine aceeisuuz" },
            { tag: "nothing", request: null, text: "" },
            { tag: "not text", request: 42, text: "42" }
        ];
    }

    function test_normalizedRequest(data) {
        compare(Analysis.assistantNormalizedRequest(data.request), data.text);
    }

    function test_analysis_data() {
        var nav = ["Navigation"];
        var both = ["TranslateBeforeUpload", "TranslateOnReceive"];
        var bodies = ["RequestBody", "ResponseBody"];
        return [
            { tag: "one word", request: "block", actions: ["Block"], scopes: [], domain: "",
              cooldown: 0, intent: false, draft: null },
            { tag: "blank", request: "   ", actions: [], scopes: [], domain: "", cooldown: 0,
              intent: false, draft: null },
            { tag: "no action", request: "Watch access to example.com", actions: [], scopes: nav,
              domain: "example.com", cooldown: 0, intent: false, draft: null },
            { tag: "block a domain", request: "Block access to example.com.", actions: ["Block"],
              scopes: nav, domain: "example.com", cooldown: 0, intent: true,
              draft: navigationDraft("Block", "example.com", [blockAction("example.com")]) },
            { tag: "block a domain, Lithuanian",
              request: "Užblokuok prieigą prie svetainės example.lt.", actions: ["Block"],
              scopes: nav, domain: "example.lt", cooldown: 0, intent: true,
              draft: navigationDraft("Block", "example.lt", [blockAction("example.lt")]) },
            { tag: "two actions, www", request: "Block and log access to www.example.org",
              actions: ["Block", "Log"], scopes: nav, domain: "example.org", cooldown: 0,
              intent: true, draft: navigationDraft("Actions", "example.org", [
                  blockAction("example.org"),
                  { "type": "Log", "level": "info", "message": "Access to example.org detected",
                    "include_context": true, "cooldown_seconds": 0 }]) },
            { tag: "list order, not word order", request: "Log and block access to example.org",
              actions: ["Block", "Log"], scopes: nav, domain: "example.org", cooldown: 0,
              intent: true, draft: navigationDraft("Actions", "example.org", [
                  blockAction("example.org"),
                  { "type": "Log", "level": "info", "message": "Access to example.org detected",
                    "include_context": true, "cooldown_seconds": 0 }]) },
            { tag: "cooldown in seconds",
              request: "Alert on access to example.com with a cooldown of 30 s",
              actions: ["Alert"], scopes: nav, domain: "example.com", cooldown: 30, intent: true,
              draft: navigationDraft("Alert", "example.com", [alertAction("example.com", 30)]) },
            { tag: "cooldown in minutes",
              request: "Alert on access to example.com with a cooldown of 5 minutes",
              actions: ["Alert"], scopes: nav, domain: "example.com", cooldown: 0, intent: true,
              draft: navigationDraft("Alert", "example.com", [alertAction("example.com", 0)]) },
            { tag: "seconds without a cooldown word",
              request: "Alert on access to example.com in 30 s",
              actions: ["Alert"], scopes: nav, domain: "example.com", cooldown: 0, intent: true,
              draft: navigationDraft("Alert", "example.com", [alertAction("example.com", 0)]) },
            { tag: "alert with cooldown, Lithuanian",
              request: "Pranešk apie svetainę example.lt kas 10 sekundžių", actions: ["Alert"],
              scopes: nav, domain: "example.lt", cooldown: 10, intent: true,
              draft: navigationDraft("Alert", "example.lt", [alertAction("example.lt", 10)]) },
            { tag: "event on a bare host",
              request: "Create an event when someone visits example.com",
              actions: ["CreateEvent"], scopes: nav, domain: "example.com", cooldown: 0,
              intent: true, draft: navigationDraft("CreateEvent", "example.com", [
                  { "type": "CreateEvent", "name": "navigation.domain", "severity": "info",
                    "description": "Access to example.com detected", "include_context": false,
                    "cooldown_seconds": 0 }]) },
            { tag: "screenshot of a host with a path",
              request: "Take a screenshot when example.com/login opens",
              actions: ["TakeScreenshot"], scopes: nav, domain: "example.com", cooldown: 0,
              intent: true, draft: navigationDraft("TakeScreenshot", "example.com", [
                  { "type": "TakeScreenshot", "format": "png", "cooldown_seconds": 0 }]) },
            { tag: "host before a comma", request: "Take a screenshot of example.com, please",
              actions: ["TakeScreenshot"], scopes: [], domain: "example.com", cooldown: 0,
              intent: true, draft: null },
            { tag: "redirect", request: "Redirect visitors of example.com to example.org",
              actions: ["RedirectToUrl"], scopes: nav, domain: "example.com", cooldown: 0,
              intent: true, draft: null },
            { tag: "send ... to", request: "Send an alert to the team when example.com opens",
              actions: ["RedirectToUrl", "Alert"], scopes: nav, domain: "example.com",
              cooldown: 0, intent: true, draft: null },
            { tag: "cookie access", request: "Alert on cookie access to example.com",
              actions: ["Alert"], scopes: ["Navigation", "CookieAccess"], domain: "example.com",
              cooldown: 0, intent: true, draft: null },
            { tag: "page load", request: "Capture a snapshot when the page loads on example.com",
              actions: ["TakeScreenshot"], scopes: ["PageLoad"], domain: "example.com",
              cooldown: 0, intent: true, draft: null },
            { tag: "replace in the request body", request: "Replace a word in the request body",
              actions: both, scopes: bodies, domain: "", cooldown: 0, intent: true, draft: null },
            { tag: "mask outgoing", request: "Mask the password in outgoing requests",
              actions: ["TranslateBeforeUpload"], scopes: ["Request", "RequestBody"], domain: "",
              cooldown: 0, intent: true, draft: null },
            { tag: "redact incoming", request: "Redact card numbers in incoming data",
              actions: ["TranslateOnReceive"], scopes: ["Response", "ResponseBody"], domain: "",
              cooldown: 0, intent: true, draft: null },
            { tag: "atsiunc is both sides", request: "Pakeisk žodį atsiunčiamame turinyje",
              actions: both, scopes: bodies, domain: "", cooldown: 0, intent: true, draft: null },
            { tag: "siunc is the upload side", request: "Pakeisk žodį siunčiamame turinyje",
              actions: ["TranslateBeforeUpload"], scopes: ["RequestBody"], domain: "", cooldown: 0,
              intent: true, draft: null },
            { tag: "narrow scopes keep Request out",
              request: "Warn when an xhr or fetch request is sent", actions: ["Alert"],
              scopes: ["XHR", "Fetch"], domain: "", cooldown: 0, intent: true, draft: null },
            { tag: "console errors", request: "Log console error messages", actions: ["Log"],
              scopes: ["Console", "Error"], domain: "", cooldown: 0, intent: true, draft: null },
            { tag: "don't allow a file upload", request: "Don't allow uploading a file",
              actions: ["Block"], scopes: ["FileUpload"], domain: "", cooldown: 0, intent: true,
              draft: null },
            { tag: "a decimal counts as a domain", request: "Alert with a cooldown of 1.5 seconds",
              actions: ["Alert"], scopes: [], domain: "1.5", cooldown: 5, intent: true,
              draft: null }
        ];
    }

    function test_analysis(data) {
        var actions = Analysis.assistantRequestedActionTypes(data.request);
        compare(actions, data.actions);
        compare(Analysis.assistantLikelyScopes(data.request, actions), data.scopes);
        compare(Analysis.assistantDomainFromRequest(data.request), data.domain);
        compare(Analysis.assistantRequestedCooldownSeconds(data.request), data.cooldown);
        compare(Analysis.assistantRequestHasActionIntent(data.request), data.intent);
        var result = Analysis.assistantFastDomainResult(data.request, manager,
                                                        defaultActionForType);
        // Text comparison: the draft's key order is what the view shows and stores.
        compare(JSON.stringify(result), JSON.stringify(data.draft));
    }

    function test_unsupportedMessageOffersAWorkingExample() {
        var message = Analysis.assistantUnsupportedRequestMessage();
        var lead = "I could not understand that as a supported XAPT rule. No changes were made. "
            + "Try, for example: \"";
        compare(message.indexOf(lead), 0);
        compare(message.charAt(message.length - 1), "\"");
        var example = message.substring(lead.length, message.length - 1);
        verify(example.indexOf("Block access to ") === 0, example);
        compare(example.charAt(example.length - 1), ".");
        var result = Analysis.assistantFastDomainResult(example, manager, defaultActionForType);
        verify(result !== null, example);
        compare(result.rules[0].actions[0].type, "Block");
    }

    function test_filteredActions_data() {
        return [
            { tag: "nothing requested", requested: [], offered: ["Block", "Log", "Alert"] },
            { tag: "no request list", requested: undefined, offered: ["Block", "Log", "Alert"] },
            { tag: "names keep their order", requested: ["Alert", "Block"],
              offered: ["Block", "Alert"] },
            { tag: "nothing requested is offered", requested: ["TakeScreenshot"], offered: [] }
        ];
    }

    function test_filteredActions(data) {
        compare(Analysis.assistantFilteredActions(["Block", "Log", "Block", "Alert"],
                                                  data.requested), data.offered);
    }

    function test_appendUnique() {
        var list = ["Block"];
        Analysis.assistantAppendUnique(list, "Log");
        Analysis.assistantAppendUnique(list, "Block");
        compare(list, ["Block", "Log"]);
    }

    function test_actionCatalogDefinition_data() {
        return [
            { tag: "schema order, not definition order", type: "CreateEvent", entry: {
                "json_shape": { "type": "CreateEvent", "include_context": false,
                                "cooldown_seconds": 0, "severity": "info", "name": "rule.match",
                                "description": "" },
                "fields": {
                    "include_context": { "type": "boolean", "required": false, "default": false },
                    "cooldown_seconds": { "type": "number", "required": false, "default": 0 },
                    "severity": { "type": "enum", "required": false, "default": "info",
                                  "values": severities },
                    "name": { "type": "string", "required": true, "default": "rule.match" },
                    "description": { "type": "string", "required": false, "default": "" } } } },
            { tag: "required URL", type: "RedirectToUrl", entry: {
                "json_shape": { "type": "RedirectToUrl", "url": "https://example.invalid/",
                                "preserve_query": false },
                "fields": {
                    "url": { "type": "string", "required": true,
                             "default": "https://example.invalid/" },
                    "preserve_query": { "type": "boolean", "required": false,
                                        "default": false } } } },
            { tag: "no options", type: "Unknown",
              entry: { "json_shape": { "type": "Unknown" }, "fields": {} } }
        ];
    }

    function test_actionCatalogDefinition(data) {
        compare(JSON.stringify(Analysis.assistantActionCatalogDefinition(
                    data.type, actionOptionDefinitions)), JSON.stringify(data.entry));
    }

    // One whole catalogue as the generator receives it, keys in order.
    function test_catalogOfOneActionAndScope() {
        var line = function (name, type) {
            return { "name": name, "type": type, "actions": ["Log"] };
        };
        var expected = {
            "version": 1,
            "operators_by_type": operatorsByType,
            "actions": { "Log": {
                "json_shape": { "type": "Log", "message": "", "level": "info",
                                "include_context": true, "cooldown_seconds": 0 },
                "fields": {
                    "message": { "type": "string", "required": false, "default": "" },
                    "level": { "type": "enum", "required": false, "default": "info",
                               "values": ["debug", "info", "warning", "error"] },
                    "include_context": { "type": "boolean", "required": false, "default": true },
                    "cooldown_seconds": { "type": "number", "required": false, "default": 0 } } } },
            "scopes": [{
                "name": "Console", "direction": "Both", "actions_without_conditions": ["Log"],
                "properties": [line("page_title", "string"), line("page_url", "string"),
                               line("console_level", "string"), line("console_message", "string"),
                               line("console_source", "string"), line("console_line", "number")]
            }]
        };
        compare(JSON.stringify(catalog("Log console messages")), JSON.stringify(expected));
    }

    function test_catalogNarrowing_data() {
        var all = ["Block", "RedirectToUrl", "CreateEvent", "TakeScreenshot", "Alert",
                   "TranslateBeforeUpload", "TranslateOnReceive", "Log"];
        var always = ["CreateEvent", "TakeScreenshot", "Alert", "Log"];
        var blocking = ["PageLoad", "Navigation", "FormSubmit", "Request", "RequestHeader",
                        "RequestBody", "Response", "ResponseHeader", "ResponseBody",
                        "ScriptDownload", "FileDownload", "PermissionRequest", "Fetch"];
        var every = ["PageContext", "PageLoad", "Navigation", "Click", "FormSubmit", "Request",
                     "RequestHeader", "RequestBody", "Response", "ResponseHeader", "ResponseBody",
                     "DOMMutation", "ScriptDownload", "CookieAccess", "StorageAccess",
                     "FileUpload", "FileDownload", "PermissionRequest", "PermissionResponse",
                     "XHR", "Fetch", "Console", "Error"];
        var both = ["TranslateBeforeUpload", "TranslateOnReceive"];
        return [
            { tag: "redirect keeps the redirect fields", request: "Redirect outgoing requests",
              actions: ["RedirectToUrl"], scopes: ["Request"], scope: "Request",
              direction: "Outbound", without: ["RedirectToUrl"],
              properties: { "request_url": ["RedirectToUrl"], "remote_hostname": ["RedirectToUrl"],
                            "remote_ip": ["RedirectToUrl"] } },
            { tag: "a scope without the action is left out", request: "Block cookie access",
              actions: ["Block"], scopes: ["Navigation"], scope: "Navigation", direction: "Both",
              without: ["Block"],
              properties: { "page_domain": ["Block"], "navigation_from_url": ["Block"],
                            "navigation_to_url": ["Block"], "navigation_type": ["Block"],
                            "navigation_is_redirect": ["Block"] } },
            { tag: "no action requested offers all", request: "Watch cookie access",
              actions: all, scopes: ["Navigation", "CookieAccess"], scope: "CookieAccess",
              direction: "Both", without: always,
              properties: { "request_cookie": always, "cookie_name": always,
                            "cookie_value": always, "cookie_domain": always, "cookie_path": always,
                            "cookie_secure": always, "cookie_same_site": always,
                            "cookie_operation": always } },
            { tag: "translation per field", request: "Replace text in fetch responses",
              actions: both, scopes: ["Fetch", "RequestBody", "ResponseBody"], scope: "Fetch",
              direction: "Outbound", without: both,
              properties: { "request_url": both, "has_body": both,
                            "response_status_code": ["TranslateOnReceive"],
                            "response_body": ["TranslateOnReceive"] } },
            { tag: "no likely scope: the scopes with the action", request: "Block everything now",
              actions: ["Block"], scopes: blocking, scope: "PermissionRequest",
              direction: "Outbound", without: ["Block"],
              properties: { "permission_name": ["Block"], "permission_origin": ["Block"] } },
            { tag: "no likely scope: every scope", request: "Log everything now",
              actions: ["Log"], scopes: every, scope: "Navigation",
              direction: "Both", without: ["Log"],
              properties: { "page_domain": ["Log"], "navigation_from_url": ["Log"],
                            "navigation_to_url": ["Log"], "navigation_type": ["Log"],
                            "navigation_is_redirect": ["Log"] } }
        ];
    }

    function test_catalogNarrowing(data) {
        var result = catalog(data.request);
        compare(Object.keys(result.actions), data.actions);
        compare(result.scopes.map(function (entry) { return entry.name; }), data.scopes);
        var entry = result.scopes.filter(function (e) { return e.name === data.scope; })[0];
        compare(entry.direction, data.direction);
        compare(entry.actions_without_conditions, data.without);
        var properties = {};
        entry.properties.forEach(function (p) { properties[p.name] = p.actions; });
        compare(JSON.stringify(properties), JSON.stringify(data.properties));
    }

    function test_catalogPropertyValues() {
        var entry = catalog("Block permission requests").scopes[0];
        compare(entry.name, "PermissionRequest");
        compare(JSON.stringify(entry.properties), JSON.stringify([
            { "name": "permission_name", "type": "enum", "actions": ["Block"],
              "values": permissionNames },
            { "name": "permission_origin", "type": "string", "actions": ["Block"] }]));
    }
}
