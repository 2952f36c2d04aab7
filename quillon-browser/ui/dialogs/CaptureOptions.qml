// The capture menu of the web acquisition window. The six capture entries hide the menu and
// signal the host, which runs the capture; the video entry checks the left tab's page for a
// video and starts its download itself. Every opening scans the current page for scrollable
// elements, and the two autoscroll entries follow what the scan finds.
// browser, splitBrowser, grid and window are the host's objects, seen from where it creates
// the menu; quillon and config are the controller's and the configuration's.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import "ScrollableDiscovery.js" as ScrollableDiscovery

DropDownMenu {
    id: menu

    property string imageScreenshotPath: "qrc:/svg/snapshot"
    property string imageManualScreenshotPath: "qrc:/svg/snapshot_rect"
    property string imagePageShotPath: "qrc:/svg/page_snapshot"
    property string imagePagePath: "qrc:/svg/autoscroll_screenshot"
    property string imageFramePath: "qrc:/svg/autoscroll_screenshot"
    property string imageVideoPath: "qrc:/svg/video_play"
    property string imageCrawlerPath: "qrc:/svg/web_crawler"
    property int rectHeight: 50
    property int rectWidth: 175

    property string autoScrollRecommendation: "neutral"
    property bool facebookModalDetected: false
    property bool elementAvailable: false
    property bool discoveryPending: false
    property int discoveryGeneration: 0

    readonly property int menuMargin: 8
    readonly property int rowPadding: 8
    readonly property int iconSize: 32
    readonly property int labelSpacing: 10
    readonly property var actionTexts: [qsTr("Screenshot"), qsTr("Manual Region"),
                                        qsTr("Pageshot"), qsTr("Autoscroll Page"),
                                        qsTr("Autoscroll Element"), qsTr("Web Crawler")]
    readonly property var videoTexts: [qsTr("Check Video"), qsTr("Video Checking..."),
                                       qsTr("No Video"), qsTr("Download Video")]
    readonly property real preferredMenuWidth: {
        let widest = 0
        for (const label of actionTexts.concat(videoTexts)) {
            for (const line of label.split(/\r\n|\r|\n/))
                widest = Math.max(widest, labelMetrics.advanceWidth(line))
        }
        return Math.max(rectWidth, Math.ceil(widest) + iconSize + labelSpacing + 2 * rowPadding)
    }

    // The left tab's video checker and what it has found; the right browser's is never used.
    readonly property var videoTab: currentLeftTab()
    readonly property var videoChecker: videoTab ? videoTab.vevovovirVideo : null
    readonly property string videoState: !videoChecker ? "noTab"
                                         : videoChecker.checking ? "checking"
                                         : videoChecker.available ? "found"
                                         : videoChecker.checked ? "none" : "unchecked"
    readonly property bool videoEnabled: typeof config === "undefined" || !config
                                         || !config.i2pEnabled

    signal doScreenshot()
    signal doManualScreenshot()
    signal doPageshot()
    signal doCrawl()
    signal doPage()
    signal doFrame()

    function isAutoScrollDimmed(kind) {
        return discoveryPending || (kind === "page" && autoScrollRecommendation === "element")
               || (kind === "element" && !elementAvailable)
    }

    function autoScrollButtonColor(selected, dimmed) {
        return selected ? "#284A79" : "#142A4B"
    }

    function autoScrollContentColor(selected, pressed, dimmed) {
        if (pressed || selected)
            return dimmed ? "#8EA0B8" : "#F9C712"
        return dimmed ? "#52647D" : "#D8E5F7"
    }

    // Inside the panel (or up to 25 px right of it), or in the corridor from the host's button.
    function keepsOpenAt(x, y) {
        const inPanel = x >= panel.x && x <= panel.x + panel.width + 25
                        && y >= panel.y && y <= panel.y + panel.height
        const inCorridor = x >= centerX - 120 && x <= centerX && Math.abs(y - centerY) <= 20
        return inPanel || inCorridor
    }

    function currentLeftTab() {
        try {
            return browser.tabStack.currentTab || null
        } catch (error) {
            return null
        }
    }

    function dualView(none) {
        return quillon.isDualShown ? splitBrowser.currentTab() : none
    }

    function downloadVideo() {
        quillon.userAction(qsTr("User pressed download video") + " ", browser.currentTab(),
                           dualView(null))
        quillon.downloadVideo(grid, browser.currentTab(), dualView(0))
    }

    function videoClicked() {
        if (videoState === "noTab" || videoState === "checking" || videoState === "none")
            return
        if (videoState === "found") {
            visible = false
            if (typeof menu.askForEvidenceComment === "function")
                menu.askForEvidenceComment(downloadVideo)
            else
                downloadVideo()
            return
        }
        const checker = videoChecker
        const tab = videoTab
        quillon.userAction(qsTr("User pressed check video") + " ", browser.currentTab(),
                           dualView(null))
        checker.checked = true
        checker.check(quillon.cookieExporter, String(tab.url))
    }

    function videoToolTip() {
        switch (videoState) {
        case "checking":
            return qsTr("Checking whether the current page contains a downloadable video")
        case "found":
            return qsTr("Download the video found on the current page")
        case "none":
            return qsTr("No downloadable video was found on the current page")
        default:
            return qsTr("Check whether the current page contains a downloadable video")
        }
    }

    function videoLabel() {
        const index = { noTab: 0, unchecked: 0, checking: 1, none: 2, found: 3 }
        return videoTexts[index[videoState]]
    }

    FontMetrics {
        id: labelMetrics
        font.pixelSize: 12
    }

    // Discovery. Every run checks at each answer that it is still the current one: the
    // menu open, no newer run, the same tab showing the same address.

    function traceElementMenu(stage, state) {
        try {
            window.traceElementStage(stage, 0, state || {})
        } catch (error) {
            // Tracing never changes what the menu does.
        }
    }

    function autoScrollRecommendationScript() {
        return recommendationLines.join("\n")
    }

    function menuDiscoveryCurrent(view, generation, url) {
        try {
            return visible && generation === discoveryGeneration && browser.currentTab() === view
                   && String(view.url) === url
        } catch (error) {
            return false
        }
    }

    function addressOf(view) {
        if (!view || view.url === undefined || view.url === null)
            return ""
        return String(view.url)
    }

    function updateAutoScrollRecommendation() {
        autoScrollRecommendation = "neutral"
        facebookModalDetected = false
        elementAvailable = false
        discoveryPending = true
        const generation = ++discoveryGeneration
        let view = null
        let url = ""
        try {
            view = browser.currentTab()
            url = addressOf(view)
        } catch (error) {
            url = ""
        }
        if (url === "") {
            discoveryPending = false
            return
        }
        const modalHost = ScrollableDiscovery.modalUrlState(url) === true
        const current = () => menuDiscoveryCurrent(view, generation, url)

        function discoveryFailed() {
            if (!current())
                return
            autoScrollRecommendation = "neutral"
            facebookModalDetected = false
            elementAvailable = false
            discoveryPending = false
        }

        function settle(recommendation, count) {
            autoScrollRecommendation = recommendation
            discoveryPending = false
            console.debug("autoscroll recommendation", recommendation, "elements", count)
        }

        function recommended(answer, count) {
            if (!current())
                return
            discoveryPending = false
            const valid = answer !== null && typeof answer === "object"
                          && ["neutral", "page", "element"].indexOf(answer.recommendation) >= 0
            if (!valid)
                return
            autoScrollRecommendation = answer.recommendation
            console.debug("autoscroll recommendation", answer.recommendation, "elements", count,
                          "pageScrollable", answer.pageScrollable,
                          "overlay", answer.hasOverlayScrollableElement)
        }

        function scanStep(answer, phase) {
            const scan = ScrollableDiscovery.decodeScan(answer)
            const field = phase === "raw" ? "raw" : "filter"
            const state = {}
            state[field + "Defined"] = answer !== undefined && answer !== null
            state[field + "Array"] = scan !== null
            state[field + "Count"] = scan !== null ? scan.elements.length : 0
            traceElementMenu(phase === "raw" ? "scan-raw" : "scan-filtered", state)
            ScrollableDiscovery.traceScan(scan, phase, traceElementMenu)
            if (scan !== null && modalHost && scan.context !== null)
                facebookModalDetected = scan.context.facebookModal
            return scan
        }

        function filtered(answer) {
            if (!current())
                return
            const scan = scanStep(answer, "filter")
            if (scan === null)
                return discoveryFailed()
            const count = scan.elements.length
            elementAvailable = count > 0 || facebookModalDetected
            if (facebookModalDetected) {
                autoScrollRecommendation = "element"
                discoveryPending = false
            } else if (count === 0) {
                settle("page", 0)
            } else {
                try {
                    view.runJavaScript(autoScrollRecommendationScript(), 42,
                                       result => recommended(result, count))
                } catch (error) {
                    if (current()) {
                        autoScrollRecommendation = "neutral"
                        discoveryPending = false
                    }
                }
            }
        }

        function scanned(answer) {
            if (!current())
                return
            if (scanStep(answer, "raw") === null)
                return discoveryFailed()
            try {
                view.runJavaScript(ScrollableDiscovery.script(
                                       quillon.vevovovir.getScrollableDivFilterScript()),
                                   42, filtered)
            } catch (error) {
                discoveryFailed()
            }
        }

        function scanScrollableElements() {
            try {
                view.runJavaScript(ScrollableDiscovery.script(quillon.vevovovir.getDivsScript()),
                                   42, scanned)
            } catch (error) {
                discoveryFailed()
            }
        }

        function probed(answer) {
            if (!current())
                return
            const context = ScrollableDiscovery.decodeFacebookModalContext(answer)
            if (context === null)
                return discoveryFailed()
            if (!context.active)
                return scanScrollableElements()
            facebookModalDetected = true
            elementAvailable = true
            autoScrollRecommendation = "element"
            discoveryPending = false
        }

        if (!modalHost)
            return scanScrollableElements()
        try {
            view.runJavaScript(quillon.vevovovir.getFacebookModalContextScript(), 42, probed)
        } catch (error) {
            discoveryFailed()
        }
    }

    // The recommendation page script: it only reads the page and the filtered elements that
    // the filter scan left in collectedDivs.
    readonly property var recommendationLines: [
        "(function() {",
        "    var doc = document.documentElement;",
        "    var width = Math.max(doc ? doc.clientWidth || 0 : 0, window.innerWidth || 0);",
        "    var height = Math.max(doc ? doc.clientHeight || 0 : 0, window.innerHeight || 0);",
        "    var area = Math.max(1, width * height);",
        "    function visibleBox(box) {",
        "        return box.width >= 80 && box.height >= 80 && box.bottom > 0 && box.right > 0",
        "            && box.top < height && box.left < width;",
        "    }",
        "    function zIndex(style) {",
        "        var text = String(style.zIndex);",
        "        return /^-?[0-9]+$/.test(text) ? Math.max(0, parseInt(text, 10)) : 0;",
        "    }",
        "    function styleOf(node) {",
        "        return (node.ownerDocument.defaultView || window).getComputedStyle(node);",
        "    }",
        "    function belowBody(node) {",
        "        return node && node.nodeType === 1 && node !== node.ownerDocument.body;",
        "    }",
        "    function raised(node) {",
        "        for (var n = node; belowBody(n); n = n.parentElement) {",
        "            var style = styleOf(n);",
        "            if (style.position === 'fixed' || style.position === 'sticky'",
        "                    || zIndex(style) >= 10)",
        "                return true;",
        "        }",
        "        return false;",
        "    }",
        "    function inLargeOverlay(element) {",
        "        for (var n = element; belowBody(n); n = n.parentElement) {",
        "            var box = n.getBoundingClientRect();",
        "            if (visibleBox(box) && box.width >= width / 2",
        "                    && box.width * box.height >= area / 2 && raised(n))",
        "                return true;",
        "        }",
        "        return false;",
        "    }",
        "    var root = document.scrollingElement || doc;",
        "    var pageScrollable = !!root && root.scrollHeight - root.clientHeight >= 150;",
        "    var elements = typeof collectedDivs !== 'undefined' && Array.isArray(collectedDivs)",
        "        ? collectedDivs : [];",
        "    var overlay = false;",
        "    for (var i = 0; i < elements.length && !overlay; ++i) {",
        "        try { overlay = inLargeOverlay(elements[i]); } catch (e) { overlay = false; }",
        "    }",
        "    var count = elements.length;",
        "    var recommendation = overlay || (!pageScrollable && count > 0) ? 'element'",
        "        : count === 0 ? 'page' : 'neutral';",
        "    return { recommendation: recommendation, pageScrollable: pageScrollable,",
        "             scrollableElementCount: count, hasOverlayScrollableElement: overlay };",
        "})();"
    ]

    onVisibleChanged: {
        ++discoveryGeneration
        facebookModalDetected = false
        elementAvailable = false
        discoveryPending = false
        traceElementMenu(visible ? "menu-opened" : "menu-closed")
        if (visible)
            updateAutoScrollRecommendation()
        else
            autoScrollRecommendation = "neutral"
    }

    // One entry: background, icon and label colours come from the instance.
    component CaptureEntry: Rectangle {
        id: entry

        property string label
        property string iconSource
        property string labelName
        property string tintName
        property string tip
        property bool acting: true
        // A mouse area's own enabled flag ignores the entry's; a disabled one keeps reporting
        // the pointer it last saw.
        readonly property bool live: entry.enabled && area.enabled
        property bool selected: live && area.containsMouse
        property bool pressed: live && area.pressed
        property color iconColor: pressed || selected ? "#F9C712" : "#D8E5F7"
        property color labelColor: selected ? "#F9C712" : "#D8E5F7"
        property alias mouseName: area.objectName

        signal activated()

        width: parent ? parent.width : 0
        implicitHeight: Math.max(menu.rectHeight, text.implicitHeight + 2 * menu.rowPadding)
        radius: 5
        color: selected ? "#284A79" : "#142A4B"

        RowLayout {
            anchors.fill: parent
            anchors.margins: menu.rowPadding
            spacing: menu.labelSpacing

            Item {
                Layout.preferredWidth: menu.iconSize
                Layout.preferredHeight: menu.iconSize
                Layout.alignment: Qt.AlignVCenter

                Image {
                    id: picture
                    anchors.fill: parent
                    source: entry.iconSource
                    sourceSize: Qt.size(32, 32)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    visible: false
                }
                ColorOverlay {
                    objectName: entry.tintName
                    anchors.fill: parent
                    source: picture
                    color: entry.iconColor
                }
            }

            Text {
                id: text
                objectName: entry.labelName
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.alignment: Qt.AlignVCenter
                text: entry.label
                font: labelMetrics.font
                color: entry.labelColor
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            enabled: entry.acting
            onClicked: entry.activated()
        }

        RRToolTip {
            below: true
            text: entry.tip
            visible: entry.selected
        }
    }

    // Entries 4 and 5: dimmed by the discovery, disabled on their mouse area.
    component AutoScrollEntry: CaptureEntry {
        property bool dimmed
        iconColor: menu.autoScrollContentColor(selected, pressed, !acting)
        labelColor: menu.autoScrollContentColor(selected, pressed, dimmed || !acting)
        color: menu.autoScrollButtonColor(selected, dimmed)
    }

    panel.objectName: "captureMenuPanel"
    panel.radius: 5
    panel.width: Math.min(preferredMenuWidth + (viewport.scrolls ? scrollBar.width : 0),
                          Math.max(0, width - 2 * menuMargin))
    panel.height: Math.min(column.implicitHeight, Math.max(0, height - 2 * menuMargin))
    panel.x: Math.max(menuMargin, Math.min(centerX, width - panel.width - menuMargin))
    panel.y: Math.max(menuMargin, Math.min(centerY - panel.height / 2,
                                           height - panel.height - menuMargin))

    Flickable {
        id: viewport

        readonly property bool scrolls: contentHeight > height

        objectName: "captureMenuViewport"
        anchors.fill: parent
        clip: true
        contentHeight: column.implicitHeight
        contentWidth: width - (scrolls ? scrollBar.width : 0)
        interactive: scrolls
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            policy: ScrollBar.AlwaysOn
            visible: viewport.scrolls
            enabled: viewport.scrolls
        }

        Column {
            id: column
            width: viewport.contentWidth

            CaptureEntry {
                label: menu.actionTexts[0]
                iconSource: menu.imageScreenshotPath
                labelName: "captureLabel0"
                tip: qsTr("Take a picture of the current app window\nShortcut: Ctrl+Alt+S")
                onActivated: menu.choose("doScreenshot")
            }
            CaptureEntry {
                label: menu.actionTexts[1]
                iconSource: menu.imageManualScreenshotPath
                labelName: "captureLabel1"
                tip: qsTr("Select a custom area of the app window to capture\nShortcut: Ctrl+Alt+R")
                onActivated: menu.choose("doManualScreenshot")
            }
            CaptureEntry {
                label: menu.actionTexts[2]
                iconSource: menu.imagePageShotPath
                labelName: "captureLabel2"
                tip: qsTr("Capture the page from the top to the current scroll position\nShortcut: Ctrl+Alt+P")
                onActivated: menu.choose("doPageshot")
            }
            AutoScrollEntry {
                label: menu.actionTexts[3]
                iconSource: menu.imagePagePath
                labelName: "captureLabel3"
                tintName: "capturePageIconTint"
                mouseName: "capturePageMouse"
                acting: !menu.discoveryPending && !menu.facebookModalDetected
                dimmed: menu.isAutoScrollDimmed("page")
                tip: qsTr("Automatically scroll and capture the full page until the end\nShortcut: Ctrl+Alt+A")
                onActivated: menu.choose("doPage")
            }
            AutoScrollEntry {
                label: menu.actionTexts[4]
                iconSource: menu.imageFramePath
                labelName: "captureLabel4"
                tintName: "captureElementIconTint"
                mouseName: "captureElementMouse"
                acting: !menu.discoveryPending && menu.elementAvailable
                dimmed: menu.isAutoScrollDimmed("element")
                tip: qsTr("Automatically scroll and capture the full content of a scrollable element\nShortcut: Ctrl+Alt+E")
                onActivated: {
                    menu.traceElementMenu("menu-click")
                    menu.choose("doFrame")
                }
            }
            CaptureEntry {
                label: menu.actionTexts[5]
                iconSource: menu.imageCrawlerPath
                labelName: "captureLabel5"
                tip: qsTr("Capture pageshots of all links on the current page that belong to the same domain\nShortcut: Ctrl+Alt+W")
                onActivated: menu.choose("doCrawl")
            }
            CaptureEntry {
                objectName: "captureVideoEntry"
                enabled: menu.videoEnabled
                label: menu.videoLabel()
                iconSource: menu.imageVideoPath
                labelName: "captureLabel6"
                tip: menu.videoToolTip()
                onActivated: menu.videoClicked()
            }
        }
    }
}
