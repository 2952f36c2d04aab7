import QtQuick
import QtQuick.Window
import QtWebEngine

// The hosted session's completion window: the whole screen, first the
// configured loading page, then the acquisition's end page once the
// controller points guideAcqendPage at it.
Window {
    id: window

    readonly property url loadingPageUrl: typeof controller !== "undefined" && controller
                                          ? controller.loadingIntro : ""
    readonly property url pageUrl: typeof controller !== "undefined" && controller
                                   ? controller.guideAcqendPage : ""

    // Fits the loading page alone to the screen; the address is embedded as
    // a JSON literal, so no text of it can end the string and run as code.
    function fitScript(address) {
        return "(function () {\n"
            + "  var address = " + JSON.stringify(String(address)) + ";\n"
            + "  if (!address) return;\n"
            + "  var target;\n"
            + "  try { target = new URL(address); } catch (e) { return; }\n"
            + "  if (location.origin !== target.origin || location.pathname !== target.pathname) return;\n"
            + "  var style = document.createElement('style');\n"
            + "  style.id = 'sablonet-loading-page-fit';\n"
            + "  style.textContent = 'html, body, body > div { box-sizing: border-box !important;"
            + " width: 100% !important; height: 100% !important; min-width: 0 !important;"
            + " min-height: 0 !important; max-width: 100% !important; max-height: 100% !important;"
            + " margin: 0 !important; padding: 0 !important; overflow: hidden !important; }"
            + " body, body > div { display: flex !important; align-items: center !important;"
            + " justify-content: center !important; }"
            + " video, img { display: block !important; width: 100% !important;"
            + " height: 100% !important; max-width: 100% !important; max-height: 100% !important;"
            + " object-fit: contain !important; }';\n"
            + "  (document.head || document.documentElement).appendChild(style);\n"
            + "})();\n"
    }

    // The screen's size too: without a window manager full screen alone
    // leaves the window at no size.
    width: Screen.width
    height: Screen.height
    visibility: Window.FullScreen
    visible: true
    color: "#06111F"

    WebEngineView {
        id: webView
        objectName: "cloudCompletionWebView"
        anchors.fill: parent
        url: window.pageUrl

        Component.onCompleted: {
            const script = WebEngine.script()
            script.name = "sablonet-loading-page-fit"
            script.injectionPoint = WebEngineScript.DocumentReady
            script.worldId = WebEngineScript.ApplicationWorld
            script.runsOnSubFrames = false
            script.sourceCode = window.fitScript(window.loadingPageUrl)
            userScripts.insert(script)
        }
    }
}
