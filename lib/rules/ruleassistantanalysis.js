.pragma library
.import "rulehelpers.js" as Helpers

// The rule assistant's own reading of a request before any generator is
// asked: the actions, scopes, domain and cooldown it names, the draft it can
// make alone for a request about one domain, and the capability catalogue
// sent with every other request. Every pattern is tested on the normalised
// request, which is why the Lithuanian stems carry no diacritics.
//
// assistantNormalizedRequest(request) -> text trimmed, lower case, combining marks removed
// assistantRequestedActionTypes(request) -> action names, in the fixed order of the tests
// assistantRequestHasActionIntent(request) -> bool: at least two words and an action asked for
// assistantLikelyScopes(request, requestedTypes) -> scope names, in the fixed order of the tests
// assistantDomainFromRequest(request) -> the first dotted host name without "www.", or ""
// assistantRequestedCooldownSeconds(request) -> whole seconds, 0 when none is named
// assistantFastDomainResult(request, manager, defaultActionForType)
//     -> {"message", "rules": [one Navigation draft]} or null when the generator must answer
// assistantFilteredActions(names, requestedTypes) -> the names as text, each once, kept when
//     nothing was requested or when requested
// assistantActionCatalogDefinition(type, actionOptionDefinitions) -> {"json_shape", "fields"}
// assistantCapabilityCatalog(request, manager, view) -> {"version", "operators_by_type",
//     "actions", "scopes"}; view holds what the view's catalogues give:
//     scopeNames (list), supportedPropertiesForScope(scope), conditionFieldType(field),
//     conditionFieldValues(field), operatorsByType ({string, number, boolean, enum}) and
//     actionOptionDefinitions(type)
// assistantUnsupportedRequestMessage() -> the refusal, with an example request
// assistantAppendUnique(list, value) -> nothing; appends value unless the list holds it

var actionPatterns = [
    { type: "Block", pattern: new RegExp("\\bblock|\\bprevent|\\bdeny|\\bforbid|\\bdisallow"
        + "|\\bstop\\b|do not allow|don't allow|bloku|neleis|draus|sustab") },
    { type: "RedirectToUrl", pattern: /\bredirect|\breroute|\bsend\b.*\bto\b|nukreip/ },
    { type: "Log", pattern: /\blog\b|\brecord\b|registru|logink/ },
    { type: "CreateEvent", pattern: new RegExp("\\bcreate(?:\\s+\\w+){0,3}\\s+event\\b"
        + "|\\bemit(?:\\s+\\w+){0,2}\\s+event\\b|sukurk.*ivyk") },
    { type: "TakeScreenshot",
      pattern: /\bscreenshot\b|screen shot|\bcapture\b|\bsnapshot\b|ekrano|nuotrauk/ },
    { type: "Alert", pattern: /\balert\b|\bnotify\b|\bwarn\b|ispe|pranes/ }
];

var translatePattern = /\btranslate\b|\breplace\b|\bredact\b|\bmask\b|versk|pakeis|masku/;
var beforeUploadPattern =
    /\bupload|before upload|\boutgoing\b|\bbefore sending\b|\bsent\b|ikel|siunc/;
var onReceivePattern =
    /\bon receive|\breceiv|\bincoming\b|\bresponse\b|\bdownload|gaun|atsiunc/;

