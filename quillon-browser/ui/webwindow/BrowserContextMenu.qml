// The page's right-click menu: the view's own web actions, and the two scroll-only runs.
import QtQuick
import QtQuick.Controls
import QtWebEngine

XAPTMenu {
    id: menu

    property var view: null
    property var contextMenuRequest: null

    function webAction(action) {
        return view ? view.action(action) : null
    }
    function actionEnabled(action) {
        const found = webAction(action)
        return found !== null && found.enabled
    }
    function triggerAction(action) {
        const found = webAction(action)
        if (found)
            found.trigger()
    }
    function hasLink() {
        return contextMenuRequest !== null && contextMenuRequest.linkUrl.toString() !== ""
    }
    function hasImage() {
        return contextMenuRequest !== null
               && contextMenuRequest.mediaType !== ContextMenuRequest.MediaTypeNone
    }

    // The options of a scroll over the whole page, then the run once they are accepted.
    function scrollPage() {
        const captureView = view
        const component = Qt.createComponent("qrc:/PageShotOptions.qml")
        if (component.status !== Component.Ready) {
            console.warn("Scroll options unavailable:", component.errorString())
            return
        }
        const options = component.createObject(window, {
            commentEnabled: quillon.vevovovir.canExpandComment(captureView.url.toString()),
            scrollDirectionEnabled: false,
            justScroll: true
        })
        let accepted = false
        let expand = false
        options.ok.connect(function(pageshot, source, chosenExpand, downlaod, scrollDir) {
            quillon.recordAutoscrollOptions(captureView, null, false, true, false, false,
                                            chosenExpand, false, 0)
            expand = chosenExpand
            accepted = true
        })
        options.closed.connect(function() {
            options.destroy()
            if (accepted && captureView)
                quillon.justScroll(captureView, expand)
        })
        options.open()
    }

    function scrollElement() {
        if (typeof beginElementAutoscroll !== "function" || typeof doElementScroll !== "function")
            return
        const attempt = beginElementAutoscroll(3)
        if (typeof elementAutoscrollAttempt !== "undefined")
            elementAutoscrollAttempt = attempt
        if (typeof traceElementStage === "function")
            traceElementStage("context-entry", attempt, {})
        doElementScroll(true, attempt)
    }

    XAPTMenuItem {
        objectName: "contextBack"
        text: qsTr("Back")
        enabled: menu.actionEnabled(WebEngineView.Back)
        onTriggered: menu.triggerAction(WebEngineView.Back)
    }
    XAPTMenuItem {
        objectName: "contextForward"
        text: qsTr("Forward")
        enabled: menu.actionEnabled(WebEngineView.Forward)
        onTriggered: menu.triggerAction(WebEngineView.Forward)
    }
    XAPTMenuItem {
        objectName: "contextReload"
        text: qsTr("Reload")
        enabled: menu.actionEnabled(WebEngineView.Reload)
        onTriggered: menu.triggerAction(WebEngineView.Reload)
    }
    XAPTMenuSeparator {}
    XAPTMenuItem {
        objectName: "contextOpenLinkInNewTab"
        text: qsTr("Open Link in New Tab")
        visible: menu.hasLink()
        enabled: menu.hasLink() && menu.actionEnabled(WebEngineView.OpenLinkInNewTab)
        onTriggered: menu.triggerAction(WebEngineView.OpenLinkInNewTab)
    }
    XAPTMenuItem {
        objectName: "contextCopyLinkUrl"
        text: qsTr("Copy Link URL")
        visible: menu.hasLink()
        enabled: menu.hasLink() && menu.actionEnabled(WebEngineView.CopyLinkToClipboard)
        onTriggered: menu.triggerAction(WebEngineView.CopyLinkToClipboard)
    }
    XAPTMenuSeparator {
        visible: menu.hasLink()
    }
    XAPTMenuItem {
        objectName: "contextCopy"
        text: qsTr("Copy")
        enabled: menu.actionEnabled(WebEngineView.Copy)
        onTriggered: menu.triggerAction(WebEngineView.Copy)
    }
    XAPTMenuItem {
        objectName: "contextPaste"
        text: qsTr("Paste")
        enabled: menu.actionEnabled(WebEngineView.Paste)
        onTriggered: menu.triggerAction(WebEngineView.Paste)
    }
    XAPTMenuSeparator {
        visible: menu.hasImage()
    }
    XAPTMenuItem {
        objectName: "contextCopyImage"
        text: qsTr("Copy Image")
        visible: menu.hasImage()
        enabled: menu.hasImage() && menu.actionEnabled(WebEngineView.CopyImageToClipboard)
        onTriggered: menu.triggerAction(WebEngineView.CopyImageToClipboard)
    }
    XAPTMenuItem {
        objectName: "contextCopyImageUrl"
        text: qsTr("Copy Image URL")
        visible: menu.hasImage()
        enabled: menu.hasImage() && menu.actionEnabled(WebEngineView.CopyImageUrlToClipboard)
        onTriggered: menu.triggerAction(WebEngineView.CopyImageUrlToClipboard)
    }
    XAPTMenuSeparator {}
    XAPTMenuItem {
        objectName: "contextScroll"
        text: qsTr("Scroll")
        onTriggered: menu.scrollPage()
    }
    XAPTMenuItem {
        objectName: "contextScrollElement"
        text: qsTr("Scroll Element")
        onTriggered: menu.scrollElement()
    }
}
