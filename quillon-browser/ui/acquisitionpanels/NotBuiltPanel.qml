import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The frame the side panels share until their content is built: a heading
// with the close button, the panel's own buttons and a line that says so.
Rectangle {
    id: frame

    property string title: ""
    property bool screenshotMode: false
    default property alias buttons: buttonRow.data

    signal closeRequested()

    color: screenshotMode ? "white" : "#0A1628"
    border.color: screenshotMode ? "black" : "#315783"
    radius: 8
    focus: true
    Keys.onEscapePressed: closeRequested()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                font.bold: true
                elide: Text.ElideRight
                color: frame.screenshotMode ? "black" : "#EAF2FF"
                text: frame.title
            }
            Button {
                objectName: "panelCloseButton"
                text: qsTr("Close")
                onClicked: frame.closeRequested()
            }
        }
        RowLayout {
            id: buttonRow
            Layout.fillWidth: true
        }
        Label {
            objectName: "notBuiltLine"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: frame.screenshotMode ? "black" : "#D8E5F7"
            text: qsTr("This panel is not built yet.")
        }
        Item { Layout.fillHeight: true }
    }
}
