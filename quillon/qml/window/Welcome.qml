import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Qt5Compat.GraphicalEffects

// The case manager's one window for the investigator: a frameless frame with
// its own title bar, the side bar and the pages, and the service point through
// which the controller and the other screens reach the investigator. Popups
// are made on demand from their documents and destroyed when they close.
Window {
    id: quillonWindow
    objectName: "quillonWindow"

    readonly property var sessionInfo: typeof session !== "undefined" ? session : null
    readonly property bool hosted: !!sessionInfo && sessionInfo.isKasm
    readonly property bool viewer: typeof ZKQ_VIEWER !== "undefined" && ZKQ_VIEWER

    property bool canClose: false
    property int controlPanelWidth: 75
    property int headerPanelHeight: 50
    readonly property bool edgeless: visibility === Window.Maximized
                                     || visibility === Window.FullScreen
    property int frameMargin: edgeless ? 0 : 6
    property var spinner: null
    property int modalPopupCount: 0
    property bool pendingReviewPrompt: false
    property string pendingReviewCaseId: ""
    property string pendingReviewAcquisitionId: ""
    property bool screenRemaximizeInProgress: false
    property string systemTimeText: ""
    readonly property bool mainFormBlocked: modalPopupCount > 0 || about.visible

    flags: Qt.Window | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    color: "transparent"
    width: 1250
    height: 700
    minimumWidth: 1250
    minimumHeight: 675
    visible: !hosted
    title: getBaseTitle()

    Component.onCompleted: {
        controller.setWindow(quillonWindow)
        visibility = hosted ? Window.Hidden : Window.AutomaticVisibility
    }
    onClosing: close => {
        if (refuseWhileBusy()) {
            close.accepted = false
            return
        }
        if (!canClose) {
            close.accepted = false
            doClose()
        }
    }
    onActiveChanged: {
        if (active && !viewer)
            controller.activateBrowserWindowIfAcquisitionRunning()
    }
    onScreenChanged: requestRemaximizeForCurrentScreen()
    onModalPopupCountChanged: {
        if (modalPopupCount === 0 && pendingReviewPrompt)
            Qt.callLater(showPendingReviewPrompt)
    }

    function getBaseTitle() {
        if (!sessionInfo)
            return ""
        const name = hosted ? qsTr("SABLONET CLOUD") : qsTr("SABLONET")
        return name + qsTr(" - Ver. ") + (controller ? controller.version : "")
    }

    // Closing now would cut an export or a case-file operation short.
    function refuseWhileBusy() {
        const busy = controller && (controller.evidenceExportInProgress
                                    || (controller.caseFiles && controller.caseFiles.busy))
        if (busy)
            showMessage(qsTr("PLEASE WAIT"),
                        qsTr("Please finish or cancel the case file operation before closing Sablonet."))
        return busy
    }

    function doClose() {
        if (refuseWhileBusy())
            return
        visibility = Window.Minimized
        canClose = true
        controller.endSession()
    }

    function requestRemaximizeForCurrentScreen() {
        if (screenRemaximizeInProgress || visibility !== Window.Maximized)
            return
        screenRemaximizeRequest.restart()
    }

    function remaximizeForCurrentScreen() {
        if (screenRemaximizeInProgress || visibility !== Window.Maximized)
            return
        screenRemaximizeInProgress = true
        const target = screen ? screen : Qt.application.screens[0]
        showNormal()
        if (target) {
            x = target.virtualX
            y = target.virtualY
            width = Math.max(minimumWidth, Math.min(width, target.width))
            height = Math.max(minimumHeight, Math.min(height, target.height))
        }
        screenRemaximizeApply.restart()
    }

    function trackModalPopup(popup) {
        if (!popup)
            return
        modalPopupCount += 1
        popup.closed.connect(function () {
            modalPopupCount = Math.max(0, modalPopupCount - 1)
        })
    }

    // A popup of the window's own: made from its document with the window as
    // parent, destroyed when it closes, counted when asked. Null when the
    // document could not be made.
    function createPopup(document, properties, counted) {
        const component = Qt.createComponent(document)
        if (component.status !== Component.Ready) {
            console.error("Could not create", document + ":", component.errorString())
            return null
        }
        const popup = component.createObject(quillonWindow, properties)
        if (!popup)
            return null
        popup.closed.connect(function () { popup.destroy() })
        if (counted)
            trackModalPopup(popup)
        return popup
    }

    function showMessage(title, str) {
        const message = createPopup("qrc:/Confirmation.qml",
                                    {objectName: "messagePopup", errorTitle: String(title),
                                     errorDescription: String(str)}, true)
        if (message)
            message.open()
    }

    function showError() {
        if (!controller.importError)
            return
        showMessage(controller.importErrorTitle, controller.importError)
    }

    function showSuccess() {
        showMessage(qsTr("Import Successful"), qsTr("Case Successfully Imported"))
    }

    function doImport(file) {
        if (!controller.selectImportCase(String(file))) {
            showError()
            return
        }
        if (controller.importNeedPassword)
            askImportPassword()
        else
            showSuccess()
    }

    // One fresh prompt per request; CANCEL ends the use without a call. The
    // prompt is returned (null when it could not be made) for openers that
    // must know when it has closed.
    function askPassword(confirmed) {
        const prompt = createPopup("qrc:/CaseImportForm.qml", {objectName: "passwordForm"}, true)
        if (!prompt)
            return null
        prompt.onOk.connect(function () { confirmed(prompt.password) })
        prompt.open()
        return prompt
    }

    function askImportPassword() {
        askPassword(function (password) {
            if (!controller.importCase(password))
                showError()
            else if (controller.importNeedPassword)
                askImportPassword()
            else
                showSuccess()
        })
    }

    function askDownloadPassword(dir) {
        const target = String(dir)
        askPassword(function (password) { controller.downloadAcquisition(target, password) })
    }

    function askEvidenceDownloadPassword(destination, evidenceId) {
        const target = String(destination)
        const id = String(evidenceId)
        askPassword(function (password) { controller.downloadEvidence(target, password, id) })
    }

    function askOpenPassword() {
        askPassword(function (password) {
            controller.status = qsTr("Preparing Acquisition Review")
            openReviewSpinner()
            controller.openAcuisition(password)
        })
    }

    function showReview(caseId, acquisitionId) {
        const caseText = caseId ? String(caseId) : ""
        const acquisitionText = acquisitionId ? String(acquisitionId) : ""
        if (!caseText || !acquisitionText)
            return
        if (modalPopupCount > 0) {
            pendingReviewPrompt = true
            pendingReviewCaseId = caseText
            pendingReviewAcquisitionId = acquisitionText
            return
        }
        pendingReviewPrompt = false
        pendingReviewCaseId = ""
        pendingReviewAcquisitionId = ""
        const prompt = createPopup("qrc:/Confirmation2.qml", {
            objectName: "reviewOffer",
            width: 500,
            height: 230,
            cancelTitle: "Review Later",
            okTitle: "Review Now",
            textAlign: Text.AlignJustify,
            confirmationTitle: qsTr("Review required before use"),
            confirmationText: qsTr("This acquisition may contain unexpected issues (e.g., playback or capture anomalies). Please review the acquisition outputs before using them externally or presenting them to a judge.")
        }, true)
        if (!prompt)
            return
        prompt.ok.connect(function () {
            controller.status = qsTr("Preparing Acquisition Review")
            openReviewSpinner()
            controller.openAcquisitionById(caseText, acquisitionText)
        })
        prompt.open()
    }

    function showPendingReviewPrompt() {
        if (pendingReviewPrompt && modalPopupCount === 0)
            showReview(pendingReviewCaseId, pendingReviewAcquisitionId)
    }

    function showBatchGui(prompt) {
        const batch = createPopup("qrc:/Batch.qml",
                                  {objectName: "batchPopup", confirmationText: String(prompt)},
                                  true)
        if (batch)
            batch.open()
    }

    function showAcquisitionWarnings(title, str) {
        const component = Qt.createComponent("qrc:/AcquisitionWarnings.qml")
        const warnings = component.status === Component.Ready
                       ? component.createObject(quillonWindow, {objectName: "acquisitionWarnings",
                                                                warningTitle: String(title),
                                                                warningText: String(str)})
                       : null
        if (!warnings) {
            console.error("Could not create acquisition warnings popup:", component.errorString())
            showMessage(title, str)
            return
        }
        warnings.closed.connect(function () { warnings.destroy() })
        trackModalPopup(warnings)
        warnings.open()
    }

    function openSpinner() {
        createSpinner(false)
    }

    function openReviewSpinner() {
        createSpinner(true)
    }

    // One spinner at a time: a spinner still open when another is asked for
    // would stay counted with nobody left to close it.
    function createSpinner(cancellable) {
        closeSpinner()
        const review = !!cancellable
        const made = createPopup("qrc:/Spinner.qml", {
            objectName: review ? "reviewSpinner" : "spinner",
            cancellable: review,
            reviewControl: review ? controller.reviewWindowControl : null
        }, true)
        if (!made)
            return
        if (review)
            made.cancelRequested.connect(function () { controller.cancelOpenAcquisition() })
        made.closed.connect(function () {
            if (spinner === made)
                spinner = null
        })
        spinner = made
        made.open()
    }

    function closeSpinner() {
        if (spinner && spinner.opened)
            spinner.close()
    }

    function disableSpinnerCancel() {
        if (spinner)
            spinner.cancellable = false
    }

    function closeSelectedCase() {
        const selected = controller.selectedCase
        if (!selected)
            return
        const form = createPopup("qrc:/CaseClosure.qml", {objectName: "caseClosure"}, true)
        if (!form)
            return
        form.getCase().internalId = selected.internalId
        form.getCase().internalName = selected.internalName
        form.onOk.connect(function () {
            controller.selectedCase.doOnlineReports = form.getCase().doOnlineReports
            controller.status = qsTr("Closing Case")
            openSpinner()
            controller.closeCase(form.password, form.addViewer)
        })
        form.open()
    }

    function about() {
        about.visible = true
    }

    function settings() {
        const popup = createPopup("qrc:/AppSettings.qml", {objectName: "appSettings"}, true)
        if (popup)
            popup.open()
    }

    DropArea {
        id: dropArea
        objectName: "caseDropArea"
        anchors.fill: parent
        enabled: !quillonWindow.mainFormBlocked
                 && !(controller && controller.reviewCleanupInProgress)
                 && !(controller && controller.caseFiles && controller.caseFiles.busy)
        onEntered: drag => {
            drag.accepted = true
            drag.action = Qt.LinkAction
        }
        onDropped: drop => {
            drop.accept(Qt.LinkAction)
            quillonWindow.doImport(drop.urls)
        }
    }

    About {
        id: about
        objectName: "about"
        visible: false
    }

    // Declared for the support requests to come; no control shows it yet.
    SupportOptions {
        id: supportOptions
        objectName: "supportOptions"
        z: 20
        centerX: 85
        centerY: 0
    }

    Timer {
        id: screenRemaximizeRequest
        objectName: "screenRemaximizeRequest"
        interval: 120
        onTriggered: quillonWindow.remaximizeForCurrentScreen()
    }

    Timer {
        id: screenRemaximizeApply
        interval: 20
        onTriggered: {
            if (quillonWindow.visible)
                quillonWindow.showMaximized()
            quillonWindow.screenRemaximizeInProgress = false
        }
    }

    Rectangle {
        id: mainFrame
        objectName: "mainFrame"
        anchors.fill: parent
        anchors.margins: quillonWindow.frameMargin
        radius: quillonWindow.frameMargin > 0 ? 14 : 0
        color: "#06111F"
        clip: true
        border.width: 1
        border.color: "#315783"
        enabled: !quillonWindow.mainFormBlocked
        layer.enabled: quillonWindow.frameMargin > 0
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: mainFrame.width
                height: mainFrame.height
                radius: mainFrame.radius
            }
        }

        CornerGlowBackground {
            anchors.fill: parent
            strength: 0.95
        }

        ColumnLayout {
            id: grid
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.minimumHeight: quillonWindow.headerPanelHeight
                Layout.maximumHeight: quillonWindow.headerPanelHeight
                spacing: 0

                WindowControls {
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 28
                    Layout.leftMargin: 8
                    Layout.alignment: Qt.AlignVCenter
                    targetWindow: quillonWindow
                    closeToolTipText: qsTr("Close Sablonet")
                }

                Item {
                    id: titleDragArea
                    objectName: "titleDragArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    QuillonText {
                        objectName: "windowTitle"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        text: quillonWindow.title
                        textFormat: Text.PlainText
                        color: "#EAF2FF"
                        font.pointSize: 10
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        onPressed: quillonWindow.startSystemMove()
                        onDoubleClicked: {
                            if (quillonWindow.visibility === Window.Maximized)
                                quillonWindow.showNormal()
                            else
                                quillonWindow.showMaximized()
                        }
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.rightMargin: 10
                    spacing: 2

                    RowLayout {
                        spacing: 0
                        QuillonText {
                            text: qsTr("User Name:") + " "
                            color: Style.whiteTextColor
                        }
                        QuillonText {
                            objectName: "userNameText"
                            textFormat: Text.PlainText
                            text: quillonWindow.sessionInfo
                                  ? quillonWindow.sessionInfo.userName + " "
                                    + quillonWindow.sessionInfo.userSurname
                                  : ""
                            color: Style.whiteTextColor
                        }
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        spacing: 0
                        QuillonText {
                            text: qsTr("SYSTEM TIME:") + " "
                            color: Style.whiteTextColor
                        }
                        QuillonText {
                            objectName: "systemTimeText"
                            text: quillonWindow.systemTimeText
                            color: Style.whiteTextColor
                        }
                    }
                }

                Timer {
                    interval: 1000
                    repeat: true
                    running: true
                    onTriggered: quillonWindow.systemTimeText =
                                 typeof configuration !== "undefined" && configuration
                                 ? configuration.formatDisplayTime(new Date()) : ""
                }
            }

            // The pages take whatever height the title bar leaves.
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 0
                Layout.preferredHeight: 0
                spacing: 0

                Rectangle {
                    Layout.fillHeight: true
                    Layout.preferredWidth: quillonWindow.controlPanelWidth
                    color: "transparent"
                    ControlWelcome {}
                }

                StackLayout {
                    id: page
                    objectName: "page"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    currentIndex: 0

                    CaseManager {
                        objectName: "caseManager"
                    }
                    Support {
                        id: support
                        objectName: "support"
                    }
                }
            }
        }
    }

    FramelessResizeArea {
        anchors.fill: parent
        z: 10000
        targetWindow: quillonWindow
        edgeSize: 7
    }
}
