import QtQuick
import QtQuick.Layouts

// The grey line between two toolbar buttons.
Rectangle {
    Layout.preferredWidth: 80
    Layout.preferredHeight: 1
    Layout.leftMargin: 10
    Layout.rightMargin: 10
    Layout.topMargin: 4
    Layout.bottomMargin: 4
    color: "grey"
}
