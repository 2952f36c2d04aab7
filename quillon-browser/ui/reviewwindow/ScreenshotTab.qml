// The SCREENSHOTS page of the review window: the acquisition's screenshots by file name, the
// chosen one shown in the image viewer from the image data the acquisition stored; the file
// in the acquisition folder is only what the viewer's and the menu's downloads save.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: page

    // The review window: its palette and its path of a stored file.
    property var reviewWindow
    property var fileMenu
    // The window moves the current row with the tab rail's keys.
    readonly property alias list: list
    readonly property var screenshots: reviewWindow.reviewAcquisition
                                       ? reviewWindow.reviewAcquisition.screenshots : []

    function showCurrent() {
        if (list.currentIndex < 0 || list.currentIndex >= page.screenshots.length)
            return
        const screenshot = page.screenshots[list.currentIndex]
        screenshotImage.source = "data:image/png;base64," + screenshot.imageBase64
        // The same path as the file menu's, whether or not the stored one starts at the root.
        screenshotImage.downloadPath = page.reviewWindow.originalReviewFilePath(screenshot.filePath)
    }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: page.reviewWindow.reviewPanel
        border.width: 1
        border.color: page.reviewWindow.reviewBorder
    }

    RowLayout {
        id: screenshotGrid

        objectName: "screenshotGrid"
        anchors.fill: parent
        anchors.margins: 10
        spacing: 0

        ListView {
            id: list

            readonly property int rowTextPadding: 12

            objectName: "screenshotList"
            Layout.preferredWidth: 500
            Layout.fillHeight: true
            clip: true
            model: page.screenshots
            ScrollBar.vertical: TrelkScrollBar {}

            onCurrentIndexChanged: page.showCurrent()
            Component.onCompleted: page.showCurrent()

            delegate: Item {
                id: screenshotItem

                objectName: "screenshotItem"
                width: 500
                height: 20

                Column {
                    anchors.fill: parent
                    anchors.leftMargin: list.rowTextPadding
                    anchors.rightMargin: 6

                    QuillonText {
                        objectName: "screenshotItemText"
                        width: parent.width
                        height: 20
                        text: modelData.fileName
                        font.pointSize: 9
                        verticalAlignment: Text.AlignVCenter
                        color: screenshotItem.ListView.isCurrentItem
                               ? page.reviewWindow.reviewAccent : page.reviewWindow.reviewText
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        const path = page.reviewWindow.originalReviewFilePath(modelData.filePath)
                        list.currentIndex = index
                        if (mouse.button === Qt.RightButton)
                            page.fileMenu.openForFile(path, true, screenshotItem, mouse.x,
                                                      mouse.y)
                    }
                }
            }
        }

        CustomImage {
            id: screenshotImage

            objectName: "screenshotImage"
            Layout.preferredWidth: screenshotGrid.width - 500
            Layout.fillHeight: true
            onDownloadRequested: (path) => quillon.saveFileAs(path)
        }
    }
}
