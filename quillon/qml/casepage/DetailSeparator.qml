import QtQuick.Controls
import QtQuick.Layouts

// The line between the blocks of a details pane.
ToolSeparator {
    orientation: Qt.Horizontal
    Layout.fillWidth: true
    Layout.rightMargin: 15
}
