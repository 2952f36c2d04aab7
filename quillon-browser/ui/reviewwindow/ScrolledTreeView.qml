// The SUMMARY page's tree of the acquisition folder. The controller's file system model spans
// the whole file system from its top: only the acquisition folder and what lies inside it are
// shown, and the folders on the way down open by themselves and give their indentation back,
// so the acquisition folder stands at the left edge as if it were the top. The tree previews
// nothing: a chosen file, a chosen folder and a download go out as signals.
import QtQuick
import QtQuick.Controls

Item {
    id: root

    signal fileActivated(string filePath)
    signal folderSelected(string filePath)
    signal downloadRequested(string filePath)

    // The model fills folders after they open and the page may have been hidden meanwhile:
    // the layout and the scroll position are put right once bindings have settled.
    function refreshView() {
        Qt.callLater(tree.relayout)
    }

    implicitWidth: 300
    implicitHeight: 400

    onVisibleChanged: {
        if (visible) {
            Qt.callLater(tree.measureBarRoom)
            refreshView()
        }
    }
    onWidthChanged: refreshView()
    onHeightChanged: refreshView()

    TreeView {
        id: tree

        // A row number of the flattened view, not an entry: it stays on that number when
        // rows above it open or close.
        property int selRow: -1
        // Normalised paths of the folders the tree opened by itself, each mapped to true.
        // Replaced, never changed in place, so that every binding reading it is evaluated
        // again.
        property var compactedPaths: ({})
        // Counts the models assigned. The view keeps its row items across a new model and
        // re-uses them: each item looks whether to open its row once for every model.
        property int modelGeneration: 0
        // The room left beside and below the tree for the bars that are shown. Taken a turn
        // after a bar shows or hides: the bars measure the tree, whose size would otherwise
        // change again while they do.
        property real verticalBarRoom: 0
        property real horizontalBarRoom: 0
        readonly property real viewportWidth: Math.max(0, root.width - verticalBarRoom)

        function normalizePath(path) {
            if (path === undefined || path === null)
                return ""
            return String(path).replace(/\\/g, "/").replace(/\/+$/, "")
        }

        function isDescendantPath(childPath, parentPath) {
            const child = normalizePath(childPath)
            const parent = normalizePath(parentPath)
            if (child === "" || parent === "")
                return false
            return child.length > parent.length && child.startsWith(parent + "/")
        }

        function registerCompactedPath(path) {
            const key = normalizePath(path)
            if (key === "" || compactedPaths[key] === true)
                return
            const paths = {}
            for (const known in compactedPaths)
                paths[known] = true
            paths[key] = true
            compactedPaths = paths
        }

        function compactDepthFor(path) {
            let count = 0
            for (const key in compactedPaths) {
                if (isDescendantPath(path, key))
                    ++count
            }
            return count
        }

        function normalizeScroll() {
            const maxX = originX + Math.max(0, contentWidth - width)
            const maxY = originY + Math.max(0, contentHeight - height)
            contentX = Math.min(Math.max(contentX, originX), maxX)
            contentY = Math.min(Math.max(contentY, originY), maxY)
            returnToBounds()
        }

        function relayout() {
            forceLayout()
            contentX = originX
            contentY = Math.max(originY, contentY)
            normalizeScroll()
        }

        // A hidden tree hides its bars too: their room is kept for when it shows again.
        function measureBarRoom() {
            if (!root.visible)
                return
            verticalBarRoom = treeVBar.visible ? treeVBar.width + 2 : 0
            horizontalBarRoom = treeHBar.visible ? treeHBar.height + 2 : 0
        }

        function scrollToOrigin() {
            contentX = originX
            contentY = originY
            normalizeScroll()
        }

        // The folders on the way down to the acquisition folder, and that folder itself,
        // open as their rows arrive; the model delivers each folder's entries once it is open.
        function openOnTheWay(cell) {
            if (cell.checkedGeneration === modelGeneration)
                return
            cell.checkedGeneration = modelGeneration
            if (!cell.folder || !quillon.needExpandTree(cell.filePath))
                return
            registerCompactedPath(cell.filePath)
            expand(cell.row)
        }

        // The view sizes its columns when it lays out, not when a row comes into view while
        // scrolling: a name wider than the column lays the view out again, so that the column
        // still takes the widest name and the horizontal bar shows.
        function widenFor(cell) {
            if (cell.named && cell.implicitWidth > columnWidth(0))
                Qt.callLater(forceLayout)
        }

        function tap(cell, button, position) {
            const path = cell.filePath
            selRow = cell.row
            if (cell.folder) {
                if (button === Qt.LeftButton)
                    toggleExpanded(cell.row)
                root.folderSelected(path)
                Qt.callLater(normalizeScroll)
                return
            }
            root.fileActivated(path)
            if (button === Qt.RightButton) {
                const at = cell.mapToItem(root, position.x, position.y)
                summaryMenu.path = path
                summaryMenu.popup(root, at.x, at.y)
            }
            Qt.callLater(normalizeScroll)
        }

        objectName: "summaryTree"
        anchors.fill: parent
        anchors.rightMargin: verticalBarRoom
        anchors.bottomMargin: horizontalBarRoom
        clip: true
        flickableDirection: Flickable.HorizontalAndVerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        model: allFiles
        // Only the name column is shown.
        columnWidthProvider: column => column === 0
                                       ? Math.max(viewportWidth, implicitColumnWidth(0)) : 0

        onModelChanged: {
            ++modelGeneration
            compactedPaths = {}
            selRow = -1
            Qt.callLater(scrollToOrigin)
        }
        onWidthChanged: Qt.callLater(normalizeScroll)
        onContentWidthChanged: Qt.callLater(normalizeScroll)
        onContentHeightChanged: Qt.callLater(normalizeScroll)
        onViewportWidthChanged: root.refreshView()

        delegate: Item {
            id: cell

            required property bool isTreeNode
            required property bool expanded
            required property int hasChildren
            required property int depth
            required property int row
            required property int column
            required property string filePath
            required property string fileName

            readonly property real indent: 20
            readonly property real padding: 10
            readonly property int compactDepth: tree.compactDepthFor(filePath)
            readonly property bool shown: quillon.isTreeNodeVisible(filePath)
            readonly property bool named: shown && column === 0
            readonly property bool folder: isTreeNode && hasChildren !== 0
            readonly property bool selected: tree.selRow === row
            // Names are asked for only inside the acquisition folder.
            readonly property string displayName:
                shown ? quillon.reviewFileDisplayName(filePath) : ""
            // The model for which the item last looked whether to open its row.
            property int checkedGeneration: -1

            // Rows outside the acquisition folder keep their item but take no visible room;
            // the view wants a height above 0.
            implicitWidth: named ? padding + name.x + name.implicitWidth + padding : 0.01
            implicitHeight: named ? Math.max(24, name.implicitHeight * 1.5) : 0.01
            visible: shown

            Component.onCompleted: {
                tree.openOnTheWay(cell)
                tree.widenFor(cell)
            }
            onImplicitWidthChanged: tree.widenFor(cell)
            TableView.onReused: tree.openOnTheWay(cell)

            Rectangle {
                x: 6
                y: 1
                width: Math.max(0, tree.width - 12)
                height: Math.max(0, cell.height - 2)
                visible: cell.selected
                radius: 6
                color: "#284A79"
            }

            Text {
                text: "\u25B8"
                x: Math.max(cell.padding,
                            cell.padding + cell.indent * (cell.depth - cell.compactDepth))
                anchors.verticalCenter: parent.verticalCenter
                visible: cell.shown && cell.folder
                rotation: cell.expanded ? 90 : 0
                color: "#D8E5F7"
            }

            Text {
                id: name

                objectName: "summaryFileLabel"
                x: Math.max(cell.padding,
                            cell.padding + cell.indent * (cell.depth + 1 - cell.compactDepth))
                // As wide as the column, which widens for the longest name: scrolled
                // sideways, the rest of a long name shows.
                width: Math.max(0, cell.width - x - cell.padding)
                height: cell.height
                visible: cell.named
                clip: true
                text: cell.displayName !== "" ? cell.displayName : cell.fileName
                textFormat: Text.PlainText
                verticalAlignment: Text.AlignVCenter
                font.bold: cell.selected
                color: cell.selected ? "#F9C712" : "#D8E5F7"
            }

            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: (eventPoint, button) => tree.tap(cell, button, eventPoint.position)
            }
        }
    }

    ReviewFlickScrollBar {
        id: treeVBar

        target: tree
        orientation: Qt.Vertical
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tree.horizontalBarRoom
        onVisibleChanged: Qt.callLater(tree.measureBarRoom)
        onWidthChanged: Qt.callLater(tree.measureBarRoom)
    }

    ReviewFlickScrollBar {
        id: treeHBar

        target: tree
        orientation: Qt.Horizontal
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: tree.verticalBarRoom
        onVisibleChanged: Qt.callLater(tree.measureBarRoom)
        onHeightChanged: Qt.callLater(tree.measureBarRoom)
    }

    // Qt 6.4 draws every menu as an item inside the window, so it keeps the window's styling.
    XAPTMenu {
        id: summaryMenu

        // The file the menu was opened for.
        property string path: ""

        objectName: "summaryTreeMenu"

        XAPTMenuItem {
            objectName: "summaryTreeDownload"
            text: qsTr("Download")
            onTriggered: root.downloadRequested(summaryMenu.path)
        }
    }
}
