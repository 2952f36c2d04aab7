.pragma library
.import "rulehelpers.js" as Helpers
.import "ruleconditions.js" as Conditions
.import "ruleactions.js" as Actions

// The rule assistant's pure half: what the generator is told about the
// conversation, and how its drafts become complete, checked rules. The view
// keeps the conversation, the pending rules and the status line; `manager` is
// its RuleManagerBackend and `scopeNames` its scope list.
//
// assistantConversationHistory(messages): the last eight messages (role, text,
//   rule_drafts) as history elements {role, content[, rule_drafts]}.
// assistantConditionsFromRows(rows, mode): rows {field, operator, value}
//   joined into one JsonLogic object ("or" for mode "any", else "and").
// assistantRuleFromDraft(draft, presentRules, manager, scopeNames):
//   {ok: true, rule} or {ok: false, message}; the id is free in presentRules.
// assistantResultOutcome(result, rules, manager, scopeNames, unsupportedMessage):
//   {pending, reply, drafts, failed}: the rules to hold as pending, the reply
//   to append and the drafts it carries (none when failed).
// assistantAdditionCandidates(rules, pending, manager): {ok, rules, message,
//   status}: the list to take over with the assistant message and status
//   text, or ok false, the given rules and the reason.

var historyLength = 8;
var bareHostPattern = /^\b(?:www\.)?[a-z0-9-]+(?:\.[a-z0-9-]+)+\b$/;

function isAbsent(value) {
    return value === undefined || value === null;
}

// Missing and null read as empty text, anything else as its text form.
function textOf(value) {
    return isAbsent(value) ? "" : String(value);
}

function isMap(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value);
}

function refused(message) {
    return { ok: false, message: message };
}

// A new list: the list's elements, then deep copies of the extra ones.
function followedByCopies(list, extra) {
    var joined = [];
    for (var i = 0; i < list.length; ++i)
        joined.push(list[i]);
    for (var j = 0; j < extra.length; ++j)
        joined.push(Helpers.clone(extra[j]));
    return joined;
}

function historyElement(message) {
    var element = {
        role: message.role === "user" ? "user" : "assistant",
        content: message.text
    };
    if (message.rule_drafts && message.rule_drafts.length > 0)
        element.rule_drafts = Helpers.clone(message.rule_drafts);
    return element;
}

function assistantConversationHistory(messages) {
    var history = [];
    for (var i = Math.max(0, messages.length - historyLength); i < messages.length; ++i)
        history.push(historyElement(messages[i]));
    return history;
}

function assistantConditionsFromRows(rows, mode) {
    var expressions = [];
    for (var i = 0; i < rows.length; ++i)
        expressions.push(Conditions.conditionExpression(rows[i]));
    if (expressions.length === 0)
        return {};
    if (expressions.length === 1)
        return expressions[0];
    return mode === "any" ? { "or": expressions } : { "and": expressions };
}

// Infinity reads as a number, but JSON would store it as null.
function isFiniteNumber(text) {
    return isFinite(Number(text));
}

// The value checks of a condition whose operator needs a value.
function conditionValueFailure(property, operator, value) {
    if (value.trim() === "")
        return qsTranslate("RuleManagerView", "%1 needs a condition value.").arg(property);
    var items = [value];
    if (Conditions.conditionListValueRequired(operator)) {
        items = Conditions.splitConditionValues(value);
        if (items.length === 0)
            return qsTranslate("RuleManagerView",
                               "%1 needs at least one comma-separated value.").arg(property);
    }
    var type = Conditions.conditionFieldType(property);
    if (type === "number" && !items.every(isFiniteNumber))
        return qsTranslate("RuleManagerView", "%1 needs a numeric value.").arg(property);
    if (type === "enum" && !Helpers.arrayContains(Conditions.conditionFieldValues(property), value))
        return qsTranslate("RuleManagerView", "%1 is not valid for %2.").arg(value).arg(property);
    return "";
}

function conditionFailure(scope, row) {
    if (!Conditions.conditionFieldSupportedForScope(scope, row.field))
        return qsTranslate("RuleManagerView", "%1 is not supported by %2.")
            .arg(row.field).arg(scope);
    if (!Conditions.conditionOperatorAllowed(row.field, row.operator))
        return qsTranslate("RuleManagerView", "%1 is not valid for %2.")
            .arg(Helpers.operatorLabel(row.operator)).arg(row.field);
    if (!Conditions.conditionValueRequired(row.operator))
        return "";
    return conditionValueFailure(row.field, row.operator, row.value);
}