var scopePatterns = [
    { scope: "PageContext", pattern: /page\s*context|viewport|scroll/ },
    { scope: "PageLoad", pattern: new RegExp("page\\s*load|document\\s*load|loaded\\s+page"
        + "|page\\s+title|page\\s+status|page\\s+content\\s*type") },
    { scope: "Navigation", pattern: new RegExp("\\bnavigat|\\baccess\\b|\\bvisit\\b|\\bwebsite\\b"
        + "|\\bsite\\b|\\bdomain\\b|\\bbrowse\\b|\\bgo\\s+to\\b|navigu|atidaryk.*puslap|svetain") },
    { scope: "Click", pattern: /\bclick|\bbutton\b|paspaud/ },
    { scope: "FormSubmit", pattern: /\bform\b|\bsubmit|forma|pateik/ },
    { scope: "RequestHeader", pattern: /request\s*header|uzklaus.*antrast/ },
    { scope: "ResponseHeader", pattern: /response\s*header|atsak.*antrast/ },
    { scope: "RequestBody", pattern: /request\s*body|request\s*payload|uzklaus.*turin/ },
    { scope: "ResponseBody", pattern: /response\s*body|response\s*content|atsak.*turin/ },
    { scope: "DOMMutation", pattern: /\bdom\b|mutation|element.*change/ },
    { scope: "ScriptDownload",
      pattern: /script\s*download|javascript\s*(?:file|resource)|\bscript\b/ },
    { scope: "CookieAccess", pattern: /\bcookie|sausainiuk/ },
    { scope: "StorageAccess", pattern: /local\s*storage|session\s*storage|\bstorage\b|saugykl/ },
    { scope: "FileUpload", pattern: /file\s*upload|upload(?:ed|ing)?\s+(?:a\s+)?file|ikel.*fail/ },
    { scope: "FileDownload",
      pattern: /file\s*download|download(?:ed|ing)?\s+(?:a\s+)?file|atsisiun.*fail/ },
    { scope: "PermissionRequest", pattern: /permission\s*request|pras.*leidim/ },
    { scope: "PermissionResponse", pattern: /permission\s*response|leidim.*atsak/ },
    { scope: "XHR", pattern: /\bxhr\b/ },
    { scope: "Fetch", pattern: /\bfetch\b/ },
    { scope: "Console", pattern: /\bconsole\b/ },
    { scope: "Error", pattern: /\berror\b|\bexception\b|klaid/ }
];

// Broad scopes, only when no narrower scope of the same side was found; a
// translation with no scope of its side gets the body scope of that side.
var fallbackScopes = [
    { scope: "Request", pattern: /\brequest\b|\boutgoing\b|uzklaus/,
      unless: ["RequestHeader", "RequestBody", "XHR", "Fetch", "FileUpload"] },
    { scope: "Response", pattern: /\bresponse\b|\bincoming\b|atsak/,
      unless: ["ResponseHeader", "ResponseBody", "XHR", "Fetch", "FileDownload"] },
    { scope: "RequestBody", action: "TranslateBeforeUpload",
      unless: ["RequestBody", "FileUpload"] },
    { scope: "ResponseBody", action: "TranslateOnReceive",
      unless: ["ResponseBody", "FileDownload"] }
];

// A host name followed by a slash, a colon, white space or the end: a full
// stop or comma after it does not count.
var bareHostPattern = /(?:https?:\/\/)?(?:[a-z0-9-]+\.)+[a-z]{2,}(?:[\/:\s]|$)/;
var domainPattern = /\b(?:www\.)?[a-z0-9-]+(?:\.[a-z0-9-]+)+\b/;
var cooldownWordPattern = /cool\s*down|cool\s*off|cooldown|sekund/;
var cooldownSecondsPattern = /\b(\d+)\s*(?:seconds?|secs?|s\b|sek)/;

var schemaOptionKeys = ["reason", "message", "level", "include_context", "cooldown_seconds",
                        "format", "severity", "name", "description", "url", "preserve_query",
                        "mode", "pattern", "replacement", "case_sensitive"];

var operatorTypes = ["string", "number", "boolean", "enum"];

// Actions that need more than the domain (a target URL, a pattern) are left
// to the generator.
var slowActionTypes = ["RedirectToUrl", "TranslateBeforeUpload", "TranslateOnReceive"];

// Kept in English on purpose: the example is a request the analysis reads.
var exampleRequest = "Block access to example.com.";

function assistantAppendUnique(list, value) {
    if (!Helpers.arrayContains(list, value))
        list.push(value);
}

function assistantNormalizedRequest(request) {
    var text = (request === undefined || request === null) ? "" : String(request);
    text = text.trim().toLowerCase();
    if (typeof text.normalize !== "function")
        return text;
    return text.normalize("NFD").replace(/[\u0300-\u036f]/g, "");
}

function translateActionTypes(text) {
    if (!translatePattern.test(text))
        return [];
    var beforeUpload = beforeUploadPattern.test(text);
    var onReceive = onReceivePattern.test(text);
    var types = [];
    if (beforeUpload || !onReceive)
        types.push("TranslateBeforeUpload");
    if (onReceive || !beforeUpload)
        types.push("TranslateOnReceive");
    return types;
}

