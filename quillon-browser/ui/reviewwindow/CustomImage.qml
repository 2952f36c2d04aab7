// The review's picture viewer: one picture in a framed, scrollable view under a toolbar of zoom
// in, zoom out, fit and download. A new picture starts fitted, never enlarged past its own
// pixels, and stays fitted while the view is resized until the user zooms. Download only asks
// the host, through downloadRequested, to save the path it gave.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: viewer

    property alias source: image.source
    readonly property int status: image.status
    property real imageMargin: 8
    property string downloadPath: ""

    signal downloadRequested(string path)

    function fitToScreen() {
        imageFlickable.fitToScreen()
    }

    function zoomFull() {
        imageFlickable.zoomFull()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 30

            Row {
                anchors.centerIn: parent
                height: 30
                spacing: 2

                ToolbarButton {
                    objectName: "customImageZoomInButton"
                    source: "qrc:/svg/zoom_in"
                    ToolTip.text: qsTr("Zoom In")
                    onClicked: imageFlickable.zoomIn()
                }
                ToolbarButton {
                    objectName: "customImageZoomOutButton"
                    source: "qrc:/svg/zoom_out"
                    ToolTip.text: qsTr("Zoom Out")
                    onClicked: imageFlickable.zoomOut()
                }
                ToolbarButton {
                    objectName: "customImageFitButton"
                    source: "qrc:/svg/fit"
                    ToolTip.text: qsTr("Fit to Screen")
                    onClicked: imageFlickable.fitToScreen()
                }
                ToolbarButton {
                    objectName: "customImageDownloadButton"
                    source: "qrc:/svg/download"
                    ToolTip.text: qsTr("Download")
                    enabled: viewer.downloadPath !== ""
                    opacity: enabled ? 1 : 0.45
                    onClicked: viewer.downloadRequested(viewer.downloadPath)
                }
            }
        }

        Item {
            id: viewport
            objectName: "customImageViewport"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 260

            // The gutters are there whether or not the scroll bars show, so that their coming
            // and going never changes the fit.
            Rectangle {
                id: frame
                objectName: "customImageFrame"
                anchors.fill: parent
                anchors.rightMargin: 12
                anchors.bottomMargin: 12
                radius: 8
                color: "#071426"
                border.width: 1
                border.color: "#315783"
            }

            Flickable {
                id: imageFlickable
                objectName: "customImageFlickable"

                property bool fitToScreenActive: true
                property real minZoom: 0.1
                property real maxZoom: 3
                property real zoomStep: 0.1

                // Where the picture stands in the content at a scale, as the bindings below
                // place it.
                function imageOffset(pictureSide, viewSide, scale) {
                    const shown = pictureSide * scale
                    const contentSide = Math.max(shown + 2 * viewer.imageMargin, viewSide)
                    return Math.max(viewer.imageMargin, Math.round((contentSide - shown) / 2))
                }

                // The content position that keeps the picture's point under the view's centre
                // there from one scale to the next; unchanged while the picture fits that way.
                function centredPosition(position, pictureSide, viewSide, oldScale, newScale) {
                    if (pictureSide * newScale <= viewSide)
                        return position
                    const oldOffset = imageOffset(pictureSide, viewSide, oldScale)
                    const point = (position + viewSide / 2 - oldOffset) / oldScale
                    return imageOffset(pictureSide, viewSide, newScale) + point * newScale
                           - viewSide / 2
                }

                function keepCentre(newScale) {
                    const oldScale = image.prevScale
                    if (oldScale > 0) {
                        contentX = centredPosition(contentX, image.width, width, oldScale, newScale)
                        contentY = centredPosition(contentY, image.height, height, oldScale,
                                                   newScale)
                    }
                    image.prevScale = newScale
                }

                function fitToScreen() {
                    if (image.width <= 0 || image.height <= 0)
                        return
                    fitToScreenActive = true
                    const across = width - 2 * viewer.imageMargin
                    const down = height - 2 * viewer.imageMargin
                    // A view with no room yet (hidden, not laid out) is fitted once it has some.
                    if (across <= 0 || down <= 0)
                        return
                    const fit = Math.min(across / image.width, down / image.height, 1)
                    image.scale = fit
                    minZoom = fit
                    image.prevScale = fit
                    returnToBounds()
                }

                function zoomIn() {
                    if (image.scale < maxZoom)
                        image.scale *= 1 + zoomStep
                    endFit()
                }

                function zoomOut() {
                    if (image.scale > minZoom)
                        image.scale *= 1 - zoomStep
                    else
                        image.scale = minZoom
                    endFit()
                }

                function zoomFull() {
                    image.scale = 1
                    endFit()
                }

                function endFit() {
                    fitToScreenActive = false
                    returnToBounds()
                }

                anchors.fill: frame
                anchors.margins: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: content.width
                contentHeight: content.height

                onWidthChanged: if (fitToScreenActive) fitToScreen()
                onHeightChanged: if (fitToScreenActive) fitToScreen()

                Item {
                    id: content
                    objectName: "customImageContent"
                    width: Math.max(image.width * image.scale + 2 * viewer.imageMargin,
                                    imageFlickable.width)
                    height: Math.max(image.height * image.scale + 2 * viewer.imageMargin,
                                     imageFlickable.height)

                    Image {
                        id: image
                        objectName: "customImageMedia"

                        property real prevScale: 1.0

                        x: imageFlickable.imageOffset(width, imageFlickable.width, scale)
                        y: imageFlickable.imageOffset(height, imageFlickable.height, scale)
                        transformOrigin: Item.TopLeft
                        asynchronous: true
                        cache: false
                        smooth: true
                        fillMode: Image.PreserveAspectFit

                        onScaleChanged: imageFlickable.keepCentre(scale)
                        onStatusChanged: if (status === Image.Ready) imageFlickable.fitToScreen()
                    }

                    PinchArea {
                        objectName: "customImagePinch"
                        anchors.fill: parent
                        enabled: image.status === Image.Ready
                        pinch.target: image
                        pinch.minimumScale: 0.1
                        pinch.maximumScale: 2
                        // The picture stays where its bindings put it; the view follows the
                        // fingers instead.
                        pinch.dragAxis: Pinch.NoDrag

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
                }
            }

            ReviewFlickScrollBar {
                objectName: "customImageVerticalScrollBar"
                anchors.top: imageFlickable.top
                anchors.bottom: imageFlickable.bottom
                anchors.right: parent.right
                width: 12
                target: imageFlickable
            }

            ReviewFlickScrollBar {
                objectName: "customImageHorizontalScrollBar"
                anchors.left: imageFlickable.left
                anchors.right: imageFlickable.right
                anchors.bottom: parent.bottom
                height: 12
                orientation: Qt.Horizontal
                target: imageFlickable
            }
        }
    }

    component ToolbarButton: WebToolButton {
        width: 28
        height: 28
        isImage: true
    }
}
