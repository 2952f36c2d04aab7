import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/A4Page.js" as A4Page

// The one window of a mail acquisition: the date range, the message table with its marks,
// Download, the captures of the window and the chain of custody, on one A4 page that the
// screenshots take. It is itself evidence, so it stays full screen on the acquisition screen.
// The mail controller calls showMailProgress(), closeMailProgress() and showMailFailure(text)
// by name.
ApplicationWindow {
    id: window
    objectName: "containerMail"
    title: "SABLONET"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    screen: acquisitionScreen
    minimumWidth: acquisitionScreen ? Math.min(1000, acquisitionScreen.width) : 1000
    minimumHeight: acquisitionScreen ? Math.min(700, acquisitionScreen.height) : 700
    color: quillon.isScreenshot ? "white" : "#06111F"

    readonly property var acquisitionScreen: {
        const screens = Qt.application.screens
        if (screens.length === 0)
            return null
        const index = quillon.screen
        return index >= 0 && index < screens.length ? screens[index] : screens[0]
    }
    property alias windowPlacementReady: placement.ready
    readonly property alias windowPlacementInProgress: placement.inProgress
    property bool videoStarted: false
    property var mailProgress: null
    property int headHeight: 20
    property int footHeight: 135
    property int sideActionWidth: 100
    property int sideActionHeight: 35
    property int sideActionIconSize: 32
    readonly property Item acquisitionProgressHost: page.footer.acquisitionProgressHost
    readonly property Item container: page.container
    readonly property Item grid: page.grid

    readonly property var mail: quillon.mailController
    readonly property bool usable: !quillon.isBusy
    readonly property string startDateText: qsTr("Start Date:") + " "
                                            + (mail ? mail.formatDate(mail.since) : "")
    readonly property string endDateText: qsTr("End Date:") + " "
                                          + (mail ? mail.formatDate(mail.before) : "")

    function showMailProgress() {
        const component = Qt.createComponent("qrc:/MailProgress.qml")
        const popup = component.status === Component.Ready
                      ? component.createObject(window, { progressHost: acquisitionProgressHost })
                      : null
        if (!popup) {
            console.warn("Cannot create the mail progress popup", component.errorString())
            return
        }
        mailProgress = popup
        popup.closed.connect(function() {
            if (window.mailProgress === popup)
                window.mailProgress = null
            popup.destroy()
        })
        popup.open()
    }

    function closeMailProgress() {
        if (mailProgress)
            mailProgress.close()
    }

    // The reason of a failed mail step, over the window until OK.
    function showMailFailure(text) {
        const component = Qt.createComponent("qrc:/Message.qml")
        const message = component.status === Component.Ready
                        ? component.createObject(window, { objectName: "mailFailure",
                                                           message: text })
                        : null
        if (!message) {
            console.warn("Cannot create the mail failure message", component.errorString())
            return
        }
        message.closed.connect(message.destroy)
        message.open()
    }

    function lockMaximizedWindow() {
        placement.place()
    }

    function scheduleWindowLock() {
        placement.schedule()
    }

    function keepA4() {
        const margins = A4Page.margins(width, height)
        container.widthMargin = margins.width
        container.heightMargin = margins.height
    }

    // The controller's operation of that name, when there is a controller offering it.
    function callMail(name, argument) {
        if (mail && typeof mail[name] === "function")
            mail[name](argument)
    }

    // The picker edits the controller's property of that name.
    function pickDate(property) {
        if (!mail)
            return
        const component = Qt.createComponent("qrc:/DateTimePick.qml")
        const picker = component.status === Component.Ready
                       ? component.createObject(window, { currentDate: mail[property],
                                                          screenshotMode: quillon.isScreenshot })
                       : null
        if (!picker) {
            console.warn("Cannot create the date picker", component.errorString())
            return
        }
        picker.ok.connect(function(date) { window.mail[property] = date })
        picker.closed.connect(picker.destroy)
        picker.open()
    }

    function search() {
        quillon.userAction(qsTr("User pressed Search") + " " + endDateText + " - " + startDateText,
                           null, null)
        callMail("search", window)
    }

    function download() {
        quillon.userAction(qsTr("User pressed") + " " + qsTr("Download"), null, null)
        callMail("take", window)
    }

    function stop() {
        // No browser view in this window: both views are null.
        quillon.userAction(qsTr("User pressed Stop Acquisition"), null, null)
        quillon.endSession(0)
    }

    // A close request (the window manager's close) ends the session as the web window's
    // does: closed at once, the window would leave the acquisition without its closing rows.
    onClosing: function(close) {
        close.accepted = false
        quillon.endSession(0)
    }

    onWidthChanged: keepA4()
    onHeightChanged: keepA4()
    onVisibleChanged: {
        if (!visible || videoStarted)
            return
        videoStarted = true
        quillon.startRecording(window, screen.virtualX, screen.virtualY)
    }

    FullScreenLock {
        id: placement
        objectName: "fullScreenLock"
        hostWindow: window
        target: window.acquisitionScreen
        onPlaced: quillon.hideWindowFromTaskbar()
    }

    Timer {
        objectName: "windowUpdateTimer"
        interval: 50
        repeat: true
        running: window.visible
        onTriggered: quillon.requestWindowUpdate()
    }

    background: CornerGlowBackground {
        strength: 0.95
        visible: !quillon.isScreenshot
    }

    EvidencePage {
        id: page
        anchors.fill: parent
        headHeight: window.headHeight
        footHeight: window.footHeight
        dailyDuration: true

        ContainerToolbar {
            id: toolbar
            objectName: "mailActions"
            usable: window.usable
            captureMenu: captureOptions
            captureToolTip: qsTr("Capture")
            stopToolTip: qsTr("Stop Acquisition")
            menuTopMargin: container.heightMargin
            buttonWidth: window.sideActionWidth
            buttonHeight: window.sideActionHeight
            iconSize: window.sideActionIconSize
            onStopRequested: window.stop()

            CustomButton {
                objectName: "takeButton"
                Layout.preferredWidth: toolbar.buttonWidth
                Layout.preferredHeight: toolbar.buttonHeight
                size: toolbar.iconSize
                enabled: toolbar.usable
                visualImageSource: "qrc:/svg/accept"
                toolTipText: qsTr("Download")
                onClicked: window.download()
            }

            ToolbarSeparator {}
        }

        Rectangle {
            id: mailCaptureArea
            objectName: "mailCaptureArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            radius: 8
            border.width: 1
            color: quillon.isScreenshot ? "white" : "#071426"
            border.color: quillon.isScreenshot ? "black" : "#315783"

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 6
                spacing: 0

                RowLayout {
                    objectName: "mailForm"
                    Layout.fillWidth: true
                    Layout.topMargin: 5
                    Layout.rightMargin: 5
                    spacing: 0

                    CustomButton {
                        objectName: "selectAllButton"
                        Layout.preferredWidth: 35
                        Layout.preferredHeight: 20
                        Layout.alignment: Qt.AlignRight
                        size: 20
                        enabled: window.usable
                        visualImageSource: "qrc:/svg/accept"
                        toolTipText: qsTr("Select All")
                        onClicked: window.callMail("selectAll")
                    }

                    QuillonText {
                        objectName: "selectedCount"
                        Layout.preferredWidth: 50
                        color: formText.color
                        text: window.mail ? window.mail.selected : ""
                    }

                    CustomButton {
                        objectName: "startDateButton"
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        size: 20
                        enabled: window.usable
                        visualImageSource: "qrc:/svg/calendar"
                        toolTipText: qsTr("Set Start Date")
                        onClicked: window.pickDate("since")
                    }

                    QuillonText {
                        objectName: "startDateText"
                        Layout.preferredWidth: 130
                        color: formText.color
                        text: window.startDateText
                    }

                    CustomButton {
                        objectName: "endDateButton"
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        size: 20
                        enabled: window.usable
                        visualImageSource: "qrc:/svg/calendar"
                        toolTipText: qsTr("Set End Date")
                        onClicked: window.pickDate("before")
                    }

                    QuillonText {
                        objectName: "endDateText"
                        Layout.preferredWidth: 130
                        color: formText.color
                        text: window.endDateText
                    }

                    CustomButton {
                        objectName: "searchButton"
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        size: 20
                        enabled: window.usable
                        visualImageSource: "qrc:/svg/search"
                        toolTipText: qsTr("Search")
                        onClicked: window.search()
                    }

                    QuillonText {
                        id: formText
                        objectName: "mailStatus"
                        Layout.fillWidth: true
                        color: quillon.isScreenshot ? "black" : "#D8E5F7"
                        text: window.mail ? window.mail.status : ""
                    }
                }

                Table {
                    objectName: "mailTable"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.rightMargin: 5
                    Layout.bottomMargin: 5
                    model: window.mail ? window.mail.model : null
                    screenshotMode: quillon.isScreenshot
                    onSort: col => {
                        if (window.mail && window.mail.model)
                            window.mail.model.sort(col)
                    }
                }
            }
        }
    }

    CaptureOptionsMail {
        id: captureOptions
        objectName: "captureOptions"
        z: 20
        centerX: container.widthMargin + window.sideActionWidth
        onScreenshot: {
            quillon.userAction(qsTr("User pressed Screenshot"), null, null)
            quillon.screenshotMail(grid)
        }
        onManualScreenshot: {
            quillon.userAction(qsTr("User pressed Manual Screenshot"), 0, 0)
            rectangleSelector.selectionTargets = [mailCaptureArea]
            rectangleSelector.visible = true
        }
    }

    RectangleSelector {
        id: rectangleSelector
        objectName: "rectangleSelector"
        z: 20
        visible: false
    }

    Component.onCompleted: {
        quillon.setWindow(window)
        placement.ready = true
        lockMaximizedWindow()
        keepA4()
        // The clock and the duration tick from the window's creation on.
        page.header.videoTimer.start()
    }
}
