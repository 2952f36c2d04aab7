import QtQuick
import QtQuick.Window
import "qrc:/"

// The host a view would give the security components: it creates and
// configures the facade in native code, hands it with a design object and the
// dark-theme flag to its text menu and the Security entry inside it, opens that
// menu on a right click on its own text with the selection of the moment, opens
// the dialogs over its content for the entry's requests, shows outcomes
// through the action feedback and records requests and outcomes.
Window {
    id: host

    // Handed to securityHost.createTools() once, at creation.
    property var toolsConfiguration: ({})
    // A stand-in facade of a case's own, used instead of the created one.
    property var toolsOverride: null
    readonly property var tools: toolsOverride ? toolsOverride
                                               : securityHost.createTools(toolsConfiguration)
    property var design: null
    property bool darkTheme: true
    // A light theme with every field the security components read.
    readonly property var lightDesign: ({
        contextBackground: "#E8EDF4", contextText: "#1B2D48", contextDisabledText: "#8A96A8",
        contextHoverBackground: "#C9D6EA", contextBorder: "#9FB1C9", hover: "#0B1526",
        overlayModal: "#40000000", popupBackground: "#FFFFFF", popupText: "#1B2D48",
        popupButtonBackground: "#E8EDF4", popupButtonBorder: "#9FB1C9",
        controlBorder: "#9FB1C9", activeBorder: "#2F6FD0", inputBackground: "#FFFFFF",
        inputText: "#1B2D48", inputDisabledBackground: "#E1E5EB", inputDisabledText: "#8A96A8",
        radioOn: "#2F6FD0", statusError: "#B23A48", active: "#2F6FD0", normal: "#1B2D48",
        normalInverse: "#FFFFFF", tileButtonText: "#1B2D48", scrollTrack: "#E8EDF4",
        scrollTrackBorder: "#C9D6EA", scrollThumb: "#9FB1C9", scrollThumbHover: "#7F93B0",
        selectionBackground: "#C9D6EA", selectionText: "#0B1526", placeholder: "#8A96A8"
    })

    // Each request as {name, args}; each outcome as "copied", "success: <message>"
    // or "error: <message>".
    property var requests: []
    property var outcomes: []
    // The addresses the investigation dialog asked the host to open.
    property var openedUrls: []

    readonly property alias textEdit: textEdit
    readonly property alias menu: hostMenu
    readonly property alias security: securityEntry
    readonly property alias feedback: feedback
    readonly property alias transformDialog: transformDialog
    readonly property alias investigationDialog: investigationDialog

    width: 760
    height: 560
    color: darkTheme ? "#0B1526" : "#F2F4F8"

    function record(name, args) {
        requests = requests.concat([{ name: name, args: args }]);
    }

    function recordOutcome(outcome) {
        outcomes = outcomes.concat([outcome]);
    }

    function showCopied() {
        recordOutcome("copied");
        feedback.showCopied();
    }

    function showSuccess(message) {
        recordOutcome("success: " + message);
        feedback.showSuccess(message);
    }

    function showError(message) {
        recordOutcome("error: " + message);
        feedback.showError(message);
    }

    // The entry works on the selection as it was at the right click.
    function openMenuAt(point) {
        securityEntry.selectedText = textEdit.selectedText;
        hostMenu.popup(point);
    }

    Item {
        id: area
        anchors.fill: parent

        TextEdit {
            id: textEdit
            objectName: "hostText"
            x: 24
            y: 24
            width: parent.width - 48
            height: parent.height - 48
            text: "Alert 4711: beacon to hxxp://evil-updates[.]example/gate.php from "
                  + "192.0.2.44\npayload md5 9e107d9d372bb6826bd81d3542a419d6\n"
                  + "first seen 1700000000"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            persistentSelection: true
            color: host.darkTheme ? "#D8E5F7" : "#1B2D48"
            selectionColor: "#284A79"
            selectedTextColor: "#FFFFFF"
            font.pixelSize: 15
        }

        MouseArea {
            anchors.fill: textEdit
            acceptedButtons: Qt.RightButton
            onPressed: function(mouse) {
                host.openMenuAt(mapToItem(area, mouse.x, mouse.y));
            }
        }

        NorvaSecurityTextContextMenu {
            id: hostMenu
            textControl: textEdit
            copyAllowed: host.tools.canCopy
            pasteAllowed: host.tools.canPaste
            menuDesign: host.design
            menuDarkTheme: host.darkTheme

            NorvaSecurityMenuSeparator {}
            NorvaSecurityContextMenuItem {
                id: securityEntry
                securityTools: host.tools

                onCopyAdvancedRequested: function(text) {
                    host.record("copyAdvancedRequested", [text]);
                    transformDialog.openCopy(text);
                }
                onDecodeAdvancedRequested: function(text) {
                    host.record("decodeAdvancedRequested", [text]);
                    transformDialog.openDecode(text);
                }
                onTimeAdvancedRequested: function(text, locale) {
                    host.record("timeAdvancedRequested", [text, locale]);
                    transformDialog.openTime(text, locale);
                }
                onCurrentTimeAdvancedRequested: {
                    host.record("currentTimeAdvancedRequested", []);
                    transformDialog.openCurrentTime();
                }
                onHashAdvancedRequested: function(text) {
                    host.record("hashAdvancedRequested", [text]);
                    transformDialog.openHash(text);
                }
                onInvestigateAdvancedRequested: function(text) {
                    host.record("investigateAdvancedRequested", [text]);
                    investigationDialog.openInvestigation(text);
                }
                onInvestigatePresetRequested: function(text, option) {
                    host.record("investigatePresetRequested", [text, option]);
                    investigationDialog.openPreset(text, option);
                }
                onAnalyzeAdvancedRequested: function(text) {
                    host.record("analyzeAdvancedRequested", [text]);
                    transformDialog.openAnalyze(text);
                }
                onAnalyzePresetRequested: function(text, option) {
                    host.record("analyzePresetRequested", [text, option]);
                    transformDialog.openPreset("analyze", text, option);
                }
                onCyberChefRequested: function(text) {
                    host.record("cyberChefRequested", [text]);
                }
                onCopySucceeded: host.showCopied()
                onActionErrorRequested: function(message) {
                    host.showError(message);
                }
            }
        }

        NorvaSecurityTransformDialog {
            id: transformDialog
            objectName: "transformDialog"
            securityTools: host.tools
            dialogDesign: host.design
            dialogDarkTheme: host.darkTheme

            onCopySucceeded: host.showCopied()
            onActionSucceeded: function(message) {
                host.showSuccess(message);
            }
            onActionErrorRequested: function(message) {
                host.showError(message);
            }
        }

        NorvaSecurityInvestigationDialog {
            id: investigationDialog
            objectName: "investigationDialog"
            securityTools: host.tools
            dialogDesign: host.design
            dialogDarkTheme: host.darkTheme

            onOpenRequested: function(url) {
                host.openedUrls = host.openedUrls.concat([url]);
            }
        }

        NorvaSecurityActionFeedback {
            id: feedback
            anchors.fill: parent
            feedbackDesign: host.design
            feedbackDarkTheme: host.darkTheme
        }
    }
}
