import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The start-up's progress panel in the window's footer: the route being
// proved, or the failure with Retry and Close. It takes the settings of the
// acquisition's progress popups, so the window reads the same either way.
Rectangle {
    id: panel

    property bool opened: false
    property string title: ""
    property string detailText: ""
    property url loaderSource: ""
    property string retryText: ""
    property string stopText: ""
    property bool stopEnabled: true

    signal retryRequested()
    signal stopRequested()

    visible: opened
    radius: 10
    color: "#142A4B"
    border.color: "#42699A"

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        AnimatedImage {
            objectName: "connectionLoader"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            visible: panel.loaderSource.toString() !== ""
            playing: panel.visible && panel.loaderSource.toString() !== ""
            source: panel.loaderSource
            fillMode: Image.PreserveAspectFit
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            Label {
                objectName: "connectionTitle"
                Layout.fillWidth: true
                elide: Text.ElideRight
                color: "#EAF2FF"
                font.pixelSize: 20
                font.bold: true
                text: panel.title
            }
            Label {
                objectName: "connectionDetail"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                visible: text !== ""
                color: "#D8E5F7"
                text: panel.detailText
            }
        }

        Button {
            objectName: "retryButton"
            visible: panel.retryText !== ""
            text: panel.retryText
            onClicked: panel.retryRequested()
        }
        Button {
            objectName: "closeButton"
            enabled: panel.stopEnabled
            text: panel.stopText
            onClicked: panel.stopRequested()
        }
    }
}
