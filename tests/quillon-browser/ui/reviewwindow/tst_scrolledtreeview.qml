import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 420
    height: 480
    color: "#10213A"

    Component {
        id: treeComponent
        ScrolledTreeView {
            x: 20
            y: 20
            width: 300
            height: 400
        }
    }

    SignalSpy {
        id: files
        signalName: "fileActivated"
    }

    SignalSpy {
        id: folders
        signalName: "folderSelected"
    }

    SignalSpy {
        id: downloads
        signalName: "downloadRequested"
    }

    SignalSpy {
        id: opened
        signalName: "expanded"
    }

    SignalSpy {
        id: closed
        signalName: "collapsed"
    }

    ThemeCase {
        name: "ScrolledTreeView"

        property Item view: null
        property Item tree: null

        readonly property color nameColour: "#D8E5F7"
        readonly property color selectedColour: "#F9C712"
        readonly property color bandColour: "#284A79"

        // A tree over the review's model, the way down to the acquisition folder open.
        function makeTree(width, height) {
            view = createTemporaryObject(treeComponent, root,
                                         { width: width || 300, height: height || 400 })
            verify(view)
            tree = findChild(view, "summaryTree")
            verify(tree)
            tryVerify(() => {
                const top = cellOf(treeFiles.acquisition)
                return top && top.expanded && cellOf(treeFiles.nested) !== null
            }, 10000, "the tree opened down to the acquisition folder")
            for (const spy of [files, folders, downloads])
                spy.target = view
            for (const spy of [opened, closed])
                spy.target = tree
            for (const spy of [files, folders, downloads, opened, closed])
                spy.clear()
            nextTurn()
            waitForRendering(view)
            return view
        }

        // The name cell of the loaded row showing the path; null while there is none.
        function cellOf(path) {
            for (let row = 0; row < tree.rows; ++row) {
                const cell = tree.itemAtCell(Qt.point(0, row))
                if (cell && cell.filePath === path)
                    return cell
            }
            return null
        }

        // The row of the path named by the key, once it has come.
        function cell(key) {
            tryVerify(() => cellOf(treeFiles[key]) !== null, 5000, "the row of " + key)
            return cellOf(treeFiles[key])
        }

        function label(cell) {
            return findChild(cell, "summaryFileLabel")
        }

        // The first child of the item for which the test holds.
        function childWhere(item, test) {
            for (let i = 0; i < item.children.length; ++i) {
                if (test(item.children[i]))
                    return item.children[i]
            }
            return null
        }

        function indicator(cell) {
            return childWhere(cell, child => child.text === "\u25B8")
        }

        function band(cell) {
            return childWhere(cell, child => child.radius === 6)
        }

        function menu() {
            const found = findChild(view, "summaryTreeMenu")
            verify(found, "the tree's menu")
            return found
        }

        function scrollBar(vertical) {
            return childWhere(view, child => child.target === tree && child.vertical === vertical)
        }

        // Taps the row in its name, which lies inside the view.
        function tap(key, button) {
            const target = cell(key)
            const name = label(target)
            mouseClick(target, name.x + 8, target.height / 2, button)
            return target
        }

        function openFolder(key) {
            const folder = tap(key, Qt.LeftButton)
            tryVerify(() => folder.expanded, 5000, key + " opened")
        }

        // The folders on the way to the acquisition folder, "/" excepted, and that folder.
        function expectedCompactedPaths() {
            const segments = treeFiles.acquisition.split("/").filter(part => part !== "")
            let path = ""
            return segments.map(part => (path += "/" + part))
        }

        function visibleRows() {
            const shown = []
            for (let row = 0; row < tree.rows; ++row) {
                const found = tree.itemAtCell(Qt.point(0, row))
                if (found && found.visible)
                    shown.push(found)
            }
            return shown
        }

        function expectInsideAcquisition(what) {
            for (const shown of visibleRows()) {
                verify(shown.filePath === treeFiles.acquisition
                       || shown.filePath.startsWith(treeFiles.acquisition + "/"),
                       what + ": " + shown.filePath + " is shown")
            }
        }

        function expectSelected(target, selected, what) {
            compare(band(target).visible, selected, what + " band")
            compare(label(target).font.bold, selected, what + " bold")
            compare(label(target).color, selected ? selectedColour : nameColour, what + " colour")
        }

        function test_start() {
            makeTree()
            compare(treeFiles.acquisition, quillon.reviewAcquisitionPath)
            const top = cell("acquisition")
            const shown = visibleRows()
            compare(shown[0], top, "the acquisition folder is the first row shown")
            verify(Math.abs(top.y - tree.contentY) < 1, "at the top of the view")
            verify(top.expanded, "open")
            compare(label(top).text, treeFiles.acquisition.split("/").pop())
            verify(indicator(top).visible)
            compare(indicator(top).rotation, 90)
            expectInsideAcquisition("at start")
            // The file system's root and every folder down to the acquisition folder are
            // rows of no visible room; "/" is the one that is not compacted.
            const rootRow = cellOf("/")
            verify(rootRow, "the file system's root row")
            compare(rootRow.depth, 0)
            verify(!rootRow.visible && rootRow.height < 1, "the root takes no room")
            const above = expectedCompactedPaths().slice(0, -1)
            for (const path of above) {
                const folder = cellOf(path)
                verify(folder && folder.expanded, path + " opened by itself")
                verify(!folder.visible && folder.height < 1, path + " takes no room")
            }
            compare(Object.keys(tree.compactedPaths).sort(), expectedCompactedPaths().sort())
            compare(tree.selRow, -1)
            const image = grabScene()
            expectTextColour(image, label(top), Qt.rect(0, 0, 60, top.height), nameColour,
                             "the folder's name")
            expectTextColour(image, indicator(top), Qt.rect(0, 0, indicator(top).width,
                                                            indicator(top).height),
                             nameColour, "the indicator")
            expectPixel(image, top, 12, top.height / 2, root.color, "no highlight")
            keep(image, "tree-start.png")
        }

        // A sibling whose name only begins with the acquisition folder's stays hidden once
        // the model lists the folder both lie in, and is not opened.
        function test_siblingStaysHidden() {
            makeTree()
            const caseFolder = cellOf(treeFiles.acquisition.replace(/\/[^/]*$/, ""))
            verify(caseFolder, "the case folder's row")
            allFiles.fetchMore(tree.modelIndex(0, caseFolder.row))
            tryVerify(() => cellOf(treeFiles.sibling) !== null, 10000, "the sibling listed")
            const sibling = cellOf(treeFiles.sibling)
            verify(!sibling.visible && sibling.height < 1, "the sibling takes no room")
            verify(!sibling.expanded, "the sibling is not opened")
            compare(cellOf(treeFiles.siblingFile), null)
            expectInsideAcquisition("with the sibling listed")
            compare(visibleRows()[0], cell("acquisition"))
            compare(Object.keys(tree.compactedPaths).sort(), expectedCompactedPaths().sort())
        }

        // Under a model whose first level is "/", rows of the acquisition folder stand one
        // step further in than under a drive root, whose folder is compacted too.
        function test_indentation_data() {
            return [
                { tag: "the acquisition folder", key: "acquisition", indicator: 30, name: 50 },
                { tag: "a folder inside", key: "nested", indicator: 30, name: 50 },
                { tag: "an empty folder inside", key: "empty", indicator: 30, name: 50 },
                { tag: "a file inside", key: "long", indicator: -1, name: 50 },
                { tag: "two levels down", key: "inner", indicator: 50, name: 70 },
                { tag: "three levels down", key: "deepest", indicator: 70, name: 90 },
                { tag: "a file four levels down", key: "leaf", indicator: -1, name: 110 }
            ]
        }
        function test_indentation(data) {
            makeTree()
            for (const key of ["nested", "inner", "deepest"])
                openFolder(key)
            tryVerify(() => cellOf(treeFiles.leaf) !== null, 5000, "the innermost file")
            const target = cell(data.key)
            compare(label(target).x, data.name, "the name")
            const mark = indicator(target)
            if (data.indicator < 0) {
                verify(!mark.visible, "a file has no indicator")
            } else {
                verify(mark.visible, "a folder's indicator")
                compare(mark.x, data.indicator, "the indicator")
            }
            if (data.key === "leaf")
                keep(grabScene(), "tree-opened.png")
        }

        function test_compactedPaths_data() {
            return [
                { tag: "a drive root", path: "C:/", key: "C:", child: "C:/Cases", back: 1 },
                { tag: "the file system's root", path: "/", key: "", child: "/cases", back: 0 },
                { tag: "backslashes, one at the end", path: "C:\\Cases\\", key: "C:/Cases",
                  child: "C:\\Cases\\A-1", back: 1 },
                { tag: "the folder itself", path: "C:/Cases/A-1", key: "C:/Cases/A-1",
                  child: "C:/Cases/A-1/", back: 0 },
                { tag: "a name only beginning alike", path: "C:/Cases/A-1",
                  key: "C:/Cases/A-1", child: "C:/Cases/A-10/file.txt", back: 0 },
                { tag: "null", path: null, key: "", child: "/cases", back: 0 },
                { tag: "undefined", path: undefined, key: "", child: "/cases", back: 0 },
                { tag: "empty", path: "", key: "", child: "/cases", back: 0 }
            ]
        }
        function test_compactedPaths(data) {
            makeTree()
            const before = tree.compactedPaths
            const keysBefore = Object.keys(before)
            const depthBefore = tree.compactDepthFor(data.child)
            tree.registerCompactedPath(data.path)
            if (data.key === "") {
                verify(tree.compactedPaths === before, "nothing registered")
            } else {
                verify(tree.compactedPaths !== before, "the set is replaced")
                compare(Object.keys(before), keysBefore, "the old set is left as it was")
                compare(tree.compactedPaths[data.key], true)
                const after = tree.compactedPaths
                tree.registerCompactedPath(data.path)
                verify(tree.compactedPaths === after, "registered once")
            }
            compare(tree.compactDepthFor(data.child) - depthBefore, data.back)
        }

        // Every row reading the set follows it: a folder registered gives back its step.
        function test_registeredFolderGivesBackItsStep() {
            makeTree()
            openFolder("nested")
            tryVerify(() => cellOf(treeFiles.inner) !== null)
            const inner = cell("inner")
            compare(label(inner).x, 70)
            tree.registerCompactedPath(treeFiles.nested)
            compare(label(inner).x, 50)
            compare(indicator(inner).x, 30)
        }

        function test_folderTap_data() {
            return [
                { tag: "left on a closed folder", key: "nested", open: false,
                  button: Qt.LeftButton, expanded: true },
                { tag: "left on an open folder", key: "nested", open: true,
                  button: Qt.LeftButton, expanded: false },
                { tag: "right on a closed folder", key: "nested", open: false,
                  button: Qt.RightButton, expanded: false },
                { tag: "right on an open folder", key: "nested", open: true,
                  button: Qt.RightButton, expanded: true },
                { tag: "left on an empty folder", key: "empty", open: false,
                  button: Qt.LeftButton, expanded: true },
                { tag: "left on the acquisition folder", key: "acquisition", open: true,
                  button: Qt.LeftButton, expanded: false }
            ]
        }
        function test_folderTap(data) {
            makeTree()
            if (data.open && !cell(data.key).expanded)
                openFolder(data.key)
            folders.clear()
            const target = tap(data.key, data.button)
            compare(folders.count, 1)
            compare(folders.signalArguments[0][0], treeFiles[data.key])
            compare(files.count, 0)
            const row = target.row
            compare(tree.selRow, row)
            // Rows opening or closing below may hand the folder's row another item.
            tryVerify(() => cell(data.key).expanded === data.expanded, 5000, "toggled")
            compare(indicator(cell(data.key)).rotation, data.expanded ? 90 : 0)
            nextTurn()
            const shown = cell(data.key)
            compare(shown.expanded, data.expanded, "still so a turn later")
            compare(shown.row, row)
            verify(!menu().visible, "a folder has no menu")
            expectSelected(shown, true, "the tapped folder")
            if (data.key === "nested" && data.expanded)
                tryVerify(() => cellOf(treeFiles.inner) !== null, 5000, "its entries are shown")
            if (data.key === "acquisition")
                tryVerify(() => cellOf(treeFiles.nested) === null, 5000, "its entries are gone")
            if (data.key === "empty") {
                const next = tree.itemAtCell(Qt.point(0, row + 1))
                verify(!next.filePath.startsWith(treeFiles.empty + "/"), "nothing inside")
            }
        }

        function test_fileTap_data() {
            return [
                { tag: "left on a file", key: "long", button: Qt.LeftButton },
                { tag: "right on a file", key: "long", button: Qt.RightButton },
                { tag: "right on a download", key: "download", button: Qt.RightButton }
            ]
        }
        function test_fileTap(data) {
            makeTree()
            if (data.key === "download") {
                openFolder("evidences")
                openFolder("evidence")
                folders.clear()
            }
            const summaryMenu = menu()
            let menuAtActivation = null
            view.fileActivated.connect(() => { menuAtActivation = summaryMenu.visible })
            const target = cell(data.key)
            const at = Qt.point(label(target).x + 12, target.height / 2)
            mouseClick(target, at.x, at.y, data.button)
            compare(files.count, 1)
            compare(files.signalArguments[0][0], treeFiles[data.key])
            compare(folders.count, 0)
            compare(tree.selRow, target.row)
            expectSelected(target, true, "the tapped file")
            const right = data.button === Qt.RightButton
            compare(menuAtActivation, false, "the file is reported before the menu opens")
            if (!right) {
                nextTurn()
                verify(!summaryMenu.visible, "a left tap opens no menu")
                return
            }
            tryCompare(summaryMenu, "opened", true)
            compare(summaryMenu.path, treeFiles[data.key])
            const pointer = target.mapToItem(view, at.x, at.y)
            fuzzyCompare(summaryMenu.x, pointer.x, 1, "the menu at the pointer")
            fuzzyCompare(summaryMenu.y, pointer.y, 1, "the menu at the pointer")
            const item = summaryMenu.itemAt(0)
            compare(item.objectName, "summaryTreeDownload")
            compare(item.text, "Download")
            verify(item.enabled)
            const image = grabScene()
            expectTextColour(image, item, Qt.rect(12, 4, 60, 22), nameColour, "Download")
            keep(image, "tree-menu-open.png")
            mouseClick(item, item.width / 2, item.height / 2)
            tryCompare(summaryMenu, "visible", false)
            compare(downloads.count, 1)
            compare(downloads.signalArguments[0][0], treeFiles[data.key])
            compare(files.count, 1, "choosing Download activates nothing")
        }

        // Recorded names are shown as plain text: the download's name from its summary, the
        // others the file's own.
        function test_names_data() {
            return [
                { tag: "a download under its stem", key: "download",
                  name: "-<b>Invoice</b> 2026.pdf" },
                { tag: "its summary", key: "downloadSummary",
                  name: "-<b>Invoice</b> 2026.pdf-summary.json" },
                { tag: "an ordinary file", key: "leaf", name: "" }
            ]
        }
        function test_names(data) {
            makeTree()
            if (data.key === "leaf") {
                for (const key of ["nested", "inner", "deepest"])
                    openFolder(key)
            } else {
                openFolder("evidences")
                openFolder("evidence")
            }
            tryVerify(() => cellOf(treeFiles[data.key]) !== null, 5000, "the row")
            const target = cell(data.key)
            const name = label(target)
            compare(name.textFormat, Text.PlainText)
            const stem = target.fileName.replace(/\..*$/, "")
            compare(name.text, data.name === "" ? target.fileName : stem + data.name)
        }

        function test_doubleClickOpensAndCloses() {
            makeTree()
            const target = cell("nested")
            const row = target.row
            verify(!target.expanded)
            mouseDoubleClickSequence(target, label(target).x + 8, target.height / 2)
            compare(folders.count, 2)
            compare(opened.count, 1, "opened by the first click")
            compare(closed.count, 1, "closed by the second")
            tryVerify(() => !cell("nested").expanded, 5000, "closed")
            compare(cell("nested").row, row)
            compare(tree.selRow, row)
        }

        // The highlight is a row number: when a folder above opens, it marks the entry that
        // came down to that number.
        function test_highlightKeepsItsRowNumber() {
            makeTree()
            const file = tap("long", Qt.LeftButton)
            const row = file.row
            compare(tree.selRow, row)
            const evidences = cell("evidences")
            verify(evidences.row < row)
            tree.expand(evidences.row)
            tryVerify(() => cellOf(treeFiles.evidence) !== null, 5000, "the folder's entry")
            compare(tree.selRow, row)
            const now = tree.itemAtCell(Qt.point(0, row))
            verify(now.filePath !== treeFiles.long, "another entry at that row")
            expectSelected(now, true, "the row now there")
            expectSelected(cell("long"), false, "the file moved down")
            const image = grabScene()
            expectPixel(image, now, 12, now.height / 2, bandColour, "the band")
            expectTextColour(image, label(now), Qt.rect(0, 0, 80, now.height), selectedColour,
                             "the highlighted name")
        }

        // A name longer than the view runs to the view's edge while the column widens to the
        // whole name and the horizontal bar appears; scrolled to the end, its end shows.
        function test_longNameScrollsIntoView() {
            makeTree()
            const target = cell("long")
            const name = label(target)
            compare(tree.columnWidth(0), name.x + name.implicitWidth + 20)
            compare(name.width, name.implicitWidth + 10, "the label holds the whole name")
            const bar = scrollBar(false)
            tryVerify(() => bar.visible, 5000, "the horizontal bar")
            compare(bar.height, 12)
            verify(tree.contentWidth > tree.width + 1)
            compare(tree.anchors.bottomMargin, bar.height + 2)
            let image = grabScene()
            expectTextColour(image, target, Qt.rect(tree.width - 60, 0, 40, target.height),
                             nameColour, "the name runs to the view's edge")
            const atEnd = () => tree.contentX >= tree.originX + tree.contentWidth - tree.width - 1
            // The bar's track, clicked near its end, pages the view to the right.
            tryVerify(() => {
                if (!atEnd())
                    mouseClick(bar, bar.width - 3, bar.height / 2)
                return atEnd()
            }, 5000, "scrolled to the end")
            waitForRendering(view)
            image = grabScene()
            // The view may have handed the row another item while it scrolled.
            const shown = cell("long")
            const nameEnd = label(shown).x + label(shown).implicitWidth
            expectTextColour(image, shown, Qt.rect(nameEnd - 40, 0, 40, shown.height),
                             nameColour, "the name's end in view")
            keep(image, "tree-long-name-scrolled.png")
        }

        // In a low view the long name's row is made only once scrolled to, and the column
        // still widens to it.
        function test_longNameWidensWhenScrolledTo() {
            makeTree(300, 160)
            const vertical = scrollBar(true)
            tryVerify(() => vertical.visible, 5000, "the vertical bar")
            compare(cellOf(treeFiles.long), null, "the long name's row is not made yet")
            verify(!scrollBar(false).visible, "no horizontal bar yet")
            const target = scrollToLongName()
            tryVerify(() => scrollBar(false).visible, 5000, "the horizontal bar")
            compare(tree.columnWidth(0), label(target).x + label(target).implicitWidth + 20)
        }

        // Scrolls to the long name's row at the end and waits for the layout that it asks
        // for; returns its cell. Another name is just wider than the view, so the horizontal
        // bar alone does not tell that the long one was laid out.
        function scrollToLongName() {
            // The content's height is an estimate until the last rows are made.
            tryVerify(() => {
                tree.contentY = tree.originY + tree.contentHeight - tree.height
                return cellOf(treeFiles.long) !== null
            }, 5000, "scrolled to the long name")
            const target = cell("long")
            tryVerify(() => tree.columnWidth(0)
                            === label(target).x + label(target).implicitWidth + 20,
                      5000, "the column widened to the long name")
            return target
        }

        function test_refreshView_data() {
            return [
                { tag: "called, in range", how: "call", place: "middle" },
                { tag: "called, past the end", how: "call", place: "past" },
                { tag: "called, above the top", how: "call", place: "above" },
                // Where the long name's row was made, which keeps the column wide: rows
                // made for another place may size it again before the view is hidden.
                { tag: "shown again", how: "show", place: "kept" },
                { tag: "a narrower view", how: "width", place: "middle" },
                { tag: "a lower view", how: "height", place: "middle" }
            ]
        }
        function test_refreshView(data) {
            makeTree(300, 160)
            const vertical = scrollBar(true)
            tryVerify(() => vertical.visible, 5000, "the vertical bar")
            scrollToLongName()
            tryVerify(() => scrollBar(false).visible, 5000, "the horizontal bar")
            tryCompare(tree.anchors, "rightMargin", vertical.width + 2)
            tryCompare(tree.anchors, "bottomMargin", scrollBar(false).height + 2)
            compare(tree.viewportWidth, view.width - vertical.width - 2)
            const maxY = () => tree.originY + Math.max(0, tree.contentHeight - tree.height)
            const places = { middle: (tree.originY + maxY()) / 2, kept: tree.contentY,
                             past: maxY() + 40, above: tree.originY - 30 }
            tree.contentX = tree.originX + 40
            tree.contentY = places[data.place]
            if (data.how === "call") {
                view.refreshView()
            } else if (data.how === "show") {
                waitForItemPolished(tree)
                nextTurn()
                compare(tree.contentX, tree.originX + 40, "the place settled")
                view.visible = false
                nextTurn()
                compare(tree.contentX, tree.originX + 40, "hiding refreshes nothing")
                view.visible = true
            } else if (data.how === "width") {
                view.width = 280
            } else {
                view.height = 150
            }
            tryCompare(tree, "contentX", tree.originX)
            nextTurn()
            const expected = data.place === "past" ? maxY()
                           : data.place === "above" ? tree.originY : places[data.place]
            verify(Math.abs(tree.contentY - Math.min(expected, maxY())) < 0.5,
                   "the vertical position " + tree.contentY + " within range, near "
                   + expected)
        }

        function test_modelAssignedAgain() {
            makeTree()
            tap("long", Qt.LeftButton)
            verify(tree.selRow >= 0)
            tree.model = null
            compare(tree.selRow, -1)
            compare(Object.keys(tree.compactedPaths).length, 0)
            tree.contentX = tree.originX + 30
            tree.model = allFiles
            compare(tree.selRow, -1)
            tryCompare(tree, "contentX", tree.originX)
            compare(tree.contentY, tree.originY)
            // The view re-uses its row items for the new model: the way down opens again.
            tryVerify(() => {
                const top = cellOf(treeFiles.acquisition)
                return top && top.expanded && cellOf(treeFiles.nested) !== null
            }, 10000, "the way down opened again")
            compare(Object.keys(tree.compactedPaths).sort(), expectedCompactedPaths().sort())
            compare(visibleRows()[0], cell("acquisition"))
        }
    }
}
