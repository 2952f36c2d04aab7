// One row of a review tab's list: the current row and the row under the pointer lit, a line
// along its bottom, and the lines of text the tab puts inside; a click makes it current.
import QtQuick

Rectangle {
    id: row

    required property int index
    property string accessibleName: ""
    default property alias lines: content.data
    readonly property bool current: ListView.isCurrentItem

    width: ListView.view ? ListView.view.width : implicitWidth
    color: current ? "#213C66" : pointer.containsMouse ? "#132A49" : "transparent"
    Accessible.role: Accessible.ListItem
    Accessible.name: accessibleName
    Accessible.onPressAction: ListView.view.currentIndex = index

    Rectangle {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#203957"
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 10
        anchors.topMargin: 7
        anchors.bottomMargin: 6
        spacing: 3
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            row.ListView.view.currentIndex = row.index
            row.ListView.view.forceActiveFocus()
        }
    }
}
