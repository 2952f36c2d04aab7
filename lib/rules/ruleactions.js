.pragma library
.import "rulehelpers.js" as Helpers

// The action editor's logic: option definitions per action type, defaults,
// shown and stored option values, the allowed action types of a rule, and the
// list operations. Every function works on copies and returns its result;
// the view keeps the state and writes the status line.
//
// actionOptionDefinitions(type) -> list of definitions {key, label, kind
//     ("string", "number", "boolean", "enum"), defaultValue, values (the
//     enum's entries, else []), placeholder ("" when none), required, and for
//     numbers minimum and maximum}; labels and placeholders translated; []
//     for a type without options.
// cooldownActionOptionDefinition() -> the "cooldown_seconds" definition.
// defaultActionForType(type) -> {type, then every option at its default}.
// normalizeAction(action) -> deep copy with every absent or null option of
//     its type set to the default; other members kept.
// actionOptionDisplayValue(action, definition) -> the member, or the default
//     when absent or null.
// actionOptionChoices(definition) -> the selector entries of an enum or
//     boolean option ([] for the other kinds).
// actionOptionChoiceIndex(action, definition) -> index of the shown value in
//     those entries, 0 when it is not among them.
// optionValueFromInput(definition, value) -> the value to store for an edit.
// actionsWithOption(actions, index, definition, value) -> copy of the list
//     with that option of the action at index set, or null when outside.
// allowedActionNames(manager, scope, fields, supportedFieldsOfScope) -> the
//     action types allowed for a rule of that scope reading those fields.
// prunedActions(actions, allowedNames, selectedIndex) -> {actions,
//     selectedIndex, removed, message ("" when nothing was removed)}.
// actionsError(actions, allowedNames, scope) -> first validation message,
//     "" when every action is valid.
// completedActions(actions, index) -> copy with the action at index
//     completed by its defaults (a plain copy when index is outside).
// addedActions(actions, selectedIndex, type) -> {actions, selectedIndex}:
//     the selected action completed, then with a type a new action appended
//     and selected.
// movedActions(actions, index, delta) -> {actions, selectedIndex} with the
//     action completed and moved, or null when index or target is outside.
// actionsWithout(actions, index) -> {actions, selectedIndex}, or null when
//     index is outside.
// actionLineText(action, index) -> "1. Log"; "1. Action" without a type.
// actionRemovalLabel(action) -> the type, or "selected action" without one.
var logLevelModel = ["debug", "info", "warning", "error"];
var screenshotFormatModel = ["png", "jpg"];
var eventSeverityModel = ["info", "low", "medium", "high", "critical"];
var translateModeModel = ["exact", "regex"];
var booleanValueModel = ["true", "false"];

// Any text with a scheme passes the backend's and the engine's check; the
// reserved top-level domain makes sure it never leads anywhere real.
var defaultRedirectUrl = "https://example.invalid/";

var cooldownOption = {
    key: "cooldown_seconds", label: QT_TRANSLATE_NOOP("RuleManagerView", "Cooldown (seconds)"),
    kind: "number", defaultValue: 0, minimum: 0, maximum: 2147483647
};

var translateOptions = [
    { key: "mode", label: QT_TRANSLATE_NOOP("RuleManagerView", "Match mode"), kind: "enum",
      defaultValue: "exact", values: translateModeModel },
    { key: "pattern", label: QT_TRANSLATE_NOOP("RuleManagerView", "Pattern"), kind: "string",
      defaultValue: "", required: true,
      placeholder: QT_TRANSLATE_NOOP("RuleManagerView", "text or regular expression") },
    { key: "replacement", label: QT_TRANSLATE_NOOP("RuleManagerView", "Replacement"),
      kind: "string", defaultValue: "",
      placeholder: QT_TRANSLATE_NOOP("RuleManagerView", "replacement text (may be empty)") },
    { key: "case_sensitive", label: QT_TRANSLATE_NOOP("RuleManagerView", "Case sensitive"),
      kind: "boolean", defaultValue: true }
];

