.pragma library
.import "rulehelpers.js" as Helpers
// The condition builder's logic: which fields a scope offers, the operators a
// field's type allows, and the turn between JsonLogic and rows of
// {field, operator, value} (all text). The view keeps the rows, the mode and
// the conditions text; these functions only compute.
//
// conditionFieldEntry(field): the catalogue entry {key, type, values} or null.
// conditionFieldType(field): "string", "number", "boolean" or "enum";
//     "string" for a key not in the catalogue.
// conditionFieldValues(field): the enum field's values, else [].
// supportedPropertiesForScope(scope): the scope's fields in order ([] if none).
// conditionFieldSupportedForScope(scope, field): bool.
// conditionFieldOptions(scope, currentField): the scope's fields, plus
//     currentField at the end when the scope does not offer it.
// defaultConditionField(scope): the scope's first field, else "page_url".
// newConditionRow(scope): a row of that field, its default operator, no value.
// conditionOperatorsForField(field), defaultOperatorForField(field): the
//     operator IDs the field's type allows, in selector order, and the first.
// conditionOperatorAllowed(field, operator): bool.
// conditionValueRequired(operator), conditionListValueRequired(operator): bool.
// splitConditionValues(text): the comma-separated items, trimmed, no empty ones.
// conditionExpression(row): the row's JsonLogic.
// conditionsFromRows(rows, mode): the rows' JsonLogic; mode is the ID from
//     conditionModeModel; {} without rows.
// expressionToConditionRow(expression): the row, or null when the expression
//     has no row form that turns back into it.
// conditionRowsFor(conditions, scope): {rows, advanced, mode} for a loaded
//     rule; advanced means no rows and the conditions to be kept unchanged.
// updatedConditionRow(row, key, value): a new row with "field", "operator"
//     or "value" changed, and what that change implies for the others.
// conditionRowsError(rows): the first row's validation message, "" if valid.
// currentConditionFields(rows, conditionsText): the fields the conditions
//     use: the rows' fields, or without rows the "var"s of the text.
// hasConditions(rows, conditionsText): bool.

// What the page's own fetch and XHR calls offer: their request and response.
var pageNetworkCallFields = ["request_url", "request_method", "request_headers", "request_body",
    "request_content_type", "request_user_agent", "request_referer",
    "request_authorization", "request_cookie", "request_cache_control",
    "request_x_request_id", "remote_hostname", "has_body", "response_url",
    "response_status_code", "response_status_text", "response_headers", "response_body",
    "response_mimetype", "response_content_type", "response_cache_control",
    "response_x_request_id", "response_location"];

