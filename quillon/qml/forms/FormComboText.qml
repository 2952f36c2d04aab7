import QtQuick

// The closed list box's text in the web acquisition form, always plain: proxy
// names and user agents come from stored settings, and markup there must
// neither render nor fetch anything.
Text {
    property Item box: null

    objectName: "formComboText"
    text: box ? box.displayText : ""
    textFormat: Text.PlainText
    color: box && box.enabled ? "#EAF2FF" : "#6F819D"
    font.pointSize: Style.defaultTextPointSize
    leftPadding: box ? box.leftPadding : 0
    rightPadding: box ? box.rightPadding : 0
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
}
