import QtQuick
import QtTest
import "qrc:/"

// The Security entry and the text context menu in the test host, over real
// facades configured in native code, and over a stand-in where the facade
// cannot be made to fail.
SecurityHostCase {
    id: testCase
    name: "SecurityContextMenu"

    readonly property string ip: "192.0.2.44"

    // Forwards to a real facade; each answer a case sets replaces the real one.
    Component {
        id: standInComponent
        QtObject {
            property var real
            property bool canCopy: true
            property bool canPaste: true
            property string cyberChefUrl: ""
            readonly property bool cyberChefAvailable: cyberChefUrl.length > 0
            property bool clipboardAnswer: true
            property var validTimeConversions: null
            property var answers: ({})

            function answer(name, realAnswer) {
                return answers.hasOwnProperty(name) ? answers[name] : realAnswer();
            }
            function setClipboardText(text) {
                return clipboardAnswer && real.setClipboardText(text);
            }
            function securitySelectedTextLimitStatus(text) {
                return real.securitySelectedTextLimitStatus(text);
            }
            function securityInvestigationPreview(text, option) {
                return real.securityInvestigationPreview(text, option);
            }
            function securityTimeTransform(text, conversion, locale, order) {
                if (validTimeConversions === null)
                    return real.securityTimeTransform(text, conversion, locale, order);
                return validTimeConversions.indexOf(conversion) >= 0
                    ? { valid: true, result: "time " + conversion, error: "" }
                    : { valid: false, result: "", error: "" };
            }
            function securityTextTransformResult(text, operation) {
                return answer("text", () => real.securityTextTransformResult(text, operation));
            }
            function securityDecodeEncodeTransform(text, operation) {
                return answer("decode", () => real.securityDecodeEncodeTransform(text, operation));
            }
            function securityHashTransform(text, algorithm) {
                return answer("hash", () => real.securityHashTransform(text, algorithm));
            }
            function securityCurrentTime(format) {
                return answer("currentTime", () => real.securityCurrentTime(format));
            }
        }
    }

    function standIn(properties) {
        const props = Object.assign({ real: securityHost.createTools({}) }, properties || {});
        const tools = standInComponent.createObject(testCase, props);
        verify(tools);
        standIns = standIns.concat([tools]);
        return tools;
    }

    // Sub-menu paths of the counts, by the entry's property of the same count.
    readonly property var countPaths: ({
        clipboard: ["Clipboard & Text"],
        decode: ["Decode / Encode"],
        convertTime: ["Convert Time"],
        currentTime: ["Convert Time", "Copy Current Time"],
        hash: ["Hash"],
        investigate: ["Investigate"],
        analyze: ["Analyze"]
    })

    // Enabled leaf entries below a sub-menu entry, nested sub-menus included.
    function enabledLeaves(item) {
        const items = item.subMenuPopup.menuItems;
        let count = 0;
        for (let i = 0; i < items.length; ++i) {
            const child = items[i];
            if (child.subMenuPopup !== undefined)
                count += enabledLeaves(child);
            else if (child.closeMenuOnClick === true && child.enabled)
                count += 1;
        }
        return count;
    }

    function test_availability_data() {
        const small = { "security.limit.transformHashBytes": 4,
                        "security.limit.analyzeBytes": 4,
                        "security.limit.externalSearchBytes": 4 };
        const words = "word ".repeat(500);
        return [
            { tag: "no selection, copying allowed", text: "", tools: {},
              counts: { security: 9, clipboard: 0, decode: 0, convertTime: 9, currentTime: 9,
                        hash: 0, investigate: 0, analyze: 0 },
              notices: { noSelection: true, sizeLimit: false, unrecognizedTime: false } },
            { tag: "no selection, copying forbidden", text: "", tools: { canCopy: false },
              counts: { security: 0, convertTime: 0, currentTime: 0 },
              notices: { noSelection: true, sizeLimit: false } },
            { tag: "copying forbidden, an address selected", text: ip,
              tools: { canCopy: false },
              counts: { security: 9, clipboard: 0, decode: 0, convertTime: 0, currentTime: 0,
                        hash: 0, investigate: 9, analyze: 0 },
              notices: { noSelection: false, sizeLimit: false, unrecognizedTime: false } },
            { tag: "an address no time conversion accepts", text: ip, tools: {},
              counts: { security: 40, clipboard: 5, decode: 7, convertTime: 10, currentTime: 9,
                        hash: 5, investigate: 9, analyze: 4 },
              notices: { noSelection: false, sizeLimit: false, unrecognizedTime: true } },
            { tag: "over the external-search limit only", text: words, tools: {},
              counts: { security: 31, clipboard: 5, decode: 7, convertTime: 10, hash: 5,
                        investigate: 0, analyze: 4 },
              notices: { sizeLimit: true, unrecognizedTime: true } },
            { tag: "over the transform and hash limit only", text: ip,
              tools: { limits: { "security.limit.transformHashBytes": 4 } },
              counts: { security: 21, clipboard: 0, decode: 0, convertTime: 9, hash: 0,
                        investigate: 8, analyze: 4 },
              notices: { sizeLimit: true, unrecognizedTime: false } },
            { tag: "over the analysis limit only", text: ip,
              tools: { limits: { "security.limit.analyzeBytes": 4 } },
              counts: { security: 36, clipboard: 5, investigate: 9, analyze: 0 },
              notices: { sizeLimit: true } },
            { tag: "over every limit", text: ip, tools: { limits: small },
              counts: { security: 9, clipboard: 0, decode: 0, convertTime: 9, hash: 0,
                        investigate: 0, analyze: 0 },
              notices: { noSelection: false, sizeLimit: true } },
            { tag: "a timestamp only milliseconds read", text: "9999999999999999", tools: {},
              counts: { convertTime: 12, currentTime: 9 },
              notices: { unrecognizedTime: false } },
            { tag: "CyberChef at a loopback address", text: "hello",
              tools: { cyberChefUrl: "http://127.0.0.1:8080/" }, counts: { analyze: 5 } },
            { tag: "CyberChef at localhost without a path", text: "hello",
              tools: { cyberChefUrl: "http://localhost" }, counts: { analyze: 5 } },
            { tag: "CyberChef at the IPv6 loopback", text: "hello",
              tools: { cyberChefUrl: "http://[::1]:8080/" }, counts: { analyze: 5 } },
            { tag: "CyberChef in capitals", text: "hello",
              tools: { cyberChefUrl: "HTTP://LOCALHOST:8000/chef" }, counts: { analyze: 5 } },
            { tag: "CyberChef over HTTPS", text: "hello",
              tools: { cyberChefUrl: "https://127.0.0.1" }, counts: { analyze: 4 } },
            { tag: "CyberChef at a host beginning like localhost", text: "hello",
              tools: { cyberChefUrl: "http://localhost.example" }, counts: { analyze: 4 } },
            { tag: "CyberChef behind a user name", text: "hello",
              tools: { cyberChefUrl: "http://127.0.0.1@example.org" }, counts: { analyze: 4 } },
            { tag: "CyberChef with a port that is no number", text: "hello",
              tools: { cyberChefUrl: "http://127.0.0.1:80x/" }, counts: { analyze: 4 } },
            { tag: "CyberChef without copying", text: "hello",
              tools: { cyberChefUrl: "http://127.0.0.1/", canCopy: false },
              counts: { analyze: 0 } }
        ];
    }

    function test_availability(data) {
        showHost({ toolsConfiguration: data.tools });
        const security = host.security;
        security.selectedText = data.text;
        for (const name in data.counts) {
            const expected = data.counts[name];
            if (name === "security") {
                compare(security.totalActionCount, expected, "Security count");
                compare(security.text, "Security (" + expected + ")  >");
                continue;
            }
            const item = subMenu(countPaths[name]);
            compare(item.actionCount, expected, name + " count");
            compare(item.text, item.label + " (" + expected + ")  >");
            compare(enabledLeaves(item), expected, name + " enabled entries");
            verify(item.enabled, name + " opens even when it counts 0");
        }
        // Hidden entries show only in an open menu.
        security.openStandaloneAt(host.contentItem, Qt.point(10, 10));
        tryCompare(security.subMenuPopup, "opened", true);
        const convert = subMenu(["Convert Time"]);
        security.subMenuPopup.openSubMenu(convert.subMenuPopup, convert);
        tryCompare(convert.subMenuPopup, "opened", true);
        const noticeNames = { noSelection: "noSelectionNotice", sizeLimit: "sizeLimitNotice",
                              unrecognizedTime: "unrecognizedTimeNotice" };
        for (const notice in data.notices) {
            const menu = notice === "unrecognizedTime" ? convert.subMenuPopup
                                                       : security.subMenuPopup;
            const item = findChild(menu.contentItem, noticeNames[notice]);
            verify(item, notice);
            compare(item.visible, data.notices[notice], notice + " visible");
            compare(item.enabled, false);
        }
        compare(enabledLeaves(security), security.totalActionCount, "Security enabled entries");
    }

    function test_noSelectionNoticeNamesTheSelectionActions() {
        createHost();
        const notice = findChild(host.security.subMenuPopup.contentItem, "noSelectionNotice");
        compare(notice.text, "No text selected - 43 disabled");
        compare(notice.textColor, "#b77a83");
    }

    function test_secondsOnlyTimestamp() {
        createHost({ toolsOverride: standIn({ validTimeConversions: [0, 1] }) });
        host.security.selectedText = "1700000000";
        const convert = subMenu(["Convert Time"]);
        compare(convert.actionCount, 3 + 9);
        compare(entry(convert.subMenuPopup, "Unix Seconds -> Local Time").enabled, true);
        compare(entry(convert.subMenuPopup, "Unix Seconds -> UTC").enabled, true);
        compare(entry(convert.subMenuPopup, "Unix Milliseconds -> UTC").enabled, false);
        compare(entry(convert.subMenuPopup, "Date/Time -> Unix Seconds").enabled, false);
    }

    function test_copyAction_data() {
        return [
            { tag: "defanged", path: ["Clipboard & Text"], caption: "Copy Defanged",
              text: "http://evil.example/x", expected: "hxxp://evil[.]example/x" },
            { tag: "refanged", path: ["Clipboard & Text"], caption: "Copy Refanged",
              text: "hxxps://evil[.]example", expected: "https://evil.example" },
            { tag: "normalized", path: ["Clipboard & Text"], caption: "Copy Normalized",
              text: "  a \t b\n c  ", expected: "a b c" },
            { tag: "without spaces", path: ["Clipboard & Text"], caption: "Copy Without Spaces",
              text: " a b\tc\nd ", expected: "abcd" },
            { tag: "Base64 decoded", path: ["Decode / Encode"], caption: "Decode Base64",
              text: "YWJj", expected: "abc" },
            { tag: "Base64 encoded", path: ["Decode / Encode"], caption: "Encode Base64",
              text: "abc", expected: "YWJj" },
            { tag: "URL encoded", path: ["Decode / Encode"], caption: "URL Encode",
              text: "a b&c", expected: "a%20b%26c" },
            { tag: "URL decoded", path: ["Decode / Encode"], caption: "URL Decode",
              text: "a%20b%26c", expected: "a b&c" },
            { tag: "hexadecimal", path: ["Decode / Encode"], caption: "Encode Hex",
              text: "abc", expected: "616263" },
            { tag: "hexadecimal decoded", path: ["Decode / Encode"], caption: "Decode Hex",
              text: "616263", expected: "abc" },
            { tag: "seconds to UTC", path: ["Convert Time"], caption: "Unix Seconds -> UTC",
              text: "1700000000", expected: "2023-11-14 22:13:20.000 UTC" },
            { tag: "milliseconds to UTC", path: ["Convert Time"],
              caption: "Unix Milliseconds -> UTC", text: "1700000000000",
              expected: "2023-11-14 22:13:20.000 UTC" },
            { tag: "date to seconds", path: ["Convert Time"],
              caption: "Date/Time -> Unix Seconds", text: "2023-11-14T22:13:20Z",
              expected: "1700000000" },
            { tag: "date to milliseconds", path: ["Convert Time"],
              caption: "Date/Time -> Unix Milliseconds", text: "2023-11-14T22:13:20.250Z",
              expected: "1700000000250" },
            { tag: "MD5", path: ["Hash"], caption: "Copy MD5", text: "abc",
              expected: "900150983cd24fb0d6963f7d28e17f72" },
            { tag: "SHA-1", path: ["Hash"], caption: "Copy SHA-1", text: "abc",
              expected: "a9993e364706816aba3e25717850c26c9cd0d89d" },
            { tag: "SHA-512", path: ["Hash"], caption: "Copy SHA-512", text: "abc",
              expected: "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f" },
            { tag: "SHA-256 of UTF-8", path: ["Hash"], caption: "Copy SHA-256", text: "é",
              expected: "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c" }
        ];
    }

    function test_copyAction(data) {
        showHost();
        putOnClipboard("before");
        clickThrough(data.text, data.path, data.caption);
        compare(host.outcomes, ["copied"]);
        compare(clipboard(), data.expected);
    }

    function test_copyCurrentTime() {
        showHost();
        putOnClipboard("before");
        openHostMenu("");
        const current = entry(hoverPath(["Convert Time", "Copy Current Time"]).subMenuPopup,
                              "Unix Seconds");
        mouseClick(current);
        tryCompare(host.menu, "visible", false);
        const copied = clipboard();
        verify(/^[0-9]+$/.test(copied), copied);
        verify(Math.abs(Number(copied) - Date.now() / 1000) < 600, copied);
        compare(host.outcomes, ["copied"]);
    }

    function test_failure_data() {
        return [
            { tag: "policy at the trigger", tools: {}, text: "abc",
              act: function(security, tools) { tools.canCopy = false; security.copyHash(2); },
              message: "Clipboard access is disabled by policy." },
            { tag: "policy for the current time", tools: {}, text: "",
              act: function(security, tools) { tools.canCopy = false; security.copyCurrentTime(3); },
              message: "Clipboard access is disabled by policy." },
            { tag: "the facade's own error", tools: {}, text: "%%zz",
              act: function(security) { security.copyDecodeEncode(0); },
              message: "Selected text is not valid Base64." },
            { tag: "text fallback", tools: { answers: { text: { valid: false, error: "" } } },
              text: "abc", act: function(security) { security.copyText(0); },
              message: "Unable to transform the selected text." },
            { tag: "decode fallback", tools: { answers: { decode: { valid: false } } },
              text: "abc", act: function(security) { security.copyDecodeEncode(1); },
              message: "Unable to decode or encode the selected text." },
            { tag: "hash fallback for a missing answer", tools: { answers: { hash: undefined } },
              text: "abc", act: function(security) { security.copyHash(0); },
              message: "Unable to calculate the selected hash." },
            { tag: "time fallback", tools: { validTimeConversions: [] }, text: "abc",
              act: function(security) { security.copyTime(security.secondsUtcResult); },
              message: "Unable to convert the selected time." },
            { tag: "no result", tools: { answers: { currentTime: null } }, text: "",
              act: function(security) { security.copyCurrentTime(3); },
              message: "The Security action did not return a result." },
            { tag: "clipboard refused", tools: { clipboardAnswer: false }, text: "abc",
              act: function(security) { security.copyHash(0); },
              message: "Unable to copy the result to the clipboard." }
        ];
    }

    function test_failure(data) {
        const tools = standIn(data.tools);
        createHost({ toolsOverride: tools });
        putOnClipboard("before");
        host.security.selectedText = data.text;
        data.act(host.security, tools);
        compare(host.outcomes, ["error: " + data.message]);
        compare(clipboard(), "before");
    }

    function test_requestCarriesTheSelection_data() {
        const odd = "  <b>" + ip + "</b>\n";
        return [
            { tag: "copy", path: ["Clipboard & Text"], caption: "Advanced...", text: odd,
              name: "copyAdvancedRequested", args: [odd] },
            { tag: "decode", path: ["Decode / Encode"], caption: "Advanced...", text: odd,
              name: "decodeAdvancedRequested", args: [odd] },
            { tag: "time", path: ["Convert Time"], caption: "Advanced...", text: odd,
              name: "timeAdvancedRequested", args: [odd, "de_DE"] },
            { tag: "current time", path: ["Convert Time", "Copy Current Time"],
              caption: "Advanced...", text: odd, name: "currentTimeAdvancedRequested", args: [] },
            { tag: "hash", path: ["Hash"], caption: "Advanced...", text: odd,
              name: "hashAdvancedRequested", args: [odd] },
            { tag: "VirusTotal", path: ["Investigate"], caption: "Search VirusTotal", text: ip,
              name: "investigatePresetRequested", args: [ip, 0] },
            { tag: "reverse DNS", path: ["Investigate"], caption: "Reverse DNS", text: ip,
              name: "investigatePresetRequested", args: [ip, 3] },
            { tag: "investigate", path: ["Investigate"], caption: "Advanced...", text: ip,
              name: "investigateAdvancedRequested", args: [ip] },
            { tag: "indicators", path: ["Analyze"], caption: "Extract Indicators", text: odd,
              name: "analyzePresetRequested", args: [odd, 0] },
            { tag: "text type", path: ["Analyze"], caption: "Identify Text Type", text: odd,
              name: "analyzePresetRequested", args: [odd, 1] },
            { tag: "JWT", path: ["Analyze"], caption: "Decode JWT", text: odd,
              name: "analyzePresetRequested", args: [odd, 2] },
            { tag: "CyberChef", path: ["Analyze"], caption: "Open in CyberChef", text: odd,
              name: "cyberChefRequested", args: [odd] },
            { tag: "analyze", path: ["Analyze"], caption: "Advanced...", text: odd,
              name: "analyzeAdvancedRequested", args: [odd] }
        ];
    }

    function test_requestCarriesTheSelection(data) {
        showHost({ toolsConfiguration: { cyberChefUrl: "http://127.0.0.1:8080/" } });
        host.security.localeName = "de_DE";
        putOnClipboard("before");
        clickThrough(data.text, data.path, data.caption);
        compare(host.requests.length, 1);
        compare(host.requests[0].name, data.name);
        compare(host.requests[0].args, data.args);
        compare(host.outcomes, []);
        compare(clipboard(), "before");
    }

    function test_captionsTranslateButNotTheirCounts() {
        createHost();
        host.security.selectedText = ip;
        pseudoTranslation.enabled = true;
        compare(host.security.text, "~Security~~ (40)  >");
        const convert = findChild(host.security.subMenuPopup.contentItem, "convertTimeMenu");
        compare(convert.text, "~Convert Time~~ (10)  >");
        const captions = [];
        const collect = function(item) {
            const items = item.subMenuPopup.menuItems;
            for (let i = 0; i < items.length; ++i) {
                if (items[i].text !== undefined)
                    captions.push(items[i].subMenuPopup !== undefined ? items[i].label
                                                                      : items[i].text);
                if (items[i].subMenuPopup !== undefined)
                    collect(items[i]);
            }
        };
        collect(host.security);
        for (const caption of captions)
            verify(/^~.*~~$/.test(caption), caption);
        const notice = findChild(host.security.subMenuPopup.contentItem, "sizeLimitNotice");
        compare(notice.text, "~Some actions are disabled by the selected-text size limit~~");
    }

    function test_textMenuEntries_data() {
        return [
            { tag: "no target", target: false, selected: true, copy: true, paste: true,
              copyEnabled: false, pasteEnabled: false },
            { tag: "nothing selected", target: true, selected: false, copy: true, paste: true,
              copyEnabled: false, pasteEnabled: true },
            { tag: "both allowed", target: true, selected: true, copy: true, paste: true,
              copyEnabled: true, pasteEnabled: true },
            { tag: "copying forbidden", target: true, selected: true, copy: false, paste: true,
              copyEnabled: false, pasteEnabled: true },
            { tag: "pasting forbidden", target: true, selected: true, copy: true, paste: false,
              copyEnabled: true, pasteEnabled: false }
        ];
    }

    Component {
        id: textMenuComponent
        Item {
            property alias edit: edit
            property alias menu: menu
            width: 300
            height: 200
            TextEdit {
                id: edit
                width: 300
                height: 40
                text: "copied words"
            }
            NorvaSecurityTextContextMenu { id: menu }
        }
    }

    function test_textMenuEntries(data) {
        const item = createTemporaryObject(textMenuComponent, testCase);
        if (data.selected)
            item.edit.selectAll();
        item.menu.textControl = data.target ? item.edit : null;
        item.menu.copyAllowed = data.copy;
        item.menu.pasteAllowed = data.paste;
        putOnClipboard("pasted ");
        tryCompare(item.edit, "canPaste", true);
        compare(entry(item.menu, "Copy").enabled, data.copyEnabled);
        compare(entry(item.menu, "Paste").enabled, data.pasteEnabled);
    }

    function test_textMenuAsksAgainAtTheClick() {
        const item = createTemporaryObject(textMenuComponent, testCase);
        item.edit.selectAll();
        item.menu.textControl = item.edit;
        putOnClipboard("before");
        item.menu.copyAllowed = false;
        item.menu.copySelection();
        compare(clipboard(), "before");
        item.menu.copyAllowed = true;
        item.menu.copySelection();
        compare(clipboard(), "copied words");
        item.edit.cursorPosition = 0;
        item.menu.pasteAllowed = false;
        item.menu.pasteClipboard();
        compare(item.edit.text, "copied words");
        item.menu.pasteAllowed = true;
        item.menu.pasteClipboard();
        compare(item.edit.text, "copied wordscopied words");
    }

    function test_iconDraws_data() {
        return ["shield", "info", "warning", "copy", "advanced", "code", "time", "hash",
                "investigate", "external", "dns", "analyze", "cyberchef"]
            .map(function(name) { return { tag: name, source: "qrc:/img/security-" + name + ".svg" }; })
            .concat([{ tag: "paste", source: "qrc:/img/menu-paste.svg" }]);
    }

    Component {
        id: iconComponent
        Rectangle {
            property alias source: image.source
            property alias status: image.status
            width: 24
            height: 24
            color: "#08172B"
            Image {
                id: image
                anchors.fill: parent
                sourceSize: Qt.size(24, 24)
            }
        }
    }

    function test_iconDraws(data) {
        showHost();
        const icon = createTemporaryObject(iconComponent, host.contentItem, { source: data.source });
        tryCompare(icon, "status", Image.Ready);
        waitForRendering(icon);
        const image = grabImage(icon);
        image.save(artifactDir + "/securitycontextmenu-icon-" + data.tag + ".png");
        let drawn = 0;
        for (let y = 0; y < 24; ++y) {
            for (let x = 0; x < 24; ++x) {
                if (image.pixel(x, y).r > 0.5)
                    drawn += 1;
            }
        }
        verify(drawn > 12, data.tag + " draws " + drawn + " pixels");
        verify(drawn < 24 * 24 / 2, data.tag + " is a line drawing, not " + drawn + " pixels");
    }
}