var optionTable = {
    "Block": [
        { key: "reason", label: QT_TRANSLATE_NOOP("RuleManagerView", "Reason"), kind: "string",
          defaultValue: "",
          placeholder: QT_TRANSLATE_NOOP("RuleManagerView", "why this was blocked") },
        { key: "message", label: QT_TRANSLATE_NOOP("RuleManagerView", "User message"),
          kind: "string", defaultValue: "",
          placeholder: QT_TRANSLATE_NOOP("RuleManagerView", "optional message") }
    ],
    "Log": [
        { key: "level", label: QT_TRANSLATE_NOOP("RuleManagerView", "Level"), kind: "enum",
          defaultValue: "info", values: logLevelModel },
        { key: "message", label: QT_TRANSLATE_NOOP("RuleManagerView", "Message"), kind: "string",
          defaultValue: "",
          placeholder: QT_TRANSLATE_NOOP("RuleManagerView", "optional log message") },
        { key: "include_context", label: QT_TRANSLATE_NOOP("RuleManagerView", "Include context"),
          kind: "boolean", defaultValue: true },
        cooldownOption
    ],
    "TakeScreenshot": [
        { key: "format", label: QT_TRANSLATE_NOOP("RuleManagerView", "Format"), kind: "enum",
          defaultValue: "png", values: screenshotFormatModel },
        cooldownOption
    ],
    "Alert": [
        { key: "severity", label: QT_TRANSLATE_NOOP("RuleManagerView", "Severity"), kind: "enum",
          defaultValue: "info", values: eventSeverityModel },
        { key: "message", label: QT_TRANSLATE_NOOP("RuleManagerView", "Message"), kind: "string",
          defaultValue: "",
          placeholder: QT_TRANSLATE_NOOP("RuleManagerView", "optional alert message") },
        cooldownOption
    ],
    "CreateEvent": [
        { key: "name", label: QT_TRANSLATE_NOOP("RuleManagerView", "Name"), kind: "string",
          defaultValue: "rule.match", required: true },
        { key: "severity", label: QT_TRANSLATE_NOOP("RuleManagerView", "Severity"), kind: "enum",
          defaultValue: "info", values: eventSeverityModel },
        { key: "description", label: QT_TRANSLATE_NOOP("RuleManagerView", "Description"),
          kind: "string", defaultValue: "",
          placeholder: QT_TRANSLATE_NOOP("RuleManagerView", "human-readable event text") },
        { key: "include_context", label: QT_TRANSLATE_NOOP("RuleManagerView", "Include context"),
          kind: "boolean", defaultValue: false },
        cooldownOption
    ],
    "RedirectToUrl": [
        { key: "url", label: QT_TRANSLATE_NOOP("RuleManagerView", "Target URL"), kind: "string",
          defaultValue: defaultRedirectUrl, required: true },
        { key: "preserve_query", label: QT_TRANSLATE_NOOP("RuleManagerView", "Preserve query"),
          kind: "boolean", defaultValue: false }
    ],
    "TranslateBeforeUpload": translateOptions,
    "TranslateOnReceive": translateOptions
};

// A fresh, translated definition, so that no caller can change the table.
function translatedDefinition(entry) {
    var definition = {
        key: entry.key,
        label: qsTranslate("RuleManagerView", entry.label),
        kind: entry.kind,
        defaultValue: entry.defaultValue,
        values: entry.values ? entry.values.slice() : [],
        placeholder: entry.placeholder ? qsTranslate("RuleManagerView", entry.placeholder) : "",
        required: entry.required === true
    };
    if (entry.kind === "number") {
        definition.minimum = entry.minimum;
        definition.maximum = entry.maximum;
    }
    return definition;
}

function actionOptionDefinitions(type) {
    // Own members only: "constructor" and the like name no action type.
    if (typeof type !== "string" || !Object.prototype.hasOwnProperty.call(optionTable, type))
        return [];
    return optionTable[type].map(translatedDefinition);
}

function cooldownActionOptionDefinition() {
    return translatedDefinition(cooldownOption);
}

function actionType(action) {
    if (!action || action.type === undefined || action.type === null)
        return "";
    return String(action.type);
}

function isMissing(value) {
    return value === undefined || value === null;
}

function defaultActionForType(type) {
    var action = { type: type };
    actionOptionDefinitions(type).forEach(function (definition) {
        action[definition.key] = definition.defaultValue;
    });
    return action;
}

function normalizeAction(action) {
    var isMap = action !== null && typeof action === "object" && !Array.isArray(action);
    var copy = isMap ? Helpers.clone(action) : {};
    actionOptionDefinitions(actionType(copy)).forEach(function (definition) {
        if (isMissing(copy[definition.key]))
            copy[definition.key] = definition.defaultValue;
    });
    return copy;
}

function actionOptionDisplayValue(action, definition) {
    var value = action ? action[definition.key] : undefined;
    return isMissing(value) ? definition.defaultValue : value;
}

function actionOptionChoices(definition) {
    if (definition.kind === "boolean")
        return booleanValueModel.slice();
    return definition.kind === "enum" ? definition.values.slice() : [];
}

function actionOptionChoiceIndex(action, definition) {
    var value = actionOptionDisplayValue(action, definition);
    // Booleans are shown through their texts; any other value must match an
    // entry exactly, else the first entry shows and the member stays.
    if (definition.kind === "boolean" && typeof value === "boolean")
        value = value ? "true" : "false";
    return Helpers.comboIndex(actionOptionChoices(definition), value);
}

