// The progress popup of a long operation, drawn over the footer item it is given: it blocks
// the rest of the window without dimming it and knows nothing of the operation, whose
// documents bind its lines, bars and buttons. Always dark: the captured window's white
// palette does not reach it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts

Popup {
    id: panel

    property Item progressHost: null
    property string title: ""
    property string detailText: ""
    property string secondaryText: ""
    property url loaderSource: ""
    property var acquisitionInformationModel: null
    property bool progressVisible: false
    property real progressValue: 0
    property bool secondaryProgressVisible: false
    property real secondaryProgressValue: 0
    property bool stopVisible: false
    property bool stopEnabled: true
    property string stopText: ""
    property string retryText: ""

    signal stopRequested()
    signal retryRequested()

    parent: progressHost
    x: 0
    y: 0
    width: progressHost ? progressHost.width : 0
    height: progressHost ? progressHost.height : 0
    padding: 8
    margins: 0
    clip: true
    focus: true
    modal: true
    dim: false
    closePolicy: Popup.NoAutoClose
    enter: null
    exit: null

    background: Rectangle {
        radius: 6
        color: "#0A1628"
        border.width: 1
        border.color: "#315783"
    }

    contentItem: RowLayout {
        spacing: 12

        AcquisitionBusyIndicator {
            objectName: "acquisitionProgressBusyIndicator"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            visible: panel.loaderSource.toString() !== ""
            source: panel.loaderSource
            running: panel.visible
        }

        Column {
            id: texts
            objectName: "acquisitionProgressTexts"
            Layout.alignment: Qt.AlignVCenter
            // All the width the others leave, down to none.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.minimumWidth: 0
            spacing: 4

            Text {
                objectName: "acquisitionProgressTitle"
                width: parent.width
                text: panel.title
                textFormat: Text.PlainText
                color: "#EAF2FF"
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
            }

            Text {
                objectName: "acquisitionProgressDetail"
                width: parent.width
                visible: text !== ""
                text: panel.detailText
                textFormat: Text.PlainText
                color: "#D8E5F7"
                font.pixelSize: 12
                wrapMode: panel.retryText !== "" ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap
                elide: panel.retryText !== "" ? Text.ElideNone : Text.ElideRight
            }

            Row {
                objectName: "acquisitionProgressSecondaryRow"
                width: parent.width
                spacing: 8
                visible: panel.secondaryProgressVisible || panel.secondaryText !== ""

                Text {
                    id: secondaryLine
                    objectName: "acquisitionProgressSecondaryText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: secondaryBar.visible ? Math.min(180, Math.ceil(secondaryMetrics.advanceWidth))
                                                : parent.width
                    visible: text !== ""
                    text: panel.secondaryText
                    textFormat: Text.PlainText
                    color: "#7FA2D0"
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }

                TextMetrics {
                    id: secondaryMetrics
                    font: secondaryLine.font
                    text: secondaryLine.text
                }

                AcquisitionProgressBar {
                    id: secondaryBar
                    objectName: "acquisitionProgressSecondaryBar"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, parent.width
                                       - (secondaryLine.visible ? secondaryLine.width + parent.spacing : 0))
                    visible: panel.secondaryProgressVisible
                    value: panel.secondaryProgressValue
                }
            }

            AcquisitionProgressBar {
                objectName: "acquisitionProgressBar"
                width: parent.width
                visible: panel.progressVisible
                value: panel.progressValue
            }
        }

        AcquisitionStorageStatus {
            objectName: "acquisitionProgressStorageStatus"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: Math.min(240, 0.28 * panel.availableWidth)
            compact: true
            acquisitionInformationModel: panel.acquisitionInformationModel
            active: panel.visible
        }

        XAPTDialogButton {
            objectName: "acquisitionProgressRetryButton"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 110
            visible: panel.retryText !== ""
            primary: true
            text: panel.retryText
            onClicked: panel.retryRequested()
        }

        XAPTDialogButton {
            objectName: "acquisitionProgressStopButton"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 110
            visible: panel.stopVisible
            enabled: panel.stopEnabled
            text: panel.stopText
            onClicked: panel.stopRequested()
        }
    }

    component AcquisitionProgressBar: Basic.ProgressBar {
        id: bar
        from: 0
        to: 1
        implicitHeight: 6
        padding: 0

        background: Rectangle {
            radius: 3
            color: "#071426"
            border.width: 1
            border.color: "#315783"
        }

        contentItem: Item {
            Rectangle {
                objectName: "acquisitionProgressFill"
                width: bar.visualPosition * bar.width
                height: bar.height
                radius: 3
                color: "#4A90E2"
            }
        }
    }
}
