import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
import Qt5Compat.GraphicalEffects
import "qrc:/ReviewWebContent.js" as ReviewWebContent

// The review window of a finished acquisition: a frameless window with the acquisition's
// identity in its header, the logo, SUPPORT and EXIT on the left and the tabs of the
// acquisition's kind over their pages. It also gives every page the same file access: the
// file menu, the unencrypted download behind its password, and the helpers of web views,
// which show only the acquisition's files and save only the file they show.
ApplicationWindow {
    id: window

    // The review palette, read by name by every page.
    readonly property color reviewBackground: "#06111F"
    readonly property color reviewPanel: "#10213A"
    readonly property color reviewSurface: "#071426"
    readonly property color reviewHeader: "#142A4B"
    readonly property color reviewBorder: "#315783"
    readonly property color reviewText: "#D8E5F7"
    readonly property color reviewMutedText: "#8AA0BF"
    readonly property color reviewAccent: "#F9C712"

    readonly property int reviewRailWidth: 57
    readonly property int reviewRailButtonWidth: 72
    readonly property int reviewRailButtonCenterOffset: 5
    readonly property bool reviewWindowed: visibility !== Window.Maximized
                                           && visibility !== Window.FullScreen
    readonly property int reviewFrameRadius: reviewWindowed ? 14 : 0

    readonly property var reviewAcquisition: quillon.reviewAcquisition
    readonly property int reviewType: reviewAcquisition ? reviewAcquisition.type : -1

    // A stored relative path in the acquisition folder. Stored paths may keep the separator
    // after the root and are relative even then.
    function originalReviewFilePath(value) {
        const relative = (value === undefined || value === null ? "" : String(value))
                         .replace(/^[\/\\]+/, "")
        if (relative === "")
            return ""
        const folderValue = quillon.reviewAcquisitionPath
        const folder = folderValue === undefined || folderValue === null ? "" : String(folderValue)
        if (folder === "")
            return ""
        const separator = folder.endsWith("/") || folder.endsWith("\\") ? "" : "/"
        return folder + separator + relative
    }

    function isReviewVideoPath(filePath) {
        const text = (filePath === undefined || filePath === null ? "" : String(filePath))
                     .toLowerCase()
        return text.endsWith(".mp4") || text.endsWith(".webm") || text.endsWith(".mkv")
    }

    // In the application world: a review profile runs no page script, the main world's
    // included.
    function applyReviewWebContentTheme(view) {
        view.runJavaScript(ReviewWebContent.themeScript, WebEngineScript.ApplicationWorld)
    }

    function unavailableReviewHtml(message) {
        return ReviewWebContent.unavailableHtml(message)
    }

    // Keeps the view's successfulDownloadUrl: the URL of its last completed load, as text.
    function trackReviewWebLoad(view, loadingInfo) {
        const url = String(view.url)
        if (String(loadingInfo.url) !== url)
            return
        if (loadingInfo.status === WebEngineView.LoadSucceededStatus)
            view.successfulDownloadUrl = url
        else if (loadingInfo.status === WebEngineView.LoadStartedStatus
                 || loadingInfo.status === WebEngineView.LoadFailedStatus
                 || loadingInfo.status === WebEngineView.LoadStoppedStatus)
            view.successfulDownloadUrl = ""
    }

    // The engine never writes a file: a download of the shown file, once it has loaded,
    // becomes the controller's save of the source file; any other is only cancelled.
    function handleReviewWebDownload(download, view, sourcePath) {
        const source = sourcePath === undefined || sourcePath === null ? "" : String(sourcePath)
        const current = String(view.url)
        const shown = source !== "" && current !== "about:blank"
                      && String(view.successfulDownloadUrl) === current
                      && String(download.url) === current
        download.cancel()
        if (shown)
            quillon.saveFileAs(source)
    }

    function openSupport() {
        const component = Qt.createComponent("qrc:/Support.qml")
        const popup = component.createObject(window, {
                                                 title: qsTr("Open Support Ticket")
                                             })
        popup.closed.connect(popup.destroy)
        popup.open()
    }

    // A tab of the rail; a hidden one keeps its place and index but has no width.
    component ReviewTab: CustomTabButton {
        property bool shown: true

        fixedTabWidth: shown ? bar.reviewTabWidth : 0
        enabled: shown
        visible: shown
        font.pointSize: bar.reviewTabFontPointSize
    }

    objectName: "evidenceReview"
    title: "SABLONET"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    width: 1100
    height: 700
    minimumWidth: 1100
    minimumHeight: 700
    visible: true

    Component.onCompleted: {
        quillon.setWindow(window)
        quillon.hideWindowFromTaskbar()
    }

    // The close is never refused: the controller ends the session once the window is gone.
    onClosing: {
        secureDownloadPassword.close()
        secureDownloadExportMessage.close()
        acquisitionSummaryTab.clearPreview()
    }

    background: Rectangle {
        id: reviewWindowBackground

        objectName: "reviewWindowBackground"
        radius: window.reviewFrameRadius
        color: window.reviewBackground
        border.color: window.reviewBorder
        border.width: radius > 0 ? 1 : 0
        layer.enabled: radius > 0
        layer.smooth: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: reviewWindowBackground.width
                height: reviewWindowBackground.height
                radius: reviewWindowBackground.radius
            }
        }

        CornerGlowBackground {
            anchors.fill: parent
            baseColor: window.reviewBackground
            strength: 0.95
        }
    }

    ColumnLayout {
        id: grid

        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.topMargin: 6
        anchors.rightMargin: 8
        anchors.bottomMargin: 8
        spacing: 4

        ReviewHeader {
            objectName: "reviewHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            Layout.rightMargin: 14
            targetWindow: window
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10

            ReviewRail {
                objectName: "reviewRail"
                Layout.preferredWidth: window.reviewRailWidth
                Layout.minimumWidth: window.reviewRailWidth
                Layout.maximumWidth: window.reviewRailWidth
                Layout.fillHeight: true
                railWidth: window.reviewRailWidth
                buttonWidth: window.reviewRailButtonWidth
                centerOffset: window.reviewRailButtonCenterOffset
                supportShown: !ZKQ_VIEWER
                exitEnabled: !quillon.isBusy
                onSupportRequested: window.openSupport()
                onExitRequested: quillon.endSession(0)
            }

            Item {
                id: tabBarContainer

                objectName: "tabBarContainer"
                Layout.fillWidth: true
                Layout.fillHeight: true

                GridLayout {
                    id: tabGrid

                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.topMargin: 2
                    columns: 1
                    rows: 2

                    TabBar {
                        id: bar

                        readonly property int summaryIndex: 0
                        readonly property int timelineIndex: 1
                        readonly property int evidenceIndex: 2
                        readonly property int videoIndex: 3
                        readonly property int screenshotsIndex: 4
                        readonly property int reportIndex: 5
                        readonly property int cocIndex: 6
                        readonly property int downloadsIndex: 7
                        readonly property int resourcesIndex: 8
                        readonly property int certificatesIndex: 9
                        readonly property int cookiesIndex: 10
                        readonly property int emailsIndex: 11
                        readonly property int reviewTabWidth: 85
                        readonly property real reviewTabFontPointSize: 7.5

                        readonly property bool webReview: window.reviewType === 0
                        readonly property bool screenReview: window.reviewType === 3
                        readonly property bool certificatesShown: webReview
                            && (window.reviewAcquisition.doCertificates
                                || quillon.tlsCertificateReviewModel.artifactExists)
                        readonly property bool cookiesShown: webReview
                            && (window.reviewAcquisition.doDeepCookiesCollection
                                || quillon.cookieReviewModel.artifactExists)

                        objectName: "reviewTabBar"
                        // On SCREENSHOTS the keys step through the screenshots, without wrapping;
                        // on the other tabs they are not the rail's.
                        Keys.onDownPressed: (event) => {
                            const list = screenshotTab.list
                            event.accepted = currentIndex === screenshotsIndex
                            if (event.accepted && list.currentIndex + 1 < list.count)
                                list.currentIndex += 1
                        }
                        Keys.onUpPressed: (event) => {
                            const list = screenshotTab.list
                            event.accepted = currentIndex === screenshotsIndex
                            if (event.accepted && list.currentIndex - 1 >= 0)
                                list.currentIndex -= 1
                        }
                        // The timeline's keys zoom and pan it as soon as its tab is shown.
                        onCurrentIndexChanged: {
                            if (currentIndex === summaryIndex)
                                acquisitionSummaryTab.refreshView()
                            if (currentIndex === timelineIndex)
                                acquisitionTimelineTab.forceActiveFocus()
                        }
                        Layout.fillWidth: true
                        Layout.preferredHeight: 32
                        spacing: 5
                        clip: true
                        background: Rectangle {
                            radius: 5
                            color: "transparent"
                        }

                        ReviewTab {
                            objectName: "summaryTabButton"
                            text: qsTr("SUMMARY")
                        }
                        ReviewTab {
                            objectName: "timelineTabButton"
                            text: qsTr("TIMELINE")
                        }
                        ReviewTab {
                            objectName: "evidencesTabButton"
                            text: qsTr("EVIDENCES")
                        }
                        ReviewTab {
                            objectName: "videoTabButton"
                            text: qsTr("VIDEO")
                        }
                        ReviewTab {
                            objectName: "screenshotsTabButton"
                            text: qsTr("SCREENSHOTS")
                        }
                        ReviewTab {
                            objectName: "reportTabButton"
                            text: qsTr("REPORT")
                        }
                        ReviewTab {
                            objectName: "cocTabButton"
                            text: qsTr("COC")
                        }
                        ReviewTab {
                            objectName: "downloadsTabButton"
                            text: qsTr("DOWNLOADS")
                            shown: !bar.screenReview
                        }
                        ReviewTab {
                            objectName: "resourcesTabButton"
                            text: qsTr("RESOURCES")
                            shown: !bar.screenReview
                        }
                        ReviewTab {
                            objectName: "certificatesTabButton"
                            text: qsTr("CERTIFICATES")
                            shown: bar.certificatesShown
                        }
                        ReviewTab {
                            objectName: "cookiesTabButton"
                            text: qsTr("COOKIES")
                            shown: bar.cookiesShown
                        }
                        ReviewTab {
                            objectName: "emailsTabButton"
                            text: qsTr("EMAILS")
                            shown: window.reviewType === 2
                        }
                    }

                    // One page a tab, in the tabs' order; each Part's page comes in its place.
                    StackLayout {
                        id: barPage

                        objectName: "reviewPages"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        currentIndex: bar.currentIndex

                        SummaryTab {
                            id: acquisitionSummaryTab
                            objectName: "acquisitionSummaryTab"
                            reviewWindow: window
                            active: window.visible && bar.currentIndex === bar.summaryIndex
                        }
                        AcquisitionTimeline {
                            id: acquisitionTimelineTab
                            objectName: "acquisitionTimelineTab"
                            timelineModel: quillon.acquisitionTimelineModel
                        }
                        EvidenceBrowserPanel {
                            id: evidenceBrowser

                            reviewModel: quillon.evidenceReviewModel
                            active: bar.currentIndex === bar.evidenceIndex
                            previewComponent: evidenceFilePreview
                            onDownloadRequested: (path) => quillon.saveFileAs(path)

                            Component {
                                id: evidenceFilePreview

                                EvidenceFilePreview {
                                    file: evidenceBrowser.selectedFile
                                    reviewModel: evidenceBrowser.reviewModel
                                    active: evidenceBrowser.active
                                    onDownloadRequested: (path) => quillon.saveFileAs(path)
                                    onOpenPdfRequested: (fileUrl) => quillon.openFile(fileUrl)
                                }
                            }
                        }
                        VideoTab {
                            id: videoTab
                            objectName: "videoTab"
                            reviewWindow: window
                            fileMenu: reviewFileMenu
                        }
                        ScreenshotTab {
                            id: screenshotTab
                            objectName: "screenshotTab"
                            reviewWindow: window
                            fileMenu: reviewFileMenu
                        }
                        ReportTab {
                            id: reportTab
                            objectName: "reportTab"
                            reportPath: quillon.report
                            current: barPage.currentIndex === bar.reportIndex
                        }
                        CustodyLogTab {
                            id: logsTab
                            objectName: "logsTab"
                            logPath: logHtml
                        }
                        DownloadsTab {
                            id: downloadTab
                            objectName: "downloadTab"
                            reviewWindow: window
                            fileMenu: reviewFileMenu
                        }
                        ResourcesTab {
                            id: resTab
                            objectName: "resTab"
                            reviewWindow: window
                        }
                        Item {
                            id: tlsCertificateReviewTab
                            objectName: "tlsCertificateReviewTab"

                            TlsCertificateReview {
                                anchors.fill: parent
                                reviewModel: quillon.tlsCertificateReviewModel
                            }
                        }
                        Item {
                            id: cookieReviewTab
                            objectName: "cookieReviewTab"

                            CookieReview {
                                anchors.fill: parent
                                reviewModel: quillon.cookieReviewModel
                            }
                        }
                        EmailsTab {
                            id: emailTab
                            objectName: "emailTab"
                            reviewWindow: window
                            fileMenu: reviewFileMenu
                        }
                    }
                }
            }
        }
    }

    FramelessResizeArea {
        objectName: "reviewResizeArea"
        z: 1000
        targetWindow: window
    }

    ReviewFileMenu {
        id: reviewFileMenu

        fileExists: function(path) { return quillon.fileExist(path) }
        canDownloadUnencrypted: function(path) { return quillon.canDownloadUnencrypted(path) }
        onDownloadRequested: (path) => quillon.saveFileAs(path)
        onUnencryptedDownloadRequested: (path) => {
            if (quillon.canDownloadUnencrypted(path))
                secureDownloadPassword.openForFile(path)
        }
    }

    SecureDownloadPassword {
        id: secureDownloadPassword

        objectName: "secureDownloadPassword"
        onConfirmed: (path, password) => quillon.saveUnencryptedFileAs(path, password)
    }

    Message {
        id: secureDownloadExportMessage

        objectName: "secureDownloadExportMessage"
        parent: Overlay.overlay
    }

    Connections {
        target: quillon

        function onSecureDownloadExportFailed(message) {
            secureDownloadExportMessage.message = message
            secureDownloadExportMessage.open()
        }
    }
}