function optionValueFromInput(definition, value) {
    if (definition.kind === "boolean")
        return String(value).toLowerCase() === "true";
    if (definition.kind === "number") {
        // A text that reads as no number must not end up as null in the file.
        var number = Number(value);
        return isFinite(number) ? number : definition.defaultValue;
    }
    return value;
}

function indexInside(list, index) {
    return !!list && index >= 0 && index < list.length;
}

function actionsWithOption(actions, index, definition, value) {
    if (!indexInside(actions, index))
        return null;
    var copy = Helpers.clone(actions);
    copy[index][definition.key] = optionValueFromInput(definition, value);
    return copy;
}

// Backend lists may come as sequence wrappers; the view compares plain arrays.
function plainList(list) {
    var result = [];
    for (var i = 0; list && i < list.length; ++i)
        result.push(String(list[i]));
    return result;
}

function allowedActionNames(manager, scope, fields, supportedFieldsOfScope) {
    if (!fields || fields.length === 0)
        return plainList(manager.actionNamesForScope(scope));
    var kept = [];
    for (var i = 0; i < fields.length; ++i) {
        if (Helpers.arrayContains(supportedFieldsOfScope, fields[i]))
            kept.push(fields[i]);
    }
    // Conditions that read only fields foreign to the scope allow nothing.
    if (kept.length === 0)
        return [];
    return plainList(manager.actionNamesForConditionProperties(scope, kept));
}

var prunedMessage = QT_TRANSLATE_NOOP("RuleManagerView",
    "Actions removed because they are not valid for the current condition property: %1");

// After a removal the selection stays in place, or moves to the new end.
function selectionAfterRemoval(oldIndex, length) {
    if (length === 0 || oldIndex < 0)
        return -1;
    return Math.min(oldIndex, length - 1);
}

function prunedActions(actions, allowedNames, selectedIndex) {
    var list = actions || [];
    var kept = list.filter(function (action) {
        return Helpers.arrayContains(allowedNames, actionType(action));
    });
    var removed = list.length - kept.length;
    if (removed === 0)
        return { actions: Helpers.clone(list), selectedIndex: selectedIndex, removed: 0,
                 message: "" };
    return {
        actions: Helpers.clone(kept),
        selectedIndex: selectionAfterRemoval(selectedIndex, kept.length),
        removed: removed,
        message: qsTranslate("RuleManagerView", prunedMessage).arg(removed)
    };
}

function missingRequiredOption(action) {
    var definitions = actionOptionDefinitions(actionType(action));
    for (var i = 0; i < definitions.length; ++i) {
        var value = action[definitions[i].key];
        if (definitions[i].required && (isMissing(value) || String(value).trim() === ""))
            return definitions[i];
    }
    return null;
}

function actionError(action, position, allowedNames, scope) {
    if (!Helpers.arrayContains(allowedNames, actionType(action)))
        return qsTranslate("RuleManagerView",
                           "Action %1 is not valid for the current %2 condition property")
               .arg(position).arg(scope);
    var missing = missingRequiredOption(action);
    if (missing)
        return qsTranslate("RuleManagerView", "Action %1 needs %2")
               .arg(position).arg(missing.label);
    return "";
}

function actionsError(actions, allowedNames, scope) {
    for (var i = 0; actions && i < actions.length; ++i) {
        var message = actionError(actions[i], i + 1, allowedNames, scope);
        if (message !== "")
            return message;
    }
    return "";
}

function completedActions(actions, index) {
    var copy = Helpers.clone(actions || []);
    if (indexInside(copy, index))
        copy[index] = normalizeAction(copy[index]);
    return copy;
}

function addedActions(actions, selectedIndex, type) {
    var copy = completedActions(actions, selectedIndex);
    if (!type)
        return { actions: copy, selectedIndex: selectedIndex };
    copy.push(defaultActionForType(type));
    return { actions: copy, selectedIndex: copy.length - 1 };
}

function movedActions(actions, index, delta) {
    var target = index + delta;
    if (!indexInside(actions, index) || !indexInside(actions, target))
        return null;
    var copy = completedActions(actions, index);
    var moved = copy.splice(index, 1)[0];
    copy.splice(target, 0, moved);
    return { actions: copy, selectedIndex: target };
}

function actionsWithout(actions, index) {
    if (!indexInside(actions, index))
        return null;
    var copy = Helpers.clone(actions);
    copy.splice(index, 1);
    return { actions: copy, selectedIndex: selectionAfterRemoval(index, copy.length) };
}

function actionLineText(action, index) {
    var type = actionType(action);
    return (index + 1) + ". " + (type !== "" ? type : qsTranslate("RuleManagerView", "Action"));
}

function actionRemovalLabel(action) {
    var type = actionType(action);
    return type !== "" ? type : qsTranslate("RuleManagerView", "selected action");
}
