pragma ComponentBehavior: Bound
import QtQml
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T

// The advanced view of the security text tools: the result of the chosen
// transformation follows every edit of the text. Every computation is the
// facade's; the dialog shows no message itself and reports each outcome by
// signal, closing first on success.
Popup {
    id: dialog

    required property var securityTools
    property var dialogDesign: null
    property bool dialogDarkTheme: true

    signal copySucceeded()
    signal actionSucceeded(string message)
    signal actionErrorRequested(string message)

    property string transformMode: "copy"
    property alias sourceText: sourceArea.text
    property string resultText: ""
    property bool resultValid: true
    property bool timeInputValid: true
    property int selectedOption: 0
    property string timeLocale: Qt.locale().name
    property int dateOrderOverride: 0
    property bool timeOptionAuto: true
    property bool suppressSourceRefresh: false
    property var timeInfo: ({})
    property var analysisResult: ({})

    readonly property var currentTimeFormatIds: [5, 0, 6, 1, 2, 7, 3, 4]
    readonly property int currentTimeFormatId: selectedOption >= 0 && selectedOption <= 7
                                               ? currentTimeFormatIds[selectedOption] : -1
    readonly property bool currentTimeShowsMilliseconds: [0, 1, 2, 4, 7].indexOf(
                                                             currentTimeFormatId) >= 0
    readonly property bool showDateOrderChoices: transformMode === "time"
                                                 && timeInfo.valid === true
                                                 && timeInfo.inputKind === "dateTime"
                                                 && timeInfo.dateOrderAmbiguous === true
    readonly property bool extractIndicatorsSelected: transformMode === "analyze"
                                                      && selectedOption === 0
    readonly property bool indicatorActionsReady: extractIndicatorsSelected && resultValid
                                                  && (Number(analysisResult.count) || 0) > 0
    readonly property string knownMode: modes[transformMode] ? transformMode : "hash"
    readonly property var optionLabels: modes[knownMode].options.map(function (label) {
        return qsTr(label);
    })
    readonly property string dialogTitle: qsTr(modes[knownMode].title)
    readonly property bool hasSourceInput: transformMode !== "currentTime"
    readonly property string sourceLabel: transformMode === "copy" || transformMode === "time"
                                          ? qsTr("Selected text") : qsTr("Input text")

    readonly property bool copyAllowed: securityTools.canCopy
    readonly property bool okShown: !extractIndicatorsSelected
    readonly property bool okEnabled: okShown && resultValid && copyAllowed
    readonly property bool indicatorCopyEnabled: indicatorActionsReady && copyAllowed

    // Per mode: title, options (the index is the operation code) and the call.
    readonly property var modes: ({
        copy: {
            title: QT_TR_NOOP("Copy Advanced"),
            options: [QT_TR_NOOP("Copy Defanged"), QT_TR_NOOP("Copy Refanged"),
                      QT_TR_NOOP("Copy Normalized"), QT_TR_NOOP("Copy Without Spaces")],
            convert: function (text, option) {
                return dialog.securityTools.securityTextTransformResult(text, option);
            }
        },
        time: {
            title: QT_TR_NOOP("Time Advanced"),
            options: [QT_TR_NOOP("Unix Seconds \u2192 Local Time"),
                      QT_TR_NOOP("Unix Seconds \u2192 UTC"),
                      QT_TR_NOOP("Unix Milliseconds \u2192 Local Time"),
                      QT_TR_NOOP("Unix Milliseconds \u2192 UTC"),
                      QT_TR_NOOP("Date/Time \u2192 Unix Seconds"),
                      QT_TR_NOOP("Date/Time \u2192 Unix Milliseconds"),
                      QT_TR_NOOP("Convert to UTC"), QT_TR_NOOP("Convert to Local Time")],
            convert: function (text, option) {
                return dialog.timeConversion(text, option, dialog.dateOrderOverride);
            }
        },
        decode: {
            title: QT_TR_NOOP("Decode / Encode Advanced"),
            options: [QT_TR_NOOP("Decode Base64"), QT_TR_NOOP("Encode Base64"),
                      QT_TR_NOOP("URL Decode"), QT_TR_NOOP("URL Encode"),
                      QT_TR_NOOP("Decode Hex"), QT_TR_NOOP("Encode Hex")],
            convert: function (text, option) {
                return dialog.securityTools.securityDecodeEncodeTransform(text, option);
            }
        },
        hash: {
            title: QT_TR_NOOP("Hash Advanced"),
            options: [QT_TR_NOOP("Copy MD5"), QT_TR_NOOP("Copy SHA-1"),
                      QT_TR_NOOP("Copy SHA-256"), QT_TR_NOOP("Copy SHA-512")],
            convert: function (text, option) {
                return dialog.securityTools.securityHashTransform(text, option);
            }
        },
        analyze: {
            title: QT_TR_NOOP("Analyze Advanced"),
            options: [QT_TR_NOOP("Extract Indicators"), QT_TR_NOOP("Identify Text Type"),
                      QT_TR_NOOP("Decode JWT")],
            convert: function (text, option) {
                return dialog.securityTools.securityAnalyzeTransform(text, option);
            }
        },
        currentTime: {
            title: QT_TR_NOOP("Current Time Advanced"),
            options: [QT_TR_NOOP("Local Date/Time"),
                      QT_TR_NOOP("Local Date/Time with Milliseconds"),
                      QT_TR_NOOP("UTC Date/Time"), QT_TR_NOOP("UTC Date/Time with Milliseconds"),
                      QT_TR_NOOP("ISO 8601 UTC"), QT_TR_NOOP("ISO 8601 Local"),
                      QT_TR_NOOP("Unix Seconds"), QT_TR_NOOP("Unix Milliseconds")],
            convert: null
        }
    })

    readonly property string informationText: timeInputValid ? timeInformationText()
                                                             : qsTr("Unrecognized date/time format")
    readonly property bool informationWarns: timeInputValid && timeInfo.valid === true
                                             && (timeInfo.dateOrderAmbiguous === true
                                                 || timeInfo.unixUnitAmbiguous === true
                                                 || timeInfo.timeTransitionAmbiguous === true)

    width: parent ? Math.min(620, parent.width - 32) : 620
    height: parent ? Math.min(560, parent.height - 32) : 560
    x: parent ? Math.max(16, (parent.width - width) / 2) : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    function textSnapshot(text) {
        return text === undefined || text === null ? "" : String(text);
    }

    function timeConversion(text, option, dateOrder) {
        return securityTools.securityTimeTransform(text, option, timeLocale, dateOrder);
    }

    // Whether any time operation accepts the text, for the information line.
    function anyTimeOperationAccepts(text) {
        for (var operation = 0; operation < modes.time.options.length; ++operation) {
            if (timeConversion(text, operation, dateOrderOverride).valid === true)
                return true;
        }
        return false;
    }

    function convertSource() {
        if (transformMode !== "time")
            return modes[knownMode].convert(sourceText, selectedOption);
        var conversion = timeConversion(sourceText, selectedOption, dateOrderOverride);
        timeInputValid = conversion.valid === true
                || (conversion.errorCode !== "selection_too_large"
                    && anyTimeOperationAccepts(sourceText));
        if (conversion.valid === true)
            timeInfo = conversion;
        return conversion;
    }

    function showConversion(conversion) {
        var missing = conversion === undefined || conversion === null;
        if (!missing && typeof conversion === "object" && conversion.valid !== undefined) {
            resultValid = conversion.valid === true;
            resultText = textSnapshot(resultValid ? conversion.result : conversion.error);
            return;
        }
        resultValid = !missing;
        resultText = textSnapshot(conversion);
    }

    function refreshResult() {
        timeInfo = {};
        analysisResult = {};
        timeInputValid = true;
        if (transformMode === "currentTime") {
            resultText = textSnapshot(securityTools.securityCurrentTime(currentTimeFormatId));
            resultValid = resultText !== "";
            return;
        }
        var conversion = convertSource();
        if (transformMode === "analyze" && conversion !== null && typeof conversion === "object")
            analysisResult = conversion;
        showConversion(conversion);
    }

    function refreshEditedSource() {
        if (suppressSourceRefresh)
            return;
        if (transformMode === "time" && timeOptionAuto) {
            var suggestion = suggestedTimeOption(sourceText);
            if (suggestion >= 0)
                selectedOption = suggestion;
        }
        refreshResult();
    }

    // Date and time first; of the Unix readings the recommended one, else by
    // length when the unit is ambiguous: 11 digits and more read as
    // milliseconds.
    function suggestedTimeOption(text) {
        if (timeConversion(text, 4, 0).valid === true)
            return 4;
        var seconds = timeConversion(text, 0, 0);
        var milliseconds = timeConversion(text, 2, 0);
        var secondsValid = seconds.valid === true;
        var millisecondsValid = milliseconds.valid === true;
        if (secondsValid && seconds.recommended === true)
            return 0;
        if (millisecondsValid && milliseconds.recommended === true)
            return 2;
        if (secondsValid && millisecondsValid
                && (seconds.unixUnitAmbiguous === true || milliseconds.unixUnitAmbiguous === true))
            return String(text).trim().replace(/^[+-]/, "").length >= 11 ? 2 : 0;
        if (secondsValid)
            return 0;
        return millisecondsValid ? 2 : -1;
    }

    function timeInformationText() {
        var info = timeInfo;
        if (info.valid !== true)
            return "";
        var parts = [(info.inputKind === "dateTime" ? qsTr("Interpreted as %1")
                                                    : qsTr("Detected %1")).arg(info.interpretation)];
        if (info.detectedFormat && info.detectedFormat !== info.interpretation)
            parts.push(qsTr("Format %1").arg(info.detectedFormat));
        if (info.localeRelevant === true && info.locale)
            parts.push(qsTr("Locale %1").arg(info.locale));
        if (info.dateOrder)
            parts.push(info.dateOrder);
        if (info.timeZone)
            parts.push(qsTr("Time zone %1").arg(info.timeZone));
        if (info.alternatives && (info.dateOrderAmbiguous === true
                                  || info.unixUnitAmbiguous === true
                                  || info.timeTransitionAmbiguous === true))
            parts.push(info.alternatives);
        return parts.join("  \u00b7  ");
    }

    function focusSelectedOption() {
        var button = optionRepeater.itemAt(selectedOption);
        if (button)
            button.forceActiveFocus(Qt.TabFocusReason);
    }

    function openMode(mode, text) {
        transformMode = mode;
        sourceText = textSnapshot(text);
        selectedOption = 0;
        refreshResult();
        open();
        Qt.callLater(focusSelectedOption);
    }

    function openCopy(text) { openMode("copy", text); }
    function openDecode(text) { openMode("decode", text); }
    function openHash(text) { openMode("hash", text); }
    function openAnalyze(text) { openMode("analyze", text); }
    function openCurrentTime() { openMode("currentTime", ""); }

    function openTime(text, localeName) {
        transformMode = "time";
        timeLocale = localeName === undefined || localeName === null ? Qt.locale().name
                                                                     : String(localeName);
        dateOrderOverride = 0;
        timeOptionAuto = true;
        suppressSourceRefresh = true;
        sourceText = textSnapshot(text);
        selectedOption = Math.max(0, suggestedTimeOption(sourceText));
        suppressSourceRefresh = false;
        refreshResult();
        open();
        Qt.callLater(focusSelectedOption);
    }

    function openPreset(mode, text, option, localeName) {
        var name = textSnapshot(mode);
        if (name === "time")
            openTime(text, localeName);
        else if (name !== "currentTime" && modes[name])
            openMode(name, text);
        else
            return false;
        var index = Math.floor(Number(option));
        if (!isFinite(index) || index < 0 || index >= optionLabels.length)
            index = 0;
        selectedOption = index;
        if (name === "time")
            timeOptionAuto = false;
        refreshResult();
        Qt.callLater(focusSelectedOption);
        return true;
    }

    function chooseOption(index) {
        if (transformMode === "time")
            timeOptionAuto = false;
        selectedOption = index;
        refreshResult();
    }

    function chooseDateOrder(value) {
        dateOrderOverride = value;
        refreshResult();
    }

    function copyText(text) {
        if (securityTools.setClipboardText(text)) {
            close();
            copySucceeded();
        } else {
            actionErrorRequested(qsTr("Unable to copy the result to the clipboard."));
        }
    }

    function acceptResult() {
        if (!resultValid)
            actionErrorRequested(resultText || qsTr("The Security action failed."));
        else if (!securityTools.canCopy)
            actionErrorRequested(qsTr("Clipboard access is disabled by policy."));
        else
            copyText(resultText);
    }

    function copyIndicatorResult(fieldName) {
        var noIndicators = qsTr("No indicators are available to copy.");
        if (!indicatorActionsReady) {
            actionErrorRequested(resultText || noIndicators);
            return;
        }
        if (!securityTools.canCopy) {
            actionErrorRequested(qsTr("Clipboard access is disabled by policy."));
            return;
        }
        var text = textSnapshot(analysisResult[fieldName]);
        if (text === "")
            actionErrorRequested(noIndicators);
        else
            copyText(text);
    }

    function beginIndicatorsCsvExport() {
        if (!indicatorActionsReady) {
            actionErrorRequested(resultText || qsTr("No indicators are available to export."));
            return;
        }
        saveDialog.selectedFile = securityTools.securityIndicatorsExportDefaultUrl();
        saveDialog.open();
    }

    function finishIndicatorsCsvExport(destination) {
        var outcome = securityTools.securitySaveIndicatorsCsv(sourceText, destination);
        if (outcome && outcome.valid === true) {
            close();
            actionSucceeded("Exported");
            return;
        }
        var message = outcome && outcome.error !== undefined ? textSnapshot(outcome.error) : "";
        actionErrorRequested(message || qsTr("Unable to export the CSV file."));
    }

    // Return and Enter: copy the result, or all indicators while extracting.
    function acceptByKey() {
        if (extractIndicatorsSelected)
            copyIndicatorResult("copyAll");
        else
            acceptResult();
    }

    // The save dialog, for the cases: they choose a file by setting its
    // selectedFile and accepting it.
    readonly property alias exportFileDialog: saveDialog

    NorvaSecurityDialogPalette {
        id: dialogPalette
        design: dialog.dialogDesign
        darkTheme: dialog.dialogDarkTheme
    }

    Timer {
        id: clock
        running: dialog.visible && dialog.transformMode === "currentTime"
        repeat: true
        interval: dialog.currentTimeShowsMilliseconds ? 100 : 1000
        onTriggered: dialog.refreshResult()
    }

    FileDialog {
        id: saveDialog
        title: qsTr("Export Indicators CSV")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "csv"
        nameFilters: [qsTr("CSV files (*.csv)"), qsTr("All files (*)")]
        onAccepted: dialog.finishIndicatorsCsvExport(selectedFile)
        onRejected: Qt.callLater(exportButton.forceActiveFocus)
    }

    T.Overlay.modal: Rectangle {
        antialiasing: true
        radius: 14
        color: dialogPalette.overlayColor
    }

    background: Rectangle {
        radius: 14
        color: dialogPalette.backgroundColor
        border.width: 1
        border.color: dialogPalette.borderColor
    }

    component DialogButton: Button {
        id: button
        property bool primary: false
        property int labelSize: 12
        hoverEnabled: true
        font.pixelSize: labelSize
        font.bold: true
        background: Rectangle {
            radius: 8
            color: button.primary
                   ? dialogPalette.primaryButtonFill(button.enabled, button.down,
                                                     button.hovered || button.activeFocus)
                   : dialogPalette.secondaryButtonFill(button.enabled, button.down,
                                                       button.hovered || button.activeFocus)
            border.width: button.activeFocus ? 2 : 1
            border.color: button.primary
                          ? dialogPalette.primaryButtonBorder(button.enabled, button.activeFocus,
                                                              button.hovered)
                          : dialogPalette.secondaryButtonBorder(button.enabled,
                                                                button.activeFocus,
                                                                button.hovered)
        }
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.primary ? dialogPalette.primaryButtonText(button.enabled)
                                  : dialogPalette.secondaryButtonText(button.enabled)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    component DialogRadio: RadioButton {
        id: radio
        property int indicatorSize: 18
        property int labelSize: 12
        property int labelGap: 9
        hoverEnabled: true
        font.pixelSize: labelSize
        indicator: Rectangle {
            implicitWidth: radio.indicatorSize
            implicitHeight: radio.indicatorSize
            x: radio.leftPadding
            y: (radio.height - height) / 2
            radius: radio.indicatorSize / 2
            color: dialogPalette.inputBackgroundColor
            border.width: radio.checked || radio.activeFocus ? 2 : 1
            border.color: dialogPalette.radioBorderColor(radio.checked, radio.activeFocus,
                                                         radio.hovered)
            Rectangle {
                width: radio.indicatorSize === 18 ? 8 : 7
                height: width
                radius: 4
                anchors.centerIn: parent
                color: dialogPalette.radioAccentColor
                visible: radio.checked
            }
        }
        contentItem: Text {
            text: radio.text
            font: radio.font
            leftPadding: radio.indicator.width + radio.labelGap
            color: radio.enabled ? dialogPalette.inputTextColor : dialogPalette.disabledTextColor
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: null
    }

    component SectionLabel: Text {
        textFormat: Text.PlainText
        color: dialogPalette.labelTextColor
        font.pixelSize: 12
        font.bold: true
        elide: Text.ElideRight
        Layout.fillWidth: true
    }

    contentItem: Item {
        // Inside the popup: a modal popup blocks the shortcuts of the items under it.
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: dialog.visible && !sourceArea.activeFocus && !saveDialog.visible
                     && (dialog.extractIndicatorsSelected ? dialog.indicatorCopyEnabled
                                                          : dialog.okEnabled)
            onActivated: dialog.acceptByKey()
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 18
            spacing: 8

            Text {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: dialog.dialogTitle
                color: dialogPalette.titleTextColor
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
            }

            SectionLabel {
                objectName: "sourceLabel"
                visible: dialog.hasSourceInput
                text: dialog.sourceLabel
            }

            Rectangle {
                objectName: "sourceFrame"
                visible: dialog.hasSourceInput
                Layout.fillWidth: true
                Layout.preferredHeight: dialog.hasSourceInput ? 86 : 0
                clip: true
                radius: 8
                color: dialogPalette.inputBackgroundColor
                border.width: 1
                border.color: sourceArea.activeFocus ? dialogPalette.activeBorderColor
                                                     : dialogPalette.inputBorderColor

                NorvaSecurityTextArea {
                    id: sourceArea
                    objectName: "sourceArea"
                    anchors.fill: parent
                    anchors.margins: 1
                    textFormat: TextEdit.PlainText
                    clipboardCopyAllowed: dialog.securityTools.canCopy
                    clipboardPasteAllowed: dialog.securityTools.canPaste
                    color: dialogPalette.inputTextColor
                    backgroundColor: "transparent"
                    design: dialog.dialogDesign
                    darkTheme: dialog.dialogDarkTheme
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    onTextChanged: dialog.refreshEditedSource()
                }
            }

            Text {
                objectName: "timeInformation"
                visible: dialog.transformMode === "time"
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? 30 : 0
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                opacity: text === "" ? 0 : 1
                text: dialog.informationText
                font.pixelSize: dialog.timeInputValid ? 11 : 12
                font.bold: !dialog.timeInputValid
                color: !dialog.timeInputValid ? dialogPalette.errorColor
                                              : dialog.informationWarns
                                                ? dialogPalette.warningColor
                                                : dialogPalette.mutedTextColor
            }

            RowLayout {
                objectName: "dateOrderRow"
                visible: dialog.showDateOrderChoices
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? 30 : 0
                spacing: 10

                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Date order")
                    color: dialogPalette.labelTextColor
                    font.pixelSize: 11
                    font.bold: true
                }

                Repeater {
                    model: [QT_TR_NOOP("Auto"), QT_TR_NOOP("DD/MM"), QT_TR_NOOP("MM/DD")]

                    DialogRadio {
                        required property int index
                        required property string modelData
                        objectName: "dateOrder" + index
                        implicitHeight: 28
                        indicatorSize: 16
                        labelSize: 11
                        labelGap: 8
                        text: qsTr(modelData)
                        checked: index === dialog.dateOrderOverride
                        onClicked: dialog.chooseDateOrder(index)
                    }
                }

                Item { Layout.fillWidth: true }
            }

            SectionLabel {
                text: qsTr("Transformation")
            }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 2

                Repeater {
                    id: optionRepeater
                    model: dialog.optionLabels

                    DialogRadio {
                        required property int index
                        required property string modelData
                        objectName: "option" + index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: 30
                        rightPadding: 4
                        text: modelData
                        checked: index === dialog.selectedOption
                        onClicked: dialog.chooseOption(index)
                    }
                }
            }

            SectionLabel {
                text: qsTr("Result")
            }

            Rectangle {
                objectName: "resultFrame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 86
                clip: true
                radius: 8
                color: dialogPalette.inputBackgroundColor
                border.width: 1
                border.color: dialog.resultValid ? dialogPalette.inputBorderColor
                                                 : dialogPalette.errorColor

                NorvaSecurityTextArea {
                    id: resultArea
                    objectName: "resultArea"
                    anchors.fill: parent
                    anchors.margins: 1
                    readOnly: true
                    textFormat: TextEdit.PlainText
                    text: dialog.resultText
                    clipboardCopyAllowed: dialog.securityTools.canCopy
                    clipboardPasteAllowed: false
                    color: dialog.resultValid ? dialogPalette.inputTextColor
                                              : dialogPalette.errorColor
                    backgroundColor: "transparent"
                    design: dialog.dialogDesign
                    darkTheme: dialog.dialogDarkTheme
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                }
            }

            RowLayout {
                visible: dialog.extractIndicatorsSelected
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? 34 : 0
                spacing: 8

                DialogButton {
                    objectName: "copyAllButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.minimumWidth: 0
                    Layout.preferredHeight: 32
                    labelSize: 11
                    text: qsTr("COPY ALL")
                    enabled: dialog.indicatorCopyEnabled
                    onClicked: dialog.copyIndicatorResult("copyAll")
                }

                DialogButton {
                    objectName: "copyDefangedButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.minimumWidth: 0
                    Layout.preferredHeight: 32
                    labelSize: 11
                    text: qsTr("COPY DEFANGED")
                    enabled: dialog.indicatorCopyEnabled
                    onClicked: dialog.copyIndicatorResult("copyDefanged")
                }

                DialogButton {
                    id: exportButton
                    objectName: "exportButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.minimumWidth: 0
                    Layout.preferredHeight: 32
                    primary: true
                    labelSize: 11
                    text: qsTr("EXPORT CSV...")
                    enabled: dialog.indicatorActionsReady
                    onClicked: dialog.beginIndicatorsCsvExport()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 34
                spacing: 8

                Text {
                    objectName: "policyNote"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    color: dialogPalette.mutedTextColor
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    text: dialog.copyAllowed ? ""
                                             : dialog.extractIndicatorsSelected
                                               ? qsTr("Clipboard access is disabled; CSV export remains available.")
                                               : qsTr("Clipboard access is disabled by policy.")
                }

                DialogButton {
                    objectName: "cancelButton"
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 32
                    text: qsTr("CANCEL")
                    onClicked: dialog.close()
                }

                DialogButton {
                    objectName: "okButton"
                    visible: dialog.okShown
                    Layout.preferredWidth: visible ? 100 : 0
                    Layout.preferredHeight: 32
                    primary: true
                    text: qsTr("OK")
                    enabled: dialog.okEnabled
                    onClicked: dialog.acceptResult()
                }
            }
        }
    }
}
