import QtQuick
import QtTest
import "qrc:/rules/ruleconditions.js" as Conditions

TestCase {
    name: "RuleConditions"

    function json(value) {
        return JSON.stringify(value);
    }

    function row(field, operator, value) {
        return { field: field, operator: operator, value: value };
    }

    function v(field) {
        return { "var": field };
    }

    function test_catalogTypes() {
        var counts = { "string": 0, "number": 0, "boolean": 0, "enum": 0 };
        Conditions.conditionFieldCatalog.forEach(function (entry) { ++counts[entry.type]; });
        compare(Conditions.conditionFieldCatalog.length, 125);
        compare(counts, { "string": 89, "number": 16, "boolean": 19, "enum": 1 });
        for (var scope in Conditions.supportedConditionPropertiesByScope) {
            Conditions.supportedPropertiesForScope(scope).forEach(function (field) {
                verify(Conditions.conditionFieldEntry(field) !== null, scope + " " + field);
            });
        }
    }

    function test_field_data() {
        return [
            { tag: "number", field: "viewport_width", type: "number", known: true, values: [] },
            { tag: "boolean", field: "has_body", type: "boolean", known: true, values: [] },
            { tag: "string", field: "page_url", type: "string", known: true, values: [] },
            { tag: "enum", field: "permission_name", type: "enum", known: true,
              values: Conditions.permissionNameModel },
            { tag: "unknown key", field: "made_up", type: "string", known: false, values: [] }
        ];
    }

    function test_field(data) {
        compare(Conditions.conditionFieldType(data.field), data.type);
        compare(Conditions.conditionFieldValues(data.field), data.values);
        var entry = Conditions.conditionFieldEntry(data.field);
        compare(entry === null ? null : entry.key, data.known ? data.field : null);
    }

    function test_permissionValues() {
        var values = Conditions.conditionFieldValues("permission_name");
        compare(values.length, 11);
        compare(values[0], "MediaAudioCapture");
        compare(values[10], "Unsupported");
        // Callers get copies; the catalogue stays as it is.
        values.push("Extra");
        Conditions.supportedPropertiesForScope("PageContext").push("extra");
        compare(Conditions.conditionFieldValues("permission_name").length, 11);
        compare(Conditions.supportedPropertiesForScope("PageContext").length, 4);
    }

    function test_scopeFields_data() {
        return [
            { tag: "page context", scope: "PageContext", current: "scroll_x",
              options: ["viewport_width", "viewport_height", "scroll_x", "scroll_y"],
              newRow: row("viewport_width", "Equals", "") },
            { tag: "field from elsewhere", scope: "PageContext", current: "page_url",
              options: ["viewport_width", "viewport_height", "scroll_x", "scroll_y", "page_url"],
              newRow: row("viewport_width", "Equals", "") },
            { tag: "permission", scope: "PermissionRequest", current: "",
              options: ["permission_name", "permission_origin"],
              newRow: row("permission_name", "Equals", "") },
            { tag: "request", scope: "Request", current: undefined,
              options: Conditions.supportedConditionPropertiesByScope["Request"],
              newRow: row("page_domain", "Contains", "") },
            { tag: "unknown scope", scope: "Nowhere", current: "page_title",
              options: ["page_title"], newRow: row("page_url", "Contains", "") }
        ];
    }

    function test_scopeFields(data) {
        compare(Conditions.conditionFieldOptions(data.scope, data.current), data.options);
        compare(Conditions.newConditionRow(data.scope), data.newRow);
        compare(Conditions.defaultConditionField(data.scope), data.newRow.field);
        var offered = Conditions.supportedPropertiesForScope(data.scope);
        compare(Conditions.conditionFieldSupportedForScope(data.scope, data.current),
                offered.indexOf(data.current) >= 0);
    }

    function test_operators_data() {
        return [
            { tag: "string", field: "page_title", operators: Conditions.textConditionOperatorModel,
              other: "Greater than" },
            { tag: "number", field: "click_count",
              operators: Conditions.numberConditionOperatorModel, other: "Contains" },
            { tag: "boolean", field: "ctrl_key", operators: ["Is true", "Is false"],
              other: "Equals" },
            { tag: "enum", field: "permission_name", operators: ["Equals", "Not equals"],
              other: "In" },
            { tag: "unknown key", field: "made_up",
              operators: Conditions.textConditionOperatorModel, other: "Is true" }
        ];
    }

    function test_operators(data) {
        compare(Conditions.conditionOperatorsForField(data.field), data.operators);
        compare(Conditions.defaultOperatorForField(data.field), data.operators[0]);
        data.operators.forEach(function (operator) {
            verify(Conditions.conditionOperatorAllowed(data.field, operator), operator);
        });
        verify(!Conditions.conditionOperatorAllowed(data.field, data.other));
    }

    function test_operatorValues_data() {
        return [
            { tag: "equals", operator: "Equals", value: true, list: false },
            { tag: "is true", operator: "Is true", value: false, list: false },
            { tag: "is false", operator: "Is false", value: false, list: false },
            { tag: "in", operator: "In", value: true, list: true },
            { tag: "not in", operator: "Not in", value: true, list: true },
            { tag: "regex", operator: "Regex", value: true, list: false }
        ];
    }

    function test_operatorValues(data) {
        compare(Conditions.conditionValueRequired(data.operator), data.value);
        compare(Conditions.conditionListValueRequired(data.operator), data.list);
    }

    function test_splitConditionValues_data() {
        return [
            { tag: "gaps", text: "1, , 2", items: ["1", "2"] },
            { tag: "only commas", text: ", ,,", items: [] },
            { tag: "blank", text: "", items: [] },
            { tag: "missing", text: undefined, items: [] },
            { tag: "spaces inside kept", text: " a b ,c", items: ["a b", "c"] }
        ];
    }

    function test_splitConditionValues(data) {
        compare(Conditions.splitConditionValues(data.text), data.items);
    }

    function test_conditionExpression_data() {
        var t = v("page_title");
        var n = v("page_status_code");
        return [
            { tag: "contains", row: row("page_title", "Contains", "a"),
              expected: { "in": ["a", t] } },
            { tag: "does not contain", row: row("page_title", "Does not contain", "a"),
              expected: { "!": { "in": ["a", t] } } },
            { tag: "equals text", row: row("page_title", "Equals", " 5 "),
              expected: { "==": [t, " 5 "] } },
            { tag: "equals number", row: row("page_status_code", "Equals", " 404 "),
              expected: { "==": [n, 404] } },
            { tag: "not equals", row: row("page_title", "Not equals", "x"),
              expected: { "!=": [t, "x"] } },
            { tag: "starts with", row: row("page_title", "Starts with", "x"),
              expected: { "starts_with": [t, "x"] } },
            { tag: "ends with", row: row("page_title", "Ends with", "x"),
              expected: { "ends_with": [t, "x"] } },
            { tag: "regex", row: row("page_title", "Regex", "^a.*"),
              expected: { "regex": [t, "^a.*"] } },
            { tag: "is true", row: row("has_body", "Is true", ""),
              expected: { "==": [v("has_body"), true] } },
            { tag: "is false", row: row("has_body", "Is false", ""),
              expected: { "==": [v("has_body"), false] } },
            { tag: "greater", row: row("page_status_code", "Greater than", "1"),
              expected: { ">": [n, 1] } },
            { tag: "greater or equal", row: row("page_status_code", "Greater or equal", "1"),
              expected: { ">=": [n, 1] } },
            { tag: "less", row: row("page_status_code", "Less than", "1"),
              expected: { "<": [n, 1] } },
            { tag: "less or equal", row: row("page_status_code", "Less or equal", "1"),
              expected: { "<=": [n, 1] } },
            { tag: "in with gaps", row: row("page_status_code", "In", "1, , 2"),
              expected: { "in": [n, [1, 2]] } },
            { tag: "not in", row: row("page_status_code", "Not in", "301,302"),
              expected: { "!": { "in": [n, [301, 302]] } } },
            { tag: "unknown operator", row: row("page_title", "Sounds like", "x"),
              expected: { "in": ["x", t] } }
        ];
    }

    function test_conditionExpression(data) {
        compare(json(Conditions.conditionExpression(data.row)), json(data.expected));
    }

    function test_conditionsFromRows_data() {
        var first = row("page_url", "Contains", "login");
        var second = row("page_status_code", "Equals", "200");
        var firstExpression = { "in": ["login", v("page_url")] };
        var secondExpression = { "==": [v("page_status_code"), 200] };
        return [
            { tag: "none", rows: [], mode: "All (AND)", expected: {} },
            { tag: "one in any mode", rows: [first], mode: "Any (OR)", expected: firstExpression },
            { tag: "all", rows: [first, second], mode: "All (AND)",
              expected: { "and": [firstExpression, secondExpression] } },
            { tag: "any", rows: [first, second], mode: "Any (OR)",
              expected: { "or": [firstExpression, secondExpression] } }
        ];
    }

    function test_conditionsFromRows(data) {
        compare(json(Conditions.conditionsFromRows(data.rows, data.mode)), json(data.expected));
    }

    // rows null: the conditions load as advanced. stored: what the next
    // commit writes (the conditions themselves when advanced); error: the
    // loaded rows' validation.
    function test_loadConditions_data() {
        var url = v("page_url");
        var title = v("page_title");
        var status = v("page_status_code");
        var contains = { "in": ["login", url] };
        var containsRow = row("page_url", "Contains", "login");
        var ok = { "==": [status, 200] };
        var okRow = row("page_status_code", "Equals", "200");
        function advanced(tag, conditions, scope) {
            return { tag: tag, scope: scope || "PageLoad", conditions: conditions, rows: null,
                     mode: "All (AND)", stored: conditions, error: "" };
        }
        function rows(tag, conditions, loaded, stored, mode, scope) {
            return { tag: tag, scope: scope || "PageLoad", conditions: conditions, rows: loaded,
                     mode: mode || "All (AND)", stored: stored, error: "" };
        }
        return [
            rows("absent", undefined, [], {}),
            rows("null", null, [], {}),
            rows("empty", {}, [], {}),
            rows("contains", contains, [containsRow], contains),
            rows("not in", { "!": { "in": [status, [301, 302]] } },
                 [row("page_status_code", "Not in", "301, 302")],
                 { "!": { "in": [status, [301, 302]] } }),
            rows("in of texts takes the number type", { "in": [status, ["301", 302]] },
                 [row("page_status_code", "In", "301, 302")], { "in": [status, [301, 302]] }),
            rows("does not contain", { "!": { "in": ["x", title] } },
                 [row("page_title", "Does not contain", "x")], { "!": { "in": ["x", title] } }),
            rows("single and", { "and": [contains] }, [containsRow], contains),
            rows("single or", { "or": [contains] }, [containsRow], contains, "Any (OR)"),
            rows("empty and", { "and": [] }, [], {}),
            rows("two and", { "and": [contains, ok] }, [containsRow, okRow],
                 { "and": [contains, ok] }),
            rows("two or", { "or": [contains, ok] }, [containsRow, okRow],
                 { "or": [contains, ok] }, "Any (OR)"),
            rows("number for text field", { "==": [title, 5] }, [row("page_title", "Equals", "5")],
                 { "==": [title, "5"] }),
            rows("text for number field", { "==": [status, "404"] },
                 [row("page_status_code", "Equals", "404")], { "==": [status, 404] }),
            rows("comparisons", { "and": [{ ">": [status, 199] }, { "<=": [status, 299] }] },
                 [row("page_status_code", "Greater than", "199"),
                  row("page_status_code", "Less or equal", "299")],
                 { "and": [{ ">": [status, 199] }, { "<=": [status, 299] }] }),
            rows("text operators", { "or": [{ "starts_with": [url, "https:"] },
                                            { "regex": [title, "^Log"] },
                                            { "!=": [title, "x"] }] },
                 [row("page_url", "Starts with", "https:"), row("page_title", "Regex", "^Log"),
                  row("page_title", "Not equals", "x")],
                 { "or": [{ "starts_with": [url, "https:"] }, { "regex": [title, "^Log"] },
                          { "!=": [title, "x"] }] }, "Any (OR)"),
            rows("booleans", { "and": [{ "==": [v("ctrl_key"), true] },
                                       { "==": [v("is_link"), false] }] },
                 [row("ctrl_key", "Is true", ""), row("is_link", "Is false", "")],
                 { "and": [{ "==": [v("ctrl_key"), true] }, { "==": [v("is_link"), false] }] },
                 "All (AND)", "Click"),
            rows("permission", { "!=": [v("permission_name"), "Geolocation"] },
                 [row("permission_name", "Not equals", "Geolocation")],
                 { "!=": [v("permission_name"), "Geolocation"] }, "All (AND)",
                 "PermissionRequest"),
            { tag: "permission outside the list", scope: "PermissionRequest",
              conditions: { "==": [v("permission_name"), "Camera"] },
              rows: [row("permission_name", "Equals", "")], mode: "All (AND)", stored: null,
              error: "Condition 1 has no value" },
            advanced("empty or", { "or": [] }),
            { tag: "or with an advanced item", scope: "PageLoad",
              conditions: { "or": [contains, { "if": [true, true, false] }] }, rows: null,
              mode: "Any (OR)", stored: { "or": [contains, { "if": [true, true, false] }] },
              error: "" },
            advanced("nested", { "and": [contains, { "or": [contains, ok] }] }),
            advanced("if", { "if": [contains, true, false] }),
            advanced("double negation", { "!!": [url] }),
            advanced("variable on the right", { "==": [200, status] }),
            advanced("var with default", { "==": [{ "var": ["page_title", "x"] }, "a"] }),
            advanced("var as array", { "==": [{ "var": ["page_title"] }, "a"] }),
            advanced("empty var", { "==": [{ "var": "" }, "a"] }),
            advanced("in a plain string", { "in": [url, "login page"] }),
            advanced("equals null", { "==": [title, null] }),
            advanced("not equals null", { "!=": [title, null] }),
            advanced("field not offered", { "==": [v("request_method"), "GET"] }),
            advanced("greater on text", { ">": [title, "a"] }),
            advanced("equals on boolean", { "==": [v("has_body"), "yes"] }, "Request"),
            advanced("two variables", { "==": [title, url] }),
            advanced("null list item", { "in": [status, [200, null]] }),
            advanced("object value", { "==": [title, { "a": 1 }] }),
            advanced("negated equals", { "!": { "==": [title, "a"] } }),
            advanced("negated list", { "!": [{ "in": ["a", title] }] }),
            advanced("list", [contains]),
            advanced("scalar", "page_url"),
            // Rows that would not turn back into the same expression.
            advanced("list item with a comma", { "in": [status, ["1,000", 200]] }),
            advanced("list item with blanks", { "in": [status, [" 200"]] }),
            advanced("empty list item", { "in": [status, ["", 200]] }),
            advanced("empty list", { "in": [status, []] }),
            advanced("second member", { "==": [title, "a"], "note": "kept" }),
            advanced("var with a second member", { "==": [{ "var": "page_title", "x": 1 }, "a"] }),
            advanced("three operands", { "<": [status, 200, 300] }),
            advanced("one operand", { ">": [status] }),
            advanced("empty text", { "==": [title, ""] }),
            advanced("blank contains", { "in": [" ", title] }),
            advanced("text on number field", { "==": [status, "abc"] })
        ];
    }

    function test_loadConditions(data) {
        var before = json(data.conditions);
        var loaded = Conditions.conditionRowsFor(data.conditions, data.scope);
        compare(json(data.conditions), before, "the loader leaves its input alone");
        compare(loaded.advanced, data.rows === null);
        compare(loaded.rows, data.rows === null ? [] : data.rows);
        compare(loaded.mode, data.mode);
        compare(Conditions.conditionRowsError(loaded.rows), data.error);
        if (data.rows === null || data.error !== "")
            return;
        var stored = Conditions.conditionsFromRows(loaded.rows, loaded.mode);
        compare(json(stored), json(data.stored));
        // What is stored loads as the same rows again.
        compare(Conditions.conditionRowsFor(stored, data.scope).rows, loaded.rows);
    }

    function test_expressionToConditionRow_data() {
        return [
            { tag: "contains", expression: { "in": ["a", v("page_title")] },
              row: row("page_title", "Contains", "a") },
            { tag: "field of no scope", expression: { "==": [v("made_up"), true] },
              row: row("made_up", "Is true", "") },
            { tag: "array", expression: [], row: null },
            { tag: "null", expression: null, row: null },
            { tag: "number", expression: 5, row: null }
        ];
    }

    // Without a scope nothing checks the field or the operator.
    function test_expressionToConditionRow(data) {
        compare(Conditions.expressionToConditionRow(data.expression), data.row);
    }

    function test_updatedConditionRow_data() {
        return [
            { tag: "number to text field keeps equals",
              row: row("page_status_code", "Equals", "404"), key: "field", value: "page_title",
              expected: row("page_title", "Equals", "") },
            { tag: "number to boolean field", row: row("page_status_code", "Equals", "404"),
              key: "field", value: "has_body", expected: row("has_body", "Is true", "") },
            { tag: "text to number field", row: row("page_title", "Contains", "a"),
              key: "field", value: "click_count", expected: row("click_count", "Equals", "") },
            { tag: "number to enum field keeps not equals",
              row: row("click_count", "Not equals", "2"), key: "field",
              value: "permission_name", expected: row("permission_name", "Not equals", "") },
            { tag: "in to text field", row: row("click_count", "In", "1, 2"), key: "field",
              value: "page_url", expected: row("page_url", "Contains", "") },
            { tag: "same field", row: row("page_title", "Regex", "^a"), key: "field",
              value: "page_title", expected: row("page_title", "Regex", "^a") },
            { tag: "operator needing a value keeps it", row: row("page_title", "Contains", "a"),
              key: "operator", value: "Ends with", expected: row("page_title", "Ends with", "a") },
            { tag: "operator without value empties it", row: row("has_body", "Is true", "x"),
              key: "operator", value: "Is false", expected: row("has_body", "Is false", "") },
            { tag: "value", row: row("page_title", "Contains", "a"), key: "value",
              value: " b, c ", expected: row("page_title", "Contains", " b, c ") }
        ];
    }

    function test_updatedConditionRow(data) {
        var before = json(data.row);
        compare(Conditions.updatedConditionRow(data.row, data.key, data.value), data.expected);
        compare(json(data.row), before, "the old row stays as it was");
    }

    function test_conditionRowsError_data() {
        return [
            { tag: "valid", rows: [row("page_title", "Contains", "a"),
                                   row("has_body", "Is true", ""),
                                   row("click_count", "In", "1, , 2"),
                                   row("permission_name", "Equals", "Geolocation")], error: "" },
            { tag: "no rows", rows: [], error: "" },
            { tag: "blank value", rows: [row("page_title", "Contains", "a"),
                                         row("page_title", "Equals", "  ")],
              error: "Condition 2 has no value" },
            { tag: "only commas", rows: [row("click_count", "In", ",, ,")],
              error: "Condition 1 needs at least one comma-separated value" },
            { tag: "not numeric", rows: [row("click_count", "Equals", "abc")],
              error: "Condition 1 value must be numeric" },
            { tag: "list item not numeric", rows: [row("click_count", "Not in", "1, two")],
              error: "Condition 1 value must be numeric" },
            { tag: "infinite", rows: [row("click_count", "Less than", "Infinity")],
              error: "Condition 1 value must be numeric" },
            { tag: "enum value", rows: [row("permission_name", "Equals", "Camera")],
              error: "Condition 1 value is not valid for permission_name" },
            { tag: "first failure", rows: [row("click_count", "Equals", "x"),
                                           row("page_title", "Equals", "")],
              error: "Condition 1 value must be numeric" }
        ];
    }

    function test_conditionRowsError(data) {
        compare(Conditions.conditionRowsError(data.rows), data.error);
    }

    function test_currentConditionFields_data() {
        var nested = JSON.stringify({ "or": [{ "in": ["a", { "var": "page_url" }] },
                                             { "and": [{ "var": "page_title" },
                                                       { "==": [{ "var": "page_url" }, 1] },
                                                       { "var": ["skipped"] },
                                                       { "var": "" }] },
                                             { "if": [{ "var": "has_body" }, 1, 2] }] });
        return [
            { tag: "rows", rows: [row("page_url", "Contains", "a"),
                                  row("page_title", "Equals", "b"),
                                  row("page_url", "Regex", "c")], text: nested,
              fields: ["page_url", "page_title"], has: true },
            { tag: "advanced text", rows: [], text: nested,
              fields: ["page_url", "page_title", "has_body"], has: true },
            { tag: "text that does not parse", rows: [], text: "{\"var\": ", fields: [],
              has: true },
            { tag: "empty object", rows: [], text: "{}", fields: [], has: false },
            { tag: "blank", rows: [], text: "  ", fields: [], has: false },
            { tag: "missing", rows: undefined, text: undefined, fields: [], has: false }
        ];
    }

    function test_currentConditionFields(data) {
        compare(Conditions.currentConditionFields(data.rows, data.text), data.fields);
        compare(Conditions.hasConditions(data.rows, data.text), data.has);
    }
}
