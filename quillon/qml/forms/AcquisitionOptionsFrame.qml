import QtQuick
import QtQuick.Layouts
import "." as QuillonUi

// The "Acquisition options:" box of the acquisition forms: the forms' titled
// group, aligned to the top of its row. The forms set its width and fill it
// with their switches.
QuillonUi.FormGroupBox {
    title: qsTr("Acquisition options:")
    Layout.alignment: Qt.AlignTop
    topPadding: 20
    leftPadding: 12
    rightPadding: 12
    bottomPadding: 12
}
