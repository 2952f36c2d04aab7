import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/A4Page.js" as A4Page

// The one window of a mobile acquisition: the mirrored device between the
// header and the chain of custody, laid out as one A4 page pinned full screen
// on the acquisition screen. The window itself is recorded, and every capture
// is taken of `grid`.
ApplicationWindow {
    id: window
    objectName: "containerMobile"
    title: "SABLONET"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    screen: acquisitionScreen
    minimumWidth: acquisitionScreen ? Math.min(1000, acquisitionScreen.width) : 1000
    minimumHeight: acquisitionScreen ? Math.min(700, acquisitionScreen.height) : 700
    color: quillon.isScreenshot ? "white" : "#06111F"

    property int headHeight: 20
    property int footHeight: 135
    property int sideActionWidth: 100
    property int sideActionHeight: 35
    property int sideActionIconSize: 32
    property bool windowPlacementReady: false
    property bool windowPlacementInProgress: false
    property bool videoStarted: false
    // The notification box shared with the web window asks this; nothing
    // modal ever opens here.
    readonly property bool mainFormBlocked: false
    readonly property Item container: page.container
    readonly property Item grid: page.grid
    readonly property var acquisitionScreen: {
        const screens = Qt.application.screens
        if (screens.length === 0)
            return null
        const index = quillon.screen
        return index >= 0 && index < screens.length ? screens[index] : screens[0]
    }

    function keepA4() {
        const margins = A4Page.margins(width, height)
        container.widthMargin = margins.width
        container.heightMargin = margins.height
    }

    // The screen's geometry first: without a window manager to honour the
    // full-screen state the window would otherwise keep an empty size.
    function lockMaximizedWindow() {
        const target = acquisitionScreen
        if (!windowPlacementReady || windowPlacementInProgress || !target)
            return
        windowPlacementInProgress = true
        try {
            screen = target
            width = target.width
            height = target.height
            x = target.virtualX
            y = target.virtualY
            if (visibility !== Window.FullScreen)
                showFullScreen()
            quillon.hideWindowFromTaskbar()
        } finally {
            windowPlacementInProgress = false
        }
    }

    // A burst of geometry notifications yields one placement on the next turn.
    function scheduleWindowLock() {
        if (windowPlacementReady && !windowPlacementInProgress && visible)
            windowLockTimer.restart()
    }

    function startRecordingOnce() {
        if (!visible || videoStarted)
            return
        videoStarted = true
        quillon.startRecording(window, screen.virtualX, screen.virtualY)
    }

    function screenshot() {
        quillon.userAction(qsTr("User pressed Screenshot"), null, null)
        quillon.screenshotMobile(grid)
    }

    function manualScreenshot() {
        quillon.userAction(qsTr("User pressed Manual Screenshot"), null, null)
        rectangleSelector.selectionTargets = [mobileRegion]
        rectangleSelector.visible = true
    }

    function stop() {
        quillon.userAction(qsTr("User pressed Stop Acquisition"), null, null)
        quillon.endSession(0)
    }

    // A close request (the window manager's close) ends the session as the web window's
    // does: closed at once, the window would leave the acquisition without its closing rows.
    onClosing: function(close) {
        close.accepted = false
        quillon.endSession(0)
    }

    onWidthChanged: { keepA4(); scheduleWindowLock() }
    onHeightChanged: { keepA4(); scheduleWindowLock() }
    onXChanged: scheduleWindowLock()
    onYChanged: scheduleWindowLock()
    onScreenChanged: scheduleWindowLock()
    onAcquisitionScreenChanged: scheduleWindowLock()
    onVisibilityChanged: scheduleWindowLock()
    onVisibleChanged: { startRecordingOnce(); scheduleWindowLock() }

    Component.onCompleted: {
        quillon.setWindow(window)
        windowPlacementReady = true
        lockMaximizedWindow()
        keepA4()
        // The duration counts from the window, not from the recorder.
        page.header.videoTimer.start()
    }

    Timer {
        id: windowLockTimer
        interval: 0
        repeat: false
        onTriggered: window.lockMaximizedWindow()
    }

    Timer {
        objectName: "repaintTimer"
        interval: 50
        repeat: true
        running: window.visible
        onTriggered: quillon.requestWindowUpdate()
    }

    Connections {
        target: window.acquisitionScreen
        function onWidthChanged() { window.scheduleWindowLock() }
        function onHeightChanged() { window.scheduleWindowLock() }
        function onVirtualXChanged() { window.scheduleWindowLock() }
        function onVirtualYChanged() { window.scheduleWindowLock() }
    }

    EvidencePage {
        id: page
        anchors.fill: parent
        headHeight: window.headHeight
        footHeight: window.footHeight

        ContainerToolbar {
            objectName: "sideColumn"
            captureMenu: captureOptions
            captureToolTip: qsTr("Capture")
            stopToolTip: qsTr("Stop Acquisition")
            menuTopMargin: container.heightMargin
            buttonWidth: window.sideActionWidth
            buttonHeight: window.sideActionHeight
            iconSize: window.sideActionIconSize
            onStopRequested: window.stop()
        }

        Item {
            id: mobileRegion
            objectName: "mobileRegion"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Mobile {
                objectName: "mobileView"
                anchors.fill: parent
                enabled: !quillon.isBusy
            }
        }
    }

    CaptureOptionsMobile {
        id: captureOptions
        objectName: "captureOptions"
        z: 20
        centerX: container.widthMargin + window.sideActionWidth
        onScreenshot: window.screenshot()
        onManualScreenshot: window.manualScreenshot()
    }

    RectangleSelector {
        id: rectangleSelector
        objectName: "rectangleSelector"
        anchors.fill: parent
        z: 20
        visible: false
    }
}
