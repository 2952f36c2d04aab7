import QtQuick
import QtQuick.Layouts
import "." as QuillonUi

// A field's label in the acquisition forms' columns: as high as a field, so
// that no row stretches the column.
QuillonUi.QuillonText {
    property int labelWidth: 150
    property int fieldHeight: 32

    Layout.preferredWidth: labelWidth
    Layout.preferredHeight: fieldHeight
    Layout.alignment: Qt.AlignTop
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignLeft
}
