.pragma library
// Pure helpers of the rule manager view and its assistant: copies, JSON text
// in and out, selector look-ups and the display labels of operator IDs. The
// IDs stay what rules carry; only labels are translated.

var operatorIds = [
    QT_TRANSLATE_NOOP("RuleManagerView", "All (AND)"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Any (OR)"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Equals"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Not equals"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Contains"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Does not contain"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Starts with"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Ends with"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Regex"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Is true"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Is false"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Greater than"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Greater or equal"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Less than"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Less or equal"),
    QT_TRANSLATE_NOOP("RuleManagerView", "In"),
    QT_TRANSLATE_NOOP("RuleManagerView", "Not in")
];

// Missing, null, false, 0 and "" all stand for "nothing given".
function isBlank(value) {
    return value === undefined || value === null || value === false || value === 0 || value === "";
}

// A copy through JSON text: only what a rules file can hold survives.
function clone(value) {
    if (value === undefined)
        return undefined;
    return JSON.parse(JSON.stringify(value));
}

function pretty(value) {
    return JSON.stringify(isBlank(value) ? {} : value, null, 2);
}

function prettyArray(value) {
    return JSON.stringify(isBlank(value) ? [] : value, null, 2);
}

// The parsed text, or null after telling report(message) why not; a blank
// text is an empty value, no failure.
function parseText(text, label, report, wantArray) {
    var trimmed = (text === undefined || text === null) ? "" : String(text).trim();
    if (trimmed === "")
        return wantArray ? [] : {};
    var failure = "";
    var value = null;
    try {
        value = JSON.parse(trimmed);
    } catch (error) {
        failure = error.message;
    }
    if (failure === "" && wantArray && !Array.isArray(value))
        failure = qsTranslate("RuleManagerView", "%1 must be a JSON array").arg(label);
    if (failure === "" && !wantArray
            && (value === null || typeof value !== "object" || Array.isArray(value)))
        failure = qsTranslate("RuleManagerView", "%1 must be a JSON object").arg(label);
    if (failure === "")
        return value;
    if (report)
        report(label + ": " + failure);
    return null;
}

function parseObject(text, label, report) {
    return parseText(text, label, report, false);
}

function parseArray(text, label, report) {
    return parseText(text, label, report, true);
}

function isEmptyObject(value) {
    if (isBlank(value))
        return true;
    return typeof value === "object" && !Array.isArray(value) && Object.keys(value).length === 0;
}

function arrayContains(list, value) {
    return comboIndexOrNone(list, value) >= 0;
}

function comboIndexOrNone(list, value) {
    if (!list)
        return -1;
    for (var i = 0; i < list.length; ++i) {
        if (list[i] === value)
            return i;
    }
    return -1;
}

function comboIndex(list, value) {
    return Math.max(0, comboIndexOrNone(list, value));
}

function operatorLabel(text) {
    return arrayContains(operatorIds, text) ? qsTranslate("RuleManagerView", text) : text;
}
