import QtQuick
import QtQuick.Layouts

// The main browser and its five companions, of which at most one is open:
// the split browser of the dual view, the cookie and TLS certificate
// timelines, the web archive and the acquisition information. The flags that
// say what is open are the content root's.
RowLayout {
    id: row
    objectName: "browserRow"

    readonly property alias browser: browser
    readonly property alias splitBrowser: splitBrowser
    readonly property alias acquisitionInformationPanel: acquisitionInformationPanel
    readonly property Item webArchivePanel: webArchiveSlot.panel
    readonly property alias webArchive: webArchiveSlot
    readonly property bool browsersEnabled: !quillon.isBusy && !window.mainFormBlocked

    // Focus moves on the next turn, once the visibility bindings have run; a
    // later request runs later, so an opened panel wins over a closed one.
    function focusMainView() {
        Qt.callLater(function() {
            const view = browser.currentTab()
            if (view)
                view.forceActiveFocus()
        })
    }

    function focusPanel(panel) {
        Qt.callLater(function() {
            if (panel.visible)
                panel.forceActiveFocus()
        })
    }

    function closeTimelines() {
        window.cookieTimelineShown = false
        window.tlsCertificateTimelineShown = false
    }

    function toggleCookieTimeline() {
        if (quillon.isBusy)
            return
        if (!config.deepCookiesCollectionEnabled || window.cookieTimelineShown) {
            window.cookieTimelineShown = false
            return
        }
        quillon.isDualShown = false
        window.tlsCertificateTimelineShown = false
        closeWebArchive()
        closeAcquisitionInformation()
        window.cookieTimelineShown = true
    }

    function toggleTlsCertificateTimeline() {
        if (quillon.isBusy)
            return
        if (!config.certificatesCollectionEnabled || window.tlsCertificateTimelineShown) {
            window.tlsCertificateTimelineShown = false
            return
        }
        quillon.isDualShown = false
        window.cookieTimelineShown = false
        closeWebArchive()
        closeAcquisitionInformation()
        window.tlsCertificateTimelineShown = true
    }

    function toggleAcquisitionInformation() {
        if (quillon.isBusy)
            return
        if (window.acquisitionInformationShown) {
            closeAcquisitionInformation()
            return
        }
        quillon.isDualShown = false
        closeTimelines()
        closeWebArchive()
        window.acquisitionInformationShown = true
        quillon.userAction(qsTranslate("Container", "User opened Acquisition Information"),
                           browser.currentTab(), null)
        acquisitionInformationPanel.refresh()
        focusPanel(acquisitionInformationPanel)
    }

    function closeAcquisitionInformation() {
        if (quillon.isBusy)
            return
        const wasOpen = window.acquisitionInformationShown
        window.acquisitionInformationShown = false
        if (wasOpen)
            focusMainView()
    }

    function closeWebArchive() {
        webArchiveSlot.close()
    }

    function toggleDual() {
        if (quillon.isBusy)
            return
        closeTimelines()
        closeWebArchive()
        closeAcquisitionInformation()
        quillon.isDualShown = !quillon.isDualShown
        quillon.isUAShown = quillon.isDualShown
        quillon.isURLShown = quillon.isDualShown
        const main = browser.currentTab()
        const split = splitBrowser.currentTab()
        if (main && split && split.url.toString() === "about:blank")
            split.url = main.url
    }

    spacing: 5

    WebBrowser {
        id: browser
        objectName: "browser"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        enabled: row.browsersEnabled
    }

    WebBrowser {
        id: splitBrowser
        objectName: "splitBrowser"
        isSplit: true
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        visible: quillon.isDualShown
        enabled: row.browsersEnabled
    }

    CookieTimeline {
        id: cookieTimelinePanel
        objectName: "cookieTimelinePanel"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        visible: config.deepCookiesCollectionEnabled && window.cookieTimelineShown
        timeline: cookieTimeline
        screenshotMode: quillon.isScreenshot
        onCloseRequested: window.cookieTimelineShown = false
    }

    TlsCertificateTimeline {
        id: tlsCertificateTimelinePanel
        objectName: "tlsCertificateTimelinePanel"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        visible: config.certificatesCollectionEnabled && window.tlsCertificateTimelineShown
        timeline: tlsCertificateTimeline
        screenshotMode: quillon.isScreenshot
        onCloseRequested: window.tlsCertificateTimelineShown = false
    }

    WebArchiveSlot {
        id: webArchiveSlot
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0
        Layout.maximumWidth: Number.POSITIVE_INFINITY
    }

    AcquisitionInformationPanel {
        id: acquisitionInformationPanel
        objectName: "acquisitionInformationPanel"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0
        Layout.maximumWidth: Number.POSITIVE_INFINITY
        visible: window.acquisitionInformationShown
        enabled: visible && row.browsersEnabled
        acquisitionInformationModel: quillon.acquisitionInformationModel
        socialInfoEnabled: window.socialInfoEnabled
        screenshotMode: quillon.isScreenshot
        onSocialInfoRequested: window.openSocialInfo()
        onCloseRequested: window.closeAcquisitionInformation()
    }
}