var supportedConditionPropertiesByScope = {
    "PageContext": ["viewport_width", "viewport_height", "scroll_x", "scroll_y"],
    "PageLoad": ["page_title", "page_url", "page_referrer", "page_domain", "page_status_code",
        "page_content_type"],
    "Navigation": ["page_domain", "navigation_from_url", "navigation_to_url", "navigation_type",
        "navigation_is_redirect"],
    "Click": ["page_title", "page_url", "page_referrer", "page_domain", "element_tag",
        "element_type", "element_text", "element_id", "element_name", "element_class",
        "element_href", "element_target", "selected_element_path", "disabled", "is_link",
        "is_button", "is_form_control", "click_count", "mouse_button", "ctrl_key", "shift_key",
        "alt_key", "meta_key", "form_action", "form_method", "submit_button_text",
        "submit_button_type"],
    "FormSubmit": ["page_title", "page_url", "page_referrer", "page_domain", "element_tag",
        "element_type", "element_text", "element_id", "element_name", "element_class",
        "selected_element_path", "disabled", "is_button", "is_form_control", "form_action",
        "form_method", "form_target", "form_enctype", "form_id", "form_class", "form_name",
        "username_value", "password_present", "email_present", "otp_present", "file_present",
        "checkbox_present", "remember_me_present", "csrf_token_present", "submit_button_text",
        "submit_button_type", "input_name", "input_type", "input_placeholder",
        "input_autocomplete", "input_value"],
    "Request": ["page_domain", "request_url", "request_method", "request_headers",
        "request_body", "request_content_type", "request_user_agent", "request_referer",
        "request_authorization", "request_cookie", "request_cache_control",
        "request_x_request_id", "remote_hostname", "remote_ip", "has_body"],
    "RequestHeader": ["request_url", "request_method", "request_headers",
        "request_content_type", "request_user_agent", "request_referer",
        "request_authorization", "request_cookie", "request_cache_control",
        "request_x_request_id", "remote_hostname", "remote_ip"],
    "RequestBody": ["request_url", "request_method", "request_body", "request_content_type",
        "remote_hostname", "remote_ip", "has_body"],
    "Response": ["page_domain", "remote_hostname", "remote_ip", "has_body", "response_url",
        "response_status_code", "response_status_text", "response_headers", "response_body",
        "response_mimetype", "response_content_type", "response_cache_control",
        "response_x_request_id", "response_location"],
    "ResponseHeader": ["remote_hostname", "remote_ip", "response_url", "response_status_code",
        "response_status_text", "response_headers", "response_mimetype",
        "response_content_type", "response_cache_control", "response_x_request_id",
        "response_location"],
    "ResponseBody": ["remote_hostname", "remote_ip", "has_body", "response_url",
        "response_status_code", "response_body", "response_mimetype"],
    "DOMMutation": ["page_title", "page_url", "element_tag", "element_id", "element_class",
        "selected_element_path", "mutation_type", "target_path", "added_nodes_count",
        "removed_nodes_count", "attribute_name", "old_value", "new_value"],
    "ScriptDownload": ["page_url", "script_url", "script_hostname", "script_mime_type",
        "script_content", "script_content_hash", "script_size_bytes", "is_third_party",
        "initiator_url"],
    "CookieAccess": ["request_cookie", "cookie_name", "cookie_value", "cookie_domain",
        "cookie_path", "cookie_secure", "cookie_same_site", "cookie_operation"],
    "StorageAccess": ["storage_type", "storage_key", "storage_value", "storage_operation"],
    "FileUpload": ["form_action", "form_method", "form_enctype", "file_present", "request_url",
        "request_method", "request_content_type", "remote_hostname", "file_name", "file_size",
        "file_type", "file_extension", "file_count", "file_field_name"],
    "FileDownload": ["remote_hostname", "response_url", "response_mimetype",
        "response_content_type", "file_name", "file_size", "file_type", "file_extension",
        "download_url"],
    "PermissionRequest": ["permission_name", "permission_origin"],
    "PermissionResponse": ["permission_name", "permission_origin", "permission_decision"],
    "XHR": pageNetworkCallFields,
    "Fetch": pageNetworkCallFields,
    "Console": ["page_title", "page_url", "console_level", "console_message", "console_source",
        "console_line"],
    "Error": ["page_title", "page_url", "js_error", "error_message", "error_stack",
        "error_source", "error_line", "error_column"]
};

var numberConditionFields = ["page_status_code", "viewport_width", "viewport_height",
    "scroll_x", "scroll_y", "click_count", "mouse_button", "response_status_code",
    "added_nodes_count", "removed_nodes_count", "script_size_bytes", "file_size", "file_count",
    "console_line", "error_line", "error_column"];

var booleanConditionFields = ["navigation_is_redirect", "disabled", "is_link", "is_button",
    "is_form_control", "ctrl_key", "shift_key", "alt_key", "meta_key", "password_present",
    "email_present", "otp_present", "file_present", "checkbox_present", "remember_me_present",
    "csrf_token_present", "has_body", "is_third_party", "cookie_secure"];

var permissionNameModel = ["MediaAudioCapture", "MediaVideoCapture", "MediaAudioVideoCapture",
    "DesktopVideoCapture", "DesktopAudioVideoCapture", "MouseLock", "Notifications",
    "Geolocation", "ClipboardReadWrite", "LocalFontsAccess", "Unsupported"];

var textConditionOperatorModel = ["Contains", "Does not contain", "Equals", "Not equals",
    "Starts with", "Ends with", "Regex"];
var numberConditionOperatorModel = ["Equals", "Not equals", "Greater than", "Greater or equal",
    "Less than", "Less or equal", "In", "Not in"];
