import QtQuick
import QtQuick.Layouts
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

// An attached file's receipt block as the case view and the timestamp dialog
// show it, over receipt maps in the shape the case files model gives them,
// with explorer pages of the test's own site in the real web engine.
Rectangle {
    id: root
    width: 1060
    height: 760
    color: "#10233C"

    Component {
        id: blockComponent
        QuillonUi.CaseFileBlockchain {
            x: 20
            y: 20
            width: 600
        }
    }

    Component {
        id: selectionComponent
        QuillonUi.BlockchainPreviewSelection {}
    }

    // A selection whose explorer document is not there.
    Component {
        id: brokenSelectionComponent
        QtObject {
            property Item current: null
            property bool visible: current !== null
            readonly property url viewerSource: "qrc:/NoSuchBlockchainViewer.qml"
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    ThemeCase {
        name: "BlockchainReceipts"

        readonly property string summaryHash:
            "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"

        function transaction(name, id, path) {
            return {name: name, id: id, submittedHash: summaryHash,
                    url: path === undefined ? explorerSite.url("/tx/" + id) : path}
        }

        function stamped(transactions) {
            return {status: "timestamped", submittedHash: summaryHash, transactions: transactions}
        }

        function block(properties) {
            const made = createTemporaryObject(blockComponent, root, properties)
            verify(made)
            return made
        }

        function rows(block) {
            return findChild(block, "caseFileBlockchainTransactions")
        }

        function row(block, index) {
            return rows(block).itemAt(index)
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root,
                                         {target: target, signalName: signalName})
        }

        function clickCentre(item) {
            waitForRendering(item)
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function test_status_data() {
            const two = [transaction("Chain A", "TX-1"), transaction("Chain B", "TX-2")]
            return [
                {tag: "timestamped", map: stamped(two), text: "Blockchain timestamp",
                 colour: "#7FA2D0", hash: true, rows: 2},
                {tag: "timestamped without transactions", map: stamped([]),
                 text: "Blockchain timestamp", colour: "#7FA2D0", hash: true, rows: 0},
                {tag: "timestamped, no list", map: {status: "timestamped"},
                 text: "Blockchain timestamp", colour: "#7FA2D0", hash: true, rows: 0},
                {tag: "disabled", map: {status: "disabled", transactions: []},
                 text: "Blockchain timestamp disabled", colour: "#7FA2D0", hash: false, rows: 0},
                {tag: "missing", map: {status: "missing", transactions: []},
                 text: "Not timestamped", colour: "#7FA2D0", hash: false, rows: 0},
                {tag: "invalid with transactions", map: {status: "invalid", transactions: two},
                 text: "Blockchain receipt does not match this file", colour: "#F0B16E",
                 hash: false, rows: 0},
                {tag: "unavailable with transactions",
                 map: {status: "unavailable", submittedHash: summaryHash, transactions: two},
                 text: "Blockchain timestamp unavailable", colour: "#F0B16E", hash: false, rows: 0},
                {tag: "unknown", map: {status: "pending", transactions: two},
                 text: "Blockchain timestamp unavailable", colour: "#7FA2D0", hash: false, rows: 0},
                {tag: "empty status", map: {status: "", transactions: two},
                 text: "Not timestamped", colour: "#7FA2D0", hash: false, rows: 0},
                {tag: "null map", map: null, text: "Not timestamped", colour: "#7FA2D0",
                 hash: false, rows: 0}
            ]
        }

        // What the block claims follows the status alone, whatever else the map holds.
        function test_status(data) {
            for (const tableLayout of [false, true]) {
                const shown = block({blockchain: data.map, tableLayout: tableLayout})
                const line = findChild(shown, "caseFileBlockchainStatus")
                compare(line.text, data.text)
                verify(Qt.colorEqual(line.color, data.colour), line.color)
                compare(line.textFormat, Text.PlainText)
                compare(findChild(shown, "caseFileSubmittedHashLabel").visible, data.hash)
                const hash = findChild(shown, "caseFileSubmittedHash")
                compare(hash.visible, data.hash)
                compare(hash.text, data.hash && data.map.submittedHash ? summaryHash : "")
                compare(rows(shown).count, data.rows)
                compare(findChild(shown, "caseFileBlockchainFrame").visible, data.rows > 0)
                keep(grabScene(), "receipt-status-" + data.tag.replace(/[ ,]+/g, "-")
                     + (tableLayout ? "-table" : "-compact") + ".png")
            }
        }

        function test_chainColumn_data() {
            return [
                {tag: "inner 1000", inner: 1000, column: 160},
                {tag: "inner 500", inner: 500, column: (500 - 16) * 0.22},
                {tag: "inner 200", inner: 200, column: 64}
            ]
        }

        // The frame insets its column by 8 on each side.
        function test_chainColumn(data) {
            const shown = block({blockchain: stamped([transaction("A long chain name", "TX-1")]),
                                 tableLayout: true, width: data.inner + 16})
            const frame = findChild(shown, "caseFileBlockchainFrame")
            tryCompare(frame.contentItem, "width", data.inner)
            fuzzyCompare(shown.chainColumnWidth, data.column, 0.01)
            for (const cell of ["caseFileBlockchainChainHeader", "caseFileTransactionLabel"])
                tryVerify(() => Math.abs(findChild(shown, cell).width - data.column) < 0.01,
                          1000, cell + " " + findChild(shown, cell).width)
            compare(shown.actionWidth, 32)
            keep(grabScene(), "receipt-column-" + data.inner + ".png")
        }

        function test_layouts_data() {
            return [
                {tag: "compact", table: false, name: "Chain A:", header: false, action: 28},
                {tag: "table", table: true, name: "Chain A", header: true, action: 32}
            ]
        }

        function test_layouts(data) {
            const shown = block({blockchain: stamped([transaction("Chain A", "TX-1"),
                                                      transaction("Chain B", "TX-2")]),
                                 tableLayout: data.table})
            compare(findChild(row(shown, 0), "caseFileTransactionLabel").text, data.name)
            compare(findChild(shown, "caseFileBlockchainHeader").visible, data.header)
            if (data.header) {
                compare(findChild(shown, "caseFileBlockchainChainHeader").text, "Blockchain")
                compare(findChild(shown, "caseFileBlockchainIdHeader").text, "Transaction ID")
            }
            const copy = findChild(row(shown, 0), "caseFileTransactionCopy")
            compare(copy.width, data.action)
            compare(copy.height, data.action)
            const line = findChild(row(shown, 0), "caseFileBlockchainRow")
            verify(line.height >= (data.table ? 44 : data.action), line.height)
            keep(grabScene(), "receipt-layout-" + data.tag + ".png")
        }

        // Alternate rows, as a grab shows them beside the id.
        function test_rowBackgrounds() {
            const shown = block({blockchain: stamped([transaction("Chain A", "TX-1"),
                                                      transaction("Chain B", "TX-2"),
                                                      transaction("Chain C", "TX-3")]),
                                 tableLayout: true})
            const image = grabScene()
            keep(image, "receipt-rows.png")
            const expected = ["#0B1728", "#071426", "#0B1728"]
            for (let i = 0; i < expected.length; ++i) {
                const background = findChild(row(shown, i), "caseFileBlockchainRowBackground")
                verify(Qt.colorEqual(background.color, expected[i]), background.color)
                expectPixel(image, background, background.width - 80, 3, expected[i], "row " + i)
            }
        }

        // In the dialog View hands over the row's address and opens nothing
        // here; Copy hands over the id.
        function test_actionsWithoutSelection() {
            const shown = block({blockchain: stamped([transaction("Chain A", "TX-1"),
                                                      transaction("Chain B", "TX-2")]),
                                 tableLayout: true})
            const opened = spy(shown, "openRequested")
            const copied = spy(shown, "copyRequested")
            clickCentre(findChild(row(shown, 1), "caseFileTransactionOpen"))
            compare(opened.count, 1)
            compare(opened.signalArguments[0][0], explorerSite.url("/tx/TX-2"))
            compare(findChild(row(shown, 1), "inlineBlockchainPreview").expanded, false)
            compare(findChild(row(shown, 1), "inlineBlockchainViewer").item, null)
            clickCentre(findChild(row(shown, 0), "caseFileTransactionCopy"))
            compare(copied.count, 1)
            compare(copied.signalArguments[0][0], "TX-1")
        }

        function test_viewDisabled_data() {
            const page = explorerSite.url("/tx/TX-1")
            return [
                {tag: "no address", address: ""},
                {tag: "file", address: "file:///etc/passwd"},
                {tag: "javascript", address: "javascript:document.title='ran'"},
                {tag: "user information", address: page.replace("://", "://explorer@")}
            ]
        }

        // Receipts travel with imported cases: only a web address opens.
        function test_viewDisabled(data) {
            explorerSite.clearRequests()
            const previews = createTemporaryObject(selectionComponent, root)
            for (const selection of [null, previews]) {
                const shown = block({blockchain: stamped([transaction("Chain A", "TX-1",
                                                                      data.address)]),
                                     previewSelection: selection, tableLayout: !selection})
                const opened = spy(shown, "openRequested")
                const view = findChild(row(shown, 0), "caseFileTransactionOpen")
                compare(view.enabled, false)
                verify(findChild(row(shown, 0), "caseFileTransactionCopy").enabled)
                clickCentre(view)
                compare(opened.count, 0)
                compare(previews.current, null)
                keep(grabScene(), "receipt-view-disabled-" + data.tag.replace(/ /g, "-")
                     + (selection ? "-compact" : "-table") + ".png")
            }
            compare(explorerSite.requestCount, 0)
        }

        function shownPage(preview, title) {
            const viewer = findChild(preview, "inlineBlockchainViewer")
            tryVerify(() => viewer.item !== null, 20000)
            const page = findChild(viewer.item, "bchainView")
            tryVerify(() => page && !page.loading && page.title === title, 20000,
                      "the page titled " + title)
            return viewer.item
        }

        // In the case view every block shares one selection: View opens the
        // row's page under it and closes any other, and never asks the host.
        function test_inlineOnePreview() {
            const previews = createTemporaryObject(selectionComponent, root)
            const first = block({blockchain: stamped([transaction("Chain A", "ID-1"),
                                                      transaction("Chain B", "ID-2")]),
                                 previewSelection: previews, width: 490})
            const second = block({blockchain: stamped([transaction("Chain C", "ID-3",
                                                                   explorerSite.url("/moved/ID-3"))]),
                                  previewSelection: previews, width: 490, x: 550})
            const opened = spy(first, "openRequested")
            const firstPreview = findChild(row(first, 1), "inlineBlockchainPreview")
            clickCentre(findChild(row(first, 1), "caseFileTransactionOpen"))
            verify(firstPreview.expanded)
            compare(previews.current, firstPreview)
            tryCompare(firstPreview, "height", 520)
            tryCompare(firstPreview, "width", row(first, 1).width)
            const explorer = shownPage(firstPreview, "second receipt")
            compare(findChild(explorer, "bchainAddress").text, explorerSite.url("/tx/ID-2"))
            keep(grabScene(), "receipt-inline-preview.png")

            // The same View again keeps it open.
            clickCentre(findChild(row(first, 1), "caseFileTransactionOpen"))
            verify(firstPreview.expanded)

            const secondPreview = findChild(row(second, 0), "inlineBlockchainPreview")
            clickCentre(findChild(row(second, 0), "caseFileTransactionOpen"))
            verify(secondPreview.expanded)
            verify(!firstPreview.expanded)
            compare(previews.current, secondPreview)
            tryCompare(firstPreview, "implicitHeight", 0)
            compare(findChild(firstPreview, "inlineBlockchainViewer").item, null)
            const moved = shownPage(secondPreview, "moved receipt")
            compare(findChild(moved, "bchainAddress").text, explorerSite.url("/tx/ID-3"))
            keep(grabScene(), "receipt-inline-preview-switched.png")

            // After a redirect a new address still reaches the open explorer.
            secondPreview.url = explorerSite.url("/tx/ID-1")
            compare(shownPage(secondPreview, "first receipt"), moved)

            // Opened again, the first preview gets an explorer of its own anew.
            firstPreview.open()
            verify(!secondPreview.expanded)
            compare(findChild(secondPreview, "inlineBlockchainViewer").item, null)
            verify(shownPage(firstPreview, "second receipt") !== explorer)
            compare(opened.count, 0)
        }

        // A file list rebuilt under an open preview, or the block gone with
        // its file, leaves the selection empty.
        function test_rebuiltRowsCloseSelection_data() {
            return [{tag: "another receipt", destroy: false}, {tag: "block destroyed", destroy: true}]
        }

        function test_rebuiltRowsCloseSelection(data) {
            const previews = createTemporaryObject(selectionComponent, root)
            const shown = block({blockchain: stamped([transaction("Chain A", "ID-1")]),
                                 previewSelection: previews})
            findChild(row(shown, 0), "inlineBlockchainPreview").open()
            verify(previews.visible)
            if (data.destroy)
                shown.destroy()
            else
                shown.blockchain = stamped([transaction("Chain B", "ID-2"),
                                            transaction("Chain C", "ID-3")])
            tryCompare(previews, "current", null)
            compare(previews.visible, false)
            if (!data.destroy)
                compare(findChild(row(shown, 0), "inlineBlockchainPreview").expanded, false)
        }

        function test_viewerMissing() {
            const previews = createTemporaryObject(brokenSelectionComponent, root)
            const shown = block({blockchain: stamped([transaction("Chain A", "ID-1")]),
                                 previewSelection: previews, width: 900})
            const preview = findChild(row(shown, 0), "inlineBlockchainPreview")
            const message = findChild(preview, "inlineBlockchainViewerError")
            verify(!message.visible)
            clickCentre(findChild(row(shown, 0), "caseFileTransactionOpen"))
            verify(preview.expanded)
            tryVerify(() => message.visible)
            compare(message.text, "Could not load blockchain viewer.")
            verify(Qt.colorEqual(message.color, "#F0B16E"))
            compare(preview.height, 520)
            const image = grabScene()
            keep(image, "receipt-viewer-missing.png")
            expectTextColour(image, message, Qt.rect(0, 0, 200, 20), "#F0B16E",
                             "the viewer message")
        }
    }
}
