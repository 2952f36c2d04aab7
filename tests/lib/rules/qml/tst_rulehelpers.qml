import QtQuick
import QtTest
import "qrc:/rules/rulehelpers.js" as Helpers

TestCase {
    name: "RuleHelpers"

    function test_parse_data() {
        return [
            { tag: "blank object", text: "  ", array: false, expected: {}, report: "" },
            { tag: "missing object", text: undefined, array: false, expected: {}, report: "" },
            { tag: "blank array", text: "", array: true, expected: [], report: "" },
            { tag: "object", text: " {\"a\": [1]} ", array: false, expected: { a: [1] }, report: "" },
            { tag: "array", text: "[]", array: true, expected: [], report: "" },
            { tag: "array for object", text: "[]", array: false, expected: null,
              report: "Conditions JSON Logic: Conditions JSON Logic must be a JSON object" },
            { tag: "null for object", text: "null", array: false, expected: null,
              report: "Conditions JSON Logic: Conditions JSON Logic must be a JSON object" },
            { tag: "number for object", text: "5", array: false, expected: null,
              report: "Conditions JSON Logic: Conditions JSON Logic must be a JSON object" },
            { tag: "object for array", text: "{}", array: true, expected: null,
              report: "Mapping JSON: Mapping JSON must be a JSON array" }
        ];
    }

    function test_parse(data) {
        var reports = [];
        var label = data.array ? "Mapping JSON" : "Conditions JSON Logic";
        var parse = data.array ? Helpers.parseArray : Helpers.parseObject;
        var value = parse(data.text, label, function (message) { reports.push(message); });
        compare(JSON.stringify(value), JSON.stringify(data.expected));
        compare(reports, data.report === "" ? [] : [data.report]);
    }

    function test_syntaxErrorReportsTheParser() {
        var reports = [];
        compare(Helpers.parseObject("{\"a\":", "Event JSON", function (m) { reports.push(m); }), null);
        compare(reports.length, 1);
        verify(reports[0].indexOf("Event JSON: ") === 0, reports[0]);
        verify(reports[0].length > "Event JSON: ".length, reports[0]);
        // Without a reporter nothing is said and nothing fails.
        compare(Helpers.parseArray("[", "Mapping JSON", null), null);
    }

    function test_pretty_data() {
        return [
            { tag: "empty object", value: {}, object: "{}", array: "{}" },
            { tag: "nothing", value: undefined, object: "{}", array: "[]" },
            { tag: "null", value: null, object: "{}", array: "[]" },
            { tag: "false", value: false, object: "{}", array: "[]" },
            { tag: "zero", value: 0, object: "{}", array: "[]" },
            { tag: "empty text", value: "", object: "{}", array: "[]" },
            { tag: "nested", value: { a: [1] }, object: "{\n  \"a\": [\n    1\n  ]\n}",
              array: "{\n  \"a\": [\n    1\n  ]\n}" }
        ];
    }

    function test_pretty(data) {
        compare(Helpers.pretty(data.value), data.object);
        compare(Helpers.prettyArray(data.value), data.array);
    }

    function test_isEmptyObject_data() {
        return [
            { tag: "missing", value: undefined, empty: true },
            { tag: "null", value: null, empty: true },
            { tag: "false", value: false, empty: true },
            { tag: "zero", value: 0, empty: true },
            { tag: "empty text", value: "", empty: true },
            { tag: "empty object", value: {}, empty: true },
            { tag: "empty list", value: [], empty: false },
            { tag: "object", value: { a: 1 }, empty: false },
            { tag: "text", value: "x", empty: false }
        ];
    }

    function test_isEmptyObject(data) {
        compare(Helpers.isEmptyObject(data.value), data.empty);
    }

    function test_lookups_data() {
        return [
            { tag: "found", list: ["a", "b"], value: "b", index: 1, orNone: 1 },
            { tag: "missing", list: ["a", "b"], value: "c", index: 0, orNone: -1 },
            { tag: "number against text", list: ["1", "2"], value: 1, index: 0, orNone: -1 },
            { tag: "first of two", list: ["x", "y", "x"], value: "x", index: 0, orNone: 0 },
            { tag: "no list", list: undefined, value: "x", index: 0, orNone: -1 }
        ];
    }

    function test_lookups(data) {
        compare(Helpers.comboIndex(data.list, data.value), data.index);
        compare(Helpers.comboIndexOrNone(data.list, data.value), data.orNone);
        compare(Helpers.arrayContains(data.list, data.value), data.orNone >= 0);
    }

    function test_cloneDropsWhatJsonCannotHold() {
        var original = { kept: [1, { deep: "x" }], gone: undefined, call: function () {} };
        var copy = Helpers.clone(original);
        compare(Object.keys(copy), ["kept"]);
        copy.kept[1].deep = "changed";
        compare(original.kept[1].deep, "x");
    }

    function test_operatorLabel_data() {
        return [
            { tag: "operator", text: "Greater than" },
            { tag: "mode", text: "Any (OR)" },
            { tag: "field name", text: "page_url" },
            { tag: "empty", text: "" }
        ];
    }

    // English labels equal the IDs; what is not an ID passes unchanged.
    function test_operatorLabel(data) {
        compare(Helpers.operatorLabel(data.text), data.text);
    }
}
