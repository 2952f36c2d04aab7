import QtQuick
import QtTest

// The transform dialog in the test host, opened through its entry points or
// the Security entry, and used with the mouse and keys.
SecurityHostCase {
    id: testCase
    name: "SecurityTransformDialog"

    readonly property string abcMd5: "900150983cd24fb0d6963f7d28e17f72"
    readonly property string abcSha256:
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
    readonly property string indicatorText: "beacon to evil-updates.example from 192.0.2.44"

    // Whether the dialog was still visible at each outcome signal.
    property var visibleAtOutcome: []

    Connections {
        target: testCase.host ? testCase.host.transformDialog : null
        function onCopySucceeded() {
            testCase.visibleAtOutcome.push(testCase.host.transformDialog.visible);
        }
        function onActionSucceeded() {
            testCase.visibleAtOutcome.push(testCase.host.transformDialog.visible);
        }
    }

    function init() {
        visibleAtOutcome = [];
    }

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

    // Laid out and with its focus given, as a person would meet it.
    function waitOpened() {
        tryCompare(dialog(), "opened", true);
        waitForRendering(host.contentItem);
        tryVerify(function() { return item("option" + dialog().selectedOption).activeFocus; });
    }

    function openHost(properties) {
        showHost(properties);
        return dialog();
    }

    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text.charAt(i));
    }

    function focusSource() {
        const area = item("sourceArea");
        mouseClick(area, area.width - 20, area.height / 2);
        tryVerify(function() { return area.activeFocus; });
    }

    function test_modes_data() {
        return [
            { tag: "copy", open: "openCopy", title: "Copy Advanced", source: "Selected text",
              labels: ["Copy Defanged", "Copy Refanged", "Copy Normalized",
                       "Copy Without Spaces"],
              option: 2, text: "  a   b ", result: "a b" },
            { tag: "time", open: "openTime", title: "Time Advanced", source: "Selected text",
              labels: ["Unix Seconds \u2192 Local Time", "Unix Seconds \u2192 UTC",
                       "Unix Milliseconds \u2192 Local Time", "Unix Milliseconds \u2192 UTC",
                       "Date/Time \u2192 Unix Seconds", "Date/Time \u2192 Unix Milliseconds",
                       "Convert to UTC", "Convert to Local Time"],
              option: 1, text: "0", result: "1970-01-01 00:00:00.000 UTC" },
            { tag: "decode", open: "openDecode", title: "Decode / Encode Advanced",
              source: "Input text",
              labels: ["Decode Base64", "Encode Base64", "URL Decode", "URL Encode",
                       "Decode Hex", "Encode Hex"],
              option: 5, text: "abc", result: "616263" },
            { tag: "hash", open: "openHash", title: "Hash Advanced", source: "Input text",
              labels: ["Copy MD5", "Copy SHA-1", "Copy SHA-256", "Copy SHA-512"],
              option: 2, text: "abc", result: abcSha256 },
            { tag: "analyze", open: "openAnalyze", title: "Analyze Advanced",
              source: "Input text",
              labels: ["Extract Indicators", "Identify Text Type", "Decode JWT"],
              option: 1, text: "abc", result: "Primary: Plain text (Low)" }
        ];
    }

    // Per mode: title, source label, options, and the facade's result for the
    // option clicked.
    function test_modes(data) {
        const d = openHost();
        d[data.open](data.text);
        waitOpened();
        compare(item("dialogTitle").text, data.title);
        compare(item("sourceLabel").text, data.source);
        verify(item("sourceFrame").visible);
        compare(d.optionLabels, data.labels);
        for (let i = 0; i < data.labels.length; ++i)
            compare(item("option" + i).text, data.labels[i]);
        mouseClick(item("option" + data.option));
        compare(d.selectedOption, data.option);
        compare(d.resultText, data.result);
        verify(d.resultValid);
        shot("mode-" + data.tag);
    }

    function test_unknownModeActsAsHash() {
        const d = openHost();
        d.openCopy("abc");
        waitOpened();
        d.transformMode = "rot13";
        d.refreshResult();
        compare(item("dialogTitle").text, "Hash Advanced");
        compare(item("sourceLabel").text, "Input text");
        compare(d.optionLabels[2], "Copy SHA-256");
        compare(d.resultText, abcMd5);
    }

    // Typed keys change the result at once; Return in the source area is a
    // line break, not a copy.
    function test_resultFollowsTyping() {
        const d = openHost();
        d.openHash("");
        waitOpened();
        focusSource();
        typeText("abc");
        compare(d.sourceText, "abc");
        compare(d.resultText, abcMd5);
        keyClick(Qt.Key_Return);
        compare(d.sourceText, "abc\n");
        verify(d.visible);
        compare(host.outcomes, []);
        keyClick(Qt.Key_Backspace);
        compare(d.resultText, abcMd5);
        shot("typed");
    }

    function test_timeSuggestion_data() {
        return [
            { tag: "date and time", text: "2024-03-05 10:00:00", option: 4, valid: true },
            { tag: "ambiguous unit, 10 digits", text: "1700000000", option: 0, valid: true },
            { tag: "ambiguous unit, 11 digits with sign", text: " -17000000000 ", option: 2,
              valid: true },
            { tag: "ambiguous unit, sign not counted", text: "+1700000000", option: 0,
              valid: true },
            { tag: "none accepted", text: "hello", option: 0, valid: false }
        ];
    }

    function test_timeSuggestion(data) {
        const d = openHost();
        d.openTime(data.text, "en_US");
        waitOpened();
        compare(d.selectedOption, data.option);
        compare(d.timeInputValid, data.valid);
        compare(d.resultValid, data.valid);
        const information = item("timeInformation");
        if (!data.valid) {
            compare(information.text, "Unrecognized date/time format");
            compare(information.color, item("resultFrame").border.color);
            compare(d.resultText, host.tools.securityTimeTransform(data.text, 0, "en_US", 0).error);
            compare(item("okButton").enabled, false);
        } else {
            verify(information.text !== "");
        }
        shot("time-" + data.tag.replace(/[ ,]+/g, "-"));
    }

    // The information line: its parts for a date and time, in the warning
    // colour while the reading is ambiguous; empty when only another
    // operation accepts the text.
    function test_timeInformation() {
        const d = openHost();
        d.openTime("2024-03-05 10:00:00", "en_US");
        waitOpened();
        const information = item("timeInformation");
        verify(information.text.startsWith("Interpreted as " + d.timeInfo.interpretation));
        compare(information.font.pixelSize, 11);
        d.openTime("1700000000", "en_US");
        waitOpened();
        verify(information.text.startsWith("Detected "));
        verify(information.text.indexOf("  \u00b7  ") > 0);
        verify(d.timeInfo.unixUnitAmbiguous);
        verify(information.text.indexOf(d.timeInfo.alternatives) > 0);
        const warning = String(information.color);
        d.openTime("2024-03-05 10:00:00", "en_US");
        verify(String(information.color) !== warning, "muted for an unambiguous reading");
        mouseClick(item("option0"));
        compare(d.timeInputValid, true);
        compare(d.resultValid, false);
        compare(information.text, "");
        compare(information.opacity, 0);
        shot("time-other-operation");
    }

    // Clicking an option ends the automatic choice until openTime.
    function test_optionClickEndsAutomaticChoice() {
        const d = openHost();
        d.openTime("1700000000", "en_US");
        waitOpened();
        mouseClick(item("option1"));
        compare(d.timeOptionAuto, false);
        focusSource();
        keyClick(Qt.Key_A, Qt.ControlModifier);
        typeText("2024-03-05 10:00:00");
        compare(d.selectedOption, 1);
        d.openTime("2024-03-05 10:00:00", "en_US");
        compare(d.timeOptionAuto, true);
        compare(d.selectedOption, 4);
    }

    // The date order row only for an ambiguous date; "DD/MM" holds across edits.
    function test_dateOrder() {
        const d = openHost();
        d.openTime("2024-03-05 10:00:00", "en_US");
        waitOpened();
        const row = item("dateOrderRow");
        compare(row.visible, false);
        d.openTime("03/04/2024 10:00", "en_US");
        waitOpened();
        tryCompare(row, "visible", true);
        verify(item("dateOrder0").checked);
        shot("date-order-auto");
        const automatic = d.resultText;
        mouseClick(item("dateOrder1"));
        compare(d.dateOrderOverride, 1);
        verify(item("dateOrder1").checked);
        verify(d.resultText !== automatic);
        const dayFirst = d.resultText;
        focusSource();
        keyClick(Qt.Key_End, Qt.ControlModifier);
        typeText(":00");
        compare(d.sourceText, "03/04/2024 10:00:00");
        compare(d.dateOrderOverride, 1);
        compare(d.resultText, dayFirst);
        shot("date-order-day-first");
        d.openTime("03/04/2024 10:00", "en_US");
        compare(d.dateOrderOverride, 0);
        compare(d.resultText, automatic);
    }

    function test_openPreset_data() {
        return [
            { tag: "hash with option", mode: "hash", option: 3, opened: true, selected: 3 },
            { tag: "time keeps preset", mode: "time", option: 6, opened: true, selected: 6 },
            { tag: "option beyond", mode: "decode", option: 6, opened: true, selected: 0 },
            { tag: "negative option", mode: "copy", option: -1, opened: true, selected: 0 },
            { tag: "no option", mode: "analyze", option: undefined, opened: true, selected: 0 },
            { tag: "text option", mode: "analyze", option: "x", opened: true, selected: 0 },
            { tag: "fractional option", mode: "analyze", option: 2.7, opened: true,
              selected: 2 },
            { tag: "current time", mode: "currentTime", option: 1, opened: false },
            { tag: "unknown mode", mode: "rot13", option: 1, opened: false },
            { tag: "no mode", mode: null, option: 1, opened: false }
        ];
    }

    function test_openPreset(data) {
        const d = openHost();
        compare(d.openPreset(data.mode, "2024-03-05 10:00:00", data.option, "en_US"),
                data.opened);
        if (!data.opened) {
            compare(d.visible, false);
            compare(d.transformMode, "copy");
            compare(d.sourceText, "");
            return;
        }
        waitOpened();
        compare(d.transformMode, data.mode);
        compare(d.selectedOption, data.selected);
        compare(d.sourceText, "2024-03-05 10:00:00");
        if (data.mode === "time") {
            compare(d.timeOptionAuto, false);
            focusSource();
            typeText("1");
            compare(d.selectedOption, data.selected);
        }
    }

    function test_openPresetLeavesAnOpenDialog() {
        const d = openHost();
        d.openHash("abc");
        waitOpened();
        verify(!d.openPreset("currentTime", "x", 1));
        verify(d.visible);
        compare(d.transformMode, "hash");
        compare(d.sourceText, "abc");
    }

    function test_returnKeys_data() {
        return [
            { tag: "Return copies the result", key: Qt.Key_Return, open: "openHash",
              text: "abc", copied: abcMd5 },
            { tag: "Enter copies the result", key: Qt.Key_Enter, open: "openHash",
              text: "abc", copied: abcMd5 },
            { tag: "Return copies all indicators", key: Qt.Key_Return, open: "openAnalyze",
              text: indicatorText, copied: "evil-updates.example\n192.0.2.44" },
            { tag: "nothing without indicators", key: Qt.Key_Return, open: "openAnalyze",
              text: "abc", copied: null }
        ];
    }

    function test_returnKeys(data) {
        const d = openHost();
        putOnClipboard("before");
        d[data.open](data.text);
        waitOpened();
        keyClick(data.key);
        if (data.copied === null) {
            verify(d.visible);
            compare(host.outcomes, []);
            compare(clipboard(), "before");
            return;
        }
        tryCompare(host.outcomes, "length", 1);
        compare(host.outcomes, ["copied"]);
        compare(visibleAtOutcome, [false]);
        compare(clipboard(), data.copied);
    }

    // OK copies through the facade and closes before the signal; the feedback
    // shows the copy.
    function test_okCopiesAndCloses() {
        const d = openHost();
        d.openCopy("hxxp://evil[.]example");
        waitOpened();
        mouseClick(item("option1"));
        shot("copy-refanged");
        mouseClick(item("okButton"));
        tryCompare(host.feedback, "successText", "Copied");
        compare(visibleAtOutcome, [false]);
        compare(clipboard(), "http://evil.example");
    }

    function test_copyFailures_data() {
        return [
            { tag: "invalid result", text: "%%%", open: "openDecode", canCopy: true,
              call: "acceptResult", message: "resultText" },
            { tag: "policy", text: "abc", open: "openHash", canCopy: false,
              call: "acceptResult", message: "Clipboard access is disabled by policy." },
            { tag: "no indicators", text: "abc", open: "openAnalyze", canCopy: true,
              call: "copyIndicatorResult", message: "resultText" },
            { tag: "no indicators to export", text: "abc", open: "openAnalyze", canCopy: true,
              call: "beginIndicatorsCsvExport", message: "resultText" }
        ];
    }

    // A failed action keeps the dialog open and reports through the signal.
    function test_copyFailures(data) {
        const d = openHost({ toolsConfiguration: { canCopy: data.canCopy } });
        d[data.open](data.text);
        waitOpened();
        const expected = data.message === "resultText"
                ? (d.resultText || "No indicators are available to copy.") : data.message;
        d[data.call]("copyAll");
        verify(d.visible);
        compare(host.outcomes.length, 1);
        verify(host.outcomes[0].startsWith("error: "));
        if (data.call !== "beginIndicatorsCsvExport")
            compare(host.outcomes[0], "error: " + expected);
    }

    // The indicator buttons and the policy note under either clipboard policy.
    function test_indicatorButtons_data() {
        return [
            { tag: "clipboard allowed", canCopy: true, text: indicatorText, copy: true,
              exportable: true, note: "" },
            { tag: "clipboard refused", canCopy: false, text: indicatorText, copy: false,
              exportable: true,
              note: "Clipboard access is disabled; CSV export remains available." },
            { tag: "no indicators", canCopy: true, text: "abc", copy: false,
              exportable: false, note: "" }
        ];
    }

    function test_indicatorButtons(data) {
        const d = openHost({ toolsConfiguration: { canCopy: data.canCopy } });
        d.openAnalyze(data.text);
        waitOpened();
        compare(item("copyAllButton").enabled, data.copy);
        compare(item("copyDefangedButton").enabled, data.copy);
        compare(item("exportButton").enabled, data.exportable);
        compare(item("okButton").visible, false);
        compare(item("policyNote").text, data.note);
        shot("indicators-" + data.tag.replace(/ /g, "-"));
        mouseClick(item("option1"));
        compare(item("okButton").visible, true);
        compare(item("policyNote").text,
                data.canCopy ? "" : "Clipboard access is disabled by policy.");
        compare(item("okButton").enabled, data.canCopy);
    }

    function test_copyDefanged() {
        const d = openHost();
        d.openAnalyze(indicatorText);
        waitOpened();
        mouseClick(item("copyDefangedButton"));
        tryCompare(host.outcomes, "length", 1);
        compare(visibleAtOutcome, [false]);
        compare(clipboard(), "evil-updates[.]example\n192[.]0[.]2[.]44");
    }

    // The file dialog proposes the facade's file in its download folder; the
    // case chooses it as a person would leave it.
    function chooseProposedFile() {
        const files = dialog().exportFileDialog;
        tryCompare(files, "visible", true);
        const proposed = host.tools.securityIndicatorsExportDefaultUrl();
        compare(files.selectedFile, proposed);
        files.selectedFile = proposed;
        files.accept();
        tryCompare(host.outcomes, "length", 1);
        return proposed;
    }

    // The export writes the text of the moment the file is chosen.
    function test_exportCsv() {
        const d = openHost({ toolsConfiguration: { downloadPath: artifactDir } });
        d.openAnalyze(indicatorText);
        waitOpened();
        mouseClick(item("exportButton"));
        const files = d.exportFileDialog;
        tryCompare(files, "visible", true);
        compare(files.title, "Export Indicators CSV");
        compare(files.defaultSuffix, "csv");
        compare(files.nameFilters, ["CSV files (*.csv)", "All files (*)"]);
        d.sourceText = indicatorText + " and 198.51.100.7";
        const target = chooseProposedFile();
        compare(host.outcomes, ["success: Exported"]);
        compare(visibleAtOutcome, [false]);
        tryCompare(host.feedback, "successText", "Exported");
        const csv = securityHost.readFile(target);
        verify(csv.startsWith("\ufeff"), csv);
        verify(csv.indexOf("\r\n") > 0);
        verify(csv.indexOf("\"198.51.100.7\"") > 0);
        verify(csv.indexOf("\"evil-updates.example\"") > 0);
    }

    // A folder that takes no new file: the facade's message, the dialog stays.
    function test_failedExportKeepsDialog() {
        const d = openHost({ toolsConfiguration: { downloadPath: "/proc" } });
        d.openAnalyze(indicatorText);
        waitOpened();
        d.beginIndicatorsCsvExport();
        chooseProposedFile();
        verify(host.outcomes[0].startsWith("error: "), host.outcomes[0]);
        verify(host.outcomes[0] !== "error: ");
        verify(d.visible);
        compare(d.sourceText, indicatorText);
        shot("export-failed");
    }

    function test_exportCancelled() {
        const d = openHost({ toolsConfiguration: { downloadPath: artifactDir } });
        d.openAnalyze(indicatorText);
        waitOpened();
        mouseClick(item("exportButton"));
        const files = d.exportFileDialog;
        tryCompare(files, "visible", true);
        files.reject();
        tryVerify(function() { return item("exportButton").activeFocus; });
        verify(d.visible);
        compare(host.outcomes, []);
    }

    function test_currentTime_data() {
        return [
            { tag: "with milliseconds", option: 1, pattern: /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} / },
            { tag: "unix seconds", option: 6, pattern: /^\d{10}$/ }
        ];
    }

    // The result ticks while shown; without a source area.
    function test_currentTime(data) {
        const d = openHost();
        d.openCurrentTime();
        waitOpened();
        compare(item("dialogTitle").text, "Current Time Advanced");
        compare(item("sourceLabel").visible, false);
        compare(item("sourceFrame").visible, false);
        mouseClick(item("option" + data.option));
        verify(data.pattern.test(d.resultText), d.resultText);
        const first = d.resultText;
        tryVerify(function() { return d.resultText !== first; }, 5000);
        verify(data.pattern.test(d.resultText), d.resultText);
        shot("current-time-" + data.option);
        keyClick(Qt.Key_Escape);
        tryCompare(d, "visible", false);
    }

    function test_currentTimeOutOfRange() {
        const d = openHost();
        d.openCurrentTime();
        waitOpened();
        d.selectedOption = 8;
        d.refreshResult();
        compare(d.currentTimeFormatId, -1);
        compare(d.resultText, "");
        compare(d.resultValid, false);
        compare(item("okButton").enabled, false);
    }

    function test_escapeOnly() {
        const d = openHost();
        d.openHash("abc");
        waitOpened();
        mouseClick(host.contentItem, 4, 4);
        verify(d.visible);
        keyClick(Qt.Key_Escape);
        tryCompare(d, "visible", false);
        compare(host.outcomes, []);
    }

    function test_sizeAndPlace_data() {
        return [
            { tag: "400 x 300", width: 400, height: 300, x: 16, y: 16, w: 368, h: 268 },
            { tag: "1600 x 1000", width: 1600, height: 1000, x: 490, y: 220, w: 620, h: 560 }
        ];
    }

    function test_sizeAndPlace(data) {
        const d = openHost({ width: data.width, height: data.height });
        tryCompare(host.contentItem, "width", data.width);
        d.openAnalyze(indicatorText);
        waitOpened();
        compare(d.width, data.w);
        compare(d.height, data.h);
        compare(d.x, data.x);
        compare(d.y, data.y);
        verify(item("resultFrame").height >= 86);
        shot("size-" + data.width);
    }

    function test_lightTheme() {
        const d = openHost({ design: null, darkTheme: false });
        host.design = host.lightDesign;
        d.openTime("03/04/2024 10:00", "en_US");
        waitOpened();
        compare(item("dialogTitle").color, Qt.color(host.lightDesign.popupText));
        shot("light-time");
    }

    // As a person meets it: Security, Hash, "Advanced..." on the selection,
    // then OK copies the digest.
    function test_hashAdvancedFromTheEntry() {
        showHost();
        putOnClipboard("before");
        clickThrough("abc", ["Hash"], "Advanced...");
        compare(host.requests[0].name, "hashAdvancedRequested");
        waitOpened();
        compare(dialog().transformMode, "hash");
        compare(dialog().sourceText, "abc");
        mouseClick(item("option2"));
        shot("host-hash-advanced");
        mouseClick(item("okButton"));
        tryCompare(host.feedback, "successText", "Copied");
        compare(clipboard(), abcSha256);
        shot("host-hash-copied");
    }
}
