import QtQuick
import QtQuick.Window
import QtTest
import ThemeTesting
import "qrc:/"

// The investigation dialog in a window of its own over a real facade, or over
// a stand-in whose lookups the cases answer themselves.
TestCase {
    id: testCase
    name: "SecurityInvestigationDialog"
    when: windowShown

    property var window: null
    property var dialog: null
    property var standIns: []

    readonly property var gridOrder: [
        [0, "Search VirusTotal"], [4, "Search AbuseIPDB"], [5, "Search URLScan"],
        [10, "Open in Browserling"], [6, "Search GreyNoise"], [7, "Search Shodan"],
        [8, "Search AlienVault OTX"], [9, "Search Hybrid Analysis"], [1, "Search Google"],
        [2, "DNS Lookup"], [3, "Reverse DNS"]
    ]

    Component {
        id: windowComponent
        Window {
            id: dialogWindow
            property var tools: null
            property var design: null
            property var opened: []
            readonly property alias dialog: investigation
            width: 760
            height: 760
            color: "#0B1526"

            NorvaSecurityInvestigationDialog {
                id: investigation
                securityTools: dialogWindow.tools
                dialogDesign: dialogWindow.design
                onOpenRequested: function(url) {
                    dialogWindow.opened = dialogWindow.opened.concat([{ url: url,
                                                                       visible: visible }]);
                }
            }
        }
    }

    // Lookups it is asked for wait until a case answers them with finish().
    Component {
        id: standInComponent
        QtObject {
            property bool canCopy: true
            property bool canPaste: true
            readonly property var real: securityHost.createTools({})
            // Replaces the real preview when set.
            property var preview: null
            property var lookupId: 41
            property var started: []
            property var cancelled: []
            signal securityDnsLookupFinished(var requestId, var result)

            function securityInvestigationPreview(text, operation) {
                return preview ? preview(text, operation)
                               : real.securityInvestigationPreview(text, operation);
            }
            function securityDnsLookup(query, reverse) {
                started = started.concat([[query, reverse]]);
                return lookupId;
            }
            function cancelSecurityDnsLookup(requestId) {
                cancelled = cancelled.concat([requestId]);
            }
            function finish(requestId, result) {
                securityDnsLookupFinished(requestId, result);
            }
        }
    }

    function cleanup() {
        if (window)
            window.destroy();
        window = null;
        dialog = null;
        for (const tools of standIns)
            tools.destroy();
        standIns = [];
    }

    function showWindow(tools, size) {
        window = createTemporaryObject(windowComponent, testCase,
                                       { tools: tools || securityHost.createTools({}) });
        if (size) {
            window.width = size.width;
            window.height = size.height;
        }
        WindowFocus.showFocused(testCase, window);
        tryCompare(window.contentItem, "height", window.height);
        dialog = window.dialog;
        return dialog;
    }

    function standIn(properties) {
        const tools = standInComponent.createObject(null, properties || {});
        standIns = standIns.concat([tools]);
        return tools;
    }

    function save(name) {
        waitForRendering(window.contentItem);
        grabImage(window.contentItem).save(artifactDir + "/investigation-" + name + ".png");
    }

    function option(operation) {
        return findChild(dialog.optionView, "investigationOption" + operation);
    }

    function openOn(text, operation) {
        if (operation === undefined)
            dialog.openInvestigation(text);
        else
            dialog.openPreset(text, operation);
        tryCompare(dialog, "opened", true);
        tryCompare(option(dialog.selectedOption), "activeFocus", true);
    }

    function test_optionsInGridOrder() {
        showWindow();
        openOn("example.com");
        for (let i = 0; i < gridOrder.length; ++i) {
            const control = option(gridOrder[i][0]);
            compare(dialog.investigationOptions[i].operation, gridOrder[i][0]);
            compare(control.text, gridOrder[i][1]);
            compare(control.x, i % 2 === 0 ? 0 : control.width + 12, gridOrder[i][1]);
            compare(control.y, Math.floor(i / 2) * 32, gridOrder[i][1]);
            compare(control.height, 30);
        }
        compare(dialog.optionView.contentHeight, 190);
        compare(dialog.optionView.height, 190);
        verify(!dialog.optionView.interactive);
        compare(dialog.investigationOptions[9].providerName, "");
        compare(dialog.investigationOptions[10].providerName, "");
        save("options");
    }

    function test_previewStates_data() {
        const resolver = "DNS queries send this value to the configured resolver.";
        return [
            { tag: "VirusTotal", text: "192.0.2.44", operation: 0, button: "OPEN", enabled: true,
              error: false, url: /^https:\/\/www\.virustotal\.com\/.*192\.0\.2\.44/,
              status: "Opening sends this value to VirusTotal." },
            { tag: "Google", text: "evil.example", operation: 1, button: "OPEN", enabled: true,
              error: false, url: /^https:\/\/www\.google\.com\//,
              status: "Opening sends this value to Google." },
            { tag: "Browserling", text: "https://evil.example/gate.php", operation: 10,
              button: "OPEN", enabled: true, error: false,
              url: /^https:\/\/www\.browserling\.com\//,
              status: "Opening sends this URL to Browserling, whose remote browser may "
                      + "request the target." },
            { tag: "DNS Lookup", text: "evil.example", operation: 2, button: "RUN",
              enabled: true, error: false, result: "Ready to resolve evil.example.",
              status: resolver },
            { tag: "Reverse DNS", text: "192.0.2.44", operation: 3, button: "RUN",
              enabled: true, error: false,
              result: "Ready to perform a reverse DNS lookup for 192.0.2.44.", status: resolver },
            { tag: "address for DNS Lookup", text: "192.0.2.44", operation: 2, button: "RUN",
              enabled: false, error: true,
              result: "Enter a hostname; use Reverse DNS for an IP address." },
            { tag: "name for Reverse DNS", text: "evil.example", operation: 3, button: "RUN",
              enabled: false, error: true, result: "Enter a valid IPv4 or IPv6 address." },
            { tag: "empty", text: "", operation: 0, button: "OPEN", enabled: false, error: true,
              result: "Enter text to investigate.", status: "Input cannot be empty." },
            { tag: "blanks", text: " \t\n ", operation: 2, button: "RUN", enabled: false,
              error: true, result: "Enter text to investigate.",
              status: "Input cannot be empty." },
            { tag: "undefined", text: undefined, operation: 0, button: "OPEN", enabled: false,
              error: true, result: "Enter text to investigate.",
              status: "Input cannot be empty." },
            { tag: "null", text: null, operation: 0, button: "OPEN", enabled: false,
              error: true, result: "Enter text to investigate.",
              status: "Input cannot be empty." }
        ];
    }

    function test_previewStates(data) {
        showWindow();
        openOn(data.text, data.operation);
        compare(dialog.selectedOption, data.operation);
        compare(dialog.primaryButton.text, data.button);
        compare(dialog.primaryButton.enabled, data.enabled);
        compare(dialog.actionEnabled, data.enabled);
        compare(dialog.resultError, data.error);
        compare(dialog.statusError, data.error);
        compare(dialog.resultArea.text, dialog.resultText);
        compare(dialog.statusLine.text, dialog.statusText);
        compare(dialog.statusLine.textFormat, Text.PlainText);
        if (data.url) {
            verify(data.url.test(dialog.openUrl), dialog.openUrl);
            compare(dialog.resultText, dialog.openUrl);
            compare(dialog.previewAction, "open");
        } else {
            compare(dialog.openUrl, "");
            compare(dialog.resultText, data.result);
        }
        compare(dialog.statusText, data.status || data.result);
        if (data.button === "RUN" && data.enabled)
            compare(dialog.previewAction, "run");
        verify(option(data.operation).checked);
        save("state-" + data.tag.replace(/ /g, "-"));
    }

    // The preview takes the text as it stands; the dialog only judges blankness.
    function test_surroundingBlanksReachThePreview() {
        const tools = standIn();
        const asked = [];
        tools.preview = function(text, operation) {
            asked.push([text, operation]);
            return { valid: true, action: "open", query: text, result: "https://x.test/" };
        };
        showWindow(tools);
        openOn("  evil.example \n", 5);
        compare(asked, [["  evil.example \n", 0], ["  evil.example \n", 5]]);
        compare(dialog.openUrl, "https://x.test/");
        compare(dialog.statusText, "Opening sends this value to URLScan.");
    }

    function test_oddPreviews_data() {
        return [
            { tag: "no map", answer: undefined, operation: 0, enabled: false, error: true,
              result: "Unable to prepare this investigation." },
            { tag: "a text", answer: "https://x.test/", operation: 0, enabled: false,
              error: true, result: "Unable to prepare this investigation." },
            { tag: "refused without error", answer: { valid: false }, operation: 0,
              enabled: false, error: true,
              result: "Enter a valid value for this investigation." },
            { tag: "valid only when exactly true", answer: { valid: "true", error: "no" },
              operation: 0, enabled: false, error: true, result: "no" },
            { tag: "valid without URL", answer: { valid: true, result: null }, operation: 0,
              enabled: false, error: false, result: "",
              status: "Opening sends this value to VirusTotal." },
            { tag: "DNS without announcement shows the query",
              answer: { valid: true, action: "run", query: "evil.example" }, operation: 2,
              enabled: true, error: false, result: "evil.example",
              status: "DNS queries send this value to the configured resolver." },
            { tag: "valid DNS without query", answer: { valid: true, result: "Ready." },
              operation: 2, enabled: false, error: false, result: "Ready.",
              status: "DNS queries send this value to the configured resolver." },
            { tag: "markup stays text", answer: { valid: false, error: "<b>bad</b> &amp;" },
              operation: 0, enabled: false, error: true, result: "<b>bad</b> &amp;" }
        ];
    }

    function test_oddPreviews(data) {
        const tools = standIn();
        tools.preview = function() { return data.answer; };
        showWindow(tools);
        openOn("evil.example", data.operation);
        compare(dialog.actionEnabled, data.enabled);
        compare(dialog.resultError, data.error);
        compare(dialog.resultText, data.result);
        compare(dialog.statusText, data.status || data.result);
        save("odd-" + data.tag.replace(/ /g, "-"));
    }

    function test_openPreset_data() {
        return [
            { tag: "DNS Lookup", option: 2, selected: 2 },
            { tag: "fraction", option: 2.7, selected: 2 },
            { tag: "numeric text", option: "3", selected: 3 },
            { tag: "no such option", option: 11, selected: 0 },
            { tag: "negative", option: -1, selected: 0 },
            { tag: "text", option: "shodan", selected: 0 },
            { tag: "undefined", option: undefined, selected: 0 },
            { tag: "infinite", option: Infinity, selected: 0 }
        ];
    }

    function test_openPreset(data) {
        showWindow();
        compare(dialog.openPreset("192.0.2.44", data.option), true);
        tryCompare(dialog, "opened", true);
        compare(dialog.selectedOption, data.selected);
        compare(dialog.sourceText, "192.0.2.44");
        tryCompare(option(data.selected), "activeFocus", true);
        verify(option(data.selected).checked);
    }

    function test_openInvestigationStartsAfresh() {
        showWindow();
        openOn("evil.example", 3);
        dialog.close();
        tryCompare(dialog, "visible", false);
        openOn("evil.example");
        compare(dialog.selectedOption, 0);
        compare(dialog.resultError, false);
        verify(/virustotal/.test(dialog.openUrl), dialog.openUrl);
    }

    function test_editAndClickRefresh() {
        showWindow();
        openOn("evil.example", 2);
        mouseClick(dialog.sourceArea);
        keyClick(Qt.Key_End, Qt.ControlModifier);
        keyClick(Qt.Key_S);
        compare(dialog.sourceText, "evil.examples");
        compare(dialog.resultText, "Ready to resolve evil.examples.");
        mouseClick(option(3));
        compare(dialog.selectedOption, 3);
        compare(dialog.primaryButton.enabled, false);
        compare(dialog.statusText, "Enter a valid IPv4 or IPv6 address.");
        mouseClick(option(9));
        compare(dialog.selectedOption, 9);
        compare(dialog.statusText, "Opening sends this value to Hybrid Analysis.");
        save("edited");
    }

    // OPEN hands the address over with the dialog already closed.
    function test_openEmitsAfterClosing_data() {
        return [
            { tag: "button", activate: function() { mouseClick(dialog.primaryButton); } },
            { tag: "Return", activate: function() { keyClick(Qt.Key_Return); } },
            { tag: "keypad Enter", activate: function() {
                keyClick(Qt.Key_Enter, Qt.KeypadModifier); } }
        ];
    }

    function test_openEmitsAfterClosing(data) {
        showWindow();
        openOn("192.0.2.44", 4);
        const url = dialog.openUrl;
        verify(/abuseipdb/i.test(url), url);
        data.activate();
        compare(window.opened, [{ url: url, visible: false }]);
        compare(dialog.visible, false);
        compare(dialog.sourceText, "192.0.2.44");
    }

    function test_closingKeysAndClicks() {
        showWindow();
        openOn("", 0);
        keyClick(Qt.Key_Return);
        compare(window.opened, []);
        verify(dialog.opened, "Return with OPEN disabled does nothing");
        mouseClick(window.contentItem, 5, 5);
        verify(dialog.opened, "a click outside does not close");
        // The source area's editor takes Return for itself: a line break.
        dialog.sourceArea.forceActiveFocus();
        keyClick(Qt.Key_A);
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_B);
        compare(dialog.sourceText, "a\nb");
        verify(dialog.opened);
        compare(window.opened, []);
        keyClick(Qt.Key_Escape);
        tryCompare(dialog, "visible", false);
        openOn("192.0.2.44");
        mouseClick(dialog.cancelButton);
        tryCompare(dialog, "visible", false);
        compare(window.opened, []);
    }

    function runStandInLookup(tools) {
        showWindow(tools);
        openOn("evil.example", 2);
        mouseClick(dialog.primaryButton);
        compare(tools.started, [["evil.example", false]]);
        compare(dialog.busy, true);
        compare(dialog.activeRequestId, 41);
        compare(dialog.primaryButton.enabled, false);
        compare(dialog.statusText, "DNS lookup in progress...");
        compare(dialog.resultText, "Ready to resolve evil.example.");
    }

    function test_answers_data() {
        return [
            { tag: "records", answer: { valid: true, result: "A 192.0.2.7" }, error: false,
              result: "A 192.0.2.7",
              status: "DNS lookup completed. Queries are sent to the configured resolver." },
            { tag: "nothing found", answer: { valid: true, result: "" }, error: false,
              result: "No DNS records found.",
              status: "DNS lookup completed. Queries are sent to the configured resolver." },
            { tag: "failure", answer: { valid: false, error: "Host not found" }, error: true,
              result: "Host not found",
              status: "DNS lookup failed. You can correct the input and run it again." },
            { tag: "failure without error", answer: { valid: false }, error: true,
              result: "DNS lookup failed.",
              status: "DNS lookup failed. You can correct the input and run it again." },
            { tag: "no map", answer: null, error: true, result: "DNS lookup failed.",
              status: "DNS lookup failed. You can correct the input and run it again." },
            { tag: "id as text", id: "41", answer: { valid: true, result: "NS ns1" },
              error: false, result: "NS ns1",
              status: "DNS lookup completed. Queries are sent to the configured resolver." }
        ];
    }

    function test_answers(data) {
        const tools = standIn();
        runStandInLookup(tools);
        tools.finish(40, { valid: true, result: "someone else's" });
        compare(dialog.busy, true, "another id is ignored");
        tools.finish(data.id === undefined ? 41 : data.id, data.answer);
        compare(dialog.busy, false);
        compare(dialog.activeRequestId, -1);
        compare(dialog.resultText, data.result);
        compare(dialog.statusText, data.status);
        compare(dialog.resultError, data.error);
        compare(dialog.statusError, data.error);
        compare(dialog.primaryButton.enabled, true, "RUN again without editing");
        compare(dialog.visible, true);
        compare(tools.cancelled, []);
        save("answer-" + data.tag.replace(/ /g, "-"));
    }

    function test_lookupNotStarted_data() {
        return [
            { tag: "negative", id: -3 },
            { tag: "not a number", id: "soon" },
            { tag: "nothing", id: undefined }
        ];
    }

    function test_lookupNotStarted(data) {
        const tools = standIn({ lookupId: data.id });
        showWindow(tools);
        openOn("evil.example", 2);
        keyClick(Qt.Key_Return);
        compare(tools.started.length > 0, true);
        compare(dialog.busy, false);
        compare(dialog.activeRequestId, -1);
        compare(dialog.resultText, "Unable to start DNS lookup.");
        compare(dialog.statusText, "Unable to start DNS lookup.");
        compare(dialog.resultError, true);
        compare(dialog.primaryButton.enabled, true);
        save("not-started-" + data.tag.replace(/ /g, "-"));
        // A refused lookup's answer, here or from another view sharing the
        // facade, finds no lookup running and changes nothing.
        tools.finish(-1, { valid: false, error: "Enter a hostname." });
        compare(dialog.resultText, "Unable to start DNS lookup.");
    }

    // Each way of abandoning a running lookup cancels it at the facade, sends
    // the host nothing and ignores its answer.
    function test_abandonedLookups_data() {
        return [
            { tag: "edit", abandon: function() {
                dialog.sourceArea.forceActiveFocus();
                keyClick(Qt.Key_End, Qt.ControlModifier);
                keyClick(Qt.Key_X);
            }, visible: true, result: "Ready to resolve evil.examplex." },
            { tag: "click on the selected option", abandon: function() {
                mouseClick(option(2));
            }, visible: true, result: "Ready to resolve evil.example." },
            { tag: "click on another option", abandon: function() {
                mouseClick(option(0));
            }, visible: true, result: null },
            { tag: "Escape", abandon: function() { keyClick(Qt.Key_Escape); },
              visible: false, result: "Ready to resolve evil.example." },
            { tag: "CANCEL", abandon: function() { mouseClick(dialog.cancelButton); },
              visible: false, result: "Ready to resolve evil.example." }
        ];
    }

    function test_abandonedLookups(data) {
        const tools = standIn();
        runStandInLookup(tools);
        data.abandon();
        tryCompare(dialog, "visible", data.visible);
        compare(tools.cancelled, [41]);
        compare(dialog.busy, false);
        compare(dialog.activeRequestId, -1);
        const shown = dialog.resultText;
        if (data.result !== null)
            compare(shown, data.result);
        tools.finish(41, { valid: true, result: "A 192.0.2.7" });
        compare(dialog.resultText, shown, "the late answer is ignored");
        compare(window.opened, []);
    }

    function test_newLookupCancelsNothingButItsOwnPredecessor() {
        const tools = standIn();
        runStandInLookup(tools);
        tools.finish(41, { valid: false, error: "SERVFAIL" });
        tools.lookupId = 42;
        mouseClick(dialog.primaryButton);
        compare(dialog.activeRequestId, 42);
        compare(tools.cancelled, []);
        compare(dialog.resultText, "SERVFAIL", "the result stays while the lookup runs");
        compare(dialog.resultError, false);
        save("lookup-running");
    }

    function test_tooLowForTheOptions_data() {
        return [
            { tag: "tall", height: 760, scrolls: false },
            { tag: "low", height: 520, scrolls: true },
            { tag: "lowest", height: 470, scrolls: true }
        ];
    }

    function test_tooLowForTheOptions(data) {
        showWindow(null, { width: 760, height: data.height });
        openOn("evil.example");
        const view = dialog.optionView;
        const bar = findChild(dialog.contentItem, "investigationOptionScrollBar");
        compare(view.parent.height < 190, data.scrolls);
        verify(view.parent.height >= 30);
        compare(view.interactive, data.scrolls);
        compare(bar.visible, data.scrolls);
        compare(view.width, data.scrolls ? view.parent.width - bar.width - 2 : view.parent.width);
        compare(view.contentY, 0);
        verify(dialog.resultArea.height >= 84);
        save("height-" + data.tag);
        if (!data.scrolls)
            return;
        // Tab walks the options; each reached one is brought into view.
        for (let i = 1; i < gridOrder.length; ++i) {
            keyClick(Qt.Key_Tab);
            const control = option(gridOrder[i][0]);
            tryCompare(control, "activeFocus", true);
            tryVerify(function() {
                return control.y >= view.contentY
                        && control.y + control.height <= view.contentY + view.height + 0.5;
            }, 5000, gridOrder[i][1] + " in view");
        }
        verify(view.contentY > 0);
        save("height-" + data.tag + "-last-option");
        // Opening again starts from the top.
        dialog.close();
        openOn("evil.example", 3);
        tryVerify(function() { return option(3).y + 30 <= view.contentY + view.height + 0.5; });
        dialog.close();
        openOn("evil.example");
        compare(view.contentY, 0);
    }

    function test_sizeAndPlace_data() {
        return [
            { tag: "large", width: 1600, height: 1000, w: 620, h: 712, x: 490, y: 144 },
            { tag: "small", width: 400, height: 300, w: 368, h: 268, x: 16, y: 16 }
        ];
    }

    function test_sizeAndPlace(data) {
        showWindow(null, { width: data.width, height: data.height });
        openOn("evil.example");
        compare(dialog.width, data.w);
        compare(dialog.height, data.h);
        compare(dialog.x, data.x);
        compare(dialog.y, data.y);
        save("size-" + data.tag);
    }

    function test_themedAndTranslated() {
        showWindow();
        window.design = {
            contextBackground: "#E8EDF4", contextText: "#1B2D48", contextDisabledText: "#8A96A8",
            contextHoverBackground: "#C9D6EA", contextBorder: "#9FB1C9", hover: "#0B1526",
            overlayModal: "#40000000", popupBackground: "#FFFFFF", popupText: "#1B2D48",
            popupButtonBackground: "#E8EDF4", popupButtonBorder: "#9FB1C9",
            controlBorder: "#9FB1C9", activeBorder: "#2F6FD0", inputBackground: "#FFFFFF",
            inputText: "#1B2D48", inputDisabledBackground: "#E1E5EB",
            inputDisabledText: "#8A96A8", radioOn: "#2F6FD0", statusError: "#B23A48",
            active: "#2F6FD0", normal: "#1B2D48", normalInverse: "#FFFFFF",
            tileButtonText: "#1B2D48", scrollTrack: "#E8EDF4", scrollTrackBorder: "#C9D6EA",
            scrollThumb: "#9FB1C9", scrollThumbHover: "#7F93B0",
            selectionBackground: "#C9D6EA", selectionText: "#0B1526", placeholder: "#8A96A8"
        };
        openOn("evil.example", 2);
        compare(dialog.background.color, Qt.color("#FFFFFF"));
        compare(dialog.statusLine.color, Qt.color("#8A96A8"));
        save("light");
        dialog.close();
        pseudoTranslation.enabled = true;
        openOn("192.0.2.44", 0);
        compare(dialog.primaryButton.text, "~OPEN~~");
        compare(option(10).text, "~Open in Browserling~~");
        compare(dialog.statusText, "~Opening sends this value to %1.~~".replace("%1", "~VirusTotal~~"));
        compare(dialog.investigationOptions[9].providerName, "");
        save("pseudo-translated");
        pseudoTranslation.enabled = false;
    }
}
