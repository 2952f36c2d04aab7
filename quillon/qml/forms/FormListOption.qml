import QtQuick
import QtQuick.Controls
import "." as QuillonUi

// A row of the web acquisition form's lists, looking as the combo box's own
// rows do; its text is plain (proxy names are typed by the investigator) and,
// when asked, the whole text shows in a tool tip while the pointer rests on it.
ItemDelegate {
    id: option

    objectName: "formListOption"
    property Item box: null
    property int rowIndex: -1
    property string optionText: ""
    property bool showsToolTip: false
    // Also while the keys highlight the row, not only under the pointer.
    property bool toolTipWhenHighlighted: false
    property string toolTipName: "formListOptionToolTip"

    width: box ? box.width : implicitWidth
    height: 34
    leftPadding: 12
    rightPadding: 12
    hoverEnabled: true
    highlighted: box !== null && box.highlightedIndex === rowIndex

    contentItem: Text {
        text: option.optionText
        textFormat: Text.PlainText
        color: option.highlighted ? "#F9C712" : "#D8E5F7"
        font.pixelSize: 12
        font.bold: option.highlighted
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    topInset: highlighted ? 2 : 0
    bottomInset: highlighted ? 2 : 0
    leftInset: highlighted ? 2 : 0
    rightInset: highlighted ? 2 : 0

    background: Rectangle {
        radius: option.highlighted ? 6 : 0
        color: option.highlighted ? "#284A79" : "transparent"
        border.width: option.highlighted ? 1 : 0
        border.color: "#F9C712"
    }

    QuillonUi.RRToolTip {
        objectName: option.toolTipName
        below: true
        text: option.optionText
        textFormat: Text.PlainText
        visible: option.showsToolTip
                 && (option.hovered || (option.toolTipWhenHighlighted && option.highlighted))
    }
}
