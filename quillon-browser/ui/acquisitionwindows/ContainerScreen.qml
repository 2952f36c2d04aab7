// The only window of a screen acquisition: a small panel at the top of the recorded screen
// with the acquisition, the recording clock, a one-line status and the screenshot, region
// screenshot and stop buttons. It keeps itself and the region outline out of its own
// screenshots, and ends the acquisition when it is stopped, closed or its target is gone.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: panel

    property bool ready: false
    property bool ending: false
    property double startedAt: 0
    property string elapsed: "00:00:00"
    property var selector: null
    property rect lastRegion: Qt.rect(0, 0, 0, 0)
    property rect recordingRegion: Qt.rect(0, 0, 0, 0)
    property rect screenshotRegion: Qt.rect(0, 0, 0, 0)
    property size recordingPixelSize: Qt.size(0, 0)
    property int recordingScreen: 0
    property bool snapshotCapturing: false
    property string status: qsTr("Starting recording")

    readonly property bool _q_macAlwaysShowToolWindow: Qt.platform.os === "osx"
    readonly property var panelScreen: Qt.application.screens[quillon.screen]
                                       || Qt.application.screens[0]
    readonly property bool canScreenshot: ready && !ending && !quillon.isBusy && selector === null

    objectName: "containerScreen"
    title: "SABLONET"
    width: 420
    height: 80
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    screen: panelScreen
    x: panelScreen.virtualX + Math.round((panelScreen.width - width) / 2)
    y: panelScreen.virtualY + 24

    background: Rectangle {
        objectName: "screenPanelBackground"
        color: "#10233D"
        border.width: 1
        border.color: "#42699A"
        radius: 8
    }

    function twoDigits(value) {
        return value < 10 ? "0" + value : "" + value
    }

    function showElapsed() {
        const seconds = Math.floor((Date.now() - startedAt) / 1000)
        elapsed = twoDigits(Math.floor(seconds / 3600)) + ":"
                + twoDigits(Math.floor(seconds / 60) % 60) + ":" + twoDigits(seconds % 60)
    }

    function refreshRecordingRegion() {
        recordingRegion = quillon.screenRecordingRegion()
        screenshotRegion = quillon.screenScreenshotRegion()
        recordingPixelSize = quillon.screenRecordingRegionPixelSize()
        recordingScreen = quillon.screenRecordingRegionScreen()
    }

    function closeVideoProgress() {
        if (ending)
            return
        ready = true
        refreshRecordingRegion()
        startedAt = Date.now()
        status = quillon.screenCaptureTitle()
    }

    function closeVideoProgressWithError() {
        stop(1)
    }

    // A window is recorded when there is no live area: its region goes over a frozen snapshot.
    function selectScreenshotRegion() {
        refreshRecordingRegion()
        if (screenshotRegion.width > 0 && screenshotRegion.height > 0)
            openRegionSelector("", true)
        else
            quillon.screenshotScreen(true)
    }

    function closeSelector() {
        selector.hide()
        selector.destroy()
        selector = null
    }

    function openRegionSelector(url, live) {
        const properties = {
            imageSource: url,
            screenIndex: live ? recordingScreen : quillon.screen,
            confirmSelection: true,
            initialRegion: lastRegion,
            liveSelection: live,
            deleteToolTip: qsTranslate("RectangleSelector", "Delete"),
            redefineToolTip: qsTranslate("RectangleSelector", "Redefine Area"),
            takeToolTip: qsTranslate("RectangleSelector", "Take Evidence")
        }
        if (live) {
            properties.selectionBounds = screenshotRegion
            properties.selectionPixelSize = recordingPixelSize
        }
        const component = Qt.createComponent("qrc:/ScreenRegionSelector.qml")
        const created = component.status === Component.Ready
                ? component.createObject(panel, properties) : null
        if (!created) {
            console.warn("Screen region selector unavailable:", component.errorString())
            if (!live)
                quillon.finishScreenScreenshot(Qt.rect(0, 0, 0, 0))
            return
        }
        selector = created
        created.selected.connect(function(region) {
            lastRegion = region
            closeSelector()
            if (live)
                quillon.screenshotScreen(true, region)
            else
                quillon.finishScreenScreenshot(region)
        })
        created.erased.connect(function() {
            lastRegion = Qt.rect(0, 0, 0, 0)
        })
        created.cancelled.connect(function() {
            closeSelector()
            if (!live)
                quillon.finishScreenScreenshot(Qt.rect(0, 0, 0, 0))
        })
        created.showForSelection()
    }

    function stop(reason) {
        if (ending)
            return
        ending = true
        ready = false
        if (selector !== null) {
            selector.destroy()
            selector = null
            quillon.finishScreenScreenshot(Qt.rect(0, 0, 0, 0))
        }
        status = qsTr("Finishing acquisition")
        quillon.endScreenAcquisition(reason === undefined ? 0 : reason)
    }

    onClosing: function(close) {
        close.accepted = false
        stop()
    }

    Component.onCompleted: {
        show()
        quillon.setWindow(panel)
        quillon.startRecording(panel, 0, 0)
    }

    Connections {
        target: quillon
        // The frame follows the flag, and is shown only over a shown panel.
        function onScreenSnapshotCapturing(active) {
            if (active) {
                panel.snapshotCapturing = true
                panel.hide()
            } else {
                panel.show()
                panel.snapshotCapturing = false
            }
        }
        function onScreenSnapshotReady(url) {
            panel.openRegionSelector(url, false)
        }
        function onScreenSnapshotFailed() {
            panel.status = qsTr("Screenshot failed")
        }
    }

    Timer {
        objectName: "screenRecordingClock"
        interval: 1000
        repeat: true
        running: panel.ready && !panel.ending
        onTriggered: {
            panel.showElapsed()
            if (!quillon.screenCaptureAvailable())
                panel.stop(1)
            else
                panel.refreshRecordingRegion()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4

        Item {
            objectName: "screenPanelHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 18

            Text {
                objectName: "screenAcquisitionId"
                anchors.left: parent.left
                anchors.right: clock.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: session.acquisitionId
                color: "#EAF2FF"
                font.pixelSize: 11
                elide: Text.ElideRight
            }

            Text {
                id: clock
                objectName: "screenRecordingElapsed"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: panel.elapsed
                color: "#F9C712"
                font.pixelSize: 12
            }

            // Without a window manager the move does nothing.
            MouseArea {
                anchors.fill: parent
                onPressed: panel.startSystemMove()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            spacing: 6

            AcquisitionBusyIndicator {
                objectName: "screenAcquisitionBusyIndicator"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                source: quillon.loader
                visible: quillon.isBusy || !panel.ready || panel.ending
                running: visible
            }

            Text {
                objectName: "screenAcquisitionStatus"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredHeight: 32
                font.pixelSize: 12
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
                color: quillon.isBusy ? "#F9C712" : "#EAF2FF"
                text: (quillon.isBusy && quillon.busyText !== "" ? quillon.busyText : panel.status)
                      .replace(/\s+/g, " ").trim()
            }

            CustomButton {
                objectName: "screenScreenshotButton"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                size: 20
                visualImageSource: "qrc:/svg/camera.svg"
                toolTipText: qsTr("Screenshot")
                enabled: panel.canScreenshot
                onClicked: quillon.screenshotScreen(false)
            }

            CustomButton {
                objectName: "screenRegionScreenshotButton"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                size: 20
                visualImageSource: "qrc:/svg/snapshot_rect.svg"
                toolTipText: qsTr("Region screenshot")
                enabled: panel.canScreenshot
                onClicked: panel.selectScreenshotRegion()
            }

            CustomButton {
                objectName: "screenStopButton"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                size: 20
                visualImageSource: "qrc:/svg/video_stop.svg"
                toolTipText: qsTr("Stop acquisition")
                enabled: !panel.ending
                onClicked: panel.stop()
            }
        }
    }

    ScreenRecordingFrame {
        objectName: "screenRecordingFrame"
        screenIndex: panel.recordingScreen
        recordingRegion: panel.recordingRegion
        visible: panel.ready && !panel.ending && !panel.snapshotCapturing
                 && panel.recordingRegion.width > 0 && panel.recordingRegion.height > 0
    }
}