// The draft's conditions as checked rows: {ok, rows} or {ok: false, message}.
function conditionRowsFromDraft(scope, conditions) {
    if (isAbsent(conditions))
        conditions = [];
    // Dropping conditions that are not a list would widen the rule to every
    // event of its scope.
    if (!Array.isArray(conditions))
        return refused(qsTranslate("RuleManagerView", "The model returned an invalid rule draft."));
    var rows = [];
    for (var i = 0; i < conditions.length; ++i) {
        var condition = isMap(conditions[i]) ? conditions[i] : {};
        var row = {
            field: textOf(condition.property),
            operator: textOf(condition.operator),
            value: textOf(condition.value)
        };
        var failure = conditionFailure(scope, row);
        if (failure !== "")
            return refused(failure);
        rows.push(row);
    }
    return { ok: true, rows: rows };
}

function allowedActionNames(scope, rows, manager) {
    if (rows.length === 0)
        return manager.actionNamesForScope(scope);
    var properties = [];
    rows.forEach(function (row) {
        if (!Helpers.arrayContains(properties, row.field))
            properties.push(row.field);
    });
    return manager.actionNamesForConditionProperties(scope, properties);
}

function optionNeeded(type, definition) {
    return refused(qsTranslate("RuleManagerView", "%1 needs %2.").arg(type).arg(definition.label));
}

function optionInvalid(type, definition) {
    return refused(qsTranslate("RuleManagerView", "%1 has an invalid %2.")
                   .arg(type).arg(definition.label));
}

function wholeNumberInRange(number, definition) {
    return isFinite(number) && Math.floor(number) === number && number >= 0
            && (definition.maximum === undefined || number <= definition.maximum);
}

// One option given in the draft (not absent, not null): {ok, value} or the refusal.
function optionValue(type, definition, raw) {
    if (definition.kind === "boolean")
        return { ok: true, value: raw === true };
    if (definition.kind === "number") {
        var number = Number(raw);
        return wholeNumberInRange(number, definition) ? { ok: true, value: number }
                                                      : optionInvalid(type, definition);
    }
    var text = String(raw);
    if (definition.required && text.trim() === "")
        return optionNeeded(type, definition);
    if (definition.kind === "enum" && !Helpers.arrayContains(definition.values, text))
        return optionInvalid(type, definition);
    return { ok: true, value: text };
}

function unknownKey(entry, definitions) {
    var keys = Object.keys(entry);
    for (var i = 0; i < keys.length; ++i) {
        var known = keys[i] === "type" || definitions.some(function (definition) {
            return definition.key === keys[i];
        });
        if (!known)
            return keys[i];
    }
    return "";
}

// The type's default action with the draft's options laid over it.
function actionFromEntry(type, entry) {
    var definitions = Actions.actionOptionDefinitions(type);
    var key = unknownKey(entry, definitions);
    if (key !== "")
        return refused(qsTranslate("RuleManagerView", "%1 does not support %2.")
                       .arg(type).arg(key));
    var action = Actions.defaultActionForType(type);
    for (var i = 0; i < definitions.length; ++i) {
        var definition = definitions[i];
        var raw = entry[definition.key];
        if (isAbsent(raw)) {
            if (definition.required)
                return optionNeeded(type, definition);
            continue;
        }
        var option = optionValue(type, definition, raw);
        if (!option.ok)
            return option;
        action[definition.key] = option.value;
    }
    return { ok: true, action: action };
}

// The draft's actions: {ok, actions} or {ok: false, message}.
function actionsFromDraft(scope, entries, allowed) {
    if (!Array.isArray(entries) || entries.length === 0)
        return refused(qsTranslate("RuleManagerView", "The generated rule has no actions."));
    var actions = [];
    var types = [];
    for (var i = 0; i < entries.length; ++i) {
        var entry = isMap(entries[i]) ? entries[i] : {};
        var type = textOf(entry.type);
        if (!Helpers.arrayContains(allowed, type))
            return refused(qsTranslate("RuleManagerView",
                                       "%1 is not valid for the selected %2 conditions.")
                           .arg(type).arg(scope));
        if (Helpers.arrayContains(types, type))
            return refused(qsTranslate("RuleManagerView", "The model generated %1 more than once.")
                           .arg(type));
        types.push(type);
        var converted = actionFromEntry(type, entry);
        if (!converted.ok)
            return converted;
        actions.push(converted.action);
    }
    return { ok: true, actions: actions };
}

