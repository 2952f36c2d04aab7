// The strip above a browser's tabs: back, forward, reload or stop and go, the scrolling row
// of tab buttons with its scroll buttons, the new-tab button, and the line along the bottom
// that opens under the selected tab into its page.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Pane {
    id: bar

    property Action newTabAction: null
    property var currentWebView: null
    property alias currentIndex: tabBar.currentIndex

    readonly property bool screenshot: quillon.isScreenshot
    readonly property bool hasView: !!currentWebView
    readonly property var activeTabItem: tabBar.currentIndex < 0 || tabBar.count === 0
                                         ? null : tabBar.itemAt(tabBar.currentIndex)
    readonly property real activeTabLeft: activeTabItem
                                          ? tabBar.x + activeTabItem.x - listview.contentX
                                          : width
    readonly property real activeBaselineLeft:
        activeTabItem ? activeTabLeft + activeTabItem.activeBaselineLeftOffset : width
    readonly property real activeBaselineRight:
        activeTabItem ? activeTabLeft + activeTabItem.activeBaselineRightOffset : width
    readonly property bool tabsOverflow: listview.contentWidth > tabBar.width

    signal backRequested()
    signal forwardRequested()
    signal reloadRequested()
    signal urlRequested()

    function createNewTab(properties) {
        return buttonFactory.createObject(tabBar, properties)
    }

    function closeTab(index) {
        const button = tabBar.takeItem(index)
        if (button)
            button.destroy()
        // The strip keeps index 0 when its only button goes: the empty strip selects nothing.
        if (tabBar.count === 0)
            tabBar.currentIndex = -1
    }

    function scrollLeft() {
        scroll.position = Math.max(0, scroll.position - 0.1)
    }

    function scrollRight() {
        const content = listview.contentWidth
        if (content <= listview.width)
            return
        scroll.position = Math.min((content - listview.width) / content, scroll.position + 0.1)
    }

    padding: 0
    background: Rectangle {
        color: bar.screenshot ? "white" : "transparent"
    }

    Component {
        id: buttonFactory
        WebTabButton {}
    }

    Rectangle {
        objectName: "baselineLeft"
        z: 11
        x: 0
        y: bar.height - 1
        width: Math.max(0, Math.min(bar.width, bar.activeBaselineLeft))
        height: 1
        color: bar.screenshot ? "black" : "#4A75AA"
        opacity: bar.screenshot ? 1.0 : 0.85
    }

    Rectangle {
        objectName: "baselineRight"
        z: 11
        x: Math.max(0, Math.min(bar.width, bar.activeBaselineRight))
        y: bar.height - 1
        width: Math.max(0, bar.width - x)
        height: 1
        color: bar.screenshot ? "black" : "#4A75AA"
        opacity: bar.screenshot ? 1.0 : 0.85
    }

    RowLayout {
        anchors.fill: parent
        spacing: 4
        z: 10

        ChromeIconButton {
            objectName: "backButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            iconSource: "qrc:/svg/backward.svg"
            iconSize: 16
            toolTipText: qsTr("Back")
            enabled: bar.hasView && bar.currentWebView.canGoBack && !quillon.isBusy
            onClicked: bar.backRequested()
        }

        ChromeIconButton {
            objectName: "forwardButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            iconSource: "qrc:/svg/forward.svg"
            iconSize: 16
            toolTipText: qsTr("Forward")
            enabled: bar.hasView && bar.currentWebView.canGoForward && !quillon.isBusy
            onClicked: bar.forwardRequested()
        }

        ChromeIconButton {
            objectName: "reloadButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            symbol: "\u21BB"
            symbolSize: 18
            toolTipText: bar.hasView && bar.currentWebView.loadProgress !== 100 ? qsTr("Stop")
                                                                                : qsTr("Reload")
            enabled: bar.hasView && !quillon.isBusy
            onClicked: bar.reloadRequested()
        }

        ChromeIconButton {
            objectName: "goButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            iconSource: "qrc:/svg/go.svg"
            iconSize: 18
            toolTipText: qsTr("Goto URL")
            enabled: bar.hasView && !quillon.isBusy
            onClicked: bar.urlRequested()
        }

        ChromeIconButton {
            objectName: "scrollLeftButton"
            visible: bar.tabsOverflow
            Layout.preferredWidth: visible ? 28 : 0
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            symbol: "<"
            symbolSize: 15
            toolTipText: qsTr("Scroll tabs left")
            onClicked: bar.scrollLeft()
        }

        TabBar {
            id: tabBar
            objectName: "tabBar"

            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: -1
            clip: true
            // Closing the selected first tab can leave the strip without a selection.
            onCurrentIndexChanged: {
                if (currentIndex < 0 && count > 0)
                    currentIndex = 0
            }

            background: Rectangle {
                color: bar.screenshot ? "white" : "transparent"
            }

            contentItem: ListView {
                id: listview
                objectName: "listview"

                model: tabBar.contentModel
                currentIndex: tabBar.currentIndex
                spacing: tabBar.spacing
                orientation: ListView.Horizontal
                clip: false
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.AutoFlickIfNeeded
                snapMode: ListView.SnapToItem
                highlightMoveDuration: 0
                highlightRangeMode: ListView.ApplyRange
                preferredHighlightBegin: 40
                preferredHighlightEnd: height - 40

                ScrollIndicator.horizontal: ScrollIndicator {
                    active: false
                    contentItem: Rectangle {
                        implicitWidth: 2
                        implicitHeight: 2
                        color: "#F9C712"
                        visible: listview.moving || listview.flicking
                    }
                }

                // Never shown: it only moves the strip for the scroll buttons.
                ScrollBar.horizontal: ScrollBar {
                    id: scroll
                    objectName: "tabScroll"
                    policy: ScrollBar.AlwaysOff
                }
            }
        }

        ChromeIconButton {
            objectName: "scrollRightButton"
            visible: bar.tabsOverflow
            Layout.preferredWidth: visible ? 28 : 0
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            symbol: ">"
            symbolSize: 15
            toolTipText: qsTr("Scroll tabs right")
            onClicked: bar.scrollRight()
        }

        ChromeIconButton {
            objectName: "newTabButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            iconSource: "qrc:/svg/plus.svg"
            iconSize: 16
            toolTipText: bar.newTabAction ? bar.newTabAction.text : ""
            onClicked: {
                if (bar.newTabAction)
                    bar.newTabAction.trigger()
            }
        }
    }
}
