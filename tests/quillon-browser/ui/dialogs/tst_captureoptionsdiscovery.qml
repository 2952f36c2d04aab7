import QtQuick
import QtTest
import ThemeTesting
import "data"
import "qrc:/ScrollableDiscovery.js" as ScrollableDiscovery

// Each opening of the capture menu scans the page of the left tab: real pages in real web
// views, the capture engine's scan scripts run in world 42.
Rectangle {
    id: root
    width: 1000
    height: 640
    color: "#071426"

    CaptureOptionsHost {
        id: host
    }

    // Stands in for the engine's getters where a case needs a broken one; the others answer
    // with the engine's own scripts.
    QtObject {
        id: brokenEngine

        property string probe: ""
        property string raw: ""
        property string filter: ""
        property bool throwing: false

        function answer(own, text) {
            if (throwing)
                throw new Error("the getter broke")
            return text !== "" ? text : own
        }
        function getFacebookModalContextScript() {
            return answer(captureSite.vevovovir.getFacebookModalContextScript(), probe)
        }
        function getDivsScript() {
            return answer(captureSite.vevovovir.getDivsScript(), raw)
        }
        function getScrollableDivFilterScript() {
            return answer(captureSite.vevovovir.getScrollableDivFilterScript(), filter)
        }
    }

    ThemeCase {
        id: testCase
        name: "CaptureOptionsDiscovery"

        readonly property var menu: host.menu

        function initTestCase() {
            compare(captureSite.error, "")
        }

        function init() {
            host.stages = []
            host.quillon.vevovovir = captureSite.vevovovir
            brokenEngine.probe = ""
            brokenEngine.raw = ""
            brokenEngine.filter = ""
            brokenEngine.throwing = false
        }

        function cleanup() {
            menu.visible = false
            host.browser.closeTabs()
            host.splitBrowser.closeTabs()
        }

        function page(where) {
            return where.host ? captureSite.platformUrl(where.host, where.path)
                              : captureSite.pageUrl(where.path)
        }

        function openLoaded(side, url) {
            const tab = side.openTab(url)
            tryCompare(tab, "loadedUrl", url, 20000, "loaded " + url)
            return tab
        }

        // Until the tab's renderer has answered everything asked of it in world 42 before.
        function drain(view) {
            let answered = false
            view.runJavaScript("0", 42, () => { answered = true })
            tryVerify(() => answered, 20000, "the page answers")
        }

        function settled() {
            tryCompare(menu, "discoveryPending", false, 20000, "the discovery settles")
        }

        function test_outcome_data() {
            return [
                { tag: "no tab", path: null, recommendation: "neutral", element: false,
                  modal: false },
                { tag: "no address", path: "", recommendation: "neutral", element: false,
                  modal: false },
                { tag: "no element left", path: "/no-element.html", recommendation: "page",
                  element: false, modal: false, stages: ["scan-raw", "scan-filtered"] },
                { tag: "element in a fixed full-screen overlay", path: "/overlay.html",
                  recommendation: "element", element: true, modal: false },
                { tag: "page overflowing by 149 px", path: "/overflow.html#149",
                  recommendation: "element", element: true, modal: false },
                { tag: "page overflowing by 150 px", path: "/overflow.html#150",
                  recommendation: "neutral", element: true, modal: false },
                { tag: "facebook with an open modal", host: "www.facebook.com",
                  path: "/modal.html", recommendation: "element", element: true, modal: true,
                  noScan: true },
                { tag: "instagram without a modal", host: "www.instagram.com",
                  path: "/overflow.html#150", recommendation: "neutral", element: true,
                  modal: false },
                { tag: "modal page elsewhere", path: "/modal.html", recommendation: "element",
                  element: true, modal: false },
                { tag: "probe answers malformed JSON", host: "www.facebook.com",
                  path: "/modal.html", broken: { probe: "'{\"active\":'" },
                  recommendation: "neutral", element: false, modal: false, noScan: true },
                { tag: "raw scan throws in the page", path: "/overlay.html",
                  broken: { raw: "throw new Error('scan broke');" },
                  recommendation: "neutral", element: false, modal: false },
                { tag: "filter answers a malformed element", path: "/overlay.html",
                  broken: { filter: "retDivs = [{ index: 4, className: '' }];" },
                  recommendation: "neutral", element: false, modal: false },
                { tag: "getter throws", path: "/overlay.html", broken: { throwing: true },
                  recommendation: "neutral", element: false, modal: false, noScan: true },
            ]
        }

        function test_outcome(data) {
            if (data.path !== null) {
                const url = data.path === "" ? "" : page(data)
                if (url === "")
                    host.browser.openTab("")
                else
                    openLoaded(host.browser, url)
            }
            if (data.broken) {
                for (const key in data.broken)
                    brokenEngine[key] = data.broken[key]
                host.quillon.vevovovir = brokenEngine
            }
            const before = menu.discoveryGeneration
            menu.visible = true
            compare(menu.discoveryGeneration, before + 2, "opening raises the generation by 2")
            settled()
            compare(menu.autoScrollRecommendation, data.recommendation)
            compare(menu.elementAvailable, data.element)
            compare(menu.facebookModalDetected, data.modal)
            const stages = host.stageNames()
            compare(stages[0], "menu-opened")
            if (data.noScan)
                verify(stages.indexOf("scan-raw") < 0, "no scan ran")
            for (const stage of data.stages || [])
                verify(stages.indexOf(stage) > 0, stage + " traced")
            const image = grabScene()
            keep(image, "captureoptions-discovery-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
            menu.visible = false
            compare(menu.discoveryGeneration, before + 3, "closing raises it by 1")
            compare(menu.autoScrollRecommendation, "neutral")
        }

        function test_scanStagesInOrder() {
            openLoaded(host.browser, page({ path: "/overlay.html" }))
            menu.visible = true
            settled()
            const entry = findChild(menu, "captureElementMouse")
            mouseMove(entry, 60, 25)
            mouseClick(entry, 60, 25)
            const stages = host.stageNames()
            const order = ["menu-opened", "scan-raw", "scan-summary", "scan-filtered",
                           "menu-click", "menu-closed"]
            let at = -1
            for (const stage of order) {
                const next = stages.indexOf(stage, at + 1)
                verify(next > at, stage + " after the stages before it: " + stages)
                at = next
            }
            const summary = host.stages.find(record => record.stage === "scan-summary")
            compare(summary.state.phase, "raw")
            compare(summary.state.transportValid, true)
            compare(summary.state.diagnosticsValid, true)
            compare(summary.attempt, 0)
        }

        // The run's tab or its address changes before the page answers: the late answers are
        // dropped and the menu stays pending until it closes; reopened, it runs its own.
        function test_staleRunStaysPending_data() {
            return [
                { tag: "tab switch" },
                { tag: "navigation" },
            ]
        }

        function test_staleRunStaysPending(data) {
            const first = openLoaded(host.browser, page({ path: "/overlay.html" }))
            const second = data.tag === "tab switch"
                           ? openLoaded(host.browser, page({ path: "/no-element.html" }))
                           : first
            host.browser.current = 0
            menu.visible = true
            verify(menu.discoveryPending)
            const next = page({ path: "/no-element.html" })
            if (data.tag === "tab switch")
                host.browser.current = 1
            else
                first.webEngineView.url = next
            compare(String(host.browser.currentTab().url), next, "changed before any answer")
            drain(first.webEngineView)
            if (data.tag === "navigation")
                tryCompare(first, "loadedUrl", next, 20000)
            drain(second.webEngineView)
            verify(menu.discoveryPending, "still pending")
            compare(menu.autoScrollRecommendation, "neutral")
            verify(!findChild(menu, "captureElementMouse").enabled)
            verify(!findChild(menu, "capturePageMouse").enabled)
            keep(grabScene(), "captureoptions-discovery-stale-" + data.tag.replace(/ /g, "-")
                              + ".png")
            menu.visible = false
            verify(!menu.discoveryPending)
            menu.visible = true
            settled()
            compare(menu.autoScrollRecommendation, "page")
        }

        // The page script and the module name the same modal sites.
        function test_modalHostsAgree_data() {
            return [
                { tag: "facebook.com", host: "facebook.com", modal: true },
                { tag: "www.facebook.com", host: "www.facebook.com", modal: true },
                { tag: "m.instagram.com", host: "m.instagram.com", modal: true },
                { tag: "instagram.com", host: "instagram.com", modal: true },
                { tag: "www.tiktok.com", host: "www.tiktok.com", modal: false },
                { tag: "site-a.test", host: "site-a.test", modal: false },
                { tag: "127.0.0.1", host: null, modal: false },
            ]
        }

        function test_modalHostsAgree(data) {
            const tab = openLoaded(host.browser, page({ host: data.host, path: "/modal.html" }))
            let answer
            tab.webEngineView.runJavaScript(captureSite.vevovovir.getFacebookModalContextScript(),
                                            42, result => { answer = result })
            tryVerify(() => answer !== undefined, 20000)
            compare(ScrollableDiscovery.decodeFacebookModalContext(answer),
                    { active: data.modal }, "the page script")
            compare(ScrollableDiscovery.modalUrlState(String(tab.url)), data.modal, "the module")
        }
    }
}
