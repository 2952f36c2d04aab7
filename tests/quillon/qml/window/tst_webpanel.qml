import QtQuick
import QtTest
import "qrc:/" as QuillonUi

// The web page panel as a screen declares it: hidden until shown, its margin
// following its size, a PDF in the built-in viewer, CLOSE hiding it with the
// page kept, and the default profile kept on disk in the controller's cache.
Rectangle {
    id: root
    width: 900
    height: 600
    color: "#06111F"

    QtObject {
        id: standInController
        property string cache: artifactDir + "/webpanel-profile"
    }

    Component {
        id: panelComponent
        QuillonUi.ConfirmationWeb {}
    }

    TestCase {
        name: "WebPanel"
        when: windowShown

        readonly property url endPage: Qt.resolvedUrl("data/webwindow/end.html")
        readonly property url pdfPage: Qt.resolvedUrl("data/webwindow/report.pdf")

        function init() {
            contextProperties.publish("controller", standInController)
        }

        function cleanup() {
            contextProperties.publish("controller", null)
        }

        function show(width, height) {
            const panel = createTemporaryObject(panelComponent, root,
                                                {width: width, height: height})
            verify(panel)
            panel.visible = true
            return panel
        }

        function loaded(view, page) {
            tryVerify(() => view.url.toString() === page.toString() && !view.loading
                      && view.loadProgress === 100, 20000)
        }

        function evaluate(view, expression) {
            let result
            let done = false
            view.runJavaScript(expression, value => { result = value; done = true })
            tryVerify(() => done, 10000)
            return result
        }

        function test_margin_data() {
            return [
                {tag: "520 x 360", width: 520, height: 360, margin: 0},
                {tag: "521 x 361", width: 521, height: 361, margin: 18},
                {tag: "wide but low", width: 800, height: 300, margin: 0},
                {tag: "800 x 500", width: 800, height: 500, margin: 18}
            ]
        }

        function test_margin(data) {
            const panel = show(data.width, data.height)
            const frame = findChild(panel, "webPanel")
            compare(frame.x, data.margin)
            compare(frame.width, data.width - 2 * data.margin)
            compare(panel.x, Math.round((root.width - data.width) / 2))
        }

        function test_pdfInTheViewer() {
            const panel = show(800, 500)
            const view = findChild(panel, "webPanelView")
            panel.url = pdfPage
            loaded(view, pdfPage)
            tryVerify(() => evaluate(view, "(document.querySelector('embed') || {}).type")
                      === "application/pdf", 10000)
            grabImage(root).save(artifactDir + "/webpanel-pdf.png")
        }

        function test_closeHidesAndKeepsThePage() {
            const panel = show(800, 500)
            const view = findChild(panel, "webPanelView")
            panel.url = endPage
            tryCompare(view, "title", "end", 20000)
            grabImage(root).save(artifactDir + "/webpanel-page.png")
            const close = findChild(panel, "webPanelClose")
            mouseClick(close)
            verify(!panel.visible)
            panel.visible = true
            compare(view.url, endPage)
            compare(evaluate(view, "document.title"), "end")
        }

        // Off the record no cookie would outlive the run.
        function test_profileKeptInTheCache() {
            const panel = show(800, 500)
            const profile = findChild(panel, "webPanelView").profile
            compare(profile.offTheRecord, false)
            verify(profile.storageName.length > 0)
            compare(profile.persistentStoragePath, standInController.cache)
            compare(profile.cachePath, standInController.cache)
            compare(profile.downloadPath, standInController.cache)
        }
    }
}