function assistantRequestedActionTypes(request) {
    var text = assistantNormalizedRequest(request);
    var types = [];
    for (var i = 0; i < actionPatterns.length; ++i) {
        if (actionPatterns[i].pattern.test(text))
            assistantAppendUnique(types, actionPatterns[i].type);
    }
    return types.concat(translateActionTypes(text));
}

function assistantRequestHasActionIntent(request) {
    var text = assistantNormalizedRequest(request);
    if (text === "" || text.split(/\s+/).length < 2)
        return false;
    return assistantRequestedActionTypes(request).length > 0;
}

function fallbackApplies(rule, text, requestedTypes, scopes) {
    for (var i = 0; i < rule.unless.length; ++i) {
        if (Helpers.arrayContains(scopes, rule.unless[i]))
            return false;
    }
    if (rule.pattern)
        return rule.pattern.test(text);
    return Helpers.arrayContains(requestedTypes, rule.action);
}

function assistantLikelyScopes(request, requestedTypes) {
    var text = assistantNormalizedRequest(request);
    var scopes = [];
    var i;
    for (i = 0; i < scopePatterns.length; ++i) {
        if (scopePatterns[i].pattern.test(text))
            assistantAppendUnique(scopes, scopePatterns[i].scope);
    }
    for (i = 0; i < fallbackScopes.length; ++i) {
        if (fallbackApplies(fallbackScopes[i], text, requestedTypes || [], scopes))
            assistantAppendUnique(scopes, fallbackScopes[i].scope);
    }
    if (scopes.length === 0 && bareHostPattern.test(text))
        scopes.push("Navigation");
    return scopes;
}

function assistantDomainFromRequest(request) {
    var match = domainPattern.exec(assistantNormalizedRequest(request));
    return match ? match[0].replace(/^www\./, "") : "";
}

function assistantRequestedCooldownSeconds(request) {
    var text = assistantNormalizedRequest(request);
    if (!cooldownWordPattern.test(text))
        return 0;
    var match = cooldownSecondsPattern.exec(text);
    return match ? parseInt(match[1], 10) : 0;
}

// The texts set here are rule data, not user-interface text: never translated.
function fastDomainAction(type, domain, cooldown, defaultActionForType) {
    var action = Helpers.clone(defaultActionForType(type));
    var detected = "Access to " + domain + " detected";
    if (type === "Alert" || type === "Log")
        action.message = detected;
    if (type === "CreateEvent") {
        action.name = "navigation.domain";
        action.description = detected;
    }
    if (type === "Block")
        action.reason = "Access to " + domain + " blocked";
    if (action.hasOwnProperty("cooldown_seconds"))
        action.cooldown_seconds = cooldown;
    return action;
}

function fastDomainActions(types, domain, cooldown, allowed, defaultActionForType) {
    var actions = [];
    for (var i = 0; i < types.length; ++i) {
        if (Helpers.arrayContains(slowActionTypes, types[i])
                || !Helpers.arrayContains(allowed, types[i]))
            return null;
        actions.push(fastDomainAction(types[i], domain, cooldown, defaultActionForType));
    }
    return actions;
}

function textList(list) {
    var texts = [];
    for (var i = 0; list && i < list.length; ++i)
        texts.push(String(list[i]));
    return texts;
}

function assistantFastDomainResult(request, manager, defaultActionForType) {
    var domain = assistantDomainFromRequest(request);
    var types = assistantRequestedActionTypes(request);
    var scopes = assistantLikelyScopes(request, types);
    if (domain === "" || types.length === 0 || scopes.length !== 1 || scopes[0] !== "Navigation")
        return null;
    var actions = fastDomainActions(types, domain, assistantRequestedCooldownSeconds(request),
                                    textList(manager.actionNamesForScope("Navigation")),
                                    defaultActionForType);
    if (actions === null)
        return null;
    return {
        "message": qsTranslate("RuleManagerView", "Rule draft is ready."),
        "rules": [{
            "name": (types.length === 1 ? types[0] : "Actions") + " on " + domain,
            "priority": 100,
            "scope": "Navigation",
            "domain": "*." + domain,
            "url": "*",
            "condition_mode": "all",
            "conditions": [],
            "actions": actions
        }]
    };
}