var booleanConditionOperatorModel = ["Is true", "Is false"];
var enumConditionOperatorModel = ["Equals", "Not equals"];

var conditionModeModel = ["All (AND)", "Any (OR)"];

// Every field some scope offers, in the order scopes first offer them.
var conditionFieldCatalog = buildConditionFieldCatalog();

var catalogByKey = indexCatalog(conditionFieldCatalog);

var operatorsByType = {
    "string": textConditionOperatorModel,
    "number": numberConditionOperatorModel,
    "boolean": booleanConditionOperatorModel,
    "enum": enumConditionOperatorModel
};

// JsonLogic of the operators that compare a variable with one value, and back.
var comparisonOperators = {
    "Equals": "==", "Not equals": "!=", "Starts with": "starts_with", "Ends with": "ends_with",
    "Regex": "regex", "Greater than": ">", "Greater or equal": ">=", "Less than": "<",
    "Less or equal": "<="
};
var comparisonOperatorIds = {
    "starts_with": "Starts with", "ends_with": "Ends with", "regex": "Regex",
    ">": "Greater than", ">=": "Greater or equal", "<": "Less than", "<=": "Less or equal"
};

function catalogType(key) {
    if (numberConditionFields.indexOf(key) >= 0)
        return "number";
    if (booleanConditionFields.indexOf(key) >= 0)
        return "boolean";
    return key === "permission_name" ? "enum" : "string";
}

function buildConditionFieldCatalog() {
    var catalog = [];
    var seen = {};
    for (var scope in supportedConditionPropertiesByScope) {
        supportedConditionPropertiesByScope[scope].forEach(function (key) {
            if (seen[key])
                return;
            seen[key] = true;
            var entry = { key: key, type: catalogType(key) };
            if (entry.type === "enum")
                entry.values = permissionNameModel;
            catalog.push(entry);
        });
    }
    return catalog;
}

function indexCatalog(catalog) {
    var index = {};
    catalog.forEach(function (entry) { index[entry.key] = entry; });
    return index;
}

function conditionFieldEntry(field) {
    return catalogByKey.hasOwnProperty(field) ? Helpers.clone(catalogByKey[field]) : null;
}

function conditionFieldType(field) {
    return catalogByKey.hasOwnProperty(field) ? catalogByKey[field].type : "string";
}

function conditionFieldValues(field) {
    return conditionFieldType(field) === "enum" ? permissionNameModel.slice() : [];
}

function supportedPropertiesForScope(scope) {
    return supportedConditionPropertiesByScope.hasOwnProperty(scope)
            ? supportedConditionPropertiesByScope[scope].slice() : [];
}

function conditionFieldSupportedForScope(scope, field) {
    return supportedPropertiesForScope(scope).indexOf(field) >= 0;
}

function conditionFieldOptions(scope, currentField) {
    var options = supportedPropertiesForScope(scope);
    if (typeof currentField === "string" && currentField !== ""
            && options.indexOf(currentField) < 0)
        options.push(currentField);
    return options;
}

function defaultConditionField(scope) {
    var fields = supportedPropertiesForScope(scope);
    return fields.length > 0 ? fields[0] : "page_url";
}

function newConditionRow(scope) {
    var field = defaultConditionField(scope);
    return { field: field, operator: defaultOperatorForField(field), value: "" };
}

function conditionOperatorsForField(field) {
    return operatorsByType[conditionFieldType(field)].slice();
}

function defaultOperatorForField(field) {
    return operatorsByType[conditionFieldType(field)][0];
}

function conditionOperatorAllowed(field, operator) {
    return operatorsByType[conditionFieldType(field)].indexOf(operator) >= 0;
}

function conditionValueRequired(operator) {
    return operator !== "Is true" && operator !== "Is false";
}

function conditionListValueRequired(operator) {
    return operator === "In" || operator === "Not in";
}

function splitConditionValues(text) {
    return valueText(text).split(",").map(function (item) { return item.trim(); })
            .filter(function (item) { return item !== ""; });
}

function valueText(value) {
    return value === undefined || value === null ? "" : String(value);
}

// A number field's text becomes a number (NaN when it is none); other
// fields keep the text.
function typedValue(field, text) {
    var value = valueText(text);
    return conditionFieldType(field) === "number" ? Number(value) : value;
}

