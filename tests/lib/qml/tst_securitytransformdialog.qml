import QtQuick
import QtTest

// The transform dialog in the test host, opened through its entry points and
// used with the mouse and keys.
SecurityHostCase {
    id: testCase
    name: "SecurityTransformDialog"

    readonly property string abcSha256:
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"

    function dialog() {
        return host.transformDialog;
    }

    function item(name) {
        const found = findChild(dialog().contentItem, name);
        verify(found, name);
        return found;
    }

    function shot(name) {
        waitForRendering(host.contentItem);
        grabImage(host.contentItem).save(artifactDir + "/transformdialog-" + name + ".png");
    }

    function openedHost(properties) {
        showHost(properties);
        return dialog();
    }

    // Laid out and with its focus given, as a person would meet it.
    function waitOpened() {
        tryCompare(dialog(), "opened", true);
        waitForRendering(host.contentItem);
        tryVerify(function() { return item("option" + dialog().selectedOption).activeFocus; });
    }

    function test_modes_data() {
        return [
            { tag: "copy", open: "openCopy", title: "Copy Advanced", source: "Selected text",
              options: 4, option: 2, text: "  a   b ", result: "a b" },
            { tag: "time", open: "openTime", title: "Time Advanced", source: "Selected text",
              options: 8, option: 1, text: "0", result: "1970-01-01 00:00:00.000 UTC" },
            { tag: "decode", open: "openDecode", title: "Decode / Encode Advanced",
              source: "Input text", options: 6, option: 1, text: "abc", result: "YWJj" },
            { tag: "hash", open: "openHash", title: "Hash Advanced", source: "Input text",
              options: 4, option: 0, text: "abc", result: "900150983cd24fb0d6963f7d28e17f72" },
            { tag: "analyze", open: "openAnalyze", title: "Analyze Advanced",
              source: "Input text", options: 3, option: 1, text: "abc", result: null }
        ];
    }

    function test_modes(data) {
        const d = openedHost();
        d[data.open](data.text);
        waitOpened();
        compare(item("dialogTitle").text, data.title);
        compare(item("sourceLabel").text, data.source);
        compare(d.optionLabels.length, data.options);
        mouseClick(item("option" + data.option));
        compare(d.selectedOption, data.option);
        if (data.result !== null)
            compare(d.resultText, data.result);
        verify(d.resultValid);
        shot("mode-" + data.tag);
    }
}
