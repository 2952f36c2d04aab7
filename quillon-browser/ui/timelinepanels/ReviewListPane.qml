// The list pane of a review tab: the count line, the list the tab puts inside and its scroll
// bar, or the empty state that says why there is no list.
import QtQuick
import QtQuick.Layouts

Rectangle {
    id: pane

    property Item panel: null
    property ListView list: null
    default property alias content: listArea.data

    radius: 8
    color: "#071426"
    border.width: 1
    border.color: "#315783"
    clip: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Text {
            objectName: "countLine"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            leftPadding: 14
            rightPadding: 14
            verticalAlignment: Text.AlignVCenter
            color: "#8AA0BF"
            font.pixelSize: 10
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: !pane.panel.modelAvailable
                  ? pane.panel.unavailableHeader
                  : pane.panel.filtersActive
                    ? qsTr("%1 of %2 matching records loaded")
                      .arg(pane.panel.modelNumber("count", 0))
                      .arg(pane.panel.modelNumber("filteredTotalCount", 0))
                    : qsTr("%1 of %2 records loaded")
                      .arg(pane.panel.modelNumber("count", 0))
                      .arg(pane.panel.modelNumber("totalCount", 0))
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: "#315783"
        }

        Item {
            id: listArea
            Layout.fillWidth: true
            Layout.fillHeight: true

            ReviewFlickScrollBar {
                objectName: "listScrollBar"
                target: pane.list
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                width: 12
            }

            Column {
                objectName: "emptyState"
                anchors.centerIn: parent
                width: Math.max(pane.panel.emptyStateMinimumWidth,
                                listArea.width - pane.panel.emptyStateMargin)
                spacing: 8
                visible: pane.list !== null && !pane.list.visible
                Accessible.role: Accessible.StaticText
                Accessible.name: emptyTitle.text + ". " + emptyDescription.text

                Text {
                    id: emptyTitle
                    objectName: "emptyStateTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.bold: true
                    color: pane.panel.emptyTitleColor
                    text: pane.panel.emptyTitle
                }

                Text {
                    id: emptyDescription
                    objectName: "emptyStateDescription"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: "#8AA0BF"
                    text: pane.panel.emptyDescription
                }
            }
        }
    }
}
