import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The social information of the page being read: the model's busy state, its
// error or its field and value rows. Every closing drops the reading.
Popup {
    id: dialog
    objectName: "socialInfoDialog"

    property var socialInfoModel: null
    property bool screenshotMode: false

    parent: Overlay.overlay
    width: parent ? Math.min(parent.width - 80, 640) : 640
    height: parent ? Math.min(parent.height - 80, 480) : 480
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    padding: 18
    closePolicy: Popup.CloseOnEscape

    onAboutToHide: {
        if (socialInfoModel)
            socialInfoModel.cancel()
    }

    Connections {
        target: dialog.socialInfoModel
        function onInvalidated() { dialog.close() }
    }

    background: Rectangle {
        radius: 14
        border.color: "#42699A"
        color: dialog.screenshotMode ? "white" : "#142A4B"
    }

    contentItem: ColumnLayout {
        id: content
        spacing: 10
        readonly property color textColour: dialog.screenshotMode ? "black" : "#EAF2FF"

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                font.bold: true
                font.pixelSize: 16
                color: content.textColour
                text: qsTr("Social info")
            }
            Button {
                objectName: "socialInfoCloseCross"
                text: "X"
                onClicked: dialog.close()
            }
        }
        BusyIndicator {
            objectName: "socialInfoBusy"
            visible: !!dialog.socialInfoModel && dialog.socialInfoModel.busy
            running: visible
        }
        Label {
            objectName: "socialInfoError"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            visible: text !== ""
            color: content.textColour
            text: dialog.socialInfoModel ? dialog.socialInfoModel.error : ""
        }
        ListView {
            objectName: "socialInfoRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.socialInfoModel ? dialog.socialInfoModel.rows : []
            delegate: Label {
                width: ListView.view.width
                wrapMode: Text.Wrap
                color: dialog.screenshotMode ? "black" : "#EAF2FF"
                text: modelData.field + ": " + modelData.value
            }
        }
        Button {
            objectName: "socialInfoCloseButton"
            Layout.alignment: Qt.AlignRight
            text: qsTr("Close")
            onClicked: dialog.close()
        }
    }
}
