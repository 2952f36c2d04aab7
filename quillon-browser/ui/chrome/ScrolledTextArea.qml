// A framed, read-only plain-text viewer that wraps and scrolls vertically, with its own bar
// and the copy menu. Evidence text is shown as written: markup is never interpreted.
import QtQuick

Item {
    id: area

    property alias text: editor.text
    // Follows the bar one turn later: bound directly, the narrower text's new height would be
    // lost in a binding loop and its last lines could not be scrolled to.
    property bool barSpace: false

    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "#071426"
        border.width: 1
        border.color: editor.activeFocus ? "#F9C712" : "#315783"
    }

    Flickable {
        id: view

        objectName: "scrolledTextView"
        anchors.fill: parent
        anchors.margins: 1
        anchors.rightMargin: area.barSpace ? vBar.width + 2 : 1
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: Math.max(height, editor.textHeight)

        // At least as tall as the view, so that any click inside the frame lands in the text.
        TextEdit {
            id: editor

            readonly property real textHeight: contentHeight + topPadding + bottomPadding

            objectName: "scrolledTextEditor"
            width: view.width
            height: Math.max(view.height, textHeight)
            readOnly: true
            selectByMouse: true
            persistentSelection: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            color: "#D8E5F7"
            selectedTextColor: "#EAF2FF"
            selectionColor: "#4A90E2"
            font.pointSize: 10
            leftPadding: 8
            rightPadding: 8
            topPadding: 6
            bottomPadding: 6

            ReadOnlyCopyMenu {
                target: editor
            }
        }
    }

    ReviewFlickScrollBar {
        id: vBar

        objectName: "scrolledTextBar"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: 3
        anchors.rightMargin: 0
        anchors.bottomMargin: 3
        target: view
        orientation: Qt.Vertical
        onVisibleChanged: Qt.callLater(() => area.barSpace = vBar.visible)
    }
}