function assistantFilteredActions(names, requestedTypes) {
    var offered = [];
    var all = !requestedTypes || requestedTypes.length === 0;
    var texts = textList(names);
    for (var i = 0; i < texts.length; ++i) {
        if (all || Helpers.arrayContains(requestedTypes, texts[i]))
            assistantAppendUnique(offered, texts[i]);
    }
    return offered;
}

function optionDefinitionsByKey(definitions) {
    var byKey = {};
    for (var i = 0; definitions && i < definitions.length; ++i)
        byKey[definitions[i].key] = definitions[i];
    return byKey;
}

function optionCatalogField(definition) {
    var field = {
        "type": definition.kind,
        "required": definition.required === true,
        "default": Helpers.clone(definition.defaultValue)
    };
    if (definition.values && definition.values.length > 0)
        field.values = textList(definition.values);
    return field;
}

function assistantActionCatalogDefinition(type, actionOptionDefinitions) {
    var byKey = optionDefinitionsByKey(actionOptionDefinitions(type));
    var shape = { "type": type };
    var fields = {};
    for (var i = 0; i < schemaOptionKeys.length; ++i) {
        var definition = byKey[schemaOptionKeys[i]];
        if (!definition)
            continue;
        shape[definition.key] = Helpers.clone(definition.defaultValue);
        fields[definition.key] = optionCatalogField(definition);
    }
    return { "json_shape": shape, "fields": fields };
}

function operatorsCatalog(operatorsByType) {
    var catalog = {};
    for (var i = 0; i < operatorTypes.length; ++i)
        catalog[operatorTypes[i]] = textList(operatorsByType[operatorTypes[i]]);
    return catalog;
}

function propertyCatalogEntry(scope, property, manager, view, requestedTypes) {
    var actions = assistantFilteredActions(
        manager.actionNamesForConditionProperties(scope, [property]), requestedTypes);
    if (actions.length === 0)
        return null;
    var entry = { "name": property, "type": view.conditionFieldType(property), "actions": actions };
    var values = textList(view.conditionFieldValues(property));
    if (values.length > 0)
        entry.values = values;
    return entry;
}

function scopeCatalogEntry(scope, manager, view, requestedTypes) {
    var properties = [];
    var fields = textList(view.supportedPropertiesForScope(scope));
    for (var i = 0; i < fields.length; ++i) {
        var entry = propertyCatalogEntry(scope, fields[i], manager, view, requestedTypes);
        if (entry !== null)
            properties.push(entry);
    }
    var withoutConditions = assistantFilteredActions(manager.actionNamesForScope(scope),
                                                     requestedTypes);
    if (properties.length === 0 && withoutConditions.length === 0)
        return null;
    return {
        "name": scope,
        "direction": String(manager.defaultDirectionForScope(scope)),
        "actions_without_conditions": withoutConditions,
        "properties": properties
    };
}

function assistantCapabilityCatalog(request, manager, view) {
    var requestedTypes = assistantRequestedActionTypes(request);
    var likelyScopes = assistantLikelyScopes(request, requestedTypes);
    var catalog = {
        "version": 1,
        "operators_by_type": operatorsCatalog(view.operatorsByType),
        "actions": {},
        "scopes": []
    };
    var offered = assistantFilteredActions(manager.actionNames(), requestedTypes);
    for (var i = 0; i < offered.length; ++i)
        catalog.actions[offered[i]] = assistantActionCatalogDefinition(
            offered[i], view.actionOptionDefinitions);
    var candidates = likelyScopes.length > 0 ? likelyScopes : textList(view.scopeNames);
    for (var j = 0; j < candidates.length; ++j) {
        var entry = scopeCatalogEntry(candidates[j], manager, view, requestedTypes);
        if (entry !== null)
            catalog.scopes.push(entry);
    }
    return catalog;
}

function assistantUnsupportedRequestMessage() {
    return qsTranslate("RuleManagerView", "I could not understand that as a supported XAPT rule. "
                       + "No changes were made. Try, for example:")
        + " \"" + exampleRequest + "\"";
}
