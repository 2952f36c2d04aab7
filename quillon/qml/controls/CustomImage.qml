import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A framed image viewer: caption and zoom buttons above a scrollable view of
// one picture. It opens fitted (scaled down, never up) and stays fitted while
// resized until the user zooms; its implicit width shows the whole fitted
// picture at the viewer's height, so callers can size it to the picture.
Item {
    id: customImage

    property string title: ""
    property alias source: image.source
    property real imageMargin: 8
    readonly property real viewerHeight: Math.max(260, (height > 0 ? height : implicitHeight) - 36)
    readonly property bool imageReady: image.status === Image.Ready
    readonly property real fittedImageScale: imageReady && image.width > 0 && image.height > 0
                                             ? Math.min((viewerHeight - 2 * imageMargin)
                                                        / image.height, 1)
                                             : 1

    implicitHeight: 420
    implicitWidth: imageReady ? Math.max(320, image.width * fittedImageScale + 2 * imageMargin)
                              : 640

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Item {
            id: headerRow
            Layout.fillWidth: true
            Layout.preferredHeight: 30

            QuillonText {
                objectName: "customImageTitle"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(220, headerRow.width)
                font.bold: true
                text: customImage.title
                verticalAlignment: Text.AlignVCenter
            }

            RowLayout {
                objectName: "customImageButtons"
                anchors.centerIn: parent
                height: parent.height
                spacing: 2

                Repeater {
                    model: [
                        { icon: "qrc:/svg/zoom_in", tip: qsTr("Zoom In"), name: "zoomIn",
                          act: () => imageFlickable.zoomIn() },
                        { icon: "qrc:/svg/zoom_out", tip: qsTr("Zoom Out"), name: "zoomOut",
                          act: () => imageFlickable.zoomOut() },
                        { icon: "qrc:/svg/fit", tip: qsTr("Fit to Screen"), name: "fit",
                          act: () => imageFlickable.fitToScreen() }
                    ]

                    WebToolButton {
                        required property var modelData
                        objectName: modelData.name + "Button"
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        Layout.alignment: Qt.AlignVCenter
                        isImage: true
                        source: modelData.icon
                        ToolTip.text: modelData.tip
                        onClicked: modelData.act()
                    }
                }
            }
        }

        Flickable {
            id: imageFlickable
            objectName: "imageFlickable"

            property bool fitToScreenActive: true
            property real minZoom: 0.1
            property real maxZoom: 2
            property real zoomStep: 0.1

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 260
            Layout.preferredHeight: customImage.viewerHeight
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: imageContainer.width
            contentHeight: imageContainer.height
            clip: true
            ScrollIndicator.vertical: ScrollIndicator {}
            ScrollIndicator.horizontal: ScrollIndicator {}

            function fitToScreen() {
                if (image.width <= 0 || image.height <= 0)
                    return
                const margins = 2 * customImage.imageMargin
                image.scale = Math.min((width - margins) / image.width,
                                       (height - margins) / image.height, 1)
                minZoom = image.scale
                image.prevScale = image.scale
                fitToScreenActive = true
                returnToBounds()
            }

            function zoomIn() {
                if (image.scale < maxZoom)
                    image.scale = image.scale * (1 + zoomStep)
                fitToScreenActive = false
                returnToBounds()
            }

            function zoomOut() {
                if (image.scale > minZoom)
                    image.scale = image.scale * (1 - zoomStep)
                else
                    image.scale = minZoom
                fitToScreenActive = false
                returnToBounds()
            }

            onWidthChanged: if (fitToScreenActive) fitToScreen()
            onHeightChanged: if (fitToScreenActive) fitToScreen()

            Rectangle {
                anchors.fill: parent
                z: -1
                radius: 8
                color: "#071426"
                border.width: 1
                border.color: "#315783"
            }

            Item {
                id: imageContainer
                width: Math.max(image.width * image.scale + 2 * customImage.imageMargin,
                                imageFlickable.width)
                height: Math.max(image.height * image.scale + 2 * customImage.imageMargin,
                                 imageFlickable.height)

                Image {
                    id: image
                    objectName: "customImageImage"

                    property real prevScale: 1.0

                    asynchronous: true
                    cache: false
                    smooth: true
                    fillMode: Image.PreserveAspectFit
                    transformOrigin: Item.TopLeft
                    x: customImage.imageMargin
                    y: Math.max(customImage.imageMargin,
                                Math.round((imageContainer.height - height * scale) / 2))

                    onStatusChanged: if (status === Image.Ready) imageFlickable.fitToScreen()

                    // Keeps the content point at the view's centre where it was.
                    onScaleChanged: {
                        const view = imageFlickable
                        if (width * scale > view.width)
                            view.contentX = (view.width / 2 + view.contentX) * scale / prevScale
                                            - view.width / 2
                        if (height * scale > view.height)
                            view.contentY = (view.height / 2 + view.contentY) * scale / prevScale
                                            - view.height / 2
                        prevScale = scale
                    }
                }
            }

            PinchArea {
                objectName: "customImagePinch"
                anchors.fill: parent
                enabled: customImage.imageReady
                pinch.target: image
                pinch.maximumScale: 2
                pinch.minimumScale: 0.1

                onPinchStarted: imageFlickable.interactive = false
                onPinchUpdated: pinch => {
                    imageFlickable.contentX += pinch.previousCenter.x - pinch.center.x
                    imageFlickable.contentY += pinch.previousCenter.y - pinch.center.y
                }
                onPinchFinished: {
                    imageFlickable.interactive = true
                    imageFlickable.returnToBounds()
                }
            }

            Text {
                objectName: "customImageError"
                parent: imageFlickable
                anchors.centerIn: parent
                width: Math.max(0, imageFlickable.width - 24)
                visible: image.status === Image.Error
                text: qsTr("Unable to load preview. Select the evidence again to retry.")
                color: "#F9C712"
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
