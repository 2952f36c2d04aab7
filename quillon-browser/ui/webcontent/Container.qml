import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
import "qrc:/A4Page.js" as A4Page

// The content of a web acquisition: header, toolbar, browsers with their side
// panels and the chain of custody, laid out as one A4 page. The whole page is
// the evidence image: every capture is taken of `grid`. The controller calls
// the root's functions by name, so their names and arguments are fixed.
Item {
    id: window
    objectName: "webContainer"

    required property var hostWindow
    property var pageShotProgress: null
    property real pageShotProgressAttempt: 0
    property var videoProgress: null
    property var crawlerProgress: null
    property bool cookieTimelineShown: false
    property bool tlsCertificateTimelineShown: false
    property bool webArchiveShown: false
    property bool webArchiveComparisonShown: false
    property bool webArchiveCollapsed: false
    property bool acquisitionInformationShown: false
    property int webArchiveCompareRequestId: 0
    property int modalProgressPopupCount: 0
    property real elementAutoscrollCounter: 0
    property real elementAutoscrollAttempt: 0
    property real scrollDiscoveryRequest: 0
    property real pageAutoscrollRequest: 0
    property real elementAutoscrollRunningAttempt: 0
    property bool elementDiagnosticBusy: false
    property bool elementDiagnosticScreenshot: false
    readonly property bool mainFormBlocked: modalProgressPopupCount > 0
                                            || (videoDownloadProgress !== null
                                                && videoDownloadProgress.visible)
                                            || socialInfoDialog.visible
    readonly property var socialInfoCurrentView: browser.currentTab()
    readonly property bool socialInfoEnabled: socialInfo.enabled
    property int headHeight: 20
    property int footHeight: 135
    property real divX: 0
    property real divY: 0
    property real divW: 0
    property real divH: 0

    // Ids of the areas' documents that the tabs, menus and flows address by name.
    readonly property Item browser: browserRow.browser
    readonly property Item splitBrowser: browserRow.splitBrowser
    readonly property Item acquisitionInformationPanel: browserRow.acquisitionInformationPanel
    readonly property Item webArchivePanel: browserRow.webArchivePanel
    readonly property Item acquisitionProgressHost: page.footer.acquisitionProgressHost
    readonly property Timer videoTimer: page.header.videoTimer
    readonly property Item container: page.container
    readonly property Item grid: page.grid
    // Made from its resource: the hosting of the progress popups comes with them.
    property var videoDownloadProgress: null

    parent: hostWindow.contentItem
    anchors.fill: parent

    function keepA4() {
        const margins = A4Page.margins(width, height)
        container.widthMargin = margins.width
        container.heightMargin = margins.height
    }

    function getGrid() {
        return grid
    }

    // The main view with the split view when the dual view is shown, as most
    // actions record and capture them.
    function rightView() {
        return quillon.isDualShown ? splitBrowser.currentTab() : null
    }

    function showMessage(text) {
        const component = Qt.createComponent("qrc:/Message.qml")
        const message = component.status === Component.Ready
                        ? component.createObject(window, { message: text }) : null
        if (!message)
            return
        message.closed.connect(message.destroy)
        message.open()
    }

    function traceElementStage(stage, attempt, state) {
        try {
            if (typeof quillon.traceElementAutoscroll === "function")
                quillon.traceElementAutoscroll(stage, attempt || 0, state || {})
        } catch (error) {
            // Diagnostics never interrupt a capture.
        }
    }

    function diagnosticAttempt() {
        return elementAutoscrollRunningAttempt !== 0 ? elementAutoscrollRunningAttempt
                                                     : elementAutoscrollAttempt
    }

    // Session start and progress.

    function startAcquisition() {
        const urls = config.autoTestUrls
        if (config.isAutoTestEnabled && urls.length > 0)
            browser.createNewTab({ initialUrl: urls[0], test_index: 0 })
        else
            browser.createNewTab({ initialUrl: config.InitialPage })
    }

    function trackModalProgressPopup(popup) {
        if (!popup)
            return
        modalProgressPopupCount += 1
        popup.closed.connect(function() {
            modalProgressPopupCount = Math.max(0, modalProgressPopupCount - 1)
        })
    }

    function createProgressPopup(resource) {
        const component = Qt.createComponent(resource)
        if (component.status !== Component.Ready) {
            console.warn("Cannot create the progress popup", resource, component.errorString())
            return null
        }
        return component.createObject(window, { progressHost: acquisitionProgressHost })
    }

    function openTrackedPopup(resource) {
        const popup = createProgressPopup(resource)
        if (!popup)
            return null
        trackModalProgressPopup(popup)
        popup.closed.connect(popup.destroy)
        popup.open()
        return popup
    }

    function openVideoProgress() {
        videoProgress = openTrackedPopup("qrc:/VideoProgress.qml")
        // Without its popup nothing could ever open the first tab.
        if (!videoProgress)
            startAcquisition()
    }

    function closeVideoProgress() {
        videoTimer.start()
        if (!videoProgress)
            return
        videoProgress.close()
        videoProgress = null
        startAcquisition()
    }

    function closeVideoProgressWithError() {
        if (!videoProgress)
            return
        videoProgress.close()
        videoProgress = null
        showMessage(qsTr("Video recorder failed to start, video will not be recorded."))
        startAcquisition()
    }

    function openCrawlerProgress() {
        crawlerProgress = openTrackedPopup("qrc:/CrawlerProgress.qml")
    }

    function closeCrawlerProgress() {
        if (!crawlerProgress)
            return
        crawlerProgress.close()
        crawlerProgress = null
    }

    function openPageShotProgressForAttempt(attempt) {
        pageShotProgressAttempt = attempt
        const popup = createProgressPopup("qrc:/PageShotProgress.qml")
        pageShotProgress = popup
        trackModalProgressPopup(popup)
        if (popup) {
            popup.closed.connect(function() {
                traceElementStage("progress-closed", attempt, {})
                if (elementAutoscrollRunningAttempt === attempt)
                    elementAutoscrollRunningAttempt = 0
                if (elementAutoscrollAttempt === attempt)
                    elementAutoscrollAttempt = 0
                if (pageShotProgressAttempt === attempt)
                    pageShotProgressAttempt = 0
                if (pageShotProgress === popup)
                    pageShotProgress = null
                popup.destroy()
            })
            popup.open()
        }
        traceElementStage("progress-opened", attempt, {})
    }

    function openPageShotProgress() {
        openPageShotProgressForAttempt(0)
    }

    function closePageShotProgress() {
        traceElementStage("progress-close-requested", pageShotProgressAttempt, {})
        if (pageShotProgress)
            pageShotProgress.close()
    }

    // Navigation and user agent.

    function changeURL(destination, isSplit) {
        const left = browser.currentTab()
        quillon.userAction(qsTr("User pressed Go To URL"), left, rightView())
        const component = Qt.createComponent("qrc:/Go.qml")
        const dialog = component.createObject(window, { currentUrl: destination.url.toString() })
        dialog.go.connect(function(webappindex, text) {
            const url = navigationAddress(webappindex, text)
            if (url === "")
                return
            if (left === 0) {
                browser.createNewTab({ url: url })
                return
            }
            quillon.navigationChanged(url, isSplit, destination.title, true)
            destination.url = url
        })
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    // The dialog's text as the address to load: an application's start
    // address, or the text with "http://" when it names no scheme or path.
    function navigationAddress(webappindex, text) {
        if (text === "")
            return ""
        const url = webappindex > -1 ? quillon.vevovovir.getWebAppUrlByIndex(webappindex, text)
                                     : text
        return url.indexOf(":/") === -1 && url.indexOf(":\\") === -1 ? "http://" + url : url
    }

    function changeUserAgent(split) {
        console.info("Change user agent; split:", split, "split agent:", config.lastSplitAgent,
                     "default agent:", config.lastDefaultAgent)
        quillon.userAction(qsTr("User pressed Change UA"), browser.currentTab(), rightView())
        const component = Qt.createComponent("qrc:/UA.qml")
        const dialog = component.createObject(window, {
            title: qsTr("Change User Agent"),
            placeHolder: qsTr("type in Your User Agent"),
            currentValue: split ? config.lastSplitAgent : config.lastDefaultAgent,
            hint: qsTr("Press OK to change User Agent, or press Cancel to return to the case overview.")
        })
        dialog.go.connect(function(text) {
            if (split) {
                config.splitAgent = text
                config.lastSplitAgent = text
            } else {
                config.defaultAgent = text
                config.lastDefaultAgent = text
            }
        })
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    function go2Url(url) {
        browser.go2Url(url)
    }

    function nextTest() {
        browser.nextTest()
    }

    // The auto-scroll flows, by the names the menus and the context menu call.

    function pageAutoscrollViewUrl(view) {
        return pageAutoscroll.viewUrl(view)
    }

    function pageAutoscrollViewsCurrent(leftView, rightView, leftUrl, rightUrl) {
        return pageAutoscroll.viewsCurrent(leftView, rightView, leftUrl, rightUrl)
    }

    function ensurePageAutoscrollAllowed(leftView, rightView, callback) {
        pageAutoscroll.ensureAllowed(leftView, rightView, callback)
    }

    function startPageAutoScroll(leftView, rightView, pageshot, source, expand, download,
                                 scrollDir) {
        pageAutoscroll.start(leftView, rightView, { pageshot: pageshot, source: source,
                                 expand: expand, download: download, scrollDir: scrollDir })
    }

    function beginElementAutoscroll(entry) {
        return elementAutoscroll.begin(entry)
    }

    function doElementScroll(justScroll, diagnosticAttempt) {
        elementAutoscroll.doElementScroll(justScroll, diagnosticAttempt)
    }

    function findScrollableElements(view, justScroll, diagnosticAttempt) {
        elementAutoscroll.findScrollableElements(view, justScroll, diagnosticAttempt)
    }

    function proceed(result, justScroll, view, diagnosticAttempt) {
        elementAutoscroll.proceed(result, justScroll, view, diagnosticAttempt)
    }

    function startElementCapture(leftView, rightView, x, y, w, h, index, className,
                                 diagnosticAttempt) {
        elementAutoscroll.startElementCapture(leftView, rightView, x, y, w, h, index, className,
                                              diagnosticAttempt)
    }

    function collectUrls(done) {
        crawlerFlow.collectUrls(done)
    }

    function crawlClicker(className, text) {
        crawlerFlow.clickNext(className, text)
    }

    // Browser row and side panels.

    function toggleCookieTimeline() {
        browserRow.toggleCookieTimeline()
    }

    function toggleTlsCertificateTimeline() {
        browserRow.toggleTlsCertificateTimeline()
    }

    function toggleAcquisitionInformation() {
        browserRow.toggleAcquisitionInformation()
    }

    function closeAcquisitionInformation() {
        browserRow.closeAcquisitionInformation()
    }

    function toggleWebArchive() {
        browserRow.webArchive.toggle()
    }

    function closeWebArchive() {
        browserRow.closeWebArchive()
    }

    function toggleDual() {
        browserRow.toggleDual()
    }

    function archiveComparisonView() {
        return browserRow.webArchive.comparisonView()
    }

    function compareArchivedSnapshot(provider, originalUrl, captureTimestampUtc, replayUrl) {
        browserRow.webArchive.compare(provider, originalUrl, captureTimestampUtc, replayUrl)
    }

    function closeArchiveComparison() {
        browserRow.webArchive.closeComparison()
    }

    function expandWebArchivePanel() {
        browserRow.webArchive.expand()
    }

    function secondaryCaptureView() {
        if (webArchiveComparisonShown && webArchiveCollapsed)
            return archiveComparisonView()
        if (quillon.isDualShown)
            return splitBrowser.currentTab()
        return null
    }

    function openSocialInfo() {
        socialInfo.open()
    }

    onWidthChanged: if (container) keepA4()
    onHeightChanged: if (container) keepA4()
    onMainFormBlockedChanged: {
        if (mainFormBlocked) {
            captureOptions.visible = false
            appOptions.visible = false
        }
    }
    onModalProgressPopupCountChanged: traceElementStage("modal-count-changed", diagnosticAttempt(),
                                                        { modalCount: modalProgressPopupCount })

    Connections {
        target: quillon
        function onIsBusyChanged() {
            if (quillon.isBusy === window.elementDiagnosticBusy)
                return
            window.elementDiagnosticBusy = quillon.isBusy
            window.traceElementStage("busy-changed", window.diagnosticAttempt(),
                                     { qmlBusy: quillon.isBusy })
        }
        function onIsScreenshotChanged() {
            if (quillon.isScreenshot === window.elementDiagnosticScreenshot)
                return
            window.elementDiagnosticScreenshot = quillon.isScreenshot
            window.traceElementStage("screenshot-changed", window.diagnosticAttempt(), {})
        }
    }

    WebEngineView {
        id: webViewSocialScrapper
        anchors.fill: parent
        z: -1
        Component.onCompleted: quillon.scrapper.initScrapperBrowser(webViewSocialScrapper)
    }

    EvidencePage {
        id: page
        anchors.fill: parent
        enabled: !window.mainFormBlocked
        headHeight: window.headHeight
        footHeight: window.footHeight
        footerBlocked: window.mainFormBlocked

        ContainerToolbar {
            id: toolbar
            usable: !quillon.isBusy && !window.mainFormBlocked
            captureMenu: captureOptions
            captureToolTip: qsTr("Capture")
            stopToolTip: qsTr("Stop Acquisition")
            menuTopMargin: container.heightMargin
            onStopRequested: {
                quillon.userAction(qsTr("User pressed Stop Acquisition"),
                                   browser.currentTab(), window.rightView())
                quillon.endSession(0)
            }

            CustomButton {
                id: optionsButton
                objectName: "optionsButton"
                Layout.preferredWidth: toolbar.buttonWidth
                Layout.preferredHeight: toolbar.buttonHeight
                enabled: toolbar.usable
                visualImageSource: "qrc:/svg/settings"
                toolTipText: qsTr("Options")
                isChecked: appOptions.visible
                onMouseEnter: toolbar.openMenu(appOptions, optionsButton)
            }

            ToolbarSeparator {}
        }

        BrowserRow {
            id: browserRow
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.rightMargin: 5
        }
    }

    CaptureActions {
        id: captureOptions
        z: 20
        centerX: container.widthMargin + 105
    }

    AppOptions {
        id: appOptions
        objectName: "appOptions"
        z: 20
        enabled: !quillon.isBusy && !window.mainFormBlocked
        centerX: container.widthMargin + 105
        cookiesEnabled: config.deepCookiesCollectionEnabled
        cookiesShown: config.deepCookiesCollectionEnabled && window.cookieTimelineShown
        certificatesEnabled: config.certificatesCollectionEnabled
        certificatesShown: config.certificatesCollectionEnabled && window.tlsCertificateTimelineShown
        webArchiveShown: window.webArchiveShown
        acquisitionInformationShown: window.acquisitionInformationShown
        onUrl: quillon.isURLShown = !quillon.isURLShown
        onUa: quillon.isUAShown = !quillon.isUAShown
        onDual: window.toggleDual()
        onWebArchive: window.toggleWebArchive()
        onAcquisitionInformation: window.toggleAcquisitionInformation()
        onCookies: window.toggleCookieTimeline()
        onCertificates: window.toggleTlsCertificateTimeline()
    }

    RectangleSelector {
        id: rectangleSelector
        objectName: "rectangleSelector"
        anchors.fill: parent
        z: 20
        visible: false
        onVisibleChanged: captureOptions.inAction = visible
    }

    FrameSelect {
        id: frameSelect
        objectName: "frameSelect"

        property var captureView: null
        property real diagnosticAttempt: 0
        property bool acceptedSelection: false
        property real optionsPageRequest: 0

        z: 20
        onVisibleChanged: elementAutoscroll.pickerVisibilityChanged()
        onOk: (x, y, w, h, i, className) => elementAutoscroll.pickerSelected(x, y, w, h, i,
                                                                             className)
    }

    PageAutoscroll {
        id: pageAutoscroll
    }

    ElementAutoscroll {
        id: elementAutoscroll
    }

    CaptureShortcuts {}

    PickerOverlay {
        id: elementPicker
        objectName: "elementPicker"
    }

    CrawlerFlow {
        id: crawlerFlow
        actions: captureOptions
        picker: elementPicker
    }

    MouseArea {
        id: modalInputBlocker
        objectName: "modalInputBlocker"
        anchors.fill: parent
        z: 10000
        visible: window.mainFormBlocked
        enabled: visible
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: function(wheel) { wheel.accepted = true }
    }

    RendererCrashMessage {
        backend: quillon
    }

    BodyCaptureNotice {
        backend: quillon
    }

    SocialInfoDialog {
        id: socialInfoDialog
        socialInfoModel: quillon.socialInfoModel
        screenshotMode: quillon.isScreenshot
    }

    SocialInfoAccess {
        id: socialInfo
        dialog: socialInfoDialog
        view: window.socialInfoCurrentView
    }

    Component.onCompleted: {
        keepA4()
        const progress = Qt.createComponent("qrc:/VideoDownloadProgress.qml")
        if (progress.status === Component.Ready)
            videoDownloadProgress = progress.createObject(window,
                                                          { progressHost: acquisitionProgressHost })
        hostWindow.attachSession(window, quillon, config.isVideoEnabled)
    }
}
