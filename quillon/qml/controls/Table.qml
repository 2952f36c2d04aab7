import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Qt.labs.qmlmodels

// The case manager's list control over a table model: a fixed header with sort
// buttons and column dividers over rows chosen by pointer and arrow keys. It
// reorders nothing itself: selection, sorting and menus go out as signals, and
// the model keeps the column widths and the sort directions.
Flickable {
    id: table

    property var model
    property int selectedRow: -1
    property int sortIndex: 0
    // A divider is being dragged.
    property bool resizingColumn: false

    signal context(real x, real y)
    signal selectionChanged(int row)
    signal sort(int col)
    signal rowDoubleClicked(int row)

    function resetSelection() {
        selectedRow = -1
        selectionChanged(-1)
        verticalBar.position = 0
    }

    // The row chosen by a click or a key, reported even when it was the
    // selected one already.
    function selectRow(row) {
        selectedRow = row
        selectionChanged(row)
    }

    function requestSort(column) {
        resetSelection()
        sort(column)
        sortIndex = column
    }

    function cellIndex(column) {
        return model.index(0, column)
    }

    function storedWidth(column) {
        return model.data(cellIndex(column), Qt.SizeHintRole)
    }

    // The model may change what it is given, and the other columns' widths.
    function storeWidth(column, width) {
        model.setData(cellIndex(column), width, Qt.SizeHintRole)
    }

    function resizeColumn(column, width) {
        storeWidth(column, width)
        body.forceLayout()
    }

    function columnWidth(column) {
        if (!model)
            return 0
        const count = model.columnCount()
        if (column === count - 1) {
            let rest = body.width
            for (let c = 0; c < count - 1; ++c)
                rest -= storedWidth(c)
            storeWidth(column, rest)
            return Math.max(rest, 50)
        }
        const stored = storedWidth(column)
        if (stored !== -1)
            return stored
        const share = body.width / count
        storeWidth(column, share)
        return share
    }

    function imagePathProvider(column) {
        return model ? model.data(cellIndex(column), Qt.DecorationRole) : ""
    }

    function textColour(altered, row) {
        if (altered)
            return "#FF7777"
        return row === selectedRow ? Style.slectedTableCellText : "#D8E5F7"
    }

    function faceColour(row) {
        return row === selectedRow ? "#193A62" : "#0B1728"
    }

    clip: true
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: Math.max(width, 1000)
    contentHeight: height

    T.ScrollBar.horizontal: TableScrollBar {
        id: horizontalBar

        objectName: "tableHorizontalBar"
        // Below the control, outside it, in the control's parent.
        parent: table.parent
        x: table.x + 10
        y: table.y + table.height
        width: table.width - 10
        height: 10
    }

    // The pointer leaves the divider as the column follows it: the split
    // cursor stays over the whole control until the drag ends.
    HoverHandler {
        cursorShape: table.resizingColumn ? Qt.SplitHCursor : Qt.ArrowCursor
    }

    Rectangle {
        width: table.contentWidth
        height: table.contentHeight
        radius: 8
        color: "#071426"
    }

    HorizontalHeaderView {
        id: header

        objectName: "tableHeader"
        width: table.contentWidth
        height: 32
        clip: true
        interactive: false
        syncView: body
        // An undefined model brings Qt 6.4's header view down; null is none.
        model: table.model || null
        // A sort resets the model, which rebuilds the cells with the new icons.
        reuseItems: false

        delegate: Item {
            id: head

            required property int column
            required property string display
            readonly property string imagePath: table.imagePathProvider(column)

            implicitHeight: 32

            Rectangle {
                id: face

                objectName: "headerFace"
                anchors.fill: parent
                anchors.margins: 3
                radius: 6
                color: Style.tableHeaderBackground

                Item {
                    id: sortButton

                    objectName: "sortButton"
                    x: 5
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24

                    ColorImage {
                        objectName: "sortIcon"
                        anchors.fill: parent
                        source: head.imagePath
                        sourceSize: Qt.size(24, 24)
                        color: {
                            if (head.imagePath === "")
                                return "transparent"
                            if (sortArea.containsMouse || sortArea.pressed
                                    || head.column === table.sortIndex)
                                return "#F9C712"
                            return "#7FA2D0"
                        }
                    }

                    MouseArea {
                        id: sortArea

                        objectName: "sortArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        // A hovering area shows its own cursor, even under a drag.
                        cursorShape: table.resizingColumn ? Qt.SplitHCursor : Qt.ArrowCursor
                        onClicked: table.requestSort(head.column)
                    }
                }

                QuillonText {
                    objectName: "headerTitle"
                    anchors.left: sortButton.right
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.margins: 5
                    text: head.display
                    // Titles are the program's own, but shown the way the cells are.
                    textFormat: Text.PlainText
                    font.pointSize: 9
                    font.bold: true
                    color: "#EAF2FF"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                MouseArea {
                    id: headerResizeHandle

                    property int offset: 0

                    objectName: "headerResizeHandle"
                    // Centred on the face's right edge, to the whole pixel.
                    x: Math.round(parent.width - width / 2)
                    width: 5
                    height: parent.height
                    enabled: !!table.model && head.column < table.model.columnCount() - 1
                    cursorShape: enabled ? Qt.SplitHCursor : Qt.ArrowCursor
                    // A drag sideways would otherwise scroll the control.
                    preventStealing: true
                    onPressed: mouse => {
                        offset = mouse.x
                        table.resizingColumn = true
                    }
                    onReleased: table.resizingColumn = false
                    onCanceled: table.resizingColumn = false
                    onPositionChanged: mouse => {
                        if (pressed)
                            table.resizeColumn(head.column, face.width + mouse.x - offset)
                    }
                    onDoubleClicked: table.resizeColumn(head.column, -1)
                }
            }
        }
    }

    TableView {
        id: body

        objectName: "tableBody"
        // Qt 6.4 draws a reused cell without its new text after a model
        // reset (the first row of a table stayed blank): cells are made anew.
        reuseItems: false
        y: 32
        width: Math.max(table.contentWidth, 1000)
        height: table.contentHeight - 32
        columnSpacing: -1
        rowSpacing: -1
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        pointerNavigationEnabled: false
        model: table.model || null
        columnWidthProvider: column => table.columnWidth(column)
        onWidthChanged: forceLayout()

        Keys.onDownPressed: {
            const row = table.selectedRow
            if (table.model && row !== -1 && row < table.model.rowCountReal - 1)
                table.selectRow(row + 1)
        }
        Keys.onUpPressed: {
            if (table.selectedRow > 0)
                table.selectRow(table.selectedRow - 1)
        }

        // Under the cells, whose mouse areas let the wheel through: the body
        // itself is not interactive and would not scroll by it.
        Item {
            parent: body.contentItem
            z: -1
            width: body.contentWidth
            height: body.contentHeight

            WheelHandler {
                objectName: "tableWheel"
                target: null
                onWheel: event => body.flick(0, event.angleDelta.y > 0 ? 500 : -500)
            }
        }

        T.ScrollBar.vertical: TableScrollBar {
            id: verticalBar

            objectName: "tableVerticalBar"
            // Along the left edge of the part of the body in view.
            parent: table.contentItem
            x: table.contentX - 1
            y: body.y
            width: 10
            height: body.height
        }

        delegate: DelegateChooser {
            role: "type"

            DelegateChoice {
                roleValue: "text"

                Item {
                    id: textCell

                    required property int row
                    required property string display
                    required property var model

                    implicitHeight: 25

                    Rectangle {
                        objectName: "cellFace"
                        y: 1
                        width: parent.width
                        height: 24
                        color: table.faceColour(textCell.row)

                        QuillonText {
                            objectName: "tableCellText"
                            anchors.fill: parent
                            clip: true
                            text: textCell.display
                            // Case names, descriptions and addresses come from
                            // outside: shown as written, never as markup.
                            textFormat: Text.PlainText
                            font.pointSize: 9
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: table.textColour(textCell.model.integrityAltered === true,
                                                    textCell.row)
                        }

                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: mouse => {
                                table.selectRow(textCell.row)
                                body.forceActiveFocus()
                                if (mouse.button === Qt.RightButton) {
                                    const point = mapToItem(table, mouse.x, mouse.y)
                                    table.context(point.x, point.y)
                                }
                            }
                            onDoubleClicked: mouse => {
                                if (mouse.button !== Qt.LeftButton || !table.model
                                        || textCell.row < 0
                                        || textCell.row >= table.model.rowCountReal)
                                    return
                                if (textCell.row !== table.selectedRow)
                                    table.selectRow(textCell.row)
                                body.forceActiveFocus()
                                table.rowDoubleClicked(textCell.row)
                            }
                        }
                    }

                    Rectangle {
                        width: parent.width
                        height: 1
                        z: 20
                        color: Style.tableCellBorder
                    }
                }
            }

            DelegateChoice {
                roleValue: "image"

                Item {
                    id: imageCell

                    required property int row
                    required property string display

                    implicitHeight: 60

                    Rectangle {
                        width: parent.width
                        height: 59
                        color: table.faceColour(imageCell.row)

                        Image {
                            anchors.centerIn: parent
                            width: 85
                            height: 60
                            source: imageCell.display
                            fillMode: Image.PreserveAspectFit
                        }
                    }

                    // Its last pixel is the next row's first: the line lies
                    // among the cells, above them, to stay in view.
                    Rectangle {
                        parent: body.contentItem
                        x: imageCell.x
                        y: imageCell.y + 59
                        width: imageCell.width
                        height: 1
                        z: 20
                        visible: imageCell.visible
                        color: Style.tableCellBorder
                    }
                }
            }
        }
    }

    // Hidden until the body takes the focus, shown while it keeps it.
    component TableScrollBar: T.ScrollBar {
        id: bar

        policy: body.activeFocus ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
        visible: policy === T.ScrollBar.AlwaysOn

        background: Rectangle {
            color: "#071426"
            radius: 5
            border.width: 1
            border.color: "#315783"
        }

        contentItem: Rectangle {
            readonly property bool lit: bar.hovered || bar.active

            implicitWidth: 12
            implicitHeight: 12
            radius: 5
            color: lit ? "#7FA2D0" : "#4F6F9A"
            border.width: 1
            border.color: lit ? "#9CB9DE" : "#315783"
        }
    }
}
