import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

// The timestamp dialog over entries of the real case files model, their
// transactions naming pages of the test's own explorer site, shown in the
// real web engine.
Rectangle {
    id: root
    width: 1100
    height: 800
    color: "#071426"

    // What the window behind the dialog receives.
    MouseArea {
        id: behind
        anchors.fill: parent
        property int presses: 0
        onPressed: ++presses
    }

    Component {
        id: dialogComponent
        QuillonUi.CaseFileTimestampDialog {}
    }

    // Guarded references, emptied when their object is destroyed.
    QtObject {
        id: watch
        property Item explorer: null
        property Item page: null
    }

    SignalSpy {
        id: addressSpy
        signalName: "explorerUrlChanged"
    }

    SignalSpy {
        id: copySpy
        signalName: "copyRequested"
    }

    ThemeCase {
        name: "CaseFileTimestampDialog"

        property var dialog: null
        readonly property string longName: "mailbox export ".repeat(10) + "end.eml"

        function init() {
            root.width = 1100
            root.height = 800
            tryCompare(root.Overlay.overlay, "height", 800)
            behind.presses = 0
            dialog = createTemporaryObject(dialogComponent, root)
            verify(dialog)
            copySpy.target = dialog
            copySpy.clear()
        }

        function entry(fileName) {
            for (const file of stampedFiles.model.files)
                if (file.fileName === fileName)
                    return file
            fail("no attached file " + fileName)
        }

        function part(objectName) {
            const found = findChild(dialog.contentItem, objectName)
            verify(found, objectName)
            return found
        }

        function collect(item, accept, found) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (accept(child))
                    found.push(child)
                collect(child, accept, found)
            }
            return found
        }

        // The block's View and Copy actions, in row order: View by what the
        // investigator reads on it or in its tip.
        function viewButtons() {
            return collect(part("caseFileTimestampBlockchain"),
                           item => item.visible && item.clicked !== undefined
                                   && (item.text === "View" || item.toolTipText === "View"), [])
        }
        function copyButtons() {
            return collect(part("caseFileTimestampBlockchain"),
                           item => item.visible && item.objectName === "caseFileTransactionCopy", [])
        }

        function click(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        // Opened and laid out, so that the actions stand where they are drawn.
        function show(fileName) {
            dialog.showFile(entry(fileName))
            tryCompare(dialog, "opened", true)
            grabScene()
        }

        function explorerPage(title) {
            const explorer = part("caseFileTimestampExplorer")
            tryVerify(() => explorer.status === Loader.Ready)
            const view = findChild(explorer.item, "bchainView")
            verify(view)
            tryVerify(() => !view.loading && view.title === title, 20000,
                      "the page titled " + title + " (now " + view.title + " at " + view.url + ", "
                      + explorerSite.requestCount + " requests, " + view.width + "x" + view.height + ")")
            return view
        }

        function grabWithPage(view, fileName) {
            // Frames of the page come after its load ends.
            let image
            tryVerify(() => {
                image = grabScene()
                return pixelAt(image, view, view.width / 2, view.height / 2).r > 0.9
            }, 20000, "the page drawn")
            keep(image, fileName)
            return image
        }

        function test_showsEntry_data() {
            return [
                {tag: "stamped", file: "report &amp; notes.pdf", name: "report &amp; notes.pdf",
                 status: "Blockchain timestamp", views: 2},
                {tag: "unsafe addresses", file: "unsafe.txt", name: "unsafe.txt",
                 status: "Blockchain timestamp", views: 3},
                {tag: "refused receipt", file: "other-hash.txt", name: "other-hash.txt",
                 status: "Blockchain timestamp unavailable", views: 0},
                {tag: "long name", file: longName, name: longName,
                 status: "Blockchain timestamp unavailable", views: 0, lines: 2},
                {tag: "no receipt map", record: {fileName: "bare.txt"}, name: "bare.txt",
                 status: "Not timestamped", views: 0},
                {tag: "no name", record: {}, name: "", status: "Not timestamped", views: 0}
            ]
        }

        // The name as plain text, the block in its table layout, no explorer.
        function test_showsEntry(data) {
            dialog.showFile(data.record !== undefined ? data.record : entry(data.file))
            tryCompare(dialog, "opened", true)
            compare(part("caseFileTimestampTitle").text, "Timestamp info")
            compare(part("caseFileTimestampFilenameLabel").text, "File Name:")
            const name = part("caseFileTimestampFilename")
            compare(name.getText(0, name.length), data.name)
            compare(name.lineCount, data.lines || 1)
            verify(name.x + name.width <= part("caseFileTimestampBlockchain").width,
                   "the name stays clear of the scroll bar")
            const block = part("caseFileTimestampBlockchain")
            verify(block.tableLayout)
            compare(block.previewSelection, null)
            compare(findChild(block, "caseFileBlockchainStatus").text, data.status)
            compare(viewButtons().length, data.views)
            const explorer = part("caseFileTimestampExplorer")
            verify(!explorer.active)
            compare(explorer.height, 0)
            verify(!part("caseFileTimestampExplorerError").visible)
            compare(dialog.width, 1000)
            compare(dialog.height, 720)
            const image = grabScene()
            keep(image, "timestamp-dialog-" + data.tag.replace(/ /g, "-") + ".png")
            const frame = dialog.background
            expectPixel(image, frame, 0, 0, root.color, "a rounded corner")
            expectPixel(image, frame, frame.width / 2, 0, "#42699A", "the border")
            expectPixel(image, frame, frame.width / 2, frame.height - 8, "#10233C", "the fill")
        }

        // View opens the page 520 high under the block; another View switches
        // it, the same View changes nothing.
        function test_viewOpensAndSwitches() {
            show("report &amp; notes.pdf")
            const views = viewButtons()
            compare(views.length, 2)
            views.forEach(view => verify(view.enabled))
            click(views[0])
            compare(dialog.explorerUrl.toString(), explorerSite.url("/tx/ID-1"))
            const page = explorerPage("first receipt")
            const explorer = part("caseFileTimestampExplorer")
            const block = part("caseFileTimestampBlockchain")
            compare(explorer.height, 520)
            compare(explorer.item.height, 520)
            compare(explorer.width, block.width)
            verify(explorer.y >= block.y + block.height, "below the block")
            compare(findChild(explorer.item, "bchainAddress").text, explorerSite.url("/tx/ID-1"))
            grabWithPage(page, "timestamp-dialog-explorer-first.png")

            const shown = explorer.item
            click(views[1])
            explorerPage("second receipt")
            compare(explorer.item, shown, "the same explorer, another page")
            compare(findChild(shown, "bchainAddress").text, explorerSite.url("/tx/ID-2"))

            explorerSite.clearRequests()
            addressSpy.target = dialog
            addressSpy.clear()
            click(views[1])
            compare(addressSpy.count, 0, "the same address")
            verify(!page.loading)
            wait(0)
            compare(explorer.item, shown)
            compare(page.url.toString(), explorerSite.url("/tx/ID-2"))
            compare(explorerSite.requestCount, 0, "nothing fetched again")
            compare(behind.presses, 0)
            grabWithPage(page, "timestamp-dialog-explorer-second.png")
        }

        function test_closing_data() {
            return [
                {tag: "close button", close: () => click(part("caseFileTimestampClose"))},
                {tag: "escape", close: () => keyClick(Qt.Key_Escape)},
                {tag: "escape in the page", close: () => {
                    const page = findChild(part("caseFileTimestampExplorer").item, "bchainView")
                    page.forceActiveFocus()
                    verify(page.activeFocus)
                    keyClick(Qt.Key_Escape)
                }},
                // From the popup itself: once loaded, the page keeps Tab
                // for its own links.
                {tag: "tab and space", close: () => {
                    const close = part("caseFileTimestampClose")
                    dialog.contentItem.forceActiveFocus()
                    verify(!close.activeFocus)
                    keyClick(Qt.Key_Tab)
                    verify(close.activeFocus, "the close button reached by Tab")
                    keyClick(Qt.Key_Space)
                }}
            ]
        }

        // Closing destroys the explorer with its web view; the next file
        // opens without one, at the top.
        function test_closing(data) {
            show("report &amp; notes.pdf")
            click(viewButtons()[0])
            const page = explorerPage("first receipt")
            watch.explorer = part("caseFileTimestampExplorer").item
            watch.page = page
            data.close()
            tryCompare(dialog, "visible", false)
            compare(dialog.fileRecord, null)
            compare(dialog.explorerUrl.toString(), "")
            tryVerify(() => watch.explorer === null && watch.page === null, 5000,
                      "the explorer destroyed with its web view")
            compare(part("caseFileTimestampExplorer").item, null)
            show("unsafe.txt")
            verify(!part("caseFileTimestampExplorer").active)
            compare(part("caseFileTimestampScroll").contentY, 0)
            compare(behind.presses, 0)
        }

        // A click outside leaves the popup and its explorer, and reaches
        // nothing behind it.
        function test_clickOutsideKeepsOpen() {
            show("report &amp; notes.pdf")
            click(viewButtons()[0])
            const page = explorerPage("first receipt")
            mouseClick(root, 8, 8)
            mouseClick(root, root.width - 8, root.height - 8)
            wait(0)
            verify(dialog.visible)
            compare(part("caseFileTimestampExplorer").item.url.toString(),
                    explorerSite.url("/tx/ID-1"))
            compare(behind.presses, 0)
            grabWithPage(page, "timestamp-dialog-click-outside.png")
        }

        // Copy hands over exactly the row's identifier, never its address.
        function test_copy() {
            show("report &amp; notes.pdf")
            const copies = copyButtons()
            compare(copies.length, 2)
            click(copies[1])
            compare(copySpy.count, 1)
            compare(copySpy.signalArguments[0][0], "ID-2")
            click(copies[0])
            compare(copySpy.signalArguments[1][0], "ID-1")
            compare(dialog.explorerUrl.toString(), "")
        }

        // Addresses from the receipt that are no web page with a host and no
        // user information: View is disabled and nothing is loaded.
        function test_unsafeAddressesLoadNothing() {
            show("unsafe.txt")
            const transactions = entry("unsafe.txt").blockchain.transactions
            compare(transactions.map(t => t.url), ["", "", ""])
            explorerSite.clearRequests()
            for (const view of viewButtons()) {
                verify(!view.enabled)
                click(view)
            }
            wait(0)
            compare(dialog.explorerUrl.toString(), "")
            verify(!part("caseFileTimestampExplorer").active)
            compare(explorerSite.requestCount, 0)
            keep(grabScene(), "timestamp-dialog-unsafe-views.png")
        }

        // The close button's icon and tip follow the pointer.
        function test_closeButtonHover() {
            show("other-hash.txt")
            const close = part("caseFileTimestampClose")
            keyClick(Qt.Key_Tab)
            verify(close.activeFocus, "the first stop of Tab")
            compare(close.width, 32)
            compare(close.height, 32)
            compare(close.Accessible.name, "Close")
            const icon = close.contentItem.children[0]
            compare(icon.width, 20)
            compare(icon.sourceSize, Qt.size(40, 40))
            mouseMove(root, 4, 4)
            let image = grabScene()
            expectColourIn(image, icon, Qt.rect(0, 0, icon.width, icon.height), "#D8E5F7",
                           "the icon at rest")
            const tip = findChild(close, "caseFileTimestampCloseToolTip")
            verify(tip)
            verify(!tip.visible)
            mouseMove(close, close.width / 2, close.height / 2)
            tryCompare(tip, "visible", true)
            compare(tip.text, "Close")
            image = grabScene()
            expectColourIn(image, icon, Qt.rect(0, 0, icon.width, icon.height), "#F9C712",
                           "the icon hovered")
            keep(image, "timestamp-dialog-close-hovered.png")
            mousePress(close, close.width / 2, close.height / 2)
            tryCompare(tip, "visible", false)
            mouseRelease(close, close.width / 2, close.height / 2)
            tryCompare(dialog, "visible", false)
        }

        // The scroll bar shows only while the content is taller than its area.
        function test_scrollBarOnlyWhenNeeded() {
            show("report &amp; notes.pdf")
            const scroll = part("caseFileTimestampScroll")
            const bar = findChild(scroll, "caseFileTimestampScrollBar")
            verify(bar)
            verify(scroll.contentHeight <= scroll.height)
            verify(!bar.visible)
            click(viewButtons()[0])
            const page = explorerPage("first receipt")
            tryVerify(() => scroll.contentHeight > scroll.height)
            verify(bar.visible)
            compare(bar.width, 12)
            const handle = bar.contentItem
            compare(handle.width, 6)
            mouseMove(root, 4, 4)
            expectPixel(grabScene(), handle, 3, handle.height / 2, "#4F6F9A", "the handle at rest")
            expectPixel(grabScene(), bar, bar.width / 2, bar.height - 8, "#071426", "the track")
            mouseMove(handle, 3, handle.height / 2)
            tryVerify(() => bar.hovered)
            expectPixel(grabScene(), handle, 3, handle.height / 2, "#7FA2D0", "the handle hovered")
            mousePress(handle, 3, handle.height / 2)
            tryVerify(() => bar.pressed)
            expectPixel(grabScene(), handle, 3, handle.height / 2, "#F9C712", "the handle pressed")
            mouseRelease(handle, 3, handle.height / 2)
            verify(part("caseFileTimestampBlockchain").width + 6 <= bar.x, "content clear of the bar")
            grabWithPage(page, "timestamp-dialog-scroll-bar.png")
        }

        function test_smallWindow_data() {
            return [
                {tag: "narrow", width: 900, height: 800},
                {tag: "low", width: 1100, height: 600},
                {tag: "both", width: 700, height: 500}
            ]
        }

        // Under 1032 x 752 the popup keeps 16 pixels to each side and its
        // content scrolls; a new file starts at the top.
        function test_smallWindow(data) {
            root.width = data.width
            root.height = data.height
            tryCompare(root.Overlay.overlay, "width", data.width)
            tryCompare(root.Overlay.overlay, "height", data.height)
            show("report &amp; notes.pdf")
            compare(dialog.width, Math.min(1000, data.width - 32))
            compare(dialog.height, Math.min(720, data.height - 32))
            compare(dialog.x, Math.round((data.width - dialog.width) / 2))
            compare(dialog.y, Math.round((data.height - dialog.height) / 2))
            click(viewButtons()[0])
            const page = explorerPage("first receipt")
            const scroll = part("caseFileTimestampScroll")
            tryVerify(() => scroll.contentHeight > scroll.height)
            const bar = findChild(scroll, "caseFileTimestampScrollBar")
            verify(bar.visible)
            // Over the name: the page takes the wheel for itself.
            mouseWheel(scroll, scroll.width / 2, 10, 0, -360)
            tryVerify(() => scroll.contentY > 0, 5000, "scrolled down")
            verify(scroll.contentY <= scroll.contentHeight - scroll.height, "not past the end")
            // The page in sight, whatever the block above it takes.
            scroll.contentY = Math.min(part("caseFileTimestampExplorer").y,
                                       scroll.contentHeight - scroll.height)
            grabWithPage(page, "timestamp-dialog-small-" + data.tag + ".png")
            dialog.showFile(entry("unsafe.txt"))
            compare(scroll.contentY, 0)
            verify(!part("caseFileTimestampExplorer").active)
        }

        // A viewer document that cannot load leaves a message under the
        // block; the popup stays usable.
        function test_viewerThatCannotLoad() {
            dialog.explorerSource = "qrc:/NoSuchViewer.qml"
            show("report &amp; notes.pdf")
            const message = part("caseFileTimestampExplorerError")
            verify(!message.visible)
            ignoreWarning(new RegExp("NoSuchViewer"))
            click(viewButtons()[0])
            tryCompare(message, "visible", true)
            compare(message.text, "Could not load blockchain viewer.")
            compare(message.color, Qt.color("#F0B16E"))
            keep(grabScene(), "timestamp-dialog-viewer-error.png")
            const block = part("caseFileTimestampBlockchain")
            compare(message.y, block.y + block.height + 12, "right under the block")
            compare(part("caseFileTimestampExplorer").height, 0)
            click(copyButtons()[0])
            compare(copySpy.signalArguments[0][0], "ID-1")
            click(part("caseFileTimestampClose"))
            tryCompare(dialog, "visible", false)
            verify(!message.visible)
        }
    }
}