function conditionExpression(row) {
    var variable = { "var": row.field };
    var operator = row.operator;
    if (operator === "Is true" || operator === "Is false")
        return { "==": [variable, operator === "Is true"] };
    if (conditionListValueRequired(operator)) {
        var list = splitConditionValues(row.value).map(function (item) {
            return typedValue(row.field, item);
        });
        var membership = { "in": [variable, list] };
        return operator === "In" ? membership : { "!": membership };
    }
    var value = typedValue(row.field, row.value);
    if (comparisonOperators.hasOwnProperty(operator)) {
        var comparison = {};
        comparison[comparisonOperators[operator]] = [variable, value];
        return comparison;
    }
    var contains = { "in": [value, variable] };
    return operator === "Does not contain" ? { "!": contains } : contains;
}

function conditionsFromRows(rows, mode) {
    if (!rows || rows.length === 0)
        return {};
    var expressions = rows.map(conditionExpression);
    if (expressions.length === 1)
        return expressions[0];
    return String(mode).indexOf("Any") === 0 ? { "or": expressions } : { "and": expressions };
}

function isPlainObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value);
}

// The only member's name; JsonLogic gives an operation one member, and with
// more a row would drop the others.
function soleMember(expression) {
    if (!isPlainObject(expression))
        return null;
    var names = Object.keys(expression);
    return names.length === 1 ? names[0] : null;
}

function varField(operand) {
    if (soleMember(operand) !== "var")
        return null;
    var field = operand["var"];
    return typeof field === "string" && field !== "" ? field : null;
}

function literalText(operand) {
    var kind = typeof operand;
    return kind === "string" || kind === "number" || kind === "boolean" ? String(operand) : null;
}

function rowOf(field, operator, value) {
    return field === null || value === null ? null
                                            : { field: field, operator: operator, value: value };
}

// The list as a row's text, or null when splitting that text again would
// not give back the same items (an item with a comma, surrounding blanks
// or none at all).
function listText(items) {
    var texts = items.map(literalText);
    if (texts.indexOf(null) >= 0)
        return null;
    var text = texts.join(", ");
    return JSON.stringify(splitConditionValues(text)) === JSON.stringify(texts) ? text : null;
}

function membershipRow(operands) {
    var field = varField(operands[0]);
    if (field !== null && Array.isArray(operands[1]))
        return rowOf(field, "In", listText(operands[1]));
    return rowOf(varField(operands[1]), "Contains", literalText(operands[0]));
}

function equalityRow(operands, negated) {
    var field = varField(operands[0]);
    var literal = operands[1];
    if (!negated && typeof literal === "boolean")
        return rowOf(field, literal ? "Is true" : "Is false", "");
    return rowOf(field, negated ? "Not equals" : "Equals", literalText(literal));
}

function negatedRow(operand) {
    if (!operand)
        return null;
    var row = expressionToConditionRow(operand);
    var negations = { "Contains": "Does not contain", "In": "Not in" };
    if (!row || !negations.hasOwnProperty(row.operator))
        return null;
    row.operator = negations[row.operator];
    return row;
}

function binaryRow(name, operands) {
    if (!Array.isArray(operands) || operands.length !== 2)
        return null;
    if (name === "in")
        return membershipRow(operands);
    if (name === "==" || name === "!=")
        return equalityRow(operands, name === "!=");
    if (comparisonOperatorIds.hasOwnProperty(name))
        return rowOf(varField(operands[0]), comparisonOperatorIds[name],
                     literalText(operands[1]));
    return null;
}

function expressionToConditionRow(expression) {
    var name = soleMember(expression);
    if (name === null)
        return null;
    var row = name === "!" ? negatedRow(expression[name]) : binaryRow(name, expression[name]);
    // A value the row could not commit would not turn back into the
    // expression either.
    return row && valueError(row, 1) === "" ? row : null;
}

function conditionItems(expression) {
    var name = soleMember(expression);
    var operands = name === null ? null : expression[name];
    if (name === "and" && Array.isArray(operands))
        return { items: operands, mode: conditionModeModel[0] };
    if (name === "or" && Array.isArray(operands) && operands.length > 0)
        return { items: operands, mode: conditionModeModel[1] };
    return { items: [expression], mode: conditionModeModel[0] };
}

