import QtQuick

// The timeline panel: a header with the visible UTC window over the track, where the pointer
// pans by dragging and zooms with the wheel, and a marker stands for each cluster of the
// window's events. The axis's width is the screen's scale from pixels to time.
Rectangle {
    id: timelinePanel

    required property Item timeline
    readonly property alias axis: timelineAxis

    objectName: "timelinePanel"
    radius: 8
    color: "#071426"
    border.width: 1
    border.color: "#315783"
    clip: true

    Column {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        PanelListHeader {
            objectName: "timelineHeader"
            width: parent.width
            height: 32
            radius: 7
            color: "#142A4B"

            Row {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 8

                Text {
                    id: timelineTitle
                    objectName: "timelineTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTranslate("AcquisitionTimeline", "ACQUISITION TIMELINE")
                    color: "#D8E5F7"
                    font.pixelSize: timelinePanel.timeline.bodyFontSize
                    font.bold: true
                }
                Text {
                    objectName: "timelineRangeText"
                    width: Math.max(0, parent.width - timelineTitle.width - parent.spacing)
                    anchors.verticalCenter: parent.verticalCenter
                    text: timelinePanel.timeline.formatUtc(timelinePanel.timeline.visibleStartMs, true)
                          + " — "
                          + timelinePanel.timeline.formatUtc(timelinePanel.timeline.visibleEndMs, true)
                    color: "#8AA0BF"
                    font.family: timelinePanel.timeline.monospaceFontFamily
                    font.pixelSize: timelinePanel.timeline.bodyFontSize
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideMiddle
                }
            }
        }

        Item {
            id: timelineViewport
            objectName: "timelineViewport"
            width: parent.width
            height: Math.max(0, parent.height - 32)
            clip: true

            // Over the whole viewport: a marker at either end reaches beyond the axis.
            HoverHandler {
                id: restingPointer
            }

            // Wide enough a margin that a marker with its badge, or a label centred, at either
            // end of the axis stays inside.
            Item {
                id: timelineAxis

                readonly property real margin: Math.max(28,
                                                        timelinePanel.timeline.tickLabelWidth / 2 + 4)
                readonly property real baselineY: Math.max(76, Math.min(84, height - 56))
                // Where the pointer rested when the markers last changed: a marker that comes
                // up under a resting pointer was not entered by it.
                property point pointerAtRebuild: Qt.point(NaN, NaN)

                function pointerEntered(scenePosition) {
                    return scenePosition.x !== pointerAtRebuild.x
                           || scenePosition.y !== pointerAtRebuild.y
                }

                objectName: "timelineAxis"
                x: margin
                width: Math.max(0, parent.width - 2 * margin)
                height: parent.height
                onWidthChanged: timelinePanel.timeline.scheduleRebuild()

                Connections {
                    target: timelinePanel.timeline

                    function onDisplayClustersChanged() {
                        timelineAxis.pointerAtRebuild = restingPointer.hovered
                            ? restingPointer.point.scenePosition : Qt.point(NaN, NaN)
                    }
                }

                Rectangle {
                    objectName: "timelineBaseline"
                    y: Math.round(timelineAxis.baselineY)
                    width: parent.width
                    height: 2
                    radius: 1
                    color: "#4F6F9A"
                }

                Repeater {
                    model: timelinePanel.timeline.tickMarks

                    Item {
                        required property var modelData
                        objectName: "timelineTick"
                        x: modelData.pixelX
                        y: timelineAxis.baselineY - 8
                        width: 1
                        height: 38

                        Rectangle {
                            width: 1
                            height: 14
                            color: "#4F6F9A"
                        }
                        Text {
                            x: -width / 2
                            y: 18
                            width: timelinePanel.timeline.tickLabelWidth
                            text: modelData.label
                            color: "#8AA0BF"
                            font.family: timelinePanel.timeline.monospaceFontFamily
                            font.pixelSize: timelinePanel.timeline.bodyFontSize
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                        }
                    }
                }

                TimelinePanArea {
                    objectName: "panArea"
                    anchors.fill: parent
                    z: 1
                    timeline: timelinePanel.timeline
                }

                // The markers read their clusters from the screen by index: the list itself as
                // a model would be converted whole, every event of every cluster, at each
                // rebuild.
                Repeater {
                    model: timelinePanel.timeline.displayClusters.length

                    TimelineClusterMarker {
                        timeline: timelinePanel.timeline
                        axis: timelineAxis
                    }
                }
            }

            // The notice lies over the axis: the baseline passes under it, not through its
            // text.
            Rectangle {
                objectName: "unavailableNoticeBacking"
                anchors.fill: unavailableNotice
                anchors.margins: -8
                visible: unavailableNotice.visible
                color: timelinePanel.color
            }
            TimelineUnavailableNotice {
                id: unavailableNotice
                anchors.centerIn: parent
                width: Math.min(parent.width - 50, 580)
                timeline: timelinePanel.timeline
            }
        }
    }
}
