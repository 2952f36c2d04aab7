import QtQuick
import QtQuick.Layouts

// An icon command of a details page's header: 35 pixels wide, as high as
// the header leaves it above a 5-pixel bottom margin.
CustomButton {
    Layout.preferredWidth: 35
    Layout.preferredHeight: 35
    Layout.alignment: Qt.AlignTop
    isDetails: true
}
