import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

// The explorer view over pages of the test's own site, and the selection
// through which a view's transaction rows share one open preview.
Rectangle {
    id: root
    width: 760
    height: 580
    color: "#10233C"

    Component {
        id: explorerComponent
        QuillonUi.Bchain {
            x: 20
            y: 20
            width: 720
            height: 540
        }
    }

    Component {
        id: selectionComponent
        QuillonUi.BlockchainPreviewSelection {}
    }

    // A transaction row's preview as the rows hold one: open while current.
    Component {
        id: previewComponent
        Item {
            property var selection: null
            readonly property bool open: selection !== null && selection.current === this
        }
    }

    // A page view, until it is deleted.
    property QtObject watchedView: null

    ThemeCase {
        name: "BlockchainExplorer"

        function test_selection_data() {
            return [
                {tag: "a preview made current", steps: ["first"],
                 current: "first", visible: true},
                {tag: "another made current", steps: ["first", "second"],
                 current: "second", visible: true},
                {tag: "visible set false", steps: ["first", "hide"],
                 current: "", visible: false},
                {tag: "current set null", steps: ["first", "none"],
                 current: "", visible: false},
                {tag: "visible set true opens nothing", steps: ["show"],
                 current: "", visible: true},
                {tag: "marked visible, then a preview closed", steps: ["show", "first", "none"],
                 current: "", visible: false}
            ]
        }

        function test_selection(data) {
            const selection = createTemporaryObject(selectionComponent, root)
            const previews = {
                first: createTemporaryObject(previewComponent, root, {selection: selection}),
                second: createTemporaryObject(previewComponent, root, {selection: selection})
            }
            const steps = {
                first: () => selection.current = previews.first,
                second: () => selection.current = previews.second,
                none: () => selection.current = null,
                hide: () => selection.visible = false,
                show: () => selection.visible = true
            }
            compare(selection.current, null)
            compare(selection.visible, false)
            for (const step of data.steps)
                steps[step]()
            compare(selection.current, data.current === "" ? null : previews[data.current])
            compare(selection.visible, data.visible)
            compare(previews.first.open, data.current === "first")
            compare(previews.second.open, data.current === "second")
        }

        // Previews load the explorer view beside the selection's own document.
        function test_viewerSource() {
            const selection = createTemporaryObject(selectionComponent, root)
            compare(selection.viewerSource.toString(), Qt.resolvedUrl("qrc:/Bchain.qml").toString())
            const component = Qt.createComponent(selection.viewerSource)
            compare(component.status, Component.Ready, component.errorString())
        }

        function show(address) {
            const explorer = createTemporaryObject(explorerComponent, root, {url: address})
            verify(explorer)
            const view = findChild(explorer, "bchainView")
            verify(view)
            return {explorer: explorer, view: view, field: findChild(explorer, "bchainAddress")}
        }

        function settled(view, title) {
            tryVerify(() => !view.loading && view.title === title, 60000,
                      "the page titled " + title + " (now " + view.title + ")")
        }

        // The window once the view draws the page, white with its black text
        // at the top left (frames come after the load ends), or once the frame
        // shows no page at all.
        function pageGrab(view, shown) {
            let image
            tryVerify(() => {
                image = grabScene()
                const text = nearestColour(image, view, Qt.rect(8, 4, 40, 12), "#000000")
                const centre = pixelAt(image, view, view.width / 2, view.height / 2)
                return shown ? centre.r > 0.9 && text.difference < 128
                             : Qt.colorEqual(centre, "#071426")
            }, 60000, shown ? "the page drawn" : "no page drawn")
            return image
        }

        function pageDrawn(view) {
            tryVerify(() => pixelAt(grabScene(), view, view.width / 2, view.height / 2).r > 0.9,
                      60000, "the page drawn")
        }

        function test_addressFollowsPage_data() {
            return [
                {tag: "redirect", address: "/moved/ID-3", title: "moved receipt",
                 follow: false, shown: "/tx/ID-3"},
                {tag: "followed link", address: "/tx/ID-1", title: "second receipt",
                 follow: true, shown: "/tx/ID-2"}
            ]
        }

        function test_addressFollowsPage(data) {
            const shown = show(explorerSite.url(data.address))
            if (data.follow) {
                settled(shown.view, "first receipt")
                // The load ends before the first frame; a click before it
                // reaches no link.
                pageDrawn(shown.view)
                mouseClick(shown.view, shown.view.width / 2, shown.view.height / 2)
            }
            settled(shown.view, data.title)
            const page = explorerSite.url(data.shown)
            compare(shown.view.url.toString(), page)
            tryCompare(shown.field, "text", page)
            compare(shown.explorer.url.toString(), page)
            keep(pageGrab(shown.view, true), "explorer-" + data.tag.replace(" ", "-") + ".png")
        }

        function test_emptyAddress() {
            const shown = show(explorerSite.url("/tx/ID-2"))
            settled(shown.view, "second receipt")
            shown.explorer.url = ""
            tryVerify(() => shown.view.url.toString() === "about:blank" && !shown.view.loading,
                      60000)
            compare(shown.field.text, "")
            compare(shown.explorer.url.toString(), "")
            keep(pageGrab(shown.view, false), "explorer-empty.png")
        }

        // The white page stops short of the frame's rounded corners.
        function test_roundedCorners() {
            const shown = show(explorerSite.url("/tx/ID-2"))
            settled(shown.view, "second receipt")
            const view = shown.view
            const right = view.width - 1
            const bottom = view.height - 1
            const image = pageGrab(view, true)
            keep(image, "explorer-rounded-corners.png")
            // Outside the rounded edge: the background or the frame, never the page.
            for (const corner of [[0, 0], [right, 0], [0, bottom], [right, bottom]]) {
                const colour = pixelAt(image, view, corner[0], corner[1])
                verify(colour.r < 0.3 && colour.g < 0.3 && colour.b < 0.3,
                       "corner (" + corner + ") is " + colour)
            }
            // The page's text stands at the top left.
            for (const inside of [[right - 7, 7], [7, bottom - 7], [right - 7, bottom - 7]])
                expectPixel(image, view, inside[0], inside[1], "#ffffff", "page")
        }

        // Receipts travel in imported cases: what is not a plain web address
        // is shown as text and never handed to the page.
        function test_outsideWebNotNavigated_data() {
            const page = explorerSite.url("/tx/ID-1")
            return [
                {tag: "file", address: "file:///etc/passwd"},
                {tag: "javascript", address: "javascript:document.title='ran'"},
                {tag: "user information", address: page.replace("://", "://explorer@")},
                {tag: "user and password", address: page.replace("://", "://explorer:secret@")}
            ]
        }

        function test_outsideWebNotNavigated(data) {
            const shown = show(explorerSite.url("/tx/ID-2"))
            settled(shown.view, "second receipt")
            explorerSite.clearRequests()
            shown.explorer.url = data.address
            tryVerify(() => shown.view.url.toString() === "about:blank" && !shown.view.loading,
                      60000)
            compare(shown.field.text, data.address)
            verify(shown.view.title !== "ran")
            compare(explorerSite.requestCount, 0)
            keep(pageGrab(shown.view, false), "explorer-not-loaded-" + data.tag.replace(/ /g, "-") + ".png")
        }

        // A hidden explorer holds no page view; shown again, it makes a new
        // one that shows its page.
        function test_hiddenHoldsNoView() {
            const shown = show(explorerSite.url("/tx/ID-2"))
            settled(shown.view, "second receipt")
            root.watchedView = shown.view
            shown.explorer.visible = false
            tryVerify(() => root.watchedView === null, 60000, "the hidden explorer's view deleted")
            compare(findChild(shown.explorer, "bchainView"), null)
            shown.explorer.visible = true
            const view = findChild(shown.explorer, "bchainView")
            verify(view)
            settled(view, "second receipt")
        }
    }
}
