import QtQuick
import QtQuick.Layouts

// One text of the header row: captions right-aligned, values left-aligned,
// all sharing the row's width.
QuillonText {
    property bool caption: false

    Layout.preferredWidth: header.fieldWidth
    Layout.fillHeight: true
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: caption ? Text.AlignRight : Text.AlignLeft
    color: caption ? header.captionColour : header.valueColour
}
