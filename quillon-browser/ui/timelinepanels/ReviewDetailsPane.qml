// The details pane of a review tab: the selected record's title, COPY ALL, its key fields and
// its complete text in the flickable the tab puts inside, or a prompt to select a record.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: pane

    property Item panel: null
    property Flickable flick: null
    property Item textEdit: null
    default property alias content: textArea.data

    radius: 8
    color: "#071426"
    border.width: 1
    border.color: "#315783"
    clip: true

    ColumnLayout {
        objectName: "detailsColumn"
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        visible: pane.panel.hasSelection

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    objectName: "detailTitle"
                    Layout.fillWidth: true
                    text: pane.panel.detailTitle
                    textFormat: Text.PlainText
                    color: "#D8E5F7"
                    font.pixelSize: 15
                    font.bold: true
                    elide: pane.panel.detailTitleWraps ? Text.ElideNone : Text.ElideMiddle
                    wrapMode: pane.panel.detailTitleWraps ? Text.WrapAnywhere : Text.NoWrap
                }

                Text {
                    objectName: "detailSubtitle"
                    Layout.fillWidth: true
                    text: pane.panel.detailSubtitle
                    textFormat: Text.PlainText
                    color: "#8AA0BF"
                    font.pixelSize: 10
                    elide: pane.panel.detailTitleWraps ? Text.ElideNone : Text.ElideRight
                    wrapMode: pane.panel.detailTitleWraps ? Text.WrapAnywhere : Text.NoWrap
                }
            }

            AbstractButton {
                id: copyAllButton
                objectName: "copyAllButton"
                Layout.preferredWidth: 104
                Layout.preferredHeight: 30
                Layout.alignment: Qt.AlignTop
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                enabled: pane.panel.hasSelection && pane.panel.selectedRecord.detailAvailable === true
                Accessible.role: Accessible.Button
                Accessible.name: pane.panel.copyAccessibleName
                onClicked: pane.panel.copyAllDetails()

                contentItem: Text {
                    text: qsTr("COPY ALL")
                    color: "#071426"
                    font.pixelSize: 12
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: 8
                    opacity: copyAllButton.enabled ? 1 : 0.55
                    color: copyAllButton.down ? "#D9AD0F"
                                              : copyAllButton.hovered ? "#FFE066" : "#F9C712"
                    border.width: copyAllButton.visualFocus ? 2 : 1
                    border.color: copyAllButton.visualFocus ? "#FFFFFF" : "#FFE066"
                }
            }
        }

        GridLayout {
            id: keyFields
            objectName: "keyFields"
            Layout.fillWidth: true
            columns: width >= pane.panel.keyFieldWideWidth ? 4 : 2
            columnSpacing: 8
            rowSpacing: 2

            Repeater {
                model: pane.panel.keyFields.length * 2

                Text {
                    required property int index
                    readonly property var field: pane.panel.keyFields[Math.floor(index / 2)]
                    readonly property bool isLabel: index % 2 === 0
                    objectName: isLabel ? "keyLabel" : "keyValue"
                    Layout.fillWidth: !isLabel
                    Layout.minimumWidth: isLabel ? implicitWidth : 0
                    Layout.preferredWidth: isLabel ? implicitWidth : 1
                    text: !field ? "" : isLabel ? field.label : field.value
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.family: !isLabel && field && field.mono ? "Consolas" : font.family
                    color: isLabel ? "#8AA0BF" : field && field.color ? field.color : "#D8E5F7"
                    elide: isLabel || !field || field.wrap ? Text.ElideNone
                           : field.elideMiddle ? Text.ElideMiddle : Text.ElideRight
                    wrapMode: !isLabel && field && field.wrap ? Text.WrapAnywhere : Text.NoWrap
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 18
            spacing: 8

            Text {
                text: pane.panel.sectionTitle
                color: "#8AA0BF"
                font.pixelSize: 10
                font.bold: true
            }

            Text {
                objectName: "detailMessage"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                font.pixelSize: 10
                textFormat: Text.PlainText
                readonly property string detailError: pane.panel.valueText(
                                                          pane.panel.selectedRecord.detailError)
                text: detailError !== "" ? detailError : pane.panel.actionMessage
                color: detailError !== "" ? "#FF7B72" : "#4DBD8B"
            }
        }

        Item {
            id: textArea
            Layout.fillWidth: true
            Layout.fillHeight: true

            ReviewFlickScrollBar {
                objectName: "detailsScrollBar"
                target: pane.flick
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 12
            }
        }
    }

    Column {
        objectName: "detailsPlaceholder"
        anchors.centerIn: parent
        width: Math.max(pane.panel.placeholderMinimumWidth, pane.width - 60)
        spacing: 8
        visible: !pane.panel.hasSelection

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.bold: true
            color: "#8AA0BF"
            text: pane.panel.placeholderTitle
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 10
            color: "#8AA0BF"
            text: pane.panel.placeholderDescription
        }
    }
}
