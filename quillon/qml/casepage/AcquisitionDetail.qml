import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Everything recorded about the selected acquisition: identity and the
// settings of its kind, package and summary with the package's receipts,
// the capture options and the description. It only reads the controller.
Item {
    id: detailItem

    property alias bchainVisible: explorer.visible

    readonly property var acquisition: typeof controller !== "undefined" && controller
                                       ? controller.selectedAcquisition : null
    readonly property int kind: acquisition ? acquisition.type : -1
    readonly property bool web: kind === 0
    readonly property var archive: acquisition ? acquisition.archive : null
    readonly property var summary: acquisition ? acquisition.summary : null

    function resetScrollPosition() {
        frame.resetScrollPosition()
    }

    function value(name) {
        return acquisition ? acquisition[name] : ""
    }

    function flag(name) {
        return acquisition ? (acquisition[name] ? "True" : "False") : ""
    }

    function dohText() {
        if (!acquisition)
            return ""
        const mode = acquisition.dnsOverHttps === 0 ? qsTr("System")
                   : acquisition.dnsOverHttps === 1 ? qsTr("Secure With Fallback")
                   : qsTr("Secure Only")
        // As the report: a mode the engine did not apply is only what was asked.
        const outcome = acquisition.dnsOverHttpsNotApplied ? " " + qsTr("(requested; not applied)")
                                                           : ""
        return mode + outcome + " " + acquisition.dnsOverHttpsServers
    }

    function cookieConsentText() {
        if (!acquisition)
            return ""
        return acquisition.cookieConsentAction === 1 ? qsTr("Accept all")
             : acquisition.cookieConsentAction === 2 ? qsTr("Reject all")
             : qsTr("Disabled")
    }

    function enabledText(on) {
        return acquisition ? (on ? qsTr("Enabled") : qsTr("Disabled")) : ""
    }

    anchors.fill: parent

    Connections {
        target: typeof controller !== "undefined" ? controller : null
        function onSelectedAcquisitionChanged() { Qt.callLater(detailItem.resetScrollPosition) }
    }

    DetailFrame {
        id: frame
        objectName: "acquisitionDetailFrame"
        bodyWidth: rows.implicitWidth
        bodyHeight: rows.implicitHeight

        ColumnLayout {
            x: 10
            y: 10
            width: frame.contentWidth - 12
            ColumnLayout {
                id: rows
                Layout.preferredWidth: frame.contentWidth - 32
                Layout.rightMargin: 20
                Layout.alignment: Qt.AlignTop
                spacing: 6

                DetailTable {
                    objectName: "acquisitionIdentity"
                    Layout.fillWidth: true
                    rows: [
                        { label: qsTr("Acquisition ID:"), value: detailItem.value("uid") },
                        { label: qsTr("Acquisition Name:"), value: detailItem.value("name"),
                          name: "acquisitionName" },
                        { label: qsTr("Acquisition Type:"),
                          value: detailItem.acquisition && typeof session !== "undefined"
                                 && session ? session.acquisitionType : "" },
                        { label: qsTr("Investigator:"), value: detailItem.value("investigator") },
                        { label: qsTr("Exit Country:"), value: detailItem.value("ip"),
                          shown: detailItem.web },
                        { label: qsTr("TOR:"), value: detailItem.enabledText(
                              detailItem.acquisition && detailItem.acquisition.isTorEnabled),
                          shown: detailItem.web },
                        { label: qsTr("Started at:"), value: detailItem.value("startedAtString") },
                        { label: qsTr("Completed at:"), value: detailItem.value("endedAtString") },
                        { label: qsTr("User Agent:"), value: detailItem.value("userAgent"),
                          shown: detailItem.web, name: "acquisitionUserAgent" },
                        { label: qsTr("DNS Over HTTPS:"), value: detailItem.dohText(),
                          shown: detailItem.web, name: "acquisitionDoh" },
                        { label: qsTr("Mobile Device:"), value: detailItem.value("device"),
                          shown: detailItem.kind === 1 },
                        { label: qsTr("Mail Type:"), value: detailItem.value("mailType"),
                          shown: detailItem.kind === 2 },
                        { label: qsTr("Mail Server:"),
                          value: detailItem.acquisition ? detailItem.acquisition.mailServer + ":"
                                                          + detailItem.acquisition.mailPort : "",
                          shown: detailItem.kind === 2, name: "acquisitionMailServer" },
                        { label: qsTr("Mail User:"), value: detailItem.value("mailUser"),
                          shown: detailItem.kind === 2 }
                    ]
                }
                DetailSeparator {}
                DetailPackage {
                    Layout.fillWidth: true
                    archive: detailItem.archive
                    summary: detailItem.summary
                }
                BlockChainItem {
                    objectName: "acquisitionBlockchain"
                    Layout.fillWidth: true
                    model: detailItem.archive && detailItem.archive.blockChain
                           ? detailItem.archive.blockChain.transactions : null
                    bchain: explorer
                }
                Bchain {
                    id: explorer
                    objectName: "acquisitionExplorer"
                    visible: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: 500
                }
                DetailSeparator {}
                DetailTable {
                    objectName: "acquisitionOptions"
                    Layout.fillWidth: true
                    rows: [
                        { label: qsTr("Video Recording:"), value: detailItem.flag("doVideoRecording") },
                        { label: qsTr("System Network Traffic Dump (PCAP):"),
                          value: detailItem.flag("doNetworkTraffic"), shown: detailItem.web },
                        { label: qsTr("Application Network Traffic Dump (HAR):"),
                          value: detailItem.flag("doApplicationNetworkHar"), shown: detailItem.web },
                        { label: qsTr("Chromium Network Audit (NetLog):"),
                          value: detailItem.flag("doChromiumNetLog"), shown: detailItem.web },
                        { label: qsTr("Save each Evidence Report Online:"),
                          value: detailItem.flag("doOnlineReports") },
                        { label: qsTr("Realtime Evidence Timestamp:"),
                          value: detailItem.flag("doRealtimeEvidenceTimestamp") },
                        { label: qsTr("Automatic Tests:"), value: detailItem.flag("doAutomaticTests"),
                          shown: detailItem.web },
                        { label: qsTr("Fetch WHOIS Data:"), value: detailItem.flag("doWhois"),
                          shown: detailItem.web },
                        { label: qsTr("Save System Info"), value: detailItem.flag("doSysInfo") },
                        { label: qsTr("Save Certificates"), value: detailItem.flag("doCertificates") },
                        { label: qsTr("Advanced Resources Collection"), value: detailItem.flag("doRR") },
                        { label: qsTr("Advanced Cookies Collection"),
                          value: detailItem.flag("doDeepCookiesCollection"), shown: detailItem.web },
                        { label: qsTr("Automatic Cookie Consent:"),
                          value: detailItem.cookieConsentText(), shown: detailItem.web,
                          name: "acquisitionCookieConsent" },
                        { label: qsTr("Secure download:"),
                          value: detailItem.enabledText(detailItem.acquisition
                                                        && detailItem.acquisition.secureDownload),
                          shown: detailItem.web && !!detailItem.acquisition
                                 && detailItem.acquisition.secureDownloadRecorded,
                          name: "acquisitionSecureDownload" },
                        { label: qsTr("Content Language"), value: detailItem.value("contentLanguage") }
                    ]
                }
                DetailSeparator {}
                DetailTable {
                    Layout.fillWidth: true
                    rows: [{ label: qsTr("Description:"), value: detailItem.value("comment"),
                             name: "acquisitionDescription" }]
                }
            }
        }
    }
}
