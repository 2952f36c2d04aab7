// A web view of the review that asks the engine for one page at a time. The engine reports a
// single load at once: a page asked for while another still loads gets no load events of its
// own, so a refused or missing file would go unsaid, the last page would stay on show and the
// new one never count as loaded. A page asked for meanwhile waits; the load under way is
// stopped once it has begun, and the latest page asked for follows its end.
import QtQuick
import QtWebEngine
import Sablonet.ReviewWeb

WebEngineView {
    id: view

    // The page that follows the load under way: {url} or {html}; null when none waits.
    property var nextPage: null
    // A page was given to the engine and the end of its load has not been reported yet.
    property bool pageRequested: false

    // The end of the load of the latest page asked for, with no other waiting.
    signal pageLoadEnded(var loadingInfo)

    function show(address) {
        requestPage({url: String(address)})
    }

    function showHtml(html) {
        requestPage({html: String(html)})
    }

    function requestPage(page) {
        nextPage = page
        if (!pageRequested)
            showNextPage()
        else if (loading)
            stop()
    }

    function showNextPage() {
        const page = nextPage
        nextPage = null
        if (!page)
            return
        pageRequested = true
        if (page.html !== undefined)
            loadHtml(page.html, "")
        else
            url = page.url
    }

    profile: ReviewWebProfile {}
    // A navigation still under way when its QML goes crashes the engine.
    Component.onDestruction: stop()
    onLoadingChanged: (loadingInfo) => {
        if (loadingInfo.status === WebEngineView.LoadStartedStatus) {
            if (nextPage)
                stop()
            return
        }
        pageRequested = false
        if (nextPage)
            showNextPage()
        else
            pageLoadEnded(loadingInfo)
    }
}
