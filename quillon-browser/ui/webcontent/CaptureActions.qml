import QtQuick
import "EvidenceComment.js" as EvidenceComment

// The content's capture menu with the captures it runs: each asks for the
// evidence comment, records the action and hands the capture to the
// controller. inAction holds off every other capture while a flow of the
// content runs; from the controller's call on, its busy state does.
CaptureOptions {
    id: actions
    objectName: "captureOptions"

    property bool inAction: false
    property string pendingEvidenceComment: ""
    readonly property alias crawlTimer: crawlTimer

    function guardOpen() {
        return !quillon.isBusy && !inAction
    }

    // Asks for the comment, then runs the capture if nothing else took over
    // while the dialog was open.
    function guarded(capture) {
        if (!guardOpen())
            return
        askForEvidenceComment(function() {
            if (!guardOpen()) {
                setEvidenceComment("")
                return
            }
            capture()
        })
    }

    function screenshot() {
        guarded(function() {
            const right = window.secondaryCaptureView()
            quillon.userAction(qsTranslate("Container", "User pressed Screenshot"),
                               browser.currentTab(), right)
            quillon.screenshot(grid, browser.currentTab(), right || 0, -1)
        })
    }

    function manualScreenshot() {
        guarded(function() {
            const right = window.secondaryCaptureView()
            quillon.userAction(qsTranslate("Container", "User pressed Manual Screenshot"),
                               browser.currentTab(), right)
            rectangleSelector.selectionTargets = !config.isWeb ? []
                                               : right ? [browser.currentTab(), right]
                                                       : [browser.currentTab()]
            rectangleSelector.visible = true
        })
    }

    function pageshot() {
        guarded(function() {
            quillon.userAction("User pressed Pageshot", browser.currentTab(), window.rightView())
            quillon.pageshot(browser.currentTab(), window.rightView() || 0, grid, 2, false)
        })
    }

    function page() {
        pageAutoscroll.page()
    }

    function frame(entry) {
        elementAutoscroll.frame(entry)
    }

    function crawl() {
        crawlerFlow.start()
    }

    function setEvidenceComment(comment) {
        pendingEvidenceComment = EvidenceComment.clean(comment, 200)
        quillon.evidenceComment = pendingEvidenceComment
    }

    // abandonAction, when given, runs when the capture is given up for want of a comment.
    function askForEvidenceComment(continueAction, diagnosticAttempt, abandonAction) {
        const attempt = diagnosticAttempt || 0
        const abandon = function() {
            setEvidenceComment("")
            inAction = false
            if (abandonAction)
                abandonAction()
        }
        const trace = function(stage) {
            if (attempt !== 0)
                window.traceElementStage(stage, attempt, {})
        }
        if (!config.ask4Comment) {
            trace("comment-skipped")
            setEvidenceComment("")
            continueAction()
            return
        }
        const component = Qt.createComponent("qrc:/Comment.qml")
        if (component.status === Component.Error) {
            trace("comment-unavailable")
            console.warn("Cannot load the evidence comment dialog:", component.errorString())
            setEvidenceComment("")
            continueAction()
            return
        }
        const dialog = component.createObject(window)
        if (!dialog) {
            trace("comment-unavailable")
            abandon()
            return
        }
        let accepted = null
        dialog.ok.connect(function(comment, doNotAskAgain) {
            trace("comment-accepted")
            accepted = { comment: comment, doNotAskAgain: doNotAskAgain }
        })
        dialog.closed.connect(function() {
            if (!accepted)
                trace("comment-cancelled")
            dialog.destroy()
            if (!accepted) {
                abandon()
                return
            }
            setEvidenceComment(accepted.comment)
            if (accepted.doNotAskAgain)
                config.ask4Comment = false
            continueAction()
        })
        dialog.open()
        trace("comment-opened")
    }

    // No evidence was made: the reason in a message, the comment dropped.
    function captureFailed(message) {
        inAction = false
        setEvidenceComment("")
        window.showMessage(message)
    }

    onInActionChanged: window.traceElementStage("in-action-changed", window.diagnosticAttempt(),
                                         { inAction: inAction })
    onDoScreenshot: screenshot()
    onDoManualScreenshot: manualScreenshot()
    onDoPageshot: pageshot()
    onDoPage: page()
    onDoFrame: frame(1)
    onDoCrawl: crawl()

    // Started once the crawl knows what to press or to visit.
    Timer {
        id: crawlTimer
        objectName: "crawlerStartTimer"

        property var className
        property var text
        property var canceled

        interval: 100
        onTriggered: crawlerFlow.startCrawl(crawlTimer)
    }

    Connections {
        target: quillon
        function onPageCapturePreparationFailed(message) { actions.captureFailed(message) }
        function onVideoEvidenceFailed(message) { actions.captureFailed(message) }
    }
}
