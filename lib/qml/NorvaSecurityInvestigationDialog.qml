pragma ComponentBehavior: Bound
import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Shows what an investigation would send where before anything is sent: the
// search address an outside service would be opened at, or the value a DNS
// lookup would resolve. Opening is the host's business; lookups go through
// the facade only, and the dialog waits for at most one of them.
Popup {
    id: dialog

    required property var securityTools
    property var dialogDesign: null
    property bool dialogDarkTheme: true

    signal openRequested(string url)

    property alias sourceText: sourceArea.text
    property int selectedOption: 0
    property bool suppressSourceRefresh: false
    property bool inputValid: false
    property bool resultError: false
    property bool busy: false
    property int activeRequestId: -1
    property string resultText: ""
    property string lookupQuery: ""
    property string openUrl: ""
    property string previewAction: ""
    property string statusText: ""
    property bool statusError: false

    readonly property bool dnsOperation: selectedOption === 2 || selectedOption === 3
    readonly property var investigationOptions: [
        { operation: 0, label: qsTr("Search VirusTotal"), providerName: qsTr("VirusTotal") },
        { operation: 4, label: qsTr("Search AbuseIPDB"), providerName: qsTr("AbuseIPDB") },
        { operation: 5, label: qsTr("Search URLScan"), providerName: qsTr("URLScan") },
        { operation: 10, label: qsTr("Open in Browserling"), providerName: qsTr("Browserling") },
        { operation: 6, label: qsTr("Search GreyNoise"), providerName: qsTr("GreyNoise") },
        { operation: 7, label: qsTr("Search Shodan"), providerName: qsTr("Shodan") },
        { operation: 8, label: qsTr("Search AlienVault OTX"),
          providerName: qsTr("AlienVault OTX") },
        { operation: 9, label: qsTr("Search Hybrid Analysis"),
          providerName: qsTr("Hybrid Analysis") },
        { operation: 1, label: qsTr("Search Google"), providerName: qsTr("Google") },
        { operation: 2, label: qsTr("DNS Lookup"), providerName: "" },
        { operation: 3, label: qsTr("Reverse DNS"), providerName: "" }
    ]
    readonly property var selectedOptionDefinition: optionForOperation(selectedOption)
    readonly property bool actionEnabled: inputValid && !busy
                                          && (dnsOperation ? lookupQuery !== ""
                                                           : openUrl !== "")

    readonly property alias optionView: optionView
    readonly property alias primaryButton: primaryButton
    readonly property alias cancelButton: cancelButton
    readonly property alias sourceArea: sourceArea
    readonly property alias resultArea: resultArea
    readonly property alias statusLine: statusLine

    width: parent ? Math.min(620, parent.width - 32) : 620
    height: parent ? Math.min(712, parent.height - 32) : 712
    x: parent ? Math.max(16, (parent.width - width) / 2) : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    modal: true
    focus: true
    padding: 0
    // Below its least height the content is cut at the frame, not drawn over the host.
    clip: true
    closePolicy: Popup.CloseOnEscape

    onClosed: cancelActiveLookup()

    Overlay.modal: Rectangle {
        antialiasing: true
        radius: 14
        color: colors.overlayColor
    }

    background: Rectangle {
        radius: 14
        border.width: 1
        border.color: colors.borderColor
        color: colors.backgroundColor
    }

    NorvaSecurityDialogPalette {
        id: colors
        design: dialog.dialogDesign
        darkTheme: dialog.dialogDarkTheme
    }

    function openInvestigation(text) {
        cancelActiveLookup();
        optionView.contentY = 0;
        suppressSourceRefresh = true;
        selectedOption = 0;
        sourceText = textSnapshot(text);
        suppressSourceRefresh = false;
        refreshPreview();
        open();
        Qt.callLater(focusOption, 0);
    }

    function openPreset(text, option) {
        openInvestigation(text);
        var index = optionIndexForOperation(option);
        selectedOption = index < 0 ? 0 : investigationOptions[index].operation;
        refreshPreview();
        Qt.callLater(focusOption, Math.max(0, index));
        return true;
    }

    function focusOption(index) {
        var control = optionRepeater.itemAt(index);
        if (!control)
            return;
        control.forceActiveFocus(Qt.TabFocusReason);
        ensureOptionVisible(index);
    }

    function textSnapshot(text) {
        return text === undefined || text === null ? "" : String(text);
    }

    function valueFrom(object, key) {
        if (!object)
            return "";
        var value = object[key];
        return value === undefined || value === null ? "" : String(value);
    }

    function optionIndexForOperation(operation) {
        var wanted = Math.floor(Number(operation));
        for (var i = 0; i < investigationOptions.length; ++i) {
            if (investigationOptions[i].operation === wanted)
                return i;
        }
        return -1;
    }

    function optionForOperation(operation) {
        var index = optionIndexForOperation(operation);
        return index < 0 ? null : investigationOptions[index];
    }

    function showFailure(result, status) {
        resultError = true;
        resultText = result;
        statusError = true;
        statusText = status;
    }

    function providerHint() {
        if (selectedOption === 10)
            return qsTr("Opening sends this URL to Browserling, whose remote browser may request the target.");
        var provider = selectedOptionDefinition ? selectedOptionDefinition.providerName : "";
        if (provider !== "")
            return qsTr("Opening sends this value to %1.").arg(provider);
        return qsTr("Opening sends this value to the selected provider.");
    }

    function refreshPreview() {
        cancelActiveLookup();
        openUrl = "";
        lookupQuery = "";
        previewAction = "";
        resultError = false;
        statusError = false;
        if (textSnapshot(sourceText).trim() === "") {
            inputValid = false;
            showFailure(qsTr("Enter text to investigate."), qsTr("Input cannot be empty."));
            return;
        }
        var preview = securityTools.securityInvestigationPreview(sourceText, selectedOption);
        if (preview === undefined || preview === null || typeof preview !== "object") {
            inputValid = false;
            var unable = qsTr("Unable to prepare this investigation.");
            showFailure(unable, unable);
            return;
        }
        inputValid = preview.valid === true;
        previewAction = valueFrom(preview, "action");
        lookupQuery = valueFrom(preview, "query");
        if (!inputValid) {
            var refusal = valueFrom(preview, "error")
                    || qsTr("Enter a valid value for this investigation.");
            showFailure(refusal, refusal);
            return;
        }
        resultText = valueFrom(preview, "result");
        if (dnsOperation) {
            if (resultText === "")
                resultText = lookupQuery;
            statusText = qsTr("DNS queries send this value to the configured resolver.");
            return;
        }
        openUrl = resultText;
        statusText = providerHint();
    }

    function refreshEditedSource() {
        if (!suppressSourceRefresh)
            refreshPreview();
    }

    function cancelActiveLookup() {
        lookupTimeout.stop();
        busy = false;
        if (activeRequestId < 0)
            return;
        var abandoned = activeRequestId;
        activeRequestId = -1;
        securityTools.cancelSecurityDnsLookup(abandoned);
    }

    function runLookup() {
        if (!actionEnabled || !dnsOperation)
            return;
        cancelActiveLookup();
        resultError = false;
        statusError = false;
        statusText = qsTr("DNS lookup in progress...");
        var requestId = Number(securityTools.securityDnsLookup(lookupQuery, selectedOption === 3));
        if (!isFinite(requestId) || requestId < 0) {
            activeRequestId = -1;
            busy = false;
            var unable = qsTr("Unable to start DNS lookup.");
            showFailure(unable, unable);
            return;
        }
        activeRequestId = requestId;
        busy = true;
        lookupTimeout.restart();
    }

    // Answers while no lookup runs are dropped too: a facade shared with
    // another view answers that view's refused lookups with -1 as well.
    function finishLookup(requestId, result) {
        if (activeRequestId < 0 || Number(requestId) !== activeRequestId)
            return;
        lookupTimeout.stop();
        activeRequestId = -1;
        busy = false;
        var valid = result !== null && typeof result === "object" && result.valid === true;
        inputValid = true;
        resultError = !valid;
        statusError = !valid;
        resultText = valueFrom(result, valid ? "result" : "error")
                || (valid ? qsTr("No DNS records found.") : qsTr("DNS lookup failed."));
        statusText = valid
                ? qsTr("DNS lookup completed. Queries are sent to the configured resolver.")
                : qsTr("DNS lookup failed. You can correct the input and run it again.");
    }

    function timeOutLookup() {
        if (activeRequestId < 0)
            return;
        var abandoned = activeRequestId;
        activeRequestId = -1;
        busy = false;
        securityTools.cancelSecurityDnsLookup(abandoned);
        showFailure(qsTr("DNS lookup timed out."), qsTr("DNS lookup timed out. You can run it again."));
    }

    function activatePrimaryAction() {
        if (!actionEnabled)
            return;
        if (dnsOperation) {
            runLookup();
            return;
        }
        var url = openUrl;
        close();
        openRequested(url);
    }

    function ensureOptionVisible(index) {
        var control = optionRepeater.itemAt(index);
        if (!control || optionViewport.height <= 0)
            return;
        // The grid places its options only when the next frame is made.
        optionGrid.forceLayout();
        var top = control.y;
        var bottom = top + control.height;
        if (top < optionView.contentY) {
            optionView.contentY = Math.max(0, top);
        } else if (bottom > optionView.contentY + optionView.height) {
            optionView.contentY = Math.max(0, Math.min(bottom - optionView.height,
                                                       optionView.contentHeight
                                                       - optionView.height));
        }
    }

    Timer {
        id: lookupTimeout
        interval: 10000
        repeat: false
        onTriggered: dialog.timeOutLookup()
    }

    Connections {
        target: dialog.securityTools
        function onSecurityDnsLookupFinished(requestId, result) {
            dialog.finishLookup(requestId, result);
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: dialog.visible && primaryButton.enabled
        onActivated: dialog.activatePrimaryAction()
    }

    component SectionLabel: Text {
        font.pixelSize: 12
        font.bold: true
        color: colors.labelTextColor
    }

    component DialogButton: Button {
        id: button
        property bool primary: false
        implicitWidth: 100
        implicitHeight: 32
        hoverEnabled: true
        contentItem: Text {
            text: button.text
            font.pixelSize: 12
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: button.primary ? colors.primaryButtonText(button.enabled)
                                  : colors.secondaryButtonText(button.enabled)
        }
        background: Rectangle {
            radius: 8
            color: button.primary
                   ? colors.primaryButtonFill(button.enabled, button.down,
                                               button.hovered || button.activeFocus)
                   : colors.secondaryButtonFill(button.enabled, button.down,
                                                 button.hovered || button.activeFocus)
            border.width: button.activeFocus ? 2 : 1
            border.color: button.primary
                          ? colors.primaryButtonBorder(button.enabled, button.activeFocus,
                                                        button.hovered)
                          : colors.secondaryButtonBorder(button.enabled, button.activeFocus,
                                                          button.hovered)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: qsTr("Investigate Advanced")
            font.pixelSize: 17
            font.bold: true
            color: colors.titleTextColor
            elide: Text.ElideRight
        }

        SectionLabel {
            text: qsTr("Selected text")
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 86
            clip: true
            radius: 8
            color: colors.inputBackgroundColor
            border.width: 1
            border.color: sourceArea.activeFocus ? colors.activeBorderColor
                                                 : colors.inputBorderColor

            NorvaSecurityTextArea {
                id: sourceArea
                objectName: "investigationSource"
                anchors.fill: parent
                anchors.margins: 1
                textFormat: TextEdit.PlainText
                clipboardCopyAllowed: dialog.securityTools.canCopy
                clipboardPasteAllowed: dialog.securityTools.canPaste
                color: colors.inputTextColor
                backgroundColor: "transparent"
                design: dialog.dialogDesign
                darkTheme: dialog.dialogDarkTheme
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                onTextChanged: dialog.refreshEditedSource()
            }
        }

        Text {
            id: statusLine
            objectName: "investigationStatus"
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            text: dialog.statusText
            // Carries preview errors and resolver texts: never markup.
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.bold: dialog.statusError
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            opacity: text === "" ? 0 : 1
            color: dialog.statusError ? colors.errorColor
                                      : dialog.busy ? colors.warningColor
                                                    : colors.mutedTextColor
        }

        SectionLabel {
            text: qsTr("Investigation")
        }

        Item {
            id: optionViewport
            objectName: "investigationOptionViewport"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 30
            Layout.preferredHeight: optionGrid.implicitHeight
            Layout.maximumHeight: optionGrid.implicitHeight
            clip: true

            Flickable {
                id: optionView
                objectName: "investigationOptionView"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: optionScrollBar.visible ? optionScrollBar.left : parent.right
                anchors.rightMargin: optionScrollBar.visible ? 2 : 0
                contentWidth: width
                contentHeight: optionGrid.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                interactive: optionGrid.implicitHeight > height + 1
                clip: true

                Grid {
                    id: optionGrid
                    width: optionView.width
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 2

                    Repeater {
                        id: optionRepeater
                        model: dialog.investigationOptions

                        RadioButton {
                            id: option
                            required property var modelData
                            required property int index

                            objectName: "investigationOption" + modelData.operation
                            width: (optionGrid.width - optionGrid.columnSpacing) / 2
                            height: 30
                            // The check follows selectedOption alone, so a
                            // click never breaks that binding.
                            checkable: false
                            checked: modelData.operation === dialog.selectedOption
                            hoverEnabled: true
                            text: modelData.label
                            rightPadding: 4

                            onClicked: {
                                dialog.selectedOption = modelData.operation;
                                dialog.refreshPreview();
                            }
                            onActiveFocusChanged: {
                                if (activeFocus)
                                    Qt.callLater(dialog.ensureOptionVisible, index);
                            }

                            indicator: Rectangle {
                                x: option.leftPadding
                                y: (option.height - height) / 2
                                width: 18
                                height: 18
                                radius: 9
                                color: colors.inputBackgroundColor
                                border.width: option.checked || option.activeFocus ? 2 : 1
                                border.color: colors.radioBorderColor(option.checked,
                                                                       option.activeFocus,
                                                                       option.hovered)

                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: colors.radioAccentColor
                                    visible: option.checked
                                }
                            }
                            contentItem: Text {
                                leftPadding: option.indicator.width + 9
                                text: option.text
                                font.pixelSize: 12
                                color: colors.inputTextColor
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                            }
                            background: null
                        }
                    }
                }
            }

            NorvaSecurityScrollBar {
                id: optionScrollBar
                objectName: "investigationOptionScrollBar"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                target: optionView
                trackColor: colors.scrollTrackColor
                trackBorderColor: colors.scrollTrackBorderColor
                thumbColor: colors.scrollThumbColor
                thumbHoverColor: colors.scrollThumbHoverColor
                thumbPressedColor: colors.radioAccentColor
                thumbBorderColor: colors.scrollTrackBorderColor
                thumbHoverBorderColor: colors.activeBorderColor
                thumbPressedBorderColor: colors.activeBorderColor
            }
        }

        SectionLabel {
            text: qsTr("Preview / Result")
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 86
            clip: true
            radius: 8
            color: colors.inputBackgroundColor
            border.width: 1
            border.color: dialog.resultError ? colors.errorColor : colors.inputBorderColor

            NorvaSecurityTextArea {
                id: resultArea
                objectName: "investigationResult"
                anchors.fill: parent
                anchors.margins: 1
                readOnly: true
                textFormat: TextEdit.PlainText
                text: dialog.resultText
                clipboardCopyAllowed: dialog.securityTools.canCopy
                clipboardPasteAllowed: false
                color: dialog.resultError ? colors.errorColor : colors.inputTextColor
                backgroundColor: "transparent"
                design: dialog.dialogDesign
                darkTheme: dialog.dialogDarkTheme
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            DialogButton {
                id: cancelButton
                objectName: "investigationCancel"
                text: qsTr("CANCEL")
                onClicked: dialog.close()
            }
            DialogButton {
                id: primaryButton
                objectName: "investigationPrimary"
                primary: true
                text: dialog.dnsOperation ? qsTr("RUN") : qsTr("OPEN")
                enabled: dialog.actionEnabled
                onClicked: dialog.activatePrimaryAction()
            }
        }
    }
}
