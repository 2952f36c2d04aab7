import QtQuick

// The "Security" entry: the security tools on the text a host has selected.
// Every availability value follows the selection through the facade's
// synchronous answers; copy actions report through copySucceeded() or
// actionErrorRequested(), everything else is a request the host serves.
NorvaSecuritySubMenuItem {
    id: security

    required property var securityTools
    property string selectedText: ""
    property string localeName: Qt.locale().name
    readonly property int selectionActionCount: 43

    signal copyAdvancedRequested(string selectedText)
    signal decodeAdvancedRequested(string selectedText)
    signal timeAdvancedRequested(string selectedText, string localeName)
    signal currentTimeAdvancedRequested()
    signal hashAdvancedRequested(string selectedText)
    signal investigateAdvancedRequested(string selectedText)
    signal investigatePresetRequested(string selectedText, int option)
    signal analyzeAdvancedRequested(string selectedText)
    signal analyzePresetRequested(string selectedText, int option)
    signal cyberChefRequested(string selectedText)
    signal copySucceeded()
    signal actionErrorRequested(string message)

    readonly property var blockedBySizeResult: ({
        valid: false,
        result: "",
        error: qsTr("Selected text exceeds the configured size limit."),
        errorCode: "selection_too_large"
    })

    readonly property bool hasSelectedText: selectedText.length > 0
    readonly property bool canCopySelectedText: hasSelectedText && securityTools.canCopy
    readonly property var selectedTextLimitStatus:
        securityTools.securitySelectedTextLimitStatus(selectedText)
    readonly property bool transformHashAllowed:
        selectedTextLimitStatus.transformHashAllowed === true
    readonly property bool analyzeAllowed: selectedTextLimitStatus.analyzeAllowed === true
    readonly property bool externalSearchAllowed:
        selectedTextLimitStatus.externalSearchAllowed === true
    readonly property bool canTransformSelectedText: canCopySelectedText && transformHashAllowed
    readonly property bool canAnalyzeSelectedText: canCopySelectedText && analyzeAllowed

    readonly property string cyberChefUrl: securityTools.cyberChefUrl
                                           ? String(securityTools.cyberChefUrl) : ""
    // Only a CyberChef on this machine, over plain HTTP: the selection must not
    // leave it for another host.
    readonly property bool cyberChefIsLoopback:
        /^http:\/\/(127\.0\.0\.1|localhost|\[::1\])(:[0-9]+)?(\/|$)/i.test(cyberChefUrl)
    readonly property bool canOpenCyberChef: canAnalyzeSelectedText
                                             && securityTools.cyberChefAvailable === true
                                             && cyberChefIsLoopback

    readonly property var secondsLocalResult: timePreview(0)
    readonly property var secondsUtcResult: timePreview(1)
    readonly property var millisecondsLocalResult: timePreview(2)
    readonly property var millisecondsUtcResult: timePreview(3)
    readonly property var dateSecondsResult: timePreview(4)
    readonly property var dateMillisecondsResult: timePreview(5)
    readonly property var dateUtcResult: timePreview(6)
    readonly property var dateLocalResult: timePreview(7)
    readonly property var timePreviews: [
        secondsLocalResult, secondsUtcResult, millisecondsLocalResult, millisecondsUtcResult,
        dateSecondsResult, dateMillisecondsResult, dateUtcResult, dateLocalResult
    ]
    readonly property int validTimePreviewCount: timePreviews.filter(isValid).length
    readonly property bool hasValidTimeSelection: hasSelectedText && validTimePreviewCount > 0
    readonly property bool hasInvalidTimeSelection: canTransformSelectedText
                                                    && validTimePreviewCount === 0

    readonly property var virusTotalPreview: webPreview(0)
    readonly property var googlePreview: webPreview(1)
    readonly property var abuseIpDbPreview: webPreview(4)
    readonly property var urlScanPreview: webPreview(5)
    readonly property var browserlingPreview: webPreview(10)
    readonly property var greyNoisePreview: webPreview(6)
    readonly property var shodanPreview: webPreview(7)
    readonly property var alienVaultOtxPreview: webPreview(8)
    readonly property var hybridAnalysisPreview: webPreview(9)
    readonly property var dnsPreview: dnsLookupPreview(2)
    readonly property var reverseDnsPreview: dnsLookupPreview(3)

    readonly property bool canSearchVirusTotal: presetAvailable(virusTotalPreview)
    readonly property bool canSearchGoogle: presetAvailable(googlePreview)
    readonly property bool canSearchAbuseIpDb: presetAvailable(abuseIpDbPreview)
    readonly property bool canSearchUrlScan: presetAvailable(urlScanPreview)
    readonly property bool canOpenBrowserling: presetAvailable(browserlingPreview)
    readonly property bool canSearchGreyNoise: presetAvailable(greyNoisePreview)
    readonly property bool canSearchShodan: presetAvailable(shodanPreview)
    readonly property bool canSearchAlienVaultOtx: presetAvailable(alienVaultOtxPreview)
    readonly property bool canSearchHybridAnalysis: presetAvailable(hybridAnalysisPreview)
    readonly property bool canLookupDns: presetAvailable(dnsPreview)
    readonly property bool canLookupReverseDns: presetAvailable(reverseDnsPreview)
    readonly property var presetAvailability: [
        canSearchVirusTotal, canSearchGoogle, canSearchAbuseIpDb, canSearchUrlScan,
        canOpenBrowserling, canSearchGreyNoise, canSearchShodan, canSearchAlienVaultOtx,
        canSearchHybridAnalysis, canLookupDns, canLookupReverseDns
    ]
    readonly property int availablePresetCount:
        presetAvailability.filter(function(available) { return available; }).length
    readonly property bool canInvestigateSelectedText: availablePresetCount > 0

    readonly property bool selectedTextSizeLimited: hasSelectedText
        && (!transformHashAllowed || !analyzeAllowed || !externalSearchAllowed
            || dnsPreview.errorCode === "selection_too_large"
            || reverseDnsPreview.errorCode === "selection_too_large")

    readonly property int clipboardActionCount: canTransformSelectedText ? 5 : 0
    readonly property int decodeActionCount: canTransformSelectedText ? 7 : 0
    readonly property int validTimeConversionActionCount:
        canTransformSelectedText ? validTimePreviewCount : 0
    readonly property int selectedTimeActionCount:
        validTimeConversionActionCount + (canTransformSelectedText ? 1 : 0)
    readonly property int currentTimeActionCount: securityTools.canCopy ? 9 : 0
    readonly property int convertTimeActionCount: selectedTimeActionCount + currentTimeActionCount
    readonly property int hashActionCount: canTransformSelectedText ? 5 : 0
    readonly property int investigateActionCount:
        availablePresetCount + (canInvestigateSelectedText ? 1 : 0)
    readonly property int analyzeActionCount:
        (canAnalyzeSelectedText ? 4 : 0) + (canOpenCyberChef ? 1 : 0)
    readonly property int enabledSelectionActionCount: clipboardActionCount + decodeActionCount
        + selectedTimeActionCount + hashActionCount + investigateActionCount + analyzeActionCount
    readonly property int totalActionCount: enabledSelectionActionCount + currentTimeActionCount

    label: qsTr("Security")
    iconSource: "qrc:/img/security-shield.svg"
    subMenuWidth: 250
    actionCount: totalActionCount

    function isValid(result) {
        return !!result && result.valid === true;
    }

    function timePreview(conversion) {
        if (!canTransformSelectedText)
            return blockedBySizeResult;
        return securityTools.securityTimeTransform(selectedText, conversion, localeName, 0);
    }

    function webPreview(option) {
        return externalSearchAllowed
            ? securityTools.securityInvestigationPreview(selectedText, option)
            : blockedBySizeResult;
    }

    // The DNS previews fall under the transform and hash limit.
    function dnsLookupPreview(option) {
        return transformHashAllowed
            ? securityTools.securityInvestigationPreview(selectedText, option)
            : blockedBySizeResult;
    }

    function presetAvailable(preview) {
        return hasSelectedText && isValid(preview);
    }

    function copyText(operation) {
        copyValidResult(securityTools.securityTextTransformResult(selectedText, operation),
                        qsTr("Unable to transform the selected text."));
    }

    function copyDecodeEncode(operation) {
        copyValidResult(securityTools.securityDecodeEncodeTransform(selectedText, operation),
                        qsTr("Unable to decode or encode the selected text."));
    }

    function copyHash(algorithm) {
        copyValidResult(securityTools.securityHashTransform(selectedText, algorithm),
                        qsTr("Unable to calculate the selected hash."));
    }

    function copyValidResult(result, fallback) {
        if (!canCopySelectedText) {
            reportPolicy();
            return;
        }
        if (!isValid(result)) {
            reportError(result ? result.error : undefined, fallback);
            return;
        }
        copyResult(result.result);
    }

    // The preview that decided the entry's availability is the value copied.
    function copyTime(result) {
        if (!isValid(result)) {
            reportError(result ? result.error : undefined,
                        qsTr("Unable to convert the selected time."));
            return;
        }
        copyResult(result.result);
    }

    function copyCurrentTime(format) {
        copyResult(securityTools.securityCurrentTime(format));
    }

    // The policy is read from the facade at every trigger, not from a binding
    // made when the menu opened.
    function copyResult(value) {
        if (!securityTools.canCopy) {
            reportPolicy();
        } else if (value === undefined || value === null) {
            actionErrorRequested(qsTr("The Security action did not return a result."));
        } else if (securityTools.setClipboardText(String(value))) {
            copySucceeded();
        } else {
            actionErrorRequested(qsTr("Unable to copy the result to the clipboard."));
        }
    }

    function reportPolicy() {
        actionErrorRequested(qsTr("Clipboard access is disabled by policy."));
    }

    function reportError(message, fallback) {
        const text = message === undefined || message === null ? "" : String(message);
        actionErrorRequested(text.length > 0 ? text : fallback);
    }

    component Notice: NorvaSecurityMenuItem {
        enabled: false
        closeMenuOnClick: false
        textColor: "#B77A83"
    }
    component NoticeSeparator: NorvaSecurityMenuSeparator {}
    component TransformEntry: NorvaSecurityMenuItem {
        enabled: security.canTransformSelectedText
    }
    component AnalyzeEntry: NorvaSecurityMenuItem {
        iconSource: "qrc:/img/security-analyze.svg"
        enabled: security.canAnalyzeSelectedText
    }
    component AdvancedEntry: NorvaSecurityMenuItem {
        text: qsTr("Advanced...")
        iconSource: "qrc:/img/security-advanced.svg"
    }
    component TimeEntry: NorvaSecurityMenuItem {
        property var preview
        iconSource: "qrc:/img/security-time.svg"
        enabled: security.canTransformSelectedText && security.isValid(preview)
        onTriggered: security.copyTime(preview)
    }
    component CurrentTimeEntry: NorvaSecurityMenuItem {
        property int format
        iconSource: "qrc:/img/security-time.svg"
        enabled: security.securityTools.canCopy
        onTriggered: security.copyCurrentTime(format)
    }
    component PresetEntry: NorvaSecurityMenuItem {
        property int option
        property bool available
        iconSource: "qrc:/img/security-external.svg"
        enabled: available
        onTriggered: security.investigatePresetRequested(security.selectedText, option)
    }

    Notice {
        objectName: "noSelectionNotice"
        text: qsTr("No text selected - %1 disabled").arg(security.selectionActionCount)
        iconSource: "qrc:/img/security-info.svg"
        visible: !security.hasSelectedText
    }
    NoticeSeparator { visible: !security.hasSelectedText }
    Notice {
        objectName: "sizeLimitNotice"
        text: qsTr("Some actions are disabled by the selected-text size limit")
        iconSource: "qrc:/img/security-warning.svg"
        visible: security.selectedTextSizeLimited
    }
    NoticeSeparator { visible: security.selectedTextSizeLimited }

    NorvaSecuritySubMenuItem {
        objectName: "clipboardMenu"
        label: qsTr("Clipboard & Text")
        iconSource: "qrc:/img/security-copy.svg"
        actionCount: security.clipboardActionCount

        TransformEntry {
            text: qsTr("Copy Defanged")
            iconSource: "qrc:/img/security-copy.svg"
            onTriggered: security.copyText(0)
        }
        TransformEntry {
            text: qsTr("Copy Refanged")
            iconSource: "qrc:/img/security-copy.svg"
            onTriggered: security.copyText(1)
        }
        TransformEntry {
            text: qsTr("Copy Normalized")
            iconSource: "qrc:/img/security-copy.svg"
            onTriggered: security.copyText(2)
        }
        TransformEntry {
            text: qsTr("Copy Without Spaces")
            iconSource: "qrc:/img/security-copy.svg"
            onTriggered: security.copyText(3)
        }
        NorvaSecurityMenuSeparator {}
        AdvancedEntry {
            enabled: security.canTransformSelectedText
            onTriggered: security.copyAdvancedRequested(security.selectedText)
        }
    }

    NorvaSecuritySubMenuItem {
        objectName: "decodeMenu"
        label: qsTr("Decode / Encode")
        iconSource: "qrc:/img/security-code.svg"
        actionCount: security.decodeActionCount

        TransformEntry {
            text: qsTr("Decode Base64")
            iconSource: "qrc:/img/security-code.svg"
            onTriggered: security.copyDecodeEncode(0)
        }
        TransformEntry {
            text: qsTr("Encode Base64")
            iconSource: "qrc:/img/security-code.svg"
            onTriggered: security.copyDecodeEncode(1)
        }
        TransformEntry {
            text: qsTr("URL Decode")
            iconSource: "qrc:/img/security-code.svg"
            onTriggered: security.copyDecodeEncode(2)
        }
        TransformEntry {
            text: qsTr("URL Encode")
            iconSource: "qrc:/img/security-code.svg"
            onTriggered: security.copyDecodeEncode(3)
        }
        TransformEntry {
            text: qsTr("Decode Hex")
            iconSource: "qrc:/img/security-code.svg"
            onTriggered: security.copyDecodeEncode(4)
        }
        TransformEntry {
            text: qsTr("Encode Hex")
            iconSource: "qrc:/img/security-code.svg"
            onTriggered: security.copyDecodeEncode(5)
        }
        NorvaSecurityMenuSeparator {}
        AdvancedEntry {
            enabled: security.canTransformSelectedText
            onTriggered: security.decodeAdvancedRequested(security.selectedText)
        }
    }

    NorvaSecuritySubMenuItem {
        objectName: "convertTimeMenu"
        label: qsTr("Convert Time")
        iconSource: "qrc:/img/security-time.svg"
        actionCount: security.convertTimeActionCount

        Notice {
            objectName: "unrecognizedTimeNotice"
            text: qsTr("Unrecognized date/time format")
            iconSource: "qrc:/img/security-warning.svg"
            visible: security.hasInvalidTimeSelection
        }
        NoticeSeparator { visible: security.hasInvalidTimeSelection }
        TimeEntry {
            text: qsTr("Unix Seconds -> Local Time")
            preview: security.secondsLocalResult
        }
        TimeEntry {
            text: qsTr("Unix Seconds -> UTC")
            preview: security.secondsUtcResult
        }
        TimeEntry {
            text: qsTr("Unix Milliseconds -> Local Time")
            preview: security.millisecondsLocalResult
        }
        TimeEntry {
            text: qsTr("Unix Milliseconds -> UTC")
            preview: security.millisecondsUtcResult
        }
        TimeEntry {
            text: qsTr("Date/Time -> Unix Seconds")
            preview: security.dateSecondsResult
        }
        TimeEntry {
            text: qsTr("Date/Time -> Unix Milliseconds")
            preview: security.dateMillisecondsResult
        }
        TimeEntry {
            text: qsTr("Convert to UTC")
            preview: security.dateUtcResult
        }
        TimeEntry {
            text: qsTr("Convert to Local Time")
            preview: security.dateLocalResult
        }
        NorvaSecurityMenuSeparator {}
        AdvancedEntry {
            enabled: security.canTransformSelectedText
            onTriggered: security.timeAdvancedRequested(security.selectedText,
                                                        security.localeName)
        }
        NorvaSecurityMenuSeparator {}
        NorvaSecuritySubMenuItem {
            objectName: "currentTimeMenu"
            label: qsTr("Copy Current Time")
            // Room for "... with Milliseconds" uncut.
            subMenuWidth: 290
            iconSource: "qrc:/img/security-time.svg"
            actionCount: security.currentTimeActionCount

            CurrentTimeEntry {
                text: qsTr("Local Date/Time")
                format: 5
            }
            CurrentTimeEntry {
                text: qsTr("Local Date/Time with Milliseconds")
                format: 0
            }
            CurrentTimeEntry {
                text: qsTr("UTC Date/Time")
                format: 6
            }
            CurrentTimeEntry {
                text: qsTr("UTC Date/Time with Milliseconds")
                format: 1
            }
            CurrentTimeEntry {
                text: qsTr("ISO 8601 UTC")
                format: 2
            }
            CurrentTimeEntry {
                text: qsTr("ISO 8601 Local")
                format: 7
            }
            CurrentTimeEntry {
                text: qsTr("Unix Seconds")
                format: 3
            }
            CurrentTimeEntry {
                text: qsTr("Unix Milliseconds")
                format: 4
            }
            NorvaSecurityMenuSeparator {}
            AdvancedEntry {
                enabled: security.securityTools.canCopy
                onTriggered: security.currentTimeAdvancedRequested()
            }
        }
    }

    NorvaSecuritySubMenuItem {
        objectName: "hashMenu"
        label: qsTr("Hash")
        iconSource: "qrc:/img/security-hash.svg"
        actionCount: security.hashActionCount

        TransformEntry {
            text: qsTr("Copy MD5")
            iconSource: "qrc:/img/security-hash.svg"
            onTriggered: security.copyHash(0)
        }
        TransformEntry {
            text: qsTr("Copy SHA-1")
            iconSource: "qrc:/img/security-hash.svg"
            onTriggered: security.copyHash(1)
        }
        TransformEntry {
            text: qsTr("Copy SHA-256")
            iconSource: "qrc:/img/security-hash.svg"
            onTriggered: security.copyHash(2)
        }
        TransformEntry {
            text: qsTr("Copy SHA-512")
            iconSource: "qrc:/img/security-hash.svg"
            onTriggered: security.copyHash(3)
        }
        NorvaSecurityMenuSeparator {}
        AdvancedEntry {
            enabled: security.canTransformSelectedText
            onTriggered: security.hashAdvancedRequested(security.selectedText)
        }
    }

    NorvaSecurityMenuSeparator {}

    NorvaSecuritySubMenuItem {
        objectName: "investigateMenu"
        label: qsTr("Investigate")
        iconSource: "qrc:/img/security-investigate.svg"
        actionCount: security.investigateActionCount

        PresetEntry {
            text: qsTr("Search VirusTotal")
            option: 0
            available: security.canSearchVirusTotal
        }
        PresetEntry {
            text: qsTr("Search AbuseIPDB")
            option: 4
            available: security.canSearchAbuseIpDb
        }
        PresetEntry {
            text: qsTr("Search URLScan")
            option: 5
            available: security.canSearchUrlScan
        }
        PresetEntry {
            text: qsTr("Open in Browserling")
            option: 10
            available: security.canOpenBrowserling
        }
        PresetEntry {
            text: qsTr("Search GreyNoise")
            option: 6
            available: security.canSearchGreyNoise
        }
        PresetEntry {
            text: qsTr("Search Shodan")
            option: 7
            available: security.canSearchShodan
        }
        PresetEntry {
            text: qsTr("Search AlienVault OTX")
            option: 8
            available: security.canSearchAlienVaultOtx
        }
        PresetEntry {
            text: qsTr("Search Hybrid Analysis")
            option: 9
            available: security.canSearchHybridAnalysis
        }
        PresetEntry {
            text: qsTr("Search Google")
            option: 1
            available: security.canSearchGoogle
        }
        PresetEntry {
            text: qsTr("DNS Lookup")
            iconSource: "qrc:/img/security-dns.svg"
            option: 2
            available: security.canLookupDns
        }
        PresetEntry {
            text: qsTr("Reverse DNS")
            iconSource: "qrc:/img/security-dns.svg"
            option: 3
            available: security.canLookupReverseDns
        }
        NorvaSecurityMenuSeparator {}
        AdvancedEntry {
            enabled: security.canInvestigateSelectedText
            onTriggered: security.investigateAdvancedRequested(security.selectedText)
        }
    }

    NorvaSecuritySubMenuItem {
        objectName: "analyzeMenu"
        label: qsTr("Analyze")
        iconSource: "qrc:/img/security-analyze.svg"
        actionCount: security.analyzeActionCount

        AnalyzeEntry {
            text: qsTr("Extract Indicators")
            onTriggered: security.analyzePresetRequested(security.selectedText, 0)
        }
        AnalyzeEntry {
            text: qsTr("Identify Text Type")
            onTriggered: security.analyzePresetRequested(security.selectedText, 1)
        }
        AnalyzeEntry {
            text: qsTr("Decode JWT")
            iconSource: "qrc:/img/security-code.svg"
            onTriggered: security.analyzePresetRequested(security.selectedText, 2)
        }
        NorvaSecurityMenuItem {
            text: qsTr("Open in CyberChef")
            iconSource: "qrc:/img/security-cyberchef.svg"
            enabled: security.canOpenCyberChef
            onTriggered: security.cyberChefRequested(security.selectedText)
        }
        NorvaSecurityMenuSeparator {}
        AdvancedEntry {
            enabled: security.canAnalyzeSelectedText
            onTriggered: security.analyzeAdvancedRequested(security.selectedText)
        }
    }
}
