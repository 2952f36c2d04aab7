import QtQuick
import QtQuick.Controls

// The live chain of custody, newest event on top. The column widths are the
// event model's, so that header and rows follow one set; the view only asks
// for them and reports what the investigator drags.
Item {
    id: controlChain
    objectName: "controlChain"

    readonly property alias acquisitionProgressHost: acquisitionProgressHost
    readonly property bool screenshot: quillon.isScreenshot
    readonly property color textColour: screenshot ? "black" : "#EAF2FF"
    readonly property color borderColour: screenshot ? "black" : "#315783"
    // The model has no row to address a column by until the first event; the
    // header then shows the widths a session starts with.
    readonly property var startWidths: [150, 70, 70, -1, 350, -1]
    // The last column takes what the others leave: it has no handle.
    readonly property int lastColumn: eventModel ? eventModel.columnCount() - 1 : -1

    function storedWidth(column) {
        if (eventModel.rowCount() === 0)
            return startWidths[column]
        return eventModel.data(eventModel.index(0, column), Qt.SizeHintRole)
    }

    function storeWidth(column, width) {
        eventModel.setData(eventModel.index(0, column), width, Qt.SizeHintRole)
    }

    // The last column takes what the others leave, at least 50; an automatic
    // column takes an equal share of the view.
    function columnWidth(column) {
        if (!eventModel)
            return 0
        const count = eventModel.columnCount()
        const share = tableView.width / count
        if (column === count - 1) {
            let others = 0
            for (let c = 0; c < count - 1; ++c) {
                const stored = storedWidth(c)
                others += stored === -1 ? share : stored
            }
            const rest = tableView.width - others
            storeWidth(column, rest)
            return Math.max(50, rest)
        }
        const stored = storedWidth(column)
        if (stored !== -1)
            return stored
        storeWidth(column, share)
        return share
    }

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: titleRectangle.height / 2
        radius: 8
        color: controlChain.screenshot ? "white" : "#0A1628"
        border.color: controlChain.borderColour
    }

    Rectangle {
        id: titleRectangle
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.top
        anchors.verticalCenterOffset: height / 2
        height: 10
        width: titleChain.implicitHeight * titleChain.text.length
        color: controlChain.screenshot ? "white" : "#10233C"
        border.color: controlChain.borderColour
        QuillonText {
            id: titleChain
            objectName: "titleChain"
            anchors.centerIn: parent
            font.bold: true
            elide: Text.ElideNone
            color: controlChain.textColour
            text: qsTranslate("Container", "Chain of Custody")
        }
    }

    Item {
        id: acquisitionProgressHost
        objectName: "acquisitionProgressHost"
        anchors.fill: parent
        anchors.margins: 5
        anchors.topMargin: 5 + titleRectangle.height
    }

    Item {
        id: eventTableContainer
        objectName: "eventTableContainer"
        anchors.fill: acquisitionProgressHost

        HorizontalHeaderView {
            id: horizontalHeader
            objectName: "horizontalHeader"
            syncView: tableView
            model: eventModel
            anchors.left: tableView.left
            anchors.bottom: tableView.top
            width: tableView.width
            height: 25
            interactive: false
            clip: true
            delegate: Rectangle {
                id: headerCell
                implicitHeight: 24
                clip: true
                color: controlChain.screenshot ? "white" : "#10233C"
                border.width: controlChain.screenshot ? 0 : 1
                border.color: controlChain.screenshot ? "transparent" : "#315783"

                QuillonText {
                    anchors.left: parent.left
                    anchors.leftMargin: 5
                    anchors.verticalCenter: parent.verticalCenter
                    font.pointSize: 9
                    font.bold: true
                    textFormat: Text.PlainText
                    color: controlChain.textColour
                    text: display
                }

                MouseArea {
                    id: headerResizeHandle
                    objectName: "headerResizeHandle"
                    property int offset: 0
                    // Inside the cell's right edge: the cell clips, and the next cell
                    // lies over whatever would stand out of it.
                    width: 5
                    height: parent.height
                    x: parent.width - width
                    enabled: controlChain.lastColumn >= 0 && column !== controlChain.lastColumn
                    cursorShape: enabled ? Qt.SplitHCursor : Qt.ArrowCursor
                    preventStealing: true
                    onPressed: function(mouse) { offset = Math.floor(mouse.x) }
                    onPositionChanged: function(mouse) {
                        if (!pressed)
                            return
                        cursorShape = Qt.SplitHCursor
                        controlChain.storeWidth(column, headerCell.width + mouse.x - offset)
                        tableView.forceLayout()
                    }
                    onDoubleClicked: {
                        controlChain.storeWidth(column, -1)
                        tableView.forceLayout()
                    }
                }
            }
        }

        TableView {
            id: tableView
            objectName: "tableView"
            anchors.fill: parent
            anchors.topMargin: 35
            model: eventModel
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            rightMargin: 12
            leftMargin: 0
            columnSpacing: 0
            rowSpacing: 2
            columnWidthProvider: function(column) { return controlChain.columnWidth(column) }
            onWidthChanged: forceLayout()

            delegate: Rectangle {
                implicitHeight: 25
                clip: true
                color: controlChain.screenshot ? "white" : row % 2 === 0 ? "#0B1B32" : "#071426"

                QuillonText {
                    id: cellText
                    anchors.left: parent.left
                    anchors.leftMargin: 2
                    anchors.right: parent.right
                    anchors.rightMargin: 5
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    color: controlChain.textColour
                    text: display === undefined ? "" : display

                    MouseArea {
                        id: ma
                        objectName: "ma"
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.NoButton
                    }

                    RRToolTip {
                        below: true
                        textFormat: Text.PlainText
                        text: tooltip === undefined ? "" : tooltip
                        visible: ma.containsMouse && text !== ""
                    }
                }
            }
        }

        // The wheel flicks the table: up towards the newest rows.
        MouseArea {
            objectName: "tableWheelArea"
            anchors.fill: tableView
            acceptedButtons: Qt.NoButton
            onWheel: function(wheel) {
                tableView.flick(0, wheel.angleDelta.y > 0 ? 500 : -500)
            }
        }

        RRScrollBar {
            anchors.top: tableView.top
            anchors.bottom: tableView.bottom
            anchors.right: tableView.right
            target: tableView
        }
    }
}
