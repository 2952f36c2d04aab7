// How much the acquisition takes on disk and how much its drive has left, from the
// acquisition information model, whose storage scan it keeps running while active.
import QtQuick

Item {
    id: status

    property var acquisitionInformationModel: null
    // The model this status holds its one monitoring reference on; its own bookkeeping.
    property var monitoredModel: null
    property bool active: false
    property bool compact: false
    property bool lightMode: false

    readonly property bool figuresReady: !!acquisitionInformationModel
                                         && acquisitionInformationModel.storageMetricsReady

    implicitWidth: 280
    implicitHeight: compact ? 38 : 58
    visible: active && !!acquisitionInformationModel

    function updateMonitoring() {
        const wanted = active ? acquisitionInformationModel : null
        if (monitoredModel === wanted)
            return
        stopMonitoring()
        if (wanted && typeof wanted.beginStorageMonitoring === "function") {
            wanted.beginStorageMonitoring()
            monitoredModel = wanted
        }
    }

    function stopMonitoring() {
        const held = monitoredModel
        monitoredModel = null
        if (held && typeof held.endStorageMonitoring === "function")
            held.endStorageMonitoring()
    }

    onActiveChanged: updateMonitoring()
    onAcquisitionInformationModelChanged: updateMonitoring()
    Component.onCompleted: updateMonitoring()
    Component.onDestruction: stopMonitoring()

    Rectangle {
        objectName: "storageStatusPlate"
        anchors.fill: parent
        radius: status.compact ? 5 : 7
        color: status.lightMode ? "#F4F7FB" : "#0A1628"
        border.width: 1
        border.color: status.lightMode ? "#6A7C91" : "#315783"

        Row {
            id: cells
            anchors.fill: parent
            anchors.margins: status.compact ? 5 : 10
            spacing: status.compact ? 5 : 10

            readonly property real cellWidth: Math.max(0, (width - 1 - 2 * spacing) / 2)

            StorageFigure {
                objectName: "totalDiskUsage"
                caption: qsTranslate("AcquisitionInformationPanel", "Total disk usage")
                value: status.figuresReady ? status.acquisitionInformationModel.totalSize : "—"
                valueColour: status.lightMode ? "#8B6500" : "#F9C712"
            }
            Rectangle {
                objectName: "storageStatusSeparator"
                width: 1
                height: cells.height
                color: status.lightMode ? "#9AABBE" : "#315783"
            }
            StorageFigure {
                objectName: "diskSpaceLeft"
                caption: qsTranslate("AcquisitionInformationPanel", "Disk space left")
                value: status.figuresReady ? status.acquisitionInformationModel.diskSpaceLeft : "—"
                valueColour: status.lightMode ? "#10233C" : "#EAF2FF"
            }
        }
    }

    component StorageFigure: Column {
        property string caption
        property string value
        property color valueColour

        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: cells.cellWidth
        spacing: status.compact ? 0 : 2

        Text {
            objectName: "storageCaption"
            width: parent.width
            height: status.compact ? 10 : 14
            text: parent.caption
            font.capitalization: Font.AllUppercase
            font.bold: true
            font.pixelSize: status.compact ? 8 : 10
            minimumPixelSize: 6
            fontSizeMode: Text.Fit
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: status.lightMode ? "#35465A" : "#8AA0BF"
        }
        Text {
            objectName: "storageValue"
            width: parent.width
            height: status.compact ? 15 : 22
            text: parent.value
            font.bold: true
            font.pixelSize: status.compact ? 11 : 17
            minimumPixelSize: status.compact ? 7 : 11
            fontSizeMode: Text.Fit
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: parent.valueColour
        }
    }
}
