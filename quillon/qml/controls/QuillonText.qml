import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The case manager's standard label.
Text {
    elide: Text.ElideRight
    font.pointSize: Style.defaultTextPointSize
    color: "#D8E5F7"
}