function rowForScope(item, scope) {
    var row = expressionToConditionRow(item);
    if (!row || !conditionFieldSupportedForScope(scope, row.field)
            || !conditionOperatorAllowed(row.field, row.operator))
        return null;
    if (conditionFieldType(row.field) === "enum"
            && conditionFieldValues(row.field).indexOf(row.value) < 0)
        row.value = "";
    return row;
}

function conditionRowsFor(conditions, scope) {
    var expression = Helpers.clone(conditions);
    if (expression === undefined || expression === null
            || (isPlainObject(expression) && Object.keys(expression).length === 0))
        return { rows: [], advanced: false, mode: conditionModeModel[0] };
    var split = conditionItems(expression);
    var rows = [];
    for (var i = 0; i < split.items.length; ++i) {
        var row = rowForScope(split.items[i], scope);
        if (!row)
            return { rows: [], advanced: true, mode: split.mode };
        rows.push(row);
    }
    return { rows: rows, advanced: false, mode: split.mode };
}

function updatedConditionRow(row, key, value) {
    var next = { field: row.field, operator: row.operator, value: row.value };
    if (key === "field" && value !== row.field) {
        next.field = value;
        if (!conditionOperatorAllowed(value, row.operator))
            next.operator = defaultOperatorForField(value);
        next.value = "";
    } else if (key === "operator") {
        next.operator = value;
        if (!conditionValueRequired(value))
            next.value = "";
    } else if (key === "value") {
        next.value = valueText(value);
    }
    return next;
}

// Infinity passes as a number but JSON would store it as null.
function numericText(text) {
    return isFinite(Number(text));
}

function valueError(row, number) {
    if (!conditionValueRequired(row.operator))
        return "";
    if (valueText(row.value).trim() === "")
        return qsTranslate("RuleManagerView", "Condition %1 has no value").arg(number);
    var list = conditionListValueRequired(row.operator);
    var items = list ? splitConditionValues(row.value) : [valueText(row.value)];
    if (list && items.length === 0)
        return qsTranslate("RuleManagerView",
                           "Condition %1 needs at least one comma-separated value").arg(number);
    if (conditionFieldType(row.field) === "number" && !items.every(numericText))
        return qsTranslate("RuleManagerView", "Condition %1 value must be numeric").arg(number);
    return "";
}

function conditionRowError(row, number) {
    var error = valueError(row, number);
    if (error === "" && conditionValueRequired(row.operator)
            && conditionFieldType(row.field) === "enum"
            && conditionFieldValues(row.field).indexOf(row.value) < 0)
        error = qsTranslate("RuleManagerView", "Condition %1 value is not valid for %2")
                .arg(number).arg(row.field);
    return error;
}

function conditionRowsError(rows) {
    for (var i = 0; rows && i < rows.length; ++i) {
        var error = conditionRowError(rows[i], i + 1);
        if (error !== "")
            return error;
    }
    return "";
}

function addDistinct(list, value) {
    if (list.indexOf(value) < 0)
        list.push(value);
}

function collectVarFields(value, fields) {
    if (Array.isArray(value)) {
        value.forEach(function (item) { collectVarFields(item, fields); });
    } else if (isPlainObject(value)) {
        Object.keys(value).forEach(function (name) {
            if (name === "var" && typeof value[name] === "string" && value[name] !== "")
                addDistinct(fields, value[name]);
            collectVarFields(value[name], fields);
        });
    }
}

function currentConditionFields(rows, conditionsText) {
    var fields = [];
    if (rows && rows.length > 0) {
        rows.forEach(function (row) { addDistinct(fields, row.field); });
        return fields;
    }
    try {
        collectVarFields(JSON.parse(valueText(conditionsText)), fields);
    } catch (error) {
        // A text being typed need not parse; it uses no fields yet.
    }
    return fields;
}

function hasConditions(rows, conditionsText) {
    var text = valueText(conditionsText).trim();
    return (rows && rows.length > 0) || (text !== "" && text !== "{}");
}
