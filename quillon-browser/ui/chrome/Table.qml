// The browser's data table over a TableViewModel: a fixed header over scrolling rows, one
// selected row, resizable columns and sort requests. The model keeps widths and directions and
// does the sorting; the table only asks for it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion as Fusion
import QtQuick.Controls.impl
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Qt5Compat.GraphicalEffects

Item {
    id: tableContainer

    property var model
    property int selectedRow: -1
    property int sortIndex: 0
    property bool screenshotMode: false
    property bool reviewStyle: false
    property int hoveredRow: -1
    readonly property int minimumReviewColumnWidth: 50
    // The cell the pointer entered last, in the review style.
    property Item hoveredCell: null

    readonly property int rowHeight: reviewStyle ? 34 : 25
    readonly property color separatorColour: screenshotMode ? "transparent"
                                           : reviewStyle ? "#1C3557" : Style.tableCellBorder

    signal selectionChanged(int row)
    signal sort(int col)

    // The view lays the new rows out at its next frame; until then its cells would still
    // carry the old rows, and a click would pick a request the model no longer lists there.
    Connections {
        target: tableContainer.model
        ignoreUnknownSignals: true

        function onModelReset() {
            tableView.forceLayout()
        }
    }

    function resetSelection() {
        selectedRow = -1
        selectionChanged(-1)
        tableView.contentY = tableView.originY
    }

    function selectRow(row) {
        selectedRow = row
        selectionChanged(row)
        tableView.forceActiveFocus()
    }

    function requestSort(column) {
        resetSelection()
        sort(column)
        sortIndex = column
    }

    function cellFill(row) {
        if (screenshotMode)
            return "white"
        if (row === selectedRow)
            return reviewStyle ? "#29466F" : "#142A4B"
        if (reviewStyle && row === hoveredRow)
            return "#172D4B"
        if (reviewStyle && row % 2 === 1)
            return "#0B1A2E"
        return "#071426"
    }

    function textColour(row) {
        if (screenshotMode)
            return "black"
        return !reviewStyle && row === selectedRow ? Style.slectedTableCellText : "#D8E5F7"
    }

    // Only the review style follows the pointer. The pointer enters the next cell before it
    // leaves the last one: only the cell it entered last clears the row.
    function pointerEntered(cell) {
        if (!reviewStyle)
            return
        hoveredCell = cell
        hoveredRow = cell.row
    }

    function pointerLeft(cell) {
        if (!reviewStyle || hoveredCell !== cell)
            return
        hoveredCell = null
        if (hoveredRow === cell.row)
            hoveredRow = -1
    }

    // Marks the row's message through the mail controller's model, where there is one.
    function writeCheck(row, checked) {
        const controller = typeof quillon !== "undefined" && quillon ? quillon.mailController
                                                                     : null
        const target = controller ? controller.model : null
        if (target && typeof target.setData === "function")
            target.setData(model.index(row, 0), checked)
    }

    // A column's new width goes into the model, which keeps whole pixels, and shows at once.
    function storeWidth(column, width) {
        model.setColumnWidth(column, width)
        tableView.forceLayout()
    }

    // The rounded clip is a decorative layer, which the capture palette goes without.
    layer.enabled: !screenshotMode
    layer.smooth: true
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: tableContainer.width
            height: tableContainer.height
            radius: 8
        }
    }

    Rectangle {
        anchors.fill: parent
        z: -1
        radius: 8
        color: tableContainer.screenshotMode ? "white" : "#071426"
        border.width: 1
        border.color: tableContainer.screenshotMode ? "black" : "#315783"
    }

    HorizontalHeaderView {
        id: horizontalHeader

        objectName: "horizontalHeader"
        anchors.left: tableView.left
        anchors.right: tableView.right
        anchors.top: parent.top
        anchors.topMargin: 1
        height: 32
        interactive: false
        syncView: tableView
        clip: true
        // A reset after a sort reloads every cell, which then reads the new direction.
        reuseItems: false
        // Qt 6.4's header view crashes on an undefined model; null is none.
        model: tableContainer.model || null

        delegate: Item {
            id: head

            required property int column
            required property string display
            readonly property string imagePath: tableView.imagePathProvider(column)
            readonly property bool isSortColumn: column === tableContainer.sortIndex

            objectName: "head"
            implicitWidth: tableView.widthOf(column)
            implicitHeight: 32
            clip: true

            Rectangle {
                id: headBackground

                objectName: "headBackground"
                anchors.fill: parent
                anchors.leftMargin: 3
                anchors.rightMargin: 3
                anchors.topMargin: tableContainer.reviewStyle ? 4 : 3
                anchors.bottomMargin: tableContainer.reviewStyle ? 2 : 3
                radius: 6
                color: tableContainer.screenshotMode ? "white"
                     : tableContainer.reviewStyle && reviewHeaderMouse.containsMouse ? "#213C66"
                     : Style.tableHeaderBackground
                border.width: tableContainer.reviewStyle && head.isSortColumn ? 1 : 0
                border.color: "#F9C712"

                RowLayout {
                    visible: !tableContainer.reviewStyle
                    spacing: 0

                    Rectangle {
                        objectName: "sortButton"
                        Layout.preferredWidth: 24
                        Layout.preferredHeight: 24
                        Layout.leftMargin: 5
                        Layout.rightMargin: 5
                        Layout.bottomMargin: 5
                        Layout.alignment: Qt.AlignVCenter
                        radius: 10
                        color: "transparent"

                        ColorImage {
                            objectName: "sortIcon"
                            anchors.fill: parent
                            source: head.imagePath
                            sourceSize: Qt.size(24, 24)
                            color: head.imagePath === "" ? "transparent"
                                 : tableContainer.screenshotMode ? "black"
                                 : sortMouse.containsMouse || sortMouse.pressed || head.isSortColumn
                                   ? "#F9C712" : "#7FA2D0"
                        }

                        MouseArea {
                            id: sortMouse

                            objectName: "sortMouse"
                            anchors.fill: parent
                            hoverEnabled: true
                            enabled: !tableContainer.reviewStyle
                            onClicked: tableContainer.requestSort(head.column)
                        }
                    }

                    HeadTitle {
                        Layout.leftMargin: 5
                        Layout.rightMargin: 5
                        Layout.bottomMargin: 5
                        text: head.display
                    }
                }

                HeadTitle {
                    visible: tableContainer.reviewStyle
                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 18
                    text: head.display
                }

                Text {
                    objectName: "sortArrow"
                    visible: tableContainer.reviewStyle && head.isSortColumn
                    anchors.right: parent.right
                    anchors.rightMargin: 5
                    width: 13
                    height: parent.height
                    text: head.imagePath.indexOf("descending") >= 0 ? "\u2193" : "\u2191"
                    font.pointSize: 9
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: "#F9C712"
                }

                MouseArea {
                    id: reviewHeaderMouse

                    objectName: "reviewHeaderMouse"
                    anchors.fill: parent
                    anchors.rightMargin: 8
                    enabled: tableContainer.reviewStyle
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tableContainer.requestSort(head.column)
                }

                MouseArea {
                    id: reviewResizeHandle

                    property real pressRootX: 0
                    property real pressWidth: 0

                    function rootX(mouse) {
                        return mapToItem(tableContainer, mouse.x, 0).x
                    }

                    objectName: "reviewResizeHandle"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: 8
                    z: 2
                    enabled: tableContainer.reviewStyle && !!tableContainer.model
                    hoverEnabled: true
                    preventStealing: true
                    cursorShape: Qt.SplitHCursor
                    onPressed: mouse => {
                        pressRootX = rootX(mouse)
                        pressWidth = head.width
                    }
                    onPositionChanged: mouse => {
                        if (!pressed || !tableContainer.model)
                            return
                        const wanted = pressWidth + rootX(mouse) - pressRootX
                        tableContainer.storeWidth(head.column, Math.round(
                            Math.max(tableContainer.minimumReviewColumnWidth, wanted)))
                    }
                    onDoubleClicked: {
                        if (tableContainer.model)
                            tableContainer.storeWidth(head.column, -1)
                    }
                }

                MouseArea {
                    id: headerResizeHandle

                    property int offset: 0

                    objectName: "headerResizeHandle"
                    // Centred on the edge to the whole pixel, so that the offset is exact.
                    x: Math.round(parent.width - width / 2)
                    width: 5
                    height: parent.height
                    visible: !tableContainer.reviewStyle && head.column > 0
                    cursorShape: Qt.SplitHCursor
                    onPressed: mouse => offset = Math.round(mouse.x)
                    onPositionChanged: mouse => {
                        if (pressed)
                            tableContainer.storeWidth(head.column,
                                                      headBackground.width + mouse.x - offset)
                    }
                    onDoubleClicked: tableContainer.storeWidth(head.column, -1)
                }
            }
        }
    }

    // Beneath the cells, which pass the wheel on: the body itself does not scroll by it.
    MouseArea {
        objectName: "wheelArea"
        anchors.fill: tableView
        acceptedButtons: Qt.NoButton
        onWheel: wheel => tableView.flick(0, wheel.angleDelta.y > 0 ? 500 : -500)
    }

    TableView {
        id: tableView

        function storedWidth(column) {
            return tableContainer.model.headerData(column, Qt.Horizontal, Qt.SizeHintRole)
        }

        function imagePathProvider(column) {
            return tableContainer.model
                   ? tableContainer.model.headerData(column, Qt.Horizontal, Qt.DecorationRole)
                   : ""
        }

        function widthOf(column) {
            if (!tableContainer.model)
                return 0
            const count = tableContainer.model.columnCount()
            return tableContainer.reviewStyle ? reviewWidth(column, count)
                                              : standardWidth(column, count)
        }

        function reviewWidth(column, count) {
            const least = tableContainer.minimumReviewColumnWidth
            const fallback = Math.max(least, width / Math.max(1, count))
            const chosen = c => {
                const stored = storedWidth(c)
                return stored >= least ? stored : fallback
            }
            let wanted = chosen(column)
            if (column === count - 1) {
                let preceding = 0
                for (let c = 0; c < count - 1; ++c)
                    preceding += chosen(c)
                wanted = Math.max(wanted, width - preceding)
            }
            return Math.max(least, wanted)
        }

        // Layout stores what it computes: the last column the rest, the others an equal share.
        function standardWidth(column, count) {
            if (column === count - 1) {
                let rest = width
                for (let c = 0; c < count - 1; ++c)
                    rest -= storedWidth(c)
                tableContainer.model.setColumnWidth(column, rest)
                return rest < 50 ? 50 : rest
            }
            const stored = storedWidth(column)
            if (stored !== -1)
                return stored
            const share = width / count
            tableContainer.model.setColumnWidth(column, share)
            return share
        }

        objectName: "tableView"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 14
        anchors.topMargin: 32
        anchors.bottomMargin: tableHorizontalBar.visible ? 14 : 1
        columnSpacing: -1
        rowSpacing: -1
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        pointerNavigationEnabled: false
        model: tableContainer.model
        columnWidthProvider: column => widthOf(column)
        onWidthChanged: forceLayout()

        Keys.onDownPressed: {
            const row = tableContainer.selectedRow
            const rows = tableContainer.model ? tableContainer.model.rowCountReal : 0
            if (row !== -1 && row < rows - 1)
                tableContainer.selectRow(row + 1)
        }
        Keys.onUpPressed: {
            if (tableContainer.selectedRow > 0)
                tableContainer.selectRow(tableContainer.selectedRow - 1)
        }

        delegate: DelegateChooser {
            role: "type"

            DelegateChoice {
                roleValue: "bool"

                Cell {
                    id: boolCell

                    // The same box on every platform, whatever the program's style.
                    Fusion.CheckBox {
                        id: checkBox

                        objectName: "cellCheckBox"
                        anchors.fill: parent
                        anchors.leftMargin: 40
                        visible: !tableContainer.screenshotMode
                        checked: boolCell.display === "1"
                        // The cell's mouse area toggles it; the model's state is what it shows.
                        focusPolicy: Qt.NoFocus
                        onCheckedChanged: tick.requestPaint()
                    }

                    Rectangle {
                        objectName: "screenshotCheck"
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        visible: tableContainer.screenshotMode
                        color: "white"
                        border.width: 1
                        border.color: "black"

                        Canvas {
                            id: tick

                            objectName: "screenshotTick"
                            anchors.fill: parent
                            anchors.margins: 2
                            visible: checkBox.checked
                            onVisibleChanged: requestPaint()
                            onPaint: {
                                const context = getContext("2d")
                                context.reset()
                                context.lineWidth = 2
                                context.lineCap = "round"
                                context.lineJoin = "round"
                                context.strokeStyle = "black"
                                context.beginPath()
                                context.moveTo(0.18 * width, 0.55 * height)
                                context.lineTo(0.42 * width, 0.78 * height)
                                context.lineTo(0.82 * width, 0.22 * height)
                                context.stroke()
                            }
                        }
                    }

                    onClicked: {
                        tableContainer.writeCheck(row, !checkBox.checked)
                        tableContainer.selectRow(row)
                    }
                }
            }

            // "text", and "image", which no model in use reports, shows its text the same way.
            DelegateChoice {
                Cell {
                    id: textCell

                    QuillonText {
                        objectName: "cellText"
                        anchors.fill: parent
                        // A text as wide as its column would run into the next one.
                        rightPadding: 6
                        clip: true
                        text: textCell.display
                        // Captured data shown as received, never as markup.
                        textFormat: Text.PlainText
                        font.pointSize: 9
                        verticalAlignment: Text.AlignVCenter
                        color: tableContainer.textColour(textCell.row)
                    }

                    onClicked: tableContainer.selectRow(row)
                }
            }
        }
    }

    component HeadTitle: QuillonText {
        textFormat: Text.PlainText
        font.pointSize: 9
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: tableContainer.screenshotMode ? "black" : "#EAF2FF"
    }

    // One body cell: its separator line on top, then the background with the mouse area and
    // the content. Neighbouring rows overlap by a pixel, where the lower row's line lies; the
    // background stops short of it, so that the line shows whichever cell is drawn last.
    component Cell: Item {
        id: cell

        required property int row
        required property int column
        required property string display
        default property alias content: background.data

        signal clicked()

        implicitWidth: tableView.widthOf(column)
        implicitHeight: tableContainer.rowHeight
        // A cell taken away under the pointer (a reset after a sort) hears no exit.
        TableView.onPooled: tableContainer.pointerLeft(cell)
        Component.onDestruction: tableContainer.pointerLeft(cell)

        Rectangle {
            id: background

            objectName: "cellBackground"
            y: 1
            width: cell.width
            height: tableContainer.rowHeight - 2
            color: tableContainer.cellFill(cell.row)

            MouseArea {
                objectName: "cellMouse"
                anchors.fill: parent
                z: 1
                hoverEnabled: tableContainer.reviewStyle
                onClicked: cell.clicked()
                onEntered: tableContainer.pointerEntered(cell)
                onExited: tableContainer.pointerLeft(cell)
            }
        }

        Rectangle {
            objectName: "cellSeparator"
            width: cell.width
            height: 1
            z: 20
            color: tableContainer.separatorColour
        }
    }

    ReviewFlickScrollBar {
        id: tableVerticalBar

        objectName: "tableVerticalBar"
        target: tableView
        orientation: Qt.Vertical
        anchors.top: tableView.top
        anchors.topMargin: 2
        anchors.bottom: tableView.bottom
        anchors.bottomMargin: 2
        anchors.right: parent.right
        anchors.rightMargin: 1
    }

    ReviewFlickScrollBar {
        id: tableHorizontalBar

        objectName: "tableHorizontalBar"
        target: tableContainer.reviewStyle ? tableView : null
        orientation: Qt.Horizontal
        anchors.left: tableView.left
        anchors.right: tableView.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1
        height: 12
    }
}
