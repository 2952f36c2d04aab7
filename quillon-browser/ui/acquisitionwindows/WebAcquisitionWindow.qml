import QtQuick
import QtQuick.Controls

// The one window of a web acquisition: while the browser proves its route it
// shows the connection in progress or the last failure with Retry and Close;
// the acquisition content then attaches to it, and from there it stays pinned
// full screen on the acquisition screen, because it is itself the evidence
// that is recorded and captured.
ApplicationWindow {
    id: window
    objectName: "webAcquisitionWindow"
    title: "SABLONET"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    screen: acquisitionScreen
    minimumWidth: acquisitionScreen ? Math.min(1000, acquisitionScreen.width) : 1000
    minimumHeight: acquisitionScreen ? Math.min(700, acquisitionScreen.height) : 700
    color: screenshotPalette ? "white" : "#06111F"

    property string route: ""
    property string errorMessage: ""
    property bool canCancel: true
    property int screenIndex: 0
    property var quillon: null
    property var sessionContent: null
    property bool recordVideo: false
    property bool videoStarted: false
    property alias windowPlacementReady: placement.ready
    readonly property alias windowPlacementInProgress: placement.inProgress

    readonly property bool screenshotPalette: quillon !== null && quillon.isScreenshot
    readonly property var acquisitionScreen: {
        const screens = Qt.application.screens
        if (screens.length === 0)
            return null
        const index = quillon !== null ? quillon.screen : screenIndex
        return index >= 0 && index < screens.length ? screens[index] : screens[0]
    }

    signal retryRequested()

    // The content takes the window over from the start-up; recording and the
    // acquisition start once the window is up.
    function attachSession(content, backend, withVideo) {
        quillon = backend
        recordVideo = withVideo
        quillon.setWindow(window)
        connection.close()
        sessionContent = content
        present()
        startWhenVisible()
    }

    function present() {
        placement.ready = true
        placement.place()
    }

    function startWhenVisible() {
        if (sessionContent === null || !visible || videoStarted)
            return
        videoStarted = true
        quillon.startRecording(window, screen.virtualX, screen.virtualY)
        if (recordVideo)
            sessionContent.openVideoProgress()
        else
            sessionContent.startAcquisition()
    }

    onVisibleChanged: startWhenVisible()

    // Once the content is attached, closing the window ends the session the
    // way Stop does, so that its end is recorded and its files finalised.
    onClosing: function(close) {
        if (sessionContent !== null) {
            close.accepted = false
            quillon.endSession(0)
            return
        }
        close.accepted = !(route !== "" && !canCancel)
    }

    Component.onCompleted: {
        if (route !== "") {
            present()
            connection.open()
        }
    }

    FullScreenLock {
        id: placement
        hostWindow: window
        target: window.acquisitionScreen
        onPlaced: {
            if (window.quillon !== null)
                window.quillon.hideWindowFromTaskbar()
        }
    }

    CornerGlowBackground {
        objectName: "windowGlow"
        anchors.fill: parent
        strength: 0.95
        visible: !window.screenshotPalette
    }

    Item {
        id: paper
        objectName: "startupPaper"
        visible: window.route !== "" && window.sessionContent === null
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: Math.min(window.width, Math.max(0, window.height - 5) * 297 / 210)
        height: width * 210 / 297

        Image {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 16
            width: 50
            height: 50
            fillMode: Image.PreserveAspectFit
            source: "svg/sablonet_logo.svg"
        }

        Item {
            id: footer
            objectName: "connectionFooter"
            anchors.left: parent.left
            anchors.leftMargin: 115
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            height: 115
        }
    }

    AcquisitionProgressPanel {
        id: connection
        objectName: "connection"
        progressHost: footer
        title: window.errorMessage !== ""
               ? qsTranslate("Browser", "Unable to start acquisition")
               : qsTranslate("ProxyStartupWindow", "Connecting via %1...").arg(window.route)
        detailText: window.errorMessage
        loaderSource: window.errorMessage !== "" ? "" : "loader.gif"
        retryText: window.errorMessage !== "" && window.canCancel
                   ? qsTranslate("ProxyStartupWindow", "Retry") : ""
        stopText: qsTranslate("WebTab", "Close")
        stopVisible: true
        stopEnabled: window.canCancel
        onRetryRequested: window.retryRequested()
        onStopRequested: window.close()
    }
}
