import QtQuick
import QtQuick.Controls

// The chain-of-custody events of the acquisition, newest first, as the
// controller's event model gives them.
Item {
    id: list

    HorizontalHeaderView {
        id: header
        syncView: table
        anchors.left: parent.left
        anchors.right: parent.right
    }

    TableView {
        id: table
        objectName: "eventTable"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: eventModel
        // A column without a stored width shares what the others leave.
        function storedWidth(column) {
            return eventModel ? eventModel.data(eventModel.index(0, column), Qt.SizeHintRole) : 0
        }
        columnWidthProvider: function(column) {
            const width = storedWidth(column)
            if (width > 0)
                return width
            let fixed = 0
            let flexible = 0
            for (let c = 0; c < columns; ++c) {
                const w = storedWidth(c)
                if (w > 0)
                    fixed += w
                else
                    ++flexible
            }
            return Math.max(80, (table.width - fixed) / Math.max(1, flexible))
        }
        onWidthChanged: forceLayout()
        delegate: Label {
            text: display === undefined ? "" : display
            elide: Text.ElideRight
            padding: 2
        }
    }
}
