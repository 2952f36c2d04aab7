import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The acquisition window in its start-up role: while the browser proves its
// route, it shows the connection in progress or the last failure with Retry
// and Close; hiding it cancels the start-up. The acquisition content attaches
// to the same window later.
ApplicationWindow {
    id: window
    objectName: "webAcquisitionWindow"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    color: "#f4f4f4"

    property string route: ""
    property string errorMessage: ""
    property bool canCancel: true
    property int screenIndex: 0
    property var sessionContent: null
    property bool videoEnabled: false
    property var sessionController: null

    signal retryRequested()

    readonly property var acquisitionScreen: {
        const screens = Qt.application.screens
        if (screens.length === 0)
            return null
        return screenIndex >= 0 && screenIndex < screens.length ? screens[screenIndex] : screens[0]
    }

    // The screen's geometry first: without a window manager to honour the
    // full-screen state the window would otherwise keep an empty size and
    // never be drawn.
    function present() {
        const target = acquisitionScreen
        if (target) {
            screen = target
            x = target.virtualX
            y = target.virtualY
            width = target.width
            height = target.height
        }
        showFullScreen()
    }

    // The acquisition's container takes the window over from the start-up;
    // a window the start-up never showed appears now.
    function attachSession(content, controller, videoEnabled) {
        window.videoEnabled = videoEnabled
        sessionController = controller
        sessionContent = content
        controller.setWindow(window)
        if (!visible)
            present()
    }

    // Once a session is attached, closing the window ends the session the
    // way Stop does, so that its end is recorded.
    onClosing: function(close) {
        if (sessionContent !== null && sessionController !== null) {
            close.accepted = false
            sessionController.endSession(0)
            return
        }
        close.accepted = !(route !== "" && sessionContent === null && !canCancel)
    }

    Component.onCompleted: {
        if (route !== "")
            present()
    }

    Pane {
        id: connection
        objectName: "connectionFooter"
        visible: window.route !== "" && window.sessionContent === null
        anchors.centerIn: parent
        width: Math.min(window.width - 20, 640)

        ColumnLayout {
            anchors.fill: parent
            spacing: 12

            Label {
                objectName: "connectionTitle"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 22
                text: window.errorMessage !== ""
                      ? qsTranslate("Browser", "Unable to start acquisition")
                      : qsTranslate("ProxyStartupWindow", "Connecting via %1...").arg(window.route)
            }
            Label {
                objectName: "connectionDetail"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                visible: text !== ""
                text: window.errorMessage
            }
            BusyIndicator {
                running: window.errorMessage === ""
                visible: running
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "retryButton"
                    visible: window.errorMessage !== "" && window.canCancel
                    text: qsTranslate("ProxyStartupWindow", "Retry")
                    onClicked: window.retryRequested()
                }
                Button {
                    objectName: "closeButton"
                    enabled: window.canCancel
                    text: qsTranslate("ProxyStartupWindow", "Close")
                    onClicked: window.hide()
                }
            }
        }
    }
}
