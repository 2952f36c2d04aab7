import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// The "Acquisition options:" box of the web acquisition form: every capture
// switch reads and writes one property of the form's acquisition, so the
// acquisition always holds what the box shows. The route decides which
// switches may be used (Tor and I2P rule out the automatic tests, I2P the
// WHOIS lookups).
QuillonUi.AcquisitionOptionsFrame {
    id: box

    property var acquisition: null
    property bool isBatch: false
    property int optionRowHeight: 26
    property int fieldHeight: 32
    property bool torTicked: false
    property bool i2pSelected: false
    readonly property bool wiresharkExist: controller ? controller.wiresharkExist : false

    function untickAutomaticTests() {
        autoTest.checked = false
    }

    function hidePassword() {
        secureDownloadPassword.passwordVisible = false
    }

    objectName: "acquisitionOptionsBox"
    implicitWidth: 300
    Layout.preferredWidth: 300
    Layout.minimumWidth: 300
    Layout.bottomMargin: 4

    component Heading: Text {
        Layout.fillWidth: true
        font.pixelSize: 12
        font.bold: true
        color: "#F9C712"
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
    }

    ColumnLayout {
        width: parent.width
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Heading { text: qsTranslate("AcquisitionForm", "Core options:") }
            QuillonUi.AcquisitionOption {
                id: vcheck
                objectName: "vcheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doVideoRecording"
                text: qsTranslate("AcquisitionForm", "Video Recording")
                toolTipText: qsTranslate("AcquisitionForm", "Records the full on-screen session as video to document user actions and visual evidence.")
            }
            QuillonUi.AcquisitionOption {
                id: networkTrafficCheck
                objectName: "networkTrafficCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doNetworkTraffic"
                switchEnabled: box.wiresharkExist
                toolTipWhenDisabled: true
                text: qsTranslate("AcquisitionForm", "Network Traffic")
                toolTipText: box.wiresharkExist
                             ? qsTranslate("AcquisitionForm", "Captures all network communications generated during the session for forensic analysis.")
                             : qsTranslate("AcquisitionForm", "Network traffic capture disable due to Wireshark not installed.")
            }
            QuillonUi.AcquisitionOption {
                id: applicationNetworkHarCheck
                objectName: "applicationNetworkHarCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doApplicationNetworkHar"
                text: qsTranslate("AcquisitionForm", "Application Network Acquisition (HAR)")
                toolTipText: qsTranslate("AcquisitionForm", "Creates a HAR file from HTTP(S) traffic observed by the Sablonet browser, including available headers and complete browser-observed request and response bodies.\n\nBodies are stored progressively in the acquisition database without a configured size limit.\n\nNetwork, storage, or system failures are reported explicitly as incomplete capture.\n\nThis is application-layer capture, not full packet capture.")
            }
            QuillonUi.AcquisitionOption {
                id: chromiumNetLogCheck
                objectName: "acquisitionNetLogCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doChromiumNetLog"
                text: qsTranslate("AcquisitionForm", "Chromium Network Audit (NetLog)")
                toolTipText: qsTranslate("AcquisitionForm", "Includes sensitive network data, cookies and authentication information.")
            }
        }

        ColumnLayout {
            objectName: "acquisitionEvidenceOptions"
            Layout.fillWidth: true
            spacing: 3

            Heading { text: qsTranslate("AcquisitionForm", "Evidence options:") }
            QuillonUi.AcquisitionOption {
                id: realtimeEvidenceTimestampCheck
                objectName: "realtimeEvidenceTimestampCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doRealtimeEvidenceTimestamp"
                text: qsTranslate("AcquisitionForm", "Realtime Evidence Timestamp")
                toolTipText: qsTranslate("AcquisitionForm", "Controls timestamping of individual evidence items during the acquisition. When disabled, both FreeTSA and blockchain timestamping are skipped for evidence; the acquisition itself is still timestamped when it is finalized.")
            }
            QuillonUi.AcquisitionOption {
                id: onlineReportsCheck
                objectName: "onlineReportsCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doOnlineReports"
                bound: false
                text: qsTranslate("AcquisitionForm", "Save Evidence Report Online")
                toolTipText: qsTranslate("AcquisitionForm", "When enabled each Evidence Report generated during the acquisition will be saved online and will be retrievable by anyone having the URL or QRcode that are printed in the report.\nThe Evidence Report includes the Evidence Owner As selected in your online user profile.\nThis option is not revertible since it would break the integrity of the chain of custody and the Fingerprint won\u2019t match anymore.\nOnce the Evidence report is created it can\u2019t be changed anymore without invalidating the integrity of the entire evidence")
            }
            QuillonUi.AcquisitionOption {
                id: secureDownloadCheck
                objectName: "acquisitionSecureDownloadCheck"
                Layout.preferredHeight: box.optionRowHeight
                visible: !box.isBatch
                acquisition: box.acquisition
                field: "secureDownload"
                writesOnClickOnly: true
                text: qsTranslate("AcquisitionForm", "Secure download")
                toolTipText: qsTranslate("AcquisitionForm", "Applies only to manual downloads (Download evidence). Video and files downloaded automatically as part of other evidence are not affected. Saves the file in a password-protected 7z archive with hidden file names. The password is included in the evidence report.")
            }
            QuillonUi.QuillonTextField {
                id: secureDownloadPassword

                // The text shows in the clear only while this is set.
                property bool passwordVisible: false

                objectName: "acquisitionSecureDownloadPassword"
                Layout.fillWidth: true
                Layout.preferredHeight: box.fieldHeight
                visible: !box.isBatch
                enabled: secureDownloadCheck.checked
                placeholderText: qsTranslate("AcquisitionForm", "Secure download password")
                echoMode: passwordVisible ? TextInput.Normal : TextInput.Password
                rightPadding: passwordVisibility.width + 8
                onTextEdited: box.acquisition.secureDownloadPassword = text
                onEnabledChanged: if (!enabled) passwordVisible = false
                onVisibleChanged: if (!visible) passwordVisible = false

                ChromeIconButton {
                    id: passwordVisibility

                    function toggle() {
                        secureDownloadPassword.passwordVisible = !secureDownloadPassword.passwordVisible
                    }

                    objectName: "acquisitionSecureDownloadPasswordVisibility"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    iconSize: 18
                    iconSource: Qt.resolvedUrl(secureDownloadPassword.passwordVisible
                                               ? "svg/eye-off.svg" : "svg/eye.svg")
                    toolTipText: secureDownloadPassword.passwordVisible
                                 ? qsTranslate("AcquisitionForm", "Hide password")
                                 : qsTranslate("AcquisitionForm", "Show password")
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: toolTipText
                    Accessible.onPressAction: toggle()
                    Keys.onSpacePressed: toggle()
                    Keys.onReturnPressed: toggle()
                    Keys.onEnterPressed: toggle()
                    onClicked: toggle()

                    // The chrome button draws no focus of its own.
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: "transparent"
                        border.width: 1
                        border.color: "#F9C712"
                        visible: passwordVisibility.activeFocus
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Heading { text: qsTranslate("AcquisitionForm", "Domain & System Artifacts collection:") }
            QuillonUi.AcquisitionOption {
                id: autoTest
                objectName: "autoTest"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doAutomaticTests"
                bound: false
                switchEnabled: !box.isBatch && !box.torTicked && !box.i2pSelected
                text: qsTranslate("AcquisitionForm", "Automatic Tests")
                toolTipText: qsTranslate("AcquisitionForm", "Runs predefined time and geo related tests automatically before the acquisition.")
            }
            QuillonUi.AcquisitionOption {
                id: whoisCheck
                objectName: "whoisCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doWhois"
                untickedWhileDisabled: true
                switchEnabled: !box.i2pSelected
                text: qsTranslate("AcquisitionForm", "Fetch WHOIS Data")
                toolTipText: qsTranslate("AcquisitionForm", "Collects WHOIS registration information for domains involved in the evidence.")
            }
            QuillonUi.AcquisitionOption {
                id: systemInfoCheck
                objectName: "systemInfoCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doSysInfo"
                untickedWhileDisabled: true
                text: qsTranslate("AcquisitionForm", "Save System Info")
                toolTipText: qsTranslate("AcquisitionForm", "Records system details such as OS, browser, hardware, and environment configuration.")
            }
            QuillonUi.AcquisitionOption {
                id: certificatesCheck
                objectName: "certificatesCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doCertificates"
                untickedWhileDisabled: true
                text: qsTranslate("AcquisitionForm", "Save Certificates")
                toolTipText: qsTranslate("AcquisitionForm", "Captures SSL/TLS certificates used by visited websites to support authenticity verification.")
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Heading { text: qsTranslate("AcquisitionForm", "Browser & Web Artifacts") }
            QuillonUi.AcquisitionOption {
                id: deepCollectionCheck
                objectName: "deepCollectionCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doRR"
                untickedWhileDisabled: true
                text: qsTranslate("AcquisitionForm", "Advanced Resources Collection")
                toolTipText: qsTranslate("AcquisitionForm", "Performs an extended capture, including embedded resources, scripts, and linked content.")
            }
            QuillonUi.AcquisitionOption {
                id: deepCookiesCollectionCheck
                objectName: "deepCookiesCollectionCheck"
                Layout.preferredHeight: box.optionRowHeight
                acquisition: box.acquisition
                field: "doDeepCookiesCollection"
                text: qsTranslate("AcquisitionForm", "Advanced Cookies Collection")
                toolTipText: qsTranslate("AcquisitionForm", "Captures a complete browser cookie timeline and stores full cookie metadata as acquisition evidence.")
            }
            // The action is an int: 0 none, 1 accept all, 2 reject all.
            QuillonUi.AcquisitionOption {
                id: automaticCookieConsentCheck
                objectName: "acquisitionCookieConsentCheck"
                Layout.preferredHeight: box.optionRowHeight
                checked: box.acquisition !== null && box.acquisition.cookieConsentAction !== 0
                text: qsTranslate("AcquisitionForm", "Automatic Cookie Consent")
                onClicked: box.acquisition.cookieConsentAction =
                           checked ? (cookieConsentActionCombo.currentIndex === 1 ? 1 : 2) : 0
            }
            QuillonUi.ComboBox {
                id: cookieConsentActionCombo
                objectName: "acquisitionCookieConsentAction"
                Layout.fillWidth: true
                Layout.preferredHeight: box.optionRowHeight
                model: [qsTranslate("AcquisitionForm", "Reject all"),
                        qsTranslate("AcquisitionForm", "Accept all")]
                currentIndex: box.acquisition !== null && box.acquisition.cookieConsentAction === 1 ? 1 : 0
                enabled: automaticCookieConsentCheck.checked
                onActivated: index => {
                    if (automaticCookieConsentCheck.checked)
                        box.acquisition.cookieConsentAction = index === 1 ? 1 : 2
                }
            }
        }
    }
}
