// One tab of the acquisition browser: the page view bound to its side's web profile, the
// optional address and agent rows, the hovered-link bubble and the page's context menu.
// Every address change and load reaches the chain of custody through the controller.
// isSplit comes from the tabbed browser; grid, window and the content's functions from the
// content around it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
import Qt5Compat.GraphicalEffects
import Norva.Vevovovir.Video

StackLayout {
    id: tab

    signal newTabRequested(var request)
    signal closeRequested()

    readonly property string favicon: view.icon.toString() !== "" ? view.icon.toString()
                                                                   : "qrc:/svg/sablonet_logo.svg"
    property alias icon: view.icon
    property alias loading: view.loading
    property alias url: view.url
    property alias webEngineView: view
    property alias vevovovirVideo: view.vevovovirVideo
    property string initialUrl: ""
    property bool initialNavigationStarted: false
    property int test_index: -1
    readonly property real webContentTopInset: view.y
    readonly property string title: view.url.toString() === "about:blank"
                                    ? qsTr("New tab")
                                    : view.title !== "" ? view.title : view.url.toString()
    readonly property Action closeAction: closeCommand
    // The messaging service's web client whose "K" edition is refused.
    property string refusedClientHost: "web.telegram.org"
    readonly property string refusedClientPrefix: "https://" + refusedClientHost + "/k/"

    readonly property bool screenshot: quillon.isScreenshot

    function startInitialNavigation() {
        if (!view.initialized || initialNavigationStarted || initialUrl === "")
            return
        initialNavigationStarted = true
        quillon.logBrowserStartup(view, "initial-url-assigned", initialUrl)
        // Nothing loads before the traffic capture observes the page.
        quillon.loadWhenObserved(view, initialUrl)
    }

    function showNotice(text) {
        const notice = refusalNotice.createObject(window, { message: text })
        notice.closed.connect(notice.destroy)
        notice.open()
    }

    function showRefusal() {
        showNotice(qsTr("Telegram K is not supported by this version of Sablonet, please use Telegram A"))
    }

    function handleNavigationRequest(request) {
        console.log("onNavigationRequested", view.url)
        if (!quillon.canNavigate)
            return
        if (request.url.toString().startsWith(refusedClientPrefix)) {
            showRefusal()
            request.reject()
            return
        }
        if (request.isMainFrame) {
            const settings = quillon.vevovovir.getDomainSettings(request.url.toString())
            view.settings.javascriptEnabled = !(settings && settings.jsDisabled)
        }
    }

    function handleUrlChange() {
        console.log("onUrlChanged", view.url)
        quillon.navigationChanged(view.url.toString(), isSplit, view.title, false)
        if (!isSplit && view.initialized) {
            video.available = false
            video.checked = false
        }
        if (quillon.crawler.isWaiting) {
            console.log("crawl nes waiting")
            quillon.crawler.isWaiting = false
            crawlTimer.start()
        }
    }

    function handleLoadSucceeded() {
        quillon.loadSucceeded(view.url.toString(), isSplit, view.title, view)
        const crawler = quillon.crawler
        if (crawler.isWaiting) {
            console.log("crawl normal")
            crawler.isWaiting = false
            if (crawler.isCanceled)
                crawler.next()
            else if (crawler.isClicker)
                crawlTimer.start()
            else
                quillon.pageshot(view, 0, grid, 2, true)
            return
        }
        // The page source of an idle load: loadSucceeded has the controller keep this view's.
        if (test_index === -1)
            return
        if (config.isBatch)
            quillon.pageshot(view, 0, grid, 2, true)
        else
            quillon.screenshot(grid, view, 0, test_index)
    }

    function handleLoadingChanged(loadingInfo) {
        if (loadingInfo.status === WebEngineView.LoadFailedStatus) {
            if (test_index !== -1)
                quillon.screenshot(grid, view, 0, test_index)
        } else if (loadingInfo.status === WebEngineView.LoadSucceededStatus) {
            handleLoadSucceeded()
        }
        if (loadingInfo.status !== WebEngineView.LoadStartedStatus && !view.loading)
            endCrawlLoadWait()
    }

    // A page still loading when its shot is due would be refused: the shot waits for the
    // load to end, up to crawlLoadWait's bound.
    function handleCrawlTimer() {
        const crawler = quillon.crawler
        if (crawler.isCrawling && !crawler.isCanceled && view.loading) {
            console.log("crawl waits for the page load")
            crawlLoadWait.start()
            return
        }
        shootCrawledPage()
    }

    function endCrawlLoadWait() {
        if (crawlLoadWait.running)
            shootCrawledPage()
    }

    function shootCrawledPage() {
        crawlLoadWait.stop()
        const crawler = quillon.crawler
        if (!crawler.isCrawling)
            return
        if (crawler.isCanceled) {
            crawler.next()
            return
        }
        console.log("crwarl timer")
        crawler.addVisitedUrl(view.url.toString())
        crawler.currentUrl = view.url.toString()
        quillon.pageshot(view, 0, grid, 2, true)
    }

    function showContextMenu(request) {
        request.accepted = true
        contextMenu.contextMenuRequest = request
        contextMenu.popup(request.position.x, request.position.y)
    }

    Component {
        id: refusalNotice
        Message {
            objectName: "refusalNotice"
        }
    }

    // A start page whose traffic cannot be captured is not loaded: the tab says why.
    Connections {
        target: quillon
        function onPageLoadRefused(refusedView, message) {
            if (refusedView === view)
                showNotice(message)
        }
    }

    Action {
        id: closeCommand
        text: qsTr("Close")
        enabled: !quillon.isBusy
        shortcut: tab.visible ? StandardKey.Close : ""
        onTriggered: tab.closeRequested()
    }

    Rectangle {
        id: browserFrame
        objectName: "browserFrame"
        z: -10
        color: "transparent"
        border.width: 0
        radius: 8
        clip: true
        layer.enabled: !tab.screenshot
        layer.smooth: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: browserFrame.width
                height: browserFrame.height
                radius: browserFrame.radius
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 0
            z: -1
            spacing: 0

            WebTabInfoRow {
                objectName: "urlRow"
                visible: quillon.isURLShown
                fieldName: "textUrl"
                text: view.url.toString()
                iconSource: "qrc:/svg/go.svg"
                toolTipText: qsTr("Goto URL")
                onActivated: changeURL(view, isSplit)
            }

            WebTabInfoRow {
                objectName: "uaRow"
                visible: quillon.isUAShown
                fieldName: "textUa"
                text: isSplit ? config.lastSplitAgent : config.lastDefaultAgent
                iconSource: "qrc:/svg/user.svg"
                toolTipText: qsTr("Change user agent")
                onActivated: changeUserAgent(isSplit)
            }

            WebEngineView {
                id: view
                objectName: "webView"

                property bool initialized: false
                property alias vevovovirVideo: video

                Layout.fillWidth: true
                Layout.fillHeight: true
                z: -1
                enabled: !quillon.isBusy
                settings.pdfViewerEnabled: true
                settings.pluginsEnabled: true
                settings.fullScreenSupportEnabled: true

                onNavigationRequested: request => tab.handleNavigationRequest(request)
                onUrlChanged: tab.handleUrlChange()
                onLoadingChanged: loadingInfo => tab.handleLoadingChanged(loadingInfo)
                onNewWindowRequested: request => tab.newTabRequested(request)
                onWindowCloseRequested: tab.closeRequested()
                onFullScreenRequested: request => {
                    console.log("onFullScreenRequested")
                    request.accept()
                }
                onPrintRequested: quillon.showMessage("This function is disabled.")
                onAuthenticationDialogRequested: console.log("onAuthenticationDialogRequested")
                // One record a message: its line breaks cannot pass for the program's lines.
                onJavaScriptConsoleMessage: (level, message, lineNumber, sourceID) =>
                    console.log(JSON.stringify(message))
                onLinkHovered: hoveredUrl => statusText.text = hoveredUrl.toString()
                onContextMenuRequested: request => tab.showContextMenu(request)

                Component.onCompleted: {
                    quillon.logBrowserStartup(view, "view-component-completed")
                    quillon.initBrowser(view, grid, isSplit)
                    initialized = true
                    tab.startInitialNavigation()
                }

                VevovovirVideo {
                    id: video
                }

                Timer {
                    id: crawlTimer
                    objectName: "crawlTimer"
                    interval: 3000
                    onTriggered: tab.handleCrawlTimer()
                }

                // What is still loading at the end of it is shot as it is.
                Timer {
                    id: crawlLoadWait
                    objectName: "crawlLoadWait"
                    interval: 30000
                    onTriggered: tab.shootCrawledPage()
                }

                // A crawl stopped or ended meanwhile takes its step at once.
                Connections {
                    target: quillon.crawler
                    function onIsCanceledChanged() { tab.endCrawlLoadWait() }
                    function onIsCrawlingChanged() { tab.endCrawlLoadWait() }
                }

                BrowserContextMenu {
                    id: contextMenu
                    view: view
                }
            }
        }

        Rectangle {
            id: statusBubble
            objectName: "statusBubble"
            z: 20
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 10
            color: tab.screenshot ? "white" : "#10233C"
            border.width: 1
            border.color: tab.screenshot ? "black" : "#4A75AA"
            radius: 6
            width: Math.min(browserFrame.width - 20, Math.max(260, statusText.implicitWidth + 24))
            height: statusText.implicitHeight + 14
            visible: statusText.text !== ""

            QuillonText {
                id: statusText
                objectName: "statusText"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 7
                anchors.bottomMargin: 7
                // Page data: shown as the page wrote it, never as markup.
                textFormat: Text.PlainText
                font.pointSize: 9
                color: tab.screenshot ? "black" : "#EAF2FF"
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
