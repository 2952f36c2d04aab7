import QtQuick
import QtQuick.Layouts
import "." as QuillonUi

// The label before a field of an acquisition form, as high as the field so
// that no row stretches the column.
QuillonUi.QuillonText {
    property int labelWidth: 132
    property int fieldHeight: 32

    Layout.preferredWidth: labelWidth
    Layout.preferredHeight: fieldHeight
    Layout.alignment: Qt.AlignTop
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignLeft
}
