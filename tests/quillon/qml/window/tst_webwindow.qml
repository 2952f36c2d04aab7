import QtQuick
import QtQuick.Window
import QtTest

// The hosted completion window over pages of the test's own: the loading
// page is fitted to the screen, any other page is left as it is, and a new
// end page address navigates.
TestCase {
    id: testCase
    name: "WebWindow"
    when: windowShown

    readonly property url loadingPage: Qt.resolvedUrl("data/webwindow/loading.html")
    readonly property url endPage: Qt.resolvedUrl("data/webwindow/end.html")
    property var shown: null

    QtObject {
        id: standInController
        property string loadingIntro: ""
        property string guideAcqendPage: ""
    }

    function cleanup() {
        if (shown)
            shown.destroy()
        shown = null
        contextProperties.publish("controller", null)
    }

    function open(loadingIntro, page) {
        standInController.loadingIntro = loadingIntro
        standInController.guideAcqendPage = page
        contextProperties.publish("controller", standInController)
        const component = Qt.createComponent("qrc:/WebWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        shown = component.createObject(null)
        verify(shown)
        return findChild(shown.contentItem, "cloudCompletionWebView")
    }

    function waitLoaded(view, page) {
        tryVerify(() => view.url.toString() === page.toString() && !view.loading
                  && view.loadProgress === 100, 20000)
    }

    // What the page's own world sees of the document.
    function evaluate(view, expression) {
        let result
        let done = false
        view.runJavaScript(expression, value => { result = value; done = true })
        tryVerify(() => done, 10000)
        return result
    }

    function fitted(view) {
        return evaluate(view, "document.getElementById('sablonet-loading-page-fit') !== null")
    }

    function test_pages_data() {
        return [
            {tag: "loading page", intro: loadingPage, page: loadingPage, fitted: true},
            {tag: "loading page with another query", intro: loadingPage,
             page: loadingPage + "?step=2#top", fitted: true},
            {tag: "end page", intro: loadingPage, page: endPage, fitted: false},
            {tag: "no loading address", intro: "", page: loadingPage, fitted: false},
            {tag: "unparsable loading address", intro: "not an address", page: loadingPage,
             fitted: false}
        ]
    }

    function test_pages(data) {
        const view = open(data.intro, data.page)
        verify(view)
        tryCompare(shown, "width", Screen.width)
        waitLoaded(view, data.page)
        compare(fitted(view), data.fitted)
        if (data.fitted) {
            // The picture is scaled into the window: nothing left to scroll.
            compare(evaluate(view, "document.documentElement.scrollHeight <= window.innerHeight"),
                    true)
            compare(evaluate(view, "getComputedStyle(document.querySelector('img')).objectFit"),
                    "contain")
        }
        grabImage(shown.contentItem).save(artifactDir + "/webwindow-"
                                          + data.tag.replace(/ /g, "-") + ".png")
    }

    // The loading page shows first, then the end page once it is known.
    function test_newEndPageNavigates() {
        const view = open(loadingPage, loadingPage)
        waitLoaded(view, loadingPage)
        verify(fitted(view))
        standInController.guideAcqendPage = endPage
        tryCompare(view, "title", "end", 20000)
        waitLoaded(view, endPage)
        verify(!fitted(view))
    }

    // Quotes and a closing tag in the address stay inside the script's string.
    function test_addressCannotBreakOutOfTheScript() {
        const hostile = loadingPage + "?a=\");document.title='taken';(\"</script>"
        const view = open(hostile, loadingPage)
        waitLoaded(view, loadingPage)
        compare(evaluate(view, "document.title"), "loading")
    }
}
