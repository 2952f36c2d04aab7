import QtQuick

// The web archive beside the main browser: its search panel, or an archived
// snapshot replayed next to the live page so that one capture holds both.
// The flags of what is shown are the content root's; every step is recorded
// before it is carried out, and none happens while the controller is busy.
Item {
    id: slot
    objectName: "webArchiveSlot"

    readonly property bool comparisonMode: window.webArchiveComparisonShown
    readonly property bool panelMode: window.webArchiveShown && !window.webArchiveCollapsed
    readonly property alias panel: webArchivePanel
    readonly property bool usable: !quillon.isBusy && !window.mainFormBlocked

    function currentAddress() {
        const view = browser.currentTab()
        return view ? view.url.toString() : ""
    }

    // The values in one pass: a value's own "%2" stays as it is.
    function fill(text, values) {
        return text.replace(/%([1-9])/g, function(marker, number) {
            return number <= values.length ? values[number - 1] : marker
        })
    }

    function details(labels, values) {
        return labels.map(function(label, index) { return label + ": " + values[index] })
                     .join(" | ")
    }

    function snapshotDetails(provider, originalUrl, captureTimestampUtc, replayUrl) {
        return details([qsTranslate("Container", "Provider"),
                        qsTranslate("Container", "Original URL"),
                        qsTranslate("Container", "Capture UTC"),
                        qsTranslate("Container", "Replay URL")],
                       [provider, originalUrl, captureTimestampUtc, replayUrl])
    }

    // A later request runs later: the last one asked for wins the focus.
    function focusPanelLater() {
        Qt.callLater(function() {
            if (window.webArchiveShown && webArchivePanel.visible)
                webArchivePanel.forceActiveFocus()
        })
    }

    function toggle() {
        if (quillon.isBusy)
            return
        if (window.webArchiveShown) {
            close()
            return
        }
        quillon.isDualShown = false
        window.cookieTimelineShown = false
        window.tlsCertificateTimelineShown = false
        window.closeAcquisitionInformation()
        closeComparison()
        window.webArchiveShown = true
        quillon.userAction(qsTranslate("Container", "User opened Web Archive"),
                           browser.currentTab(), null)
        webArchivePanel.showCurrentPage(currentAddress(), true)
        focusPanelLater()
    }

    function close() {
        if (quillon.isBusy)
            return
        if (typeof webArchiveModel !== "undefined" && webArchiveModel
                && typeof webArchiveModel.cancel === "function")
            webArchiveModel.cancel()
        closeComparison()
        window.webArchiveShown = false
        row.focusMainView()
    }

    function comparisonView() {
        return window.webArchiveComparisonShown ? archiveReplayView.webEngineView : null
    }

    function compare(provider, originalUrl, captureTimestampUtc, replayUrl) {
        if (quillon.isBusy)
            return
        const left = browser.currentTab()
        if (!left || replayUrl === "")
            return
        quillon.isDualShown = false
        archiveReplayView.prepareSnapshot(provider, originalUrl, captureTimestampUtc, replayUrl)
        window.webArchiveComparisonShown = true
        window.webArchiveCollapsed = true
        window.webArchiveCompareRequestId += 1
        const request = window.webArchiveCompareRequestId
        const description = fill(qsTranslate("Container",
            "User compared the current page with an archived snapshot | %1"),
            [snapshotDetails(provider, originalUrl, captureTimestampUtc, replayUrl)])
        // Once the replay's view has joined the main profile, before its first request.
        Qt.callLater(function() {
            if (!window.webArchiveComparisonShown
                    || window.webArchiveCompareRequestId !== request)
                return
            const right = comparisonView()
            if (!left || !right)
                return
            archiveReplayView.stop()
            quillon.navigationChanged(replayUrl, false, provider + " | " + captureTimestampUtc,
                                      true)
            archiveReplayView.url = replayUrl
            quillon.userAction(description, left, right)
            right.forceActiveFocus()
        })
    }

    function closeComparison() {
        if (quillon.isBusy)
            return
        const wasShown = window.webArchiveComparisonShown
        // Drops a comparison still waiting for its turn.
        window.webArchiveCompareRequestId += 1
        const view = comparisonView()
        if (view) {
            view.stop()
            view.url = "about:blank"
        }
        archiveReplayView.clearSnapshotMetadata()
        window.webArchiveComparisonShown = false
        window.webArchiveCollapsed = false
        if (wasShown)
            focusPanelLater()
    }

    function openSnapshot(provider, originalUrl, captureTimestampUtc, replayUrl) {
        closeComparison()
        const view = browser.currentTab()
        if (!view || replayUrl === "")
            return
        quillon.userAction(fill(qsTranslate("Container", "User opened an archived snapshot | %1"),
                                [snapshotDetails(provider, originalUrl, captureTimestampUtc,
                                                 replayUrl)]),
                           view, null)
        quillon.navigationChanged(replayUrl, false, provider + " | " + captureTimestampUtc, true)
        view.url = replayUrl
    }

    function expand() {
        window.webArchiveCollapsed = false
        focusPanelLater()
    }

    function recordSearch(provider, url, fromDate, toDate) {
        const search = details([qsTranslate("Container", "Provider"),
                                qsTranslate("Container", "Original URL"),
                                qsTranslate("Container", "From UTC"),
                                qsTranslate("Container", "To UTC")],
                               [provider, url, fromDate, toDate])
        quillon.userAction(fill(qsTranslate("Container", "User searched %1 | %2"),
                                [provider, search]),
                           browser.currentTab(), null)
    }

    visible: comparisonMode || panelMode
    clip: true

    ArchiveComparisonView {
        id: archiveReplayView
        objectName: "archiveReplayView"
        anchors.fill: parent
        visible: slot.comparisonMode && window.webArchiveCollapsed
        enabled: visible && slot.usable
        profileControl: grid
        contentTopInset: browser.webContentTopInset
        archivePanelCollapsed: window.webArchiveCollapsed
        expandAccessibleName: qsTranslate("Container", "Expand Web Archive")
        onCloseRequested: slot.closeComparison()
        onExpandArchiveRequested: slot.expand()
        onUrlChangeRequested: (targetView) => window.changeURL(targetView, false)
        onUserAgentChangeRequested: window.changeUserAgent(false)
    }

    WebArchivePanel {
        id: webArchivePanel
        objectName: "webArchivePanel"
        anchors.fill: parent
        visible: slot.panelMode
        enabled: visible && slot.usable
        archiveModel: webArchiveModel
        datePickerParent: window.hostWindow
        screenshotMode: quillon.isScreenshot
        onCloseRequested: window.closeWebArchive()
        onCurrentPageRequested: showCurrentPage(slot.currentAddress(), false)
        onSearchRequested: (provider, url, fromDate, toDate) =>
                           slot.recordSearch(provider, url, fromDate, toDate)
        onSnapshotActivated: (provider, originalUrl, captureTimestampUtc, replayUrl) =>
                             slot.openSnapshot(provider, originalUrl, captureTimestampUtc,
                                               replayUrl)
        onSnapshotCompareRequested: (provider, originalUrl, captureTimestampUtc, replayUrl) =>
                                    window.compareArchivedSnapshot(provider, originalUrl,
                                                                   captureTimestampUtc,
                                                                   replayUrl)
    }
}
