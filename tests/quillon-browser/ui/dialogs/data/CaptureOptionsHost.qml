// The web window's content as far as the capture menu relies on it: the capture area with the
// left and right browsers of real web views, each tab with its own video checker, the content's
// trace, the controller's members as a recorder of the calls, the configuration's I2P flag and
// a comment dialog of its own. Two menus: one whose host asks for the evidence comment, one
// that does not.
import QtQuick
import QtWebEngine
import Norva.Vevovovir.Video
import "qrc:/"

Item {
    id: window

    property alias menu: plainMenu
    property alias commentingMenu: commentingMenu
    property alias quillon: quillon
    property alias config: config
    property alias browser: browser
    property alias splitBrowser: splitBrowser
    property alias grid: grid
    property alias commentDialog: commentDialog
    property var stages: []

    function traceElementStage(stage, attempt, state) {
        quillon.traceElementAutoscroll(stage, attempt || 0, state || {})
    }

    function stageNames() {
        return stages.map(record => record.stage)
    }

    width: 1000
    height: 640

    QtObject {
        id: quillon

        property bool isDualShown: false
        property QtObject vevovovir: captureSite.vevovovir
        property QtObject cookieExporter: captureSite.cookieExporter
        property var userActions: []
        property var downloads: []

        function userAction(controlName, leftView, rightView) {
            userActions = userActions.concat([{ name: controlName, left: leftView,
                                                right: rightView }])
        }

        function downloadVideo(control, leftView, rightView) {
            downloads = downloads.concat([{ control: control, left: leftView,
                                            right: rightView }])
        }

        function traceElementAutoscroll(stage, attempt, state) {
            window.stages = window.stages.concat([{ stage: stage, attempt: attempt,
                                                    state: state }])
        }
    }

    QtObject {
        id: config
        property bool i2pEnabled: false
    }

    component Browser: Item {
        id: side

        property bool isSplit: false
        property var tabs: []
        property int current: -1
        readonly property QtObject tabStack: QtObject {
            readonly property var currentTab: side.current >= 0 ? side.tabs[side.current] : null
        }

        function currentTab() {
            return tabStack.currentTab ? tabStack.currentTab.webEngineView : 0
        }

        function openTab(url) {
            const tab = tabComponent.createObject(side, { isSplit: side.isSplit,
                                                          initialUrl: url })
            tabs = tabs.concat([tab])
            current = tabs.length - 1
            return tab
        }

        function closeTabs() {
            current = -1
            for (const tab of tabs)
                tab.destroy()
            tabs = []
        }
    }

    Component {
        id: tabComponent

        Item {
            id: tab

            property bool isSplit: false
            property string initialUrl
            property string loadedUrl
            readonly property alias webEngineView: view
            readonly property alias url: view.url
            readonly property alias vevovovirVideo: video

            anchors.fill: parent
            visible: parent && parent.tabStack.currentTab === tab

            WebEngineView {
                id: view
                anchors.fill: parent
                url: tab.initialUrl
                // As the window's tabs do: a new address of a left tab voids its video check.
                onUrlChanged: {
                    if (!tab.isSplit) {
                        video.available = false
                        video.checked = false
                    }
                }
                onLoadingChanged: info => {
                    if (info.status === WebEngineView.LoadSucceededStatus)
                        tab.loadedUrl = info.url.toString()
                }
            }

            VevovovirVideo {
                id: video
            }
        }
    }

    Item {
        id: grid
        anchors.fill: parent

        Browser {
            id: browser
            width: quillon.isDualShown ? parent.width / 2 : parent.width
            height: parent.height
        }

        Browser {
            id: splitBrowser
            isSplit: true
            x: parent.width / 2
            width: parent.width / 2
            height: parent.height
            visible: quillon.isDualShown
        }
    }

    CaptureOptions {
        id: plainMenu
        z: 20
        centerX: 105
        centerY: 120
    }

    CaptureOptions {
        id: commentingMenu

        function askForEvidenceComment(continueAction, diagnosticAttempt) {
            commentDialog.pending = continueAction
            commentDialog.visible = true
        }

        z: 20
        centerX: 105
        centerY: 120
    }

    // The comment dialog: OK runs the held step, Cancel drops it.
    Rectangle {
        id: commentDialog

        property var pending: null

        function answer(ok) {
            const step = pending
            pending = null
            visible = false
            if (ok && step)
                step()
        }

        z: 30
        visible: false
        anchors.centerIn: parent
        width: 300
        height: 120
        color: "#0A182B"
        border.color: "#F9C712"

        Rectangle {
            objectName: "commentOk"
            x: 40
            y: 70
            width: 100
            height: 32
            color: "#F9C712"
            MouseArea {
                anchors.fill: parent
                onClicked: commentDialog.answer(true)
            }
        }
        Rectangle {
            objectName: "commentCancel"
            x: 160
            y: 70
            width: 100
            height: 32
            color: "#284A79"
            MouseArea {
                anchors.fill: parent
                onClicked: commentDialog.answer(false)
            }
        }
    }
}
