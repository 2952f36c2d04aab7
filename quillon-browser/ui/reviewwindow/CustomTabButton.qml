// A tab of the review window's rail. Its width is fixed, so a rail hides a tab by giving it
// no width: the tab keeps its place, and with it the index of its page.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

TabButton {
    id: button

    property int fixedTabWidth: 108

    width: fixedTabWidth
    implicitWidth: fixedTabWidth
    Layout.preferredWidth: fixedTabWidth
    Layout.minimumWidth: fixedTabWidth
    Layout.maximumWidth: fixedTabWidth
    implicitHeight: 30
    padding: 0
    hoverEnabled: true

    background: Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 8
        border.width: 1
        color: button.checked ? "#F9C712" : button.hovered ? "#213C66" : Style.tabBackgroundColor
        border.color: button.checked ? "#FFE066" : button.hovered ? "#4A90E2" : "#315783"
    }

    contentItem: QuillonText {
        text: button.text
        font.pointSize: button.font.pointSize
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.checked ? "#06111F" : "#D8E5F7"
    }
}
