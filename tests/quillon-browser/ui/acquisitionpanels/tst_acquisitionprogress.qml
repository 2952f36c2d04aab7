import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// A window as the acquisition windows are laid out: a button in the browser area above and
// the chain-of-custody box below, whose inner item the popups cover, with a button of its own.
Rectangle {
    id: root
    width: 900
    height: 360
    color: screenshotPalette ? "#FFFFFF" : "#06111F"

    property bool screenshotPalette: false
    property int browserClicks: 0
    property int footerClicks: 0

    Rectangle {
        id: browserArea
        width: parent.width
        height: 220
        color: root.screenshotPalette ? "#FFFFFF" : "#0A182B"

        XAPTDialogButton {
            id: browserButton
            objectName: "browserButton"
            x: 30
            y: 30
            text: "Browser"
            screenshotMode: root.screenshotPalette
            onClicked: ++root.browserClicks
        }
    }

    Rectangle {
        id: custodyBox
        y: browserArea.height
        width: parent.width
        height: parent.height - y
        color: root.screenshotPalette ? "#FFFFFF" : "#071426"
        border.width: 1
        border.color: root.screenshotPalette ? "#000000" : "#315783"

        Item {
            id: acquisitionProgressHost
            anchors.fill: parent
            anchors.margins: 5

            XAPTDialogButton {
                id: footerButton
                objectName: "footerButton"
                anchors.centerIn: parent
                text: "Custody"
                screenshotMode: root.screenshotPalette
                onClicked: ++root.footerClicks
            }
        }
    }

    Component { id: panelComponent; AcquisitionProgressPanel {} }
    Component { id: pageShotComponent; PageShotProgress {} }
    Component { id: crawlerComponent; CrawlerProgress {} }
    Component { id: mailComponent; MailProgress {} }
    Component { id: videoComponent; VideoProgress {} }
    Component { id: videoDownloadComponent; VideoDownloadProgress {} }

    // The mail controller the mail popup reads until the mail acquisition lands: requestStop
    // sets stopRequested, as the controller does.
    Component {
        id: mailStandIn
        QtObject {
            property string progress: ""
            property bool canStop: true
            property bool stopRequested: false
            property bool cancelMode: false
            property int stopCalls: 0
            function requestStop() {
                ++stopCalls
                stopRequested = true
            }
        }
    }

    SignalSpy {
        id: cancelledSpy
        target: quillon.vevovovir
        signalName: "pageShotCancelledChanged"
    }

    ThemeCase {
        id: testCase
        name: "AcquisitionProgress"

        function init() {
            quillon.reset()
            root.screenshotPalette = false
            root.browserClicks = 0
            root.footerClicks = 0
            cancelledSpy.clear()
        }

        // A popup as the window's openers make one: from its document, the footer item set
        // at creation, then opened.
        function openPopup(component, properties) {
            const popup = createTemporaryObject(component, root,
                                                Object.assign({ progressHost: acquisitionProgressHost },
                                                              properties || {}))
            verify(popup)
            popup.open()
            tryCompare(popup, "opened", true)
            return popup
        }

        function part(popup, objectName) {
            const found = findChild(popup.contentItem, objectName)
            verify(found, objectName)
            return found
        }

        function shown(popup, objectName) {
            return part(popup, objectName).visible
        }

        function texts(popup) {
            const secondaryRow = part(popup, "acquisitionProgressSecondaryRow")
            return {
                title: part(popup, "acquisitionProgressTitle").text,
                detail: shown(popup, "acquisitionProgressDetail")
                        ? part(popup, "acquisitionProgressDetail").text : null,
                secondary: secondaryRow.visible
                           ? part(popup, "acquisitionProgressSecondaryText").text : null
            }
        }

        function stopButton(popup) {
            return part(popup, "acquisitionProgressStopButton")
        }

        function click(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function fillWidth(bar) {
            return findChild(bar, "acquisitionProgressFill").width
        }

        function setEngine(state) {
            const engine = quillon.vevovovir
            const defaults = { doScreenshots: false, doSource: false, doExpand: false,
                               pageShotContentLength: 0, pageShotSourceLength: 0,
                               imagesTaken: 0, rendererCrashed: false, contentLoadingSpinners: 0,
                               expanderRetries: 0, expanderRetriesMax: 2, pageShotRetries: 0,
                               pageShotRetriesMax: 0 }
            const values = Object.assign(defaults, state)
            for (const key in values)
                engine[key] = values[key]
        }

        function keep(popup, fileName) {
            const image = grabScene()
            image.save(artifactDir + "/" + fileName)
            return image
        }

        // The popup covers the footer item exactly, in the fixed dark colours, whatever the
        // window's palette.
        function test_geometry_data() {
            return [ { tag: "dark window", screenshot: false },
                     { tag: "screenshot palette", screenshot: true } ]
        }

        function test_geometry(data) {
            root.screenshotPalette = data.screenshot
            const popup = openPopup(panelComponent, { title: "Working", stopVisible: true,
                                                      stopText: "STOP", progressVisible: true,
                                                      progressValue: 0.5 })
            const corner = popup.background.mapToItem(acquisitionProgressHost, 0, 0)
            compare(Qt.point(corner.x, corner.y), Qt.point(0, 0))
            compare(popup.width, acquisitionProgressHost.width)
            compare(popup.height, acquisitionProgressHost.height)
            compare(popup.padding, 8)
            verify(!popup.dim)
            verify(popup.modal)
            const image = keep(popup, "progress-panel-" + data.tag.replace(" ", "-") + ".png")
            expectPixel(image, popup.background, 40, popup.height / 2, "#0A1628", "background")
            expectPixel(image, popup.background, 40, 0, "#315783", "border")
            expectPixel(image, browserArea, 300, 150, data.screenshot ? "#FFFFFF" : "#0A182B",
                        "browser area not dimmed")
            const bar = part(popup, "acquisitionProgressBar")
            fuzzyCompare(fillWidth(bar), bar.width / 2, 0.5)
            expectPixel(image, bar, bar.width / 4, 3, "#4A90E2", "fill")
            expectPixel(image, bar, bar.width * 3 / 4, 3, "#071426", "track")
        }

        // Which parts a panel shows follows its properties alone.
        function test_parts_data() {
            return [
                { tag: "title only", props: { title: "T" },
                  shown: { busy: false, detail: false, secondaryRow: false, bar: false,
                           storage: false, retry: false, stop: false } },
                { tag: "everything", props: { title: "T", detailText: "D", secondaryText: "S",
                                              loaderSource: "qrc:/loader.gif",
                                              acquisitionInformationModel: "model",
                                              progressVisible: true,
                                              secondaryProgressVisible: true,
                                              stopVisible: true, stopText: "STOP",
                                              retryText: "Retry" },
                  shown: { busy: true, detail: true, secondaryRow: true, bar: true,
                           storage: true, retry: true, stop: true } },
                { tag: "secondary bar without text", props: { title: "T",
                                                              secondaryProgressVisible: true },
                  shown: { busy: false, detail: false, secondaryRow: true, bar: false,
                           storage: false, retry: false, stop: false } },
            ]
        }

        function test_parts(data) {
            const props = Object.assign({}, data.props)
            if (props.acquisitionInformationModel)
                props.acquisitionInformationModel = quillon.acquisitionInformationModel
            const popup = openPopup(panelComponent, props)
            const names = { busy: "acquisitionProgressBusyIndicator",
                            detail: "acquisitionProgressDetail",
                            secondaryRow: "acquisitionProgressSecondaryRow",
                            bar: "acquisitionProgressBar",
                            storage: "acquisitionProgressStorageStatus",
                            retry: "acquisitionProgressRetryButton",
                            stop: "acquisitionProgressStopButton" }
            for (const key in data.shown)
                compare(shown(popup, names[key]), data.shown[key], key)
            const column = part(popup, "acquisitionProgressTexts")
            verify(column.width >= 0)
            keep(popup, "progress-panel-parts-" + data.tag.replace(/ /g, "-") + ".png")
        }

        // A long detail wraps only beside a retry button; otherwise it is elided on one line.
        function test_detailWrapping_data() {
            return [ { tag: "with retry", retry: "RETRY", wraps: true },
                     { tag: "without retry", retry: "", wraps: false } ]
        }

        function test_detailWrapping(data) {
            const reason = "The network route could not be reached: the proxy at 127.0.0.1:4444 "
                         + "refused the connection after three attempts. Check that the router "
                         + "runs, that its tunnels are built and that no firewall holds the "
                         + "port, then try the connection again"
            const popup = openPopup(panelComponent, { title: "Connecting", detailText: reason,
                                                      retryText: data.retry })
            const detail = part(popup, "acquisitionProgressDetail")
            compare(detail.lineCount > 1, data.wraps)
            compare(detail.truncated, !data.wraps)
            keep(popup, "progress-panel-detail-" + data.tag.replace(" ", "-") + ".png")
        }

        function test_buttonsSignal() {
            const popup = openPopup(panelComponent, { title: "Failed", retryText: "RETRY",
                                                      stopVisible: true, stopText: "STOP" })
            let emitted = []
            popup.stopRequested.connect(() => emitted.push("stop"))
            popup.retryRequested.connect(() => emitted.push("retry"))
            click(part(popup, "acquisitionProgressRetryButton"))
            click(stopButton(popup))
            popup.stopEnabled = false
            click(stopButton(popup))
            compare(emitted, ["retry", "stop"])
            compare(part(popup, "acquisitionProgressRetryButton").width, 110)
            compare(stopButton(popup).width, 110)
        }

        // Modal without a dimmer: presses outside reach nothing beneath, Escape closes
        // nothing, and the popup holds the keyboard focus.
        function test_blocksInput() {
            const popup = openPopup(panelComponent, { title: "Working", stopVisible: true,
                                                      stopText: "STOP" })
            verify(popup.activeFocus)
            click(browserButton)
            mouseClick(root, 450, 5)
            keyClick(Qt.Key_Escape)
            compare(root.browserClicks, 0)
            verify(popup.opened)
            popup.close()
            tryCompare(popup, "visible", false)
            click(browserButton)
            click(footerButton)
            compare(root.browserClicks, 1)
            compare(root.footerClicks, 1)
        }

        // The footer's own button lies beneath the open popup: a click there meets the popup.
        function test_footerCovered() {
            const popup = openPopup(panelComponent, { title: "Working" })
            click(footerButton)
            compare(root.footerClicks, 0)
            verify(popup.opened)
        }

        // The engine's states as the page-shot popup shows them.
        function test_pageShot_data() {
            return [
                { tag: "all taken, outside debug",
                  engine: { doScreenshots: true, doSource: true, pageShotContentLength: 5230,
                            pageShotSourceLength: 81234, imagesTaken: 7 },
                  detail: "Content height: 5230 pixels   |   Source Length: 81234   |   Images Taken: 7",
                  secondary: null },
                { tag: "source only",
                  engine: { doSource: true, pageShotSourceLength: 120 },
                  detail: "Source Length: 120", secondary: null },
                { tag: "nothing chosen",
                  engine: { pageShotContentLength: 800 },
                  detail: "Content height: 800 pixels", secondary: null },
                { tag: "debug with screenshots", debug: true,
                  engine: { doScreenshots: true, doSource: true, imagesTaken: 3 },
                  detail: "Images Taken: 3", secondary: null },
                { tag: "debug without screenshots", debug: true,
                  engine: { doSource: true }, detail: null, secondary: null },
                { tag: "renderer crashed",
                  engine: { doScreenshots: true, pageShotContentLength: 40, imagesTaken: 2,
                            rendererCrashed: true },
                  detail: "Content height: 40 pixels   |   Images Taken: 2 (stopped)",
                  secondary: null },
                { tag: "expanding with spinners",
                  engine: { doExpand: true, contentLoadingSpinners: 2, expanderRetries: 1,
                            expanderRetriesMax: 4 },
                  detail: null,
                  secondary: "Expanding comments   |   Waiting for content to load: 2 active spinners",
                  secondaryBar: 0.25 },
                { tag: "spinners without expansion",
                  engine: { pageShotContentLength: 10, contentLoadingSpinners: 1 },
                  detail: "Content height: 10 pixels",
                  secondary: "Waiting for content to load: 1 active spinners" },
                { tag: "expansion maximum 0",
                  engine: { doExpand: true, expanderRetries: 3, expanderRetriesMax: 0 },
                  detail: null, secondary: "Expanding comments", secondaryBar: 0 },
                { tag: "retries half way",
                  engine: { pageShotContentLength: 1, pageShotRetries: 3, pageShotRetriesMax: 6 },
                  detail: "Content height: 1 pixels", secondary: null, bar: 0.5 },
            ]
        }

        function test_pageShot(data) {
            setEngine(data.engine)
            quillon.debug = !!data.debug
            const popup = openPopup(pageShotComponent)
            compare(texts(popup), { title: "Capturing page evidence", detail: data.detail,
                                    secondary: data.secondary })
            const secondaryBar = part(popup, "acquisitionProgressSecondaryBar")
            compare(secondaryBar.visible, !!data.engine.doExpand)
            if (data.secondaryBar !== undefined)
                fuzzyCompare(secondaryBar.value, data.secondaryBar, 1e-9)
            const bar = part(popup, "acquisitionProgressBar")
            verify(bar.visible)
            fuzzyCompare(bar.value, data.bar || 0, 1e-9)
            compare(stopButton(popup).text, "STOP")
            verify(shown(popup, "acquisitionProgressStorageStatus"))
            if (data.engine.doExpand)
                verify(part(popup, "acquisitionProgressSecondaryText").width <= 180)
            keep(popup, "page-shot-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
        }

        // The engine's figures are followed while the popup is open.
        function test_pageShotFollowsEngine() {
            setEngine({ doScreenshots: true, imagesTaken: 1, pageShotContentLength: 100 })
            const popup = openPopup(pageShotComponent)
            quillon.vevovovir.imagesTaken = 2
            quillon.vevovovir.pageShotContentLength = 250
            compare(texts(popup).detail, "Content height: 250 pixels   |   Images Taken: 2")
        }

        // Stop acts once: one user action, the engine's flag set once, the button disabled.
        function test_pageShotStop() {
            setEngine({ doScreenshots: true })
            const popup = openPopup(pageShotComponent)
            click(stopButton(popup))
            click(stopButton(popup))
            compare(quillon.userActions, ["Autoscroll interrupted by the user | 0 | 0"])
            verify(quillon.vevovovir.pageShotCancelled)
            compare(cancelledSpy.count, 1)
            compare(stopButton(popup).text, "STOPPING...")
            verify(!stopButton(popup).enabled)
            verify(popup.opened, "the controller closes it")
            keep(popup, "page-shot-stopping.png")
        }

        function test_crawler_data() {
            return [
                { tag: "following links", crawler: { isClicker: false, current: 3, total: 12,
                                                     currentUrl: "http://127.0.0.1/page3" },
                  title: "Crawling 3/12", bar: true, value: 0.25 },
                { tag: "clicker", crawler: { isClicker: true, current: 2, total: 5,
                                             currentUrl: "http://127.0.0.1/list" },
                  title: "Crawling...", bar: false, value: 0.4 },
                { tag: "total 0", crawler: { isClicker: false, current: 1, total: 0,
                                             currentUrl: "http://127.0.0.1/" },
                  title: "Crawling 1/0", bar: true, value: 0 },
            ]
        }

        function test_crawler(data) {
            for (const key in data.crawler)
                quillon.crawler[key] = data.crawler[key]
            const popup = openPopup(crawlerComponent)
            compare(texts(popup), { title: data.title, detail: data.crawler.currentUrl,
                                    secondary: null })
            const bar = part(popup, "acquisitionProgressBar")
            compare(bar.visible, data.bar)
            fuzzyCompare(bar.value, data.value, 1e-9)
            compare(stopButton(popup).text, "STOP")
            keep(popup, "crawler-" + data.tag.replace(/ /g, "-") + ".png")
        }

        function test_crawlerStop() {
            quillon.crawler.isClicker = false
            quillon.crawler.total = 4
            quillon.crawler.current = 1
            const popup = openPopup(crawlerComponent)
            click(stopButton(popup))
            click(stopButton(popup))
            compare(quillon.userActions, ["Crawler interrupted by the user | 0 | 0"])
            verify(quillon.crawler.isCanceled)
            compare(stopButton(popup).text, "STOPPING...")
            verify(!stopButton(popup).enabled)
        }

        function test_mail_data() {
            return [
                { tag: "login without stop", mail: { progress: "Logging in...", canStop: false },
                  stop: false },
                { tag: "download", mail: { progress: "Downloading 2/9" }, stop: true,
                  stopText: "STOP", enabled: true },
                { tag: "header fetch in cancel mode",
                  mail: { progress: "Fetching headers", cancelMode: true }, stop: true,
                  stopText: "CANCEL", enabled: true },
                { tag: "stop requested", mail: { progress: "Stopping", stopRequested: true },
                  stop: true, stopText: "STOPPING...", enabled: false },
                { tag: "cancel requested",
                  mail: { progress: "Canceling", stopRequested: true, cancelMode: true },
                  stop: true, stopText: "CANCELING...", enabled: false },
            ]
        }

        function test_mail(data) {
            quillon.mailController = createTemporaryObject(mailStandIn, root, data.mail)
            const popup = openPopup(mailComponent)
            compare(texts(popup).title, data.mail.progress)
            compare(stopButton(popup).visible, data.stop)
            if (data.stop) {
                compare(stopButton(popup).text, data.stopText)
                compare(stopButton(popup).enabled, data.enabled)
            }
            verify(shown(popup, "acquisitionProgressStorageStatus"))
        }

        function test_mailStop_data() {
            return [
                { tag: "download", cancelMode: false, action: "Mail download interrupted by the user",
                  after: "STOPPING..." },
                { tag: "cancel mode", cancelMode: true, action: "Mail loading canceled by the user",
                  after: "CANCELING..." },
            ]
        }

        function test_mailStop(data) {
            const mail = createTemporaryObject(mailStandIn, root, { progress: "Working",
                                                                    cancelMode: data.cancelMode })
            quillon.mailController = mail
            const popup = openPopup(mailComponent)
            click(stopButton(popup))
            click(stopButton(popup))
            compare(quillon.userActions, [data.action + " | 0 | 0"])
            compare(mail.stopCalls, 1)
            compare(stopButton(popup).text, data.after)
            verify(!stopButton(popup).enabled)
        }

        function test_video_data() {
            return [ { tag: "waiting", status: "", detail: "Waiting for video recorder to initialize..." },
                     { tag: "status", status: "Starting capture", detail: "Starting capture" } ]
        }

        function test_video(data) {
            const popup = openPopup(videoComponent, { status: data.status })
            compare(texts(popup), { title: "Preparing video recorder", detail: data.detail,
                                    secondary: null })
            verify(shown(popup, "acquisitionProgressBusyIndicator"))
            for (const name of ["acquisitionProgressStorageStatus", "acquisitionProgressBar",
                                "acquisitionProgressStopButton", "acquisitionProgressRetryButton"])
                verify(!shown(popup, name), name)
            verify(!quillon.storageMonitored())
            keep(popup, "video-" + data.tag + ".png")
        }

        // The download popup follows the controller by itself; its Cancel asks once and
        // records no user action.
        function test_videoDownload() {
            const popup = createTemporaryObject(videoDownloadComponent, root,
                                                { progressHost: acquisitionProgressHost })
            verify(!popup.visible)
            quillon.busyText = "Downloading\nVideo"
            quillon.setVideoDownloadActive(true)
            tryCompare(popup, "opened", true)
            compare(texts(popup).title, "Downloading Video")
            quillon.busyText = "Downloading\nVideo 42%"
            compare(texts(popup).title, "Downloading Video 42%")
            compare(stopButton(popup).text, "Cancel")
            verify(!shown(popup, "acquisitionProgressStorageStatus"))
            keep(popup, "video-download.png")
            click(stopButton(popup))
            click(stopButton(popup))
            compare(quillon.cancellations, 1)
            compare(quillon.userActions, [])
            verify(!stopButton(popup).enabled)
            compare(texts(popup).title, "Downloading Video 42%")
            quillon.setVideoDownloadActive(false)
            tryCompare(popup, "visible", false)
            quillon.setVideoDownloadActive(false)
            verify(!popup.visible)
            quillon.setVideoDownloadActive(true)
            tryCompare(popup, "opened", true)
            verify(stopButton(popup).enabled)
        }

        // The storage status shows dashes, then the real model's figures, re-measured while
        // the popup is open; closing the popup releases its monitor.
        function test_storageStatus() {
            verify(quillon.writeEvidenceFile("first.png", 1536))
            const popup = createTemporaryObject(crawlerComponent, root,
                                                { progressHost: acquisitionProgressHost })
            popup.open()
            const status = part(popup, "acquisitionProgressStorageStatus")
            const usage = findChild(findChild(status, "totalDiskUsage"), "storageValue")
            const free = findChild(findChild(status, "diskSpaceLeft"), "storageValue")
            // The first measurement's result comes through the event loop, not yet turned.
            compare([usage.text, free.text], ["—", "—"])
            tryCompare(popup, "opened", true)
            verify(status.visible)
            tryCompare(usage, "text", "1.5 KiB", 20000)
            verify(free.text !== "—")
            tryVerify(() => quillon.storageMonitored(), 20000, "re-measurement armed")
            keep(popup, "storage-status.png")
            compare(status.width, Math.min(240, 0.28 * popup.availableWidth))
            verify(quillon.writeEvidenceFile("second.bin", 1024))
            tryCompare(usage, "text", "2.5 KiB", 20000)
            popup.close()
            tryCompare(popup, "visible", false)
            verify(!quillon.storageMonitored())
        }
    }
}
