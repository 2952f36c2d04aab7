import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The evidence browser's choices as an investigator meets them: which evidence and which file
// it selects, how its headers sort, what the keys do, over the real evidence model of
// acquisitions the real parts wrote and over a stand-in whose file lists come exactly when a
// case publishes them. The test runs under a Swedish locale, whose collation puts "ä" after
// "z" and "é" beside "e": neither order is that of the characters' codes.
Item {
    id: host

    width: 1150
    height: 680

    // Keys the panel let pass, as its enclosing item receives them.
    property var passedKeys: []
    property var panel: null
    property int previewCreations: 0
    property int previewFileChanges: 0

    focus: true
    Keys.onPressed: (event) => { passedKeys = passedKeys.concat([event.key]) }

    Component {
        id: panelComponent
        EvidenceBrowserPanel {
            anchors.fill: parent
        }
    }

    // The file the panel gives it, and how often it was made and given another file.
    Component {
        id: countingPreview
        Rectangle {
            readonly property var file: host.panel ? host.panel.selectedFile : null
            color: "#223344"
            onFileChanged: ++host.previewFileChanges
            Component.onCompleted: ++host.previewCreations
            Text {
                anchors.centerIn: parent
                color: "white"
                text: parent.file ? parent.file.name : ""
            }
        }
    }

    EvidenceModelStandIn {
        id: standIn
    }

    ThemeCase {
        id: testCase

        name: "EvidenceBrowserPanel"

        readonly property var ids: evidenceFixture.ids

        function evidence(uid, type) {
            return { uid: uid, type: type === undefined ? "Screenshot" : type,
                     timeStamp: "", domain: "", url: "", comment: "", commentAvailable: true }
        }

        // Twenty evidences, newest first as the model lists them.
        function evidences(count) {
            let rows = []
            for (let i = 0; i < count; ++i)
                rows.push(evidence("E-2026121" + String(count - i).padStart(2, "0")))
            return rows
        }

        function file(name, kind, size, available) {
            return { name: name, displayName: name, relativePath: "Evidences/E/" + name,
                     path: "/acquisition/Evidences/E/" + name, url: "",
                     kind: kind === undefined ? "text" : kind,
                     sizeBytes: size === undefined ? 1 : size,
                     sizeDisplay: String(size), available: available === undefined || available }
        }

        function files(count) {
            let rows = []
            for (let i = 0; i < count; ++i)
                rows.push(file("f" + String(i).padStart(3, "0") + ".txt", "text", count - i))
            return rows
        }

        function init() {
            standIn.reset()
            host.height = 680
            host.passedKeys = []
            host.previewCreations = 0
            host.previewFileChanges = 0
            host.forceActiveFocus()
        }

        function cleanup() {
            host.panel = null
        }

        function makePanel(model, active, properties) {
            let settings = { reviewModel: model, active: active }
            for (const name in properties)
                settings[name] = properties[name]
            host.panel = createTemporaryObject(panelComponent, host, settings)
            verify(host.panel, "panel made")
            return host.panel
        }

        function child(name) {
            return findChild(host.panel, name)
        }

        // The real model anew, nothing selected.
        function freshRichModel() {
            evidenceFixture.reloadRichWithout("")
            compare(richModel.selectedEvidenceId, "")
            return richModel
        }

        function waitForFile(panel, name) {
            tryVerify(() => panel.selectedFile !== null, 10000, "a file selected")
            compare(panel.selectedFile.name, name)
        }

        function uids(rows) {
            return rows.map(row => row.uid)
        }

        function names(rows) {
            return rows.map(row => row.name)
        }

        // A person's click on the row shown at index.
        function clickRow(list, index, button) {
            list.positionViewAtIndex(index, ListView.Contain)
            let row = null
            tryVerify(() => (row = list.itemAtIndex(index)) !== null, 5000, "row " + index)
            waitForRendering(list)
            mouseClick(row, row.width / 2, row.height / 2, button === undefined ? Qt.LeftButton
                                                                                  : button)
        }

        function clickHeader(name) {
            const header = child(name)
            verify(header, name)
            waitForRendering(header)
            mouseClick(header, header.width / 2, header.height / 2)
        }

        function rowShown(list, index) {
            const row = list.itemAtIndex(index)
            return row !== null && row.y >= list.contentY - 0.5
                   && row.y + row.height <= list.contentY + list.height + 0.5
        }

        // Selection.

        function test_emptyEvidenceList() {
            const panel = makePanel(standIn, true)
            wait(0)
            compare(panel.selectedEvidenceIndex, -1)
            compare(standIn.selections, [])
            compare(panel.visibleFiles.length, 0)
            compare(panel.selectedFile, null)
            verify(child("evidenceBrowserEvidenceEmpty").visible)
        }

        function test_hiddenTabStartsNoScan_data() {
            return [{ tag: "stand-in", real: false }, { tag: "real model", real: true }]
        }
        function test_hiddenTabStartsNoScan(data) {
            const model = data.real ? freshRichModel() : standIn
            if (!data.real)
                standIn.evidences = evidences(3)
            const panel = makePanel(model, false)
            wait(0)
            compare(model.selectedEvidenceId, "")
            verify(!model.loading, "no scan")
            compare(panel.selectedEvidenceIndex, -1)
            panel.active = true
            const newest = data.real ? ids.media : standIn.evidences[0].uid
            compare(model.selectedEvidenceId, newest)
            compare(panel.selectedEvidenceIndex, 0)
            if (data.real) {
                waitForFile(panel, "b.png")
            } else {
                compare(standIn.selections, [newest])
                verify(standIn.loading)
            }
        }

        function test_clickOnSelectedEvidenceCallsNothing() {
            standIn.evidences = evidences(3)
            const panel = makePanel(standIn, true)
            standIn.publish([file("a.txt"), file("b.txt")])
            compare(panel.selectedFileKey, "Evidences/E/a.txt")
            clickRow(child("evidenceBrowserEvidenceList"), 0)
            compare(standIn.selections.length, 1)
            compare(panel.selectedFileKey, "Evidences/E/a.txt")
            verify(child("evidenceBrowserEvidenceList").activeFocus, "the click gave focus")
            clickRow(child("evidenceBrowserEvidenceList"), 2)
            compare(standIn.selections, [standIn.evidences[0].uid, standIn.evidences[2].uid])
            compare(panel.selectedFileKey, "", "the old file went at once")
            compare(child("evidenceBrowserFileEmpty").text, "Loading files...")
        }

        function test_reloadWithoutSelectedEvidence_data() {
            return [
                { tag: "active", active: true },
                { tag: "hidden", active: false },
            ]
        }
        function test_reloadWithoutSelectedEvidence(data) {
            standIn.evidences = evidences(4)
            const panel = makePanel(standIn, true)
            clickRow(child("evidenceBrowserEvidenceList"), 1)
            const dropped = standIn.evidences[1].uid
            standIn.publish([file("a.txt")])
            compare(panel.selectedFileKey, "Evidences/E/a.txt")
            panel.active = data.active
            const calls = standIn.selections.length
            standIn.reload(standIn.evidences.filter(row => row.uid !== dropped))
            compare(panel.selectedFileKey, "")
            compare(panel.selectedFile, null)
            if (data.active) {
                compare(standIn.selections.length, calls + 1)
                compare(standIn.selectedEvidenceId, standIn.evidences[0].uid)
                compare(panel.selectedEvidenceIndex, 0)
            } else {
                compare(standIn.selections.length, calls, "a hidden tab chooses nothing")
                compare(panel.selectedEvidenceIndex, -1)
            }
        }

        // A reload that keeps the selected evidence only moves it.
        function test_reloadKeepingSelectedEvidence() {
            standIn.evidences = evidences(4)
            const panel = makePanel(standIn, true)
            clickRow(child("evidenceBrowserEvidenceList"), 2)
            const kept = standIn.evidences[2].uid
            standIn.publish([file("a.txt"), file("b.txt")])
            panel.selectFileAt(1)
            standIn.reload(standIn.evidences.filter((row, i) => i !== 0))
            compare(panel.selectedEvidenceIndex, 1)
            compare(standIn.selectedEvidenceId, kept)
            compare(standIn.selections.length, 2)
            compare(panel.selectedFileKey, "Evidences/E/b.txt")
        }

        function test_reloadOfRealModel() {
            const panel = makePanel(freshRichModel(), true)
            waitForFile(panel, "b.png")
            clickRow(child("evidenceBrowserEvidenceList"), 1)
            compare(richModel.selectedEvidenceId, ids.hostile)
            waitForFile(panel, "<b>bold<b>.txt")
            evidenceFixture.reloadRichWithout(ids.hostile)
            compare(panel.evidenceRows.length, 4)
            compare(richModel.selectedEvidenceId, ids.media, "the first row chosen again")
            waitForFile(panel, "b.png")
        }

        function test_newFileListOfSameEvidence() {
            standIn.evidences = evidences(2)
            const panel = makePanel(standIn, true)
            standIn.publish([file("a.txt"), file("b.txt"), file("c.txt")])
            panel.selectFileAt(2)
            const replacement = file("c.txt")
            standIn.publish([file("d.txt"), replacement])
            compare(panel.selectedFileKey, "Evidences/E/c.txt")
            verify(panel.selectedFile === replacement, "the new row of the same file")
            tryCompare(child("evidenceBrowserFileList"), "currentIndex", 0)
            standIn.publish([file("x.png", "image"), file("d.txt")])
            compare(panel.selectedFileKey, "Evidences/E/x.png", "the preferred one")
            standIn.publish([])
            compare(panel.selectedFileKey, "")
        }

        // A refusal comes with an error and no scan; the panel keeps choosing nothing.
        function test_refusedEvidence_data() {
            return [{ tag: "stand-in", real: false }, { tag: "real model", real: true }]
        }
        function test_refusedEvidence(data) {
            let model = folderlessModel
            if (!data.real) {
                standIn.evidences = evidences(2)
                standIn.refuse = true
                model = standIn
            }
            const panel = makePanel(model, true)
            compare(panel.selectedEvidenceIndex, 0)
            verify(!model.loading)
            compare(panel.modelError, "The unpacked acquisition folder is not available.")
            compare(panel.selectedFileKey, "")
            compare(panel.visibleFiles.length, 0)
            verify(child("evidenceBrowserError").visible)
        }

        // The preferred file.

        function test_preferredFile_data() {
            return [
                { tag: "image after a pdf", rows: [file("a.pdf", "pdf"), file("b.png", "image")],
                  chosen: "b.png" },
                { tag: "video beside an image, first shown wins",
                  rows: [file("m.png", "image"), file("c.mp4", "video")], chosen: "c.mp4" },
                { tag: "pdf before text", rows: [file("a.txt"), file("b.pdf", "pdf")],
                  chosen: "b.pdf" },
                { tag: "available text before unavailable image",
                  rows: [file("a.png", "image", 1, false), file("b.txt")], chosen: "b.txt" },
                { tag: "mhtml and unsupported alike, first shown",
                  rows: [file("b.bin", "unsupported"), file("a.mhtml", "mhtml")],
                  chosen: "a.mhtml" },
                { tag: "nothing available: first of the best kind",
                  rows: [file("a.pdf", "pdf", 1, false), file("z.png", "image", 1, false),
                         file("c.txt", "text", 1, false), file("y.png", "image", 1, false)],
                  chosen: "y.png" },
                { tag: "kind in capitals", rows: [file("a.txt"), file("b.jpg", "IMAGE")],
                  chosen: "b.jpg" },
            ]
        }
        function test_preferredFile(data) {
            standIn.evidences = evidences(1)
            const panel = makePanel(standIn, true)
            standIn.publish(data.rows)
            compare(panel.selectedFile.name, data.chosen)
            tryCompare(child("evidenceBrowserFileList"), "currentIndex", panel.selectedFileIndex)
        }

        function test_scanEndingOnHiddenTab_data() {
            return [{ tag: "stand-in", real: false }, { tag: "real model", real: true }]
        }
        function test_scanEndingOnHiddenTab(data) {
            const model = data.real ? freshRichModel() : standIn
            if (!data.real)
                standIn.evidences = evidences(2)
            const panel = makePanel(model, true)
            verify(model.loading, "the scan runs")
            panel.active = false
            if (data.real)
                tryVerify(() => !richModel.loading, 10000)
            else
                standIn.publish([file("a.pdf", "pdf"), file("b.png", "image")])
            verify(panel.visibleFiles.length > 0)
            compare(panel.selectedFileKey, "", "nothing chosen while hidden")
            panel.active = true
            compare(panel.selectedFile.name, "b.png")
        }

        // Sorting.

        // Each click: the sort column, its direction and the order shown after it.
        function test_headerClicks_data() {
            return [
                { tag: "evidences by id, then type", evidence: true,
                  clicks: [["evidenceBrowserSortId", "uid", true, ["E-1", "E-2", "E-3"]],
                           ["evidenceBrowserSortId", "uid", false, ["E-3", "E-2", "E-1"]],
                           ["evidenceBrowserSortId", "uid", true, ["E-1", "E-2", "E-3"]],
                           ["evidenceBrowserSortEvidenceType", "type", true,
                            ["E-1", "E-3", "E-2"]]] },
                { tag: "files by size, then type", evidence: false,
                  clicks: [["evidenceBrowserSortFileSize", "sizeBytes", true,
                            ["a.pdf", "c.png", "b.txt"]],
                           ["evidenceBrowserSortFileSize", "sizeBytes", false,
                            ["b.txt", "c.png", "a.pdf"]],
                           ["evidenceBrowserSortFileSize", "sizeBytes", true,
                            ["a.pdf", "c.png", "b.txt"]],
                           ["evidenceBrowserSortFileType", "type", true,
                            ["a.pdf", "c.png", "b.txt"]]] },
                { tag: "files by the name they start with", evidence: false,
                  clicks: [["evidenceBrowserSortFileName", "name", false,
                            ["c.png", "b.txt", "a.pdf"]],
                           ["evidenceBrowserSortFileName", "name", true,
                            ["a.pdf", "b.txt", "c.png"]]] },
            ]
        }
        function test_headerClicks(data) {
            standIn.evidences = [evidence("E-3", "Video"), evidence("E-1", "Audio"),
                                 evidence("E-2", "Video")]
            const panel = makePanel(standIn, true)
            standIn.publish([file("b.txt", "text", 30), file("a.pdf", "pdf", 10),
                             file("c.png", "image", 20)])
            compare(panel.evidenceSortColumn, "")
            compare(uids(panel.evidenceRows), ["E-3", "E-1", "E-2"], "the model's order first")
            for (const [header, column, ascending, order] of data.clicks) {
                clickHeader(header)
                const what = "after a click on " + header
                compare(data.evidence ? panel.evidenceSortColumn : panel.fileSortColumn, column,
                        what)
                compare(data.evidence ? panel.evidenceSortAscending : panel.fileSortAscending,
                        ascending, what)
                compare(data.evidence ? uids(panel.evidenceRows) : names(panel.visibleFiles),
                        order, what)
            }
            compare(standIn.selections.length, 1, "a sort tells the model nothing")
        }

        function test_sortOrders_data() {
            const unknown = [file("n.txt", "text", NaN), file("u.txt", "text", 5, false),
                             file("m.txt", "text", -1), file("s.txt", "text", "7"),
                             file("i.txt", "text", Infinity)]
            return [
                { tag: "unknown sizes last, ascending", column: "sizeBytes", ascending: true,
                  rows: [unknown[0], file("big.txt", "text", 900), unknown[1], unknown[2],
                         file("nil.txt", "text", 0), unknown[3], unknown[4]],
                  order: ["nil.txt", "big.txt", "n.txt", "u.txt", "m.txt", "s.txt", "i.txt"] },
                { tag: "unknown sizes last, descending", column: "sizeBytes", ascending: false,
                  rows: [unknown[0], file("big.txt", "text", 900), unknown[1], unknown[2],
                         file("nil.txt", "text", 0), unknown[3], unknown[4]],
                  order: ["big.txt", "nil.txt", "n.txt", "u.txt", "m.txt", "s.txt", "i.txt"] },
                { tag: "equal sizes keep the model's order", column: "sizeBytes",
                  ascending: false,
                  rows: [file("b.txt", "text", 4), file("a.txt", "text", 4),
                         file("c.txt", "text", 9)],
                  order: ["c.txt", "b.txt", "a.txt"] },
                { tag: "text, not numbers", column: "name", ascending: true,
                  rows: [file("file9"), file("file10"), file("file1")],
                  order: ["file1", "file10", "file9"] },
                { tag: "letter case ignored, ties in model order", column: "name",
                  ascending: false,
                  rows: [file("B.txt"), file("a.txt"), file("b.TXT")],
                  order: ["B.txt", "b.TXT", "a.txt"] },
                { tag: "the locale's collation", column: "name", ascending: true,
                  rows: [file("\u00e4rende.txt"), file("zeta.txt"), file("file.txt"),
                         file("\u00e9lan.txt")],
                  order: ["\u00e9lan.txt", "file.txt", "zeta.txt", "\u00e4rende.txt"] },
                { tag: "by the display name", column: "name", ascending: true,
                  rows: [Object.assign(file("2.txt"), { displayName: "b" }),
                         Object.assign(file("1.txt"), { displayName: "c" }),
                         Object.assign(file("3.txt"), { displayName: "" })],
                  order: ["3.txt", "2.txt", "1.txt"] },
                { tag: "type: extension, else kind", column: "type", ascending: true,
                  rows: [file("x.final.pdf", "pdf"), file("notes", "unsupported"),
                         file("trailing.", "text"), file("a.tar.gz", "unsupported"),
                         file("nokind", null)],
                  types: ["PDF", "UNSUPPORTED", "TEXT", "GZ", ""],
                  order: ["nokind", "a.tar.gz", "x.final.pdf", "trailing.", "notes"] },
            ]
        }
        function test_sortOrders(data) {
            standIn.evidences = evidences(1)
            const panel = makePanel(standIn, true)
            standIn.publish(data.rows)
            if (data.types !== undefined)
                compare(data.rows.map(panel.fileType), data.types)
            panel.fileSortColumn = data.column
            panel.fileSortAscending = data.ascending
            compare(names(panel.visibleFiles), data.order)
            verify(panel.visibleFiles.every((row, i) => data.rows.indexOf(row) >= 0),
                   "the model's own rows")
        }

        // The evidence TYPE sort keeps the newest first within a type, whichever way it runs.
        function test_evidenceTypeSortKeepsModelOrder() {
            standIn.evidences = [evidence("E-5", "Video"), evidence("E-4", "Page"),
                                 evidence("E-3", "Video"), evidence("E-2", "Page"),
                                 evidence("E-1", "Video")]
            const panel = makePanel(standIn, true)
            panel.sortEvidences("type")
            compare(uids(panel.evidenceRows), ["E-4", "E-2", "E-5", "E-3", "E-1"])
            panel.sortEvidences("type")
            compare(uids(panel.evidenceRows), ["E-5", "E-3", "E-1", "E-4", "E-2"])
            panel.sortEvidences("unknown")
            compare(panel.evidenceSortColumn, "type", "an unknown column is ignored")
        }

        // The real model's files of every kind, as the TYPE column shows them.
        function test_realFileTypes() {
            const panel = makePanel(freshRichModel(), true)
            waitForFile(panel, "b.png")
            let types = {}
            for (const row of panel.visibleFiles)
                types[row.name] = panel.fileType(row)
            compare(types["x.final.pdf"], "PDF")
            compare(types["notes"], "UNSUPPORTED")
            compare(types["trailing."], "UNSUPPORTED")
            compare(types["missing.png"], "PNG")
            const shown = names(panel.visibleFiles)
            verify(shown.indexOf("file10.txt") < shown.indexOf("file9.txt"), "file10 first")
            panel.sortFiles("sizeBytes")
            compare(panel.visibleFiles[panel.visibleFiles.length - 1].name, "missing.png",
                    "the unavailable file last")
            panel.sortFiles("sizeBytes")
            compare(panel.visibleFiles[panel.visibleFiles.length - 1].name, "missing.png",
                    "also descending")
            compare(panel.selectedFile.name, "b.png")
        }

        // Re-sorting keeps the file, scrolls to it, and leaves the preview alone.
        function test_resortKeepsSelection_data() {
            return [{ tag: "stand-in", real: false }, { tag: "real model, 5,000 files", real: true }]
        }
        function test_resortKeepsSelection(data) {
            const model = data.real ? largeModel : standIn
            if (!data.real)
                standIn.evidences = evidences(1)
            const panel = makePanel(model, true, { previewComponent: countingPreview })
            if (data.real)
                tryVerify(() => panel.selectedFile !== null, 20000, "the large evidence's file")
            else
                standIn.publish(files(60))
            const list = child("evidenceBrowserFileList")
            list.forceActiveFocus()
            keyClick(Qt.Key_End)
            const chosen = panel.selectedFile
            const key = panel.selectedFileKey
            compare(panel.selectedFileIndex, panel.visibleFiles.length - 1)
            tryVerify(() => host.previewFileChanges >= 1)
            const creations = host.previewCreations
            const changes = host.previewFileChanges
            compare(creations, 1)
            for (const header of ["evidenceBrowserSortFileSize", "evidenceBrowserSortFileType",
                                  "evidenceBrowserSortFileName"]) {
                clickHeader(header)
                compare(panel.selectedFileKey, key, header)
                verify(panel.selectedFile === chosen, "the same object after " + header)
                tryCompare(list, "currentIndex", panel.selectedFileIndex)
                tryVerify(() => rowShown(list, panel.selectedFileIndex), 5000,
                          "scrolled to the file after " + header)
            }
            compare(host.previewCreations, creations, "the preview was not made again")
            compare(host.previewFileChanges, changes, "nor given its file again")
            keep(grabScene(), "evidencebrowser-resorted-" + (data.real ? "large" : "standin")
                              + ".png")
        }

        // Keys.

        function test_keys_data() {
            let rows = []
            for (const list of ["evidence", "file"]) {
                const cases = [
                    { key: Qt.Key_Up, start: 0, to: 0 },
                    { key: Qt.Key_Up, start: -1, to: 0 },
                    { key: Qt.Key_Down, start: "last", to: "last" },
                    { key: Qt.Key_Down, start: 3, to: 4 },
                    { key: Qt.Key_Home, start: 5, to: 0 },
                    { key: Qt.Key_End, start: 1, to: "last" },
                    { key: Qt.Key_PageUp, start: 1, to: 0 },
                    { key: Qt.Key_PageUp, start: "last", to: "last-page" },
                    { key: Qt.Key_PageDown, start: -1, to: "page-1" },
                    { key: Qt.Key_PageDown, start: "last", to: "last" },
                    { key: Qt.Key_PageDown, start: 2, to: "2+page" },
                ]
                for (const c of cases)
                    rows.push(Object.assign({ tag: list + " " + c.key + " from " + c.start,
                                              list: list }, c))
                rows.push({ tag: list + " page down in a list under one row", list: list,
                            key: Qt.Key_PageDown, start: 0, to: 1, low: true })
            }
            return rows
        }
        function test_keys(data) {
            const evidenceList = data.list === "evidence"
            host.height = data.low ? 270 : 680
            standIn.evidences = evidences(evidenceList ? 30 : 1)
            const panel = makePanel(standIn, false)
            const list = child(evidenceList ? "evidenceBrowserEvidenceList"
                                            : "evidenceBrowserFileList")
            const count = 30
            const page = Math.max(1, Math.floor(list.height / (evidenceList ? 62 : 32)))
            if (data.low && evidenceList)
                verify(list.height < 62, "the list is lower than a row: " + list.height)
            const position = value => value === "last" ? count - 1
                                     : value === "last-page" ? count - 1 - page
                                     : value === "page-1" ? page - 1
                                     : value === "2+page" ? 2 + page : value
            // The evidence list's start is set on a hidden tab, which chooses nothing itself.
            if (evidenceList) {
                panel.selectEvidenceAt(position(data.start))
            } else {
                panel.active = true
                standIn.publish(files(count))
                if (data.start === -1)
                    panel.resetFiles()
                else
                    panel.selectFileAt(position(data.start))
            }
            list.forceActiveFocus()
            keyClick(data.key)
            compare(evidenceList ? panel.selectedEvidenceIndex : panel.selectedFileIndex,
                    position(data.to))
            compare(host.passedKeys, [], "the key was taken")
            if (!data.low || !evidenceList)
                tryVerify(() => rowShown(list, position(data.to)), 5000, "the row is shown")
        }

        function test_keysOnEmptyListsPass_data() {
            return [
                { tag: "evidence list", list: "evidenceBrowserEvidenceList" },
                { tag: "file list", list: "evidenceBrowserFileList" },
            ]
        }
        function test_keysOnEmptyListsPass(data) {
            standIn.evidences = data.list === "evidenceBrowserFileList" ? evidences(1) : []
            const panel = makePanel(standIn, true)
            if (data.list === "evidenceBrowserFileList")
                standIn.publish([])
            child(data.list).forceActiveFocus()
            const keys = [Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_End, Qt.Key_PageUp,
                          Qt.Key_PageDown]
            for (const key of keys)
                keyClick(key)
            compare(host.passedKeys, keys)
            compare(panel.selectedFileKey, "")
        }

        function test_lettersPassThrough() {
            standIn.evidences = evidences(3)
            const panel = makePanel(standIn, true)
            standIn.publish(files(3))
            for (const list of ["evidenceBrowserEvidenceList", "evidenceBrowserFileList"]) {
                host.passedKeys = []
                child(list).forceActiveFocus()
                keyClick(Qt.Key_A)
                keyClick(Qt.Key_Z)
                compare(host.passedKeys, [Qt.Key_A, Qt.Key_Z], list)
            }
            compare(panel.selectedEvidenceIndex, 0)
            compare(panel.selectedFileIndex, 0)
        }

        function test_tabOrder() {
            standIn.evidences = evidences(3)
            makePanel(standIn, true)
            standIn.publish(files(3))
            child("evidenceBrowserSortId").forceActiveFocus()
            // A list hands its focus to an item of its own: the named item holding it counts.
            const holder = item => {
                while (item && item.objectName === "")
                    item = item.parent
                return item ? item.objectName : ""
            }
            let reached = []
            for (let i = 0; i < 6; ++i) {
                keyClick(Qt.Key_Tab)
                reached.push(holder(host.Window.activeFocusItem))
            }
            compare(reached, ["evidenceBrowserSortEvidenceType", "evidenceBrowserEvidenceList",
                              "evidenceBrowserSortFileName", "evidenceBrowserSortFileType",
                              "evidenceBrowserSortFileSize", "evidenceBrowserFileList"])
        }

        // A person's path over the real model: the newest evidence, then an older one by
        // click, then its files by keys.
        function test_realModelByMouseAndKeys() {
            const panel = makePanel(freshRichModel(), true,
                                    { previewComponent: countingPreview })
            waitForFile(panel, "b.png")
            keep(grabScene(), "evidencebrowser-newest.png")
            const evidenceList = child("evidenceBrowserEvidenceList")
            clickRow(evidenceList, 2)
            compare(richModel.selectedEvidenceId, ids.unavailable)
            waitForFile(panel, "gone.png")
            verify(panel.selectedFile.available === false)
            evidenceList.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(richModel.selectedEvidenceId, ids.empty)
            tryVerify(() => !richModel.loading, 10000)
            compare(panel.visibleFiles.length, 0)
            compare(child("evidenceBrowserFileEmpty").text,
                    "No files are available for this evidence.")
            keyClick(Qt.Key_Home)
            waitForFile(panel, "b.png")
            const fileList = child("evidenceBrowserFileList")
            clickRow(fileList, 0)
            verify(fileList.activeFocus)
            const first = panel.selectedFile
            keyClick(Qt.Key_Down)
            verify(panel.selectedFile !== first)
            compare(panel.selectedFileIndex, 1)
            keep(grabScene(), "evidencebrowser-keys.png")
        }
    }
}
