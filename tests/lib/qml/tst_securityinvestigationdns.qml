import QtQuick
import QtTest

// The investigation dialog in the test host over a real facade whose lookups
// ask `dnsResolver`, the only resolver of the test's network. A query the
// resolver drops waits longer than the dialog's own time-out.
SecurityHostCase {
    id: testCase
    name: "SecurityInvestigationDns"

    // A lookup's answer through a real resolver; a dropped query's time-out.
    readonly property int answerTimeout: 20000
    readonly property string completed:
        "DNS lookup completed. Queries are sent to the configured resolver."
    readonly property string failed:
        "DNS lookup failed. You can correct the input and run it again."
    property int serial: 0

    function initTestCase() {
        if (!dnsResolver.available)
            skip("no network of the test's own: " + dnsResolver.error);
    }

    // A name no earlier case asked, so that no cache answers for it.
    function freshName(tag) {
        serial += 1;
        return tag + "-" + serial + ".example.test";
    }

    function dialog() {
        return host.investigationDialog;
    }

    function saveDialog(name) {
        waitForRendering(host.contentItem);
        grabImage(host.contentItem).save(artifactDir + "/investigation-dns-" + name + ".png");
    }

    // As a person: the name selected in the host's text, Security →
    // Investigate → the entry, then RUN with the mouse.
    function runFromMenu(name, entryCaption) {
        showHost();
        clickThrough(name, ["Investigate"], entryCaption);
        tryCompare(dialog(), "opened", true);
        compare(dialog().sourceText, name);
        tryVerify(function() { return dialog().primaryButton.enabled; });
        compare(dialog().primaryButton.text, "RUN");
        mouseClick(dialog().primaryButton);
        compare(dialog().busy, true);
        compare(dialog().statusText, "DNS lookup in progress...");
        compare(dialog().primaryButton.enabled, false);
        tryCompare(dialog(), "busy", false, answerTimeout);
    }

    function test_recordsOfTheResolver() {
        const name = freshName("records");
        dnsResolver.addAddress(name, "192.0.2.7");
        dnsResolver.addAddress(name, "2001:db8::7");
        dnsResolver.addMailExchange(name, 10, "mail." + name);
        runFromMenu(name, "DNS Lookup");
        const shown = dialog().resultText;
        verify(shown.indexOf("192.0.2.7") >= 0, shown);
        verify(shown.indexOf("2001:db8::7") >= 0, shown);
        verify(shown.indexOf("mail." + name) >= 0, shown);
        compare(dialog().resultArea.text, shown);
        compare(dialog().statusText, completed);
        compare(dialog().resultError, false);
        compare(dialog().primaryButton.enabled, true, "RUN again");
        verify(dnsResolver.names().indexOf(name) >= 0);
        saveDialog("records");
        compare(host.openedUrls, []);
    }

    function test_reverseName() {
        dnsResolver.addPointer("192.0.2.99", "beacon.example.test");
        runFromMenu("192.0.2.99", "Reverse DNS");
        verify(dialog().resultText.indexOf("beacon.example.test") >= 0, dialog().resultText);
        compare(dialog().statusText, completed);
        saveDialog("reverse");
    }

    // The facade takes a name without records as a failed lookup; Qt takes an
    // empty answer for an invalid reply.
    function test_answersWithoutRecords_data() {
        return [
            { tag: "no records", failure: "noRecords", result: /^DNS lookup failed: .+/ },
            { tag: "no such name", failure: "nameError",
              result: /^No A, AAAA, MX, or NS records were found for [a-z0-9.-]+\.$/ },
            { tag: "server failure", failure: "serverFailure",
              result: /^DNS lookup failed: .+/ }
        ];
    }

    function test_answersWithoutRecords(data) {
        const name = freshName(data.failure.toLowerCase());
        dnsResolver.failAll(name, data.failure);
        runFromMenu(name, "DNS Lookup");
        compare(dialog().statusText, failed);
        compare(dialog().resultError, true);
        compare(dialog().statusError, true);
        verify(data.result.test(dialog().resultText), dialog().resultText);
        compare(dialog().primaryButton.enabled, true, "RUN again without editing");
        compare(dialog().visible, true);
        saveDialog(data.tag.replace(/ /g, "-"));
    }

    // The resolver never answers: the dialog's own timer ends the lookup, and
    // an answer for it that comes after is not shown.
    function test_timeOut() {
        const name = freshName("dropped");
        showHost();
        clickThrough(name, ["Investigate"], "DNS Lookup");
        tryCompare(dialog(), "opened", true);
        keyClick(Qt.Key_Return);
        compare(dialog().busy, true);
        const lookup = dialog().activeRequestId;
        verify(lookup >= 0);
        tryCompare(dialog(), "statusText", "DNS lookup timed out. You can run it again.",
                   answerTimeout);
        compare(dialog().resultText, "DNS lookup timed out.");
        compare(dialog().resultError, true);
        compare(dialog().activeRequestId, -1);
        compare(dialog().primaryButton.enabled, true);
        saveDialog("timed-out");
        host.tools.securityDnsLookupFinished(lookup, { valid: true, result: "A 192.0.2.1" });
        compare(dialog().resultText, "DNS lookup timed out.");
        compare(dialog().statusText, "DNS lookup timed out. You can run it again.");
    }

    // As a person: a preview of VirusTotal opened at the host.
    function test_openHandsTheAddressToTheHost() {
        showHost();
        clickThrough("192.0.2.44", ["Investigate"], "Advanced...");
        tryCompare(dialog(), "opened", true);
        compare(dialog().selectedOption, 0);
        tryCompare(dialog().primaryButton, "enabled", true);
        const url = dialog().openUrl;
        verify(/^https:\/\/www\.virustotal\.com\/.*192\.0\.2\.44$/.test(url), url);
        saveDialog("virustotal");
        mouseClick(dialog().primaryButton);
        compare(host.openedUrls, [url]);
        tryCompare(dialog(), "visible", false);
        compare(dnsResolver.names().indexOf("192.0.2.44"), -1);
    }
}