function targetText(value) {
    var text = textOf(value).trim();
    return text === "" ? "*" : text;
}

// A bare host given as the URL means the site: its domain and every page.
function draftTargets(draft) {
    var targets = { domain: targetText(draft.domain), url: targetText(draft.url) };
    if (targets.domain !== "*" || !bareHostPattern.test(targets.url))
        return targets;
    var host = targets.url;
    // "www.org" names one site, not every ".org" one.
    if (/^www\./.test(host) && host.indexOf(".", 4) >= 0)
        host = host.substring(4);
    return { domain: "*." + host, url: "*" };
}

function draftPriority(value) {
    var priority = Number(value);
    if (isNaN(priority) || priority < 1 || priority > 100000)
        return 100;
    return Math.floor(priority + 0.5);
}

function draftName(value) {
    var name = textOf(value);
    return name.trim() === "" ? qsTranslate("RuleManagerView", "Generated rule") : name;
}

function assistantRuleFromDraft(draft, presentRules, manager, scopeNames) {
    if (!isMap(draft))
        return refused(qsTranslate("RuleManagerView", "The model returned an invalid rule draft."));
    var scope = textOf(draft.scope);
    if (!Helpers.arrayContains(scopeNames, scope))
        return refused(qsTranslate("RuleManagerView", "Unsupported scope: %1").arg(scope));
    var conditions = conditionRowsFromDraft(scope, draft.conditions);
    if (!conditions.ok)
        return conditions;
    var actions = actionsFromDraft(scope, draft.actions,
                                   allowedActionNames(scope, conditions.rows, manager));
    if (!actions.ok)
        return actions;
    var targets = draftTargets(draft);
    return { ok: true, rule: {
        id: manager.defaultRule(presentRules).id,
        name: draftName(draft.name),
        enabled: true,
        priority: draftPriority(draft.priority),
        scope: scope,
        direction: manager.defaultDirectionForScope(scope),
        domain: targets.domain,
        url: targets.url,
        actions: actions.actions,
        conditions: assistantConditionsFromRows(conditions.rows, textOf(draft.condition_mode)),
        mapping: [],
        event: {},
        transform: {}
    } };
}

function failedOutcome(reply) {
    return { pending: [], reply: reply, drafts: [], failed: true };
}

// Each draft sees the rules converted before it, so that all ids stay distinct.
function assistantResultOutcome(result, rules, manager, scopeNames, unsupportedMessage) {
    var drafts = result && Array.isArray(result.rules) ? result.rules : [];
    var converted = [];
    for (var i = 0; i < drafts.length; ++i) {
        var conversion = assistantRuleFromDraft(drafts[i], followedByCopies(rules, converted),
                                                manager, scopeNames);
        if (!conversion.ok)
            return failedOutcome(qsTranslate("RuleManagerView", "I could not use that draft: %1")
                                 .arg(conversion.message));
        converted.push(conversion.rule);
    }
    if (converted.length > 0) {
        var validation = manager.validateRules(converted);
        if (!validation.ok)
            return failedOutcome(qsTranslate("RuleManagerView",
                                             "The generated draft failed validation: %1")
                                 .arg(validation.message));
    }
    var reply = textOf(result ? result.message : undefined).trim();
    if (converted.length === 0)
        reply = unsupportedMessage;
    else if (reply === "")
        reply = qsTranslate("RuleManagerView", "Rule draft is ready.");
    return { pending: converted, reply: reply, drafts: drafts, failed: false };
}

// The whole list is checked again: it may have changed since the drafts came.
function assistantAdditionCandidates(rules, pending, manager) {
    var candidates = followedByCopies(rules, pending);
    var validation = manager.validateRules(candidates);
    if (!validation.ok) {
        var reason = qsTranslate("RuleManagerView", "The generated draft could not be added: %1")
                .arg(validation.message);
        return { ok: false, rules: rules, message: reason, status: "" };
    }
    var added = pending.length;
    return {
        ok: true,
        rules: candidates,
        message: qsTranslate("RuleManagerView", "Rules added to the current file: %1").arg(added),
        status: qsTranslate("RuleManagerView", "Generated rules added: %1").arg(added)
    };
}
