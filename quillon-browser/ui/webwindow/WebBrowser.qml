// A tabbed browser of the acquisition window: the strip of navigation and tab buttons above
// the stack of web tabs. Tabs and their buttons are paired by position and change only
// through createNewTab and closeTab. While the controller is busy no pointer input reaches
// the strip or the pages. isSplit is read by the tabs; window, grid and changeURL come from
// the content around it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: webBrowser

    property alias tabStack: tabStack
    property bool isSplit: false
    readonly property real webContentTopInset:
        tabStack.y + (tabStack.currentTab ? tabStack.currentTab.webContentTopInset : 0)
    readonly property Action newTabAction: newTabCommand
    readonly property bool screenshot: quillon.isScreenshot

    function createNewTab(properties) {
        const tab = tabStack.createNewTab(properties)
        tabBar.createNewTab({ tab: tab })
        tabBar.currentIndex = tab.index
        return tab
    }

    function closeTab(index) {
        tabBar.closeTab(index)
        tabStack.closeTab(index)
    }

    // The number 0, not null, without a current page: the content's callers test for it.
    function currentTab() {
        if (tabStack.count === 0)
            return 0
        const tab = tabStack.currentTab
        return tab ? tab.webEngineView : 0
    }

    function go2Url(url) {
        const tab = tabStack.currentTab
        if (tab)
            tab.url = url
    }

    function nextTest() {
        const tab = tabStack.currentTab
        if (!tab)
            return
        tab.test_index += 1
        const urls = config.autoTestUrls
        if (tab.test_index !== urls.length) {
            tab.url = urls[tab.test_index]
            return
        }
        tab.test_index = -1
        tab.url = config.InitialPage
        quillon.isScreenshot = false
        quillon.isBusy = false
        if (config.isBatch)
            quillon.endSession(1)
    }

    // The address a new tab opens from the dialog's answer; empty for none.
    function newTabAddress(webappindex, text) {
        if (text === "")
            return ""
        const address = webappindex > -1
                ? quillon.vevovovir.getWebAppUrlByIndex(webappindex, text) : text
        if (address.indexOf(":/") === -1 && address.indexOf(":\\") === -1)
            return "http://" + address
        return address
    }

    function openNewTabDialog() {
        if (quillon.isBusy)
            return
        const dialog = goDialog.createObject(window)
        dialog.go.connect((webappindex, text) => {
            const address = newTabAddress(webappindex, text)
            if (address !== "")
                createNewTab({ url: address })
        })
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    // Pop-ups, new windows and background tabs all become the new current tab.
    function adoptNewWindow(request) {
        const tab = createNewTab({ url: "" })
        request.openIn(tab.webEngineView)
    }

    function withCurrentView(action) {
        const view = currentTab()
        if (view)
            action(view)
    }

    clip: true

    Component.onCompleted: {
        if (isSplit)
            splitStart.start()
    }

    Action {
        id: newTabCommand
        text: qsTr("New tab")
        enabled: !quillon.isBusy
        shortcut: StandardKey.AddTab
        onTriggered: webBrowser.openNewTabDialog()
    }

    // The split browser's first tab; the main one's comes from the content.
    Timer {
        id: splitStart
        interval: 500
        onTriggered: webBrowser.createNewTab({ url: "about:blank" })
    }

    Component {
        id: goDialog
        Go {
            objectName: "newTabDialog"
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: webBrowser.screenshot
        color: "white"
    }

    GridLayout {
        anchors.fill: parent
        rows: 2
        columns: 1

        Rectangle {
            objectName: "tabStrip"
            Layout.row: 0
            Layout.fillWidth: true
            implicitHeight: 39
            z: 1
            color: "transparent"

            Rectangle {
                anchors.fill: parent
                visible: webBrowser.screenshot
                color: "white"
            }

            WebTabBar {
                id: tabBar
                objectName: "webTabBar"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                newTabAction: webBrowser.newTabAction
                currentWebView: webBrowser.currentTab()

                onBackRequested: webBrowser.withCurrentView(view => view.goBack())
                onForwardRequested: webBrowser.withCurrentView(view => view.goForward())
                onReloadRequested: webBrowser.withCurrentView(view => {
                    if (view.loadProgress !== 100)
                        view.stop()
                    else
                        view.reload()
                })
                onUrlRequested: webBrowser.withCurrentView(
                                    view => changeURL(view, webBrowser.isSplit))
            }
        }

        WebTabStack {
            id: tabStack
            objectName: "webTabStack"
            Layout.row: 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            z: 0
            currentIndex: tabBar.currentIndex

            onNewTabRequested: request => webBrowser.adoptNewWindow(request)
            onCloseRequested: index => webBrowser.closeTab(index)
        }
    }

    // Swallows every pointer event, hover included, while a capture runs.
    MouseArea {
        objectName: "inputBlocker"
        anchors.fill: parent
        z: 9999
        visible: quillon.isBusy
        enabled: quillon.isBusy
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        onWheel: wheel => wheel.accepted = true
        onPressed: mouse => mouse.accepted = true
        onReleased: mouse => mouse.accepted = true
        onClicked: mouse => mouse.accepted = true
    }
}
