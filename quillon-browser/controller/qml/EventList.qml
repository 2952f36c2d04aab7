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
        columnWidthProvider: function(column) {
            const width = eventModel ? eventModel.data(eventModel.index(0, column), Qt.SizeHintRole) : 0
            return width > 0 ? width : 150
        }
        delegate: Label {
            text: display === undefined ? "" : display
            elide: Text.ElideRight
            padding: 2
        }
    }
}
