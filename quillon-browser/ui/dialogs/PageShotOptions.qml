// What an auto-scroll capture produces. The dialog reports the choice through ok; only the
// choice of ending the acquisition when done it writes itself, to quillon.autoclose.
import QtQuick

DialogPanel {
    id: dialog

    property bool commentEnabled: true
    property bool downloadsEnabled: true
    property bool scrollDirectionEnabled: true
    // Scroll-only: the boxes that only make sense for a capture are hidden.
    property bool justScroll: false

    signal ok(bool pageshot, bool source, bool expand, bool downlaod, int scrollDir)

    objectName: "pageShotOptions"
    title: qsTr("Page Shot Options")
    width: 460
    spacing: 16

    Row {
        width: parent.width
        spacing: 18

        Column {
            width: parent.width - parent.spacing - directionGroup.width
            spacing: 10

            XAPTCheckBox {
                id: pageshotBox
                objectName: "pageShotOptionsPageshot"
                width: parent.width
                text: qsTr("Page Shots")
                visible: !dialog.justScroll
                checked: !dialog.justScroll
            }
            XAPTCheckBox {
                id: sourceBox
                objectName: "pageShotOptionsSource"
                width: parent.width
                text: qsTr("Source Code")
                visible: !dialog.justScroll
                checked: !dialog.justScroll
            }
            XAPTCheckBox {
                id: expandBox
                objectName: "pageShotOptionsExpand"
                width: parent.width
                text: qsTr("Expand comment/replies")
                enabled: dialog.commentEnabled
            }
            XAPTCheckBox {
                id: downloadBox
                objectName: "pageShotOptionsDownload"
                width: parent.width
                text: qsTr("Download documents")
                visible: !dialog.justScroll
                enabled: dialog.downloadsEnabled
            }
            XAPTCheckBox {
                id: autocloseBox
                objectName: "pageShotOptionsAutoclose"
                width: parent.width
                text: qsTr("Close Acquisition when done")
                visible: !dialog.justScroll
            }
        }

        Item {
            id: directionGroup
            objectName: "pageShotOptionsDirection"
            width: 178
            height: directions.height + 28 + 10

            Rectangle {
                objectName: "pageShotOptionsDirectionFrame"
                anchors.fill: parent
                anchors.topMargin: 8
                radius: 10
                color: "#D80A1628"
                border.width: 1
                border.color: "#355D93"
            }

            Rectangle {
                objectName: "pageShotOptionsDirectionTitle"
                x: 14
                y: 8 - height / 2 - 2
                width: groupTitle.implicitWidth + 12
                height: 20
                color: "#D80A1628"

                Text {
                    id: groupTitle
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -1
                    text: qsTr("Scroll Direction")
                    font.pixelSize: 12
                    font.bold: true
                    color: "#EAF2FF"
                }
            }

            Column {
                id: directions
                x: 10
                y: 28
                width: parent.width - 20
                spacing: 10

                XAPTRadioButton {
                    id: smart
                    objectName: "pageShotOptionsSmart"
                    text: qsTr("Smart")
                    checked: true
                    enabled: dialog.scrollDirectionEnabled
                }
                XAPTRadioButton {
                    id: up
                    objectName: "pageShotOptionsUp"
                    text: qsTr("Up")
                    enabled: dialog.scrollDirectionEnabled
                }
                XAPTRadioButton {
                    objectName: "pageShotOptionsDown"
                    text: qsTr("Down")
                    enabled: dialog.scrollDirectionEnabled
                }
            }
        }
    }

    Row {
        anchors.right: parent.right
        spacing: 12

        XAPTDialogButton {
            objectName: "pageShotOptionsCancel"
            text: qsTr("CANCEL")
            onClicked: dialog.close()
        }
        XAPTDialogButton {
            objectName: "pageShotOptionsOk"
            primary: true
            text: qsTr("OK")
            onClicked: {
                quillon.autoclose = autocloseBox.checked
                const scrollDir = smart.checked ? 0 : up.checked ? -1 : 1
                dialog.ok(pageshotBox.checked, sourceBox.checked, expandBox.checked,
                          downloadBox.checked, scrollDir)
                dialog.close()
            }
        }
    }
}
