import QtQuick
import "qrc:/AcquisitionTimelineScale.js" as TimelineScale

// One event's icon, for the markers, the cluster list's rows and the headers. It has no size
// of its own: the icon takes three quarters of whatever its user gives it.
Item {
    id: eventIcon

    required property string eventSource
    required property string iconKey
    property real iconOpacity: 1

    Image {
        readonly property real side: 0.76 * Math.min(eventIcon.width, eventIcon.height)
        objectName: "eventIconImage"
        anchors.centerIn: parent
        width: side
        height: side
        sourceSize.width: Math.ceil(side)
        sourceSize.height: Math.ceil(side)
        source: TimelineScale.iconSource(eventIcon.eventSource, eventIcon.iconKey)
        fillMode: Image.PreserveAspectFit
        smooth: true
        opacity: eventIcon.iconOpacity
    }
}
