import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

Item {
    id: scene
    width: 1200
    height: 700

    AcquisitionTimeline {
        id: timeline
        anchors.fill: parent
        timelineModel: clusterTimelineModel
    }

    TimelineCase {
        name: "Smoke"

        function test_models() {
            tryCompare(timeline, "modelAvailable", true)
            tryVerify(() => timeline.displayClusters.length > 0)
            console.log(JSON.stringify(clusterTimes), shortStart, damagedTimelineModel.error,
                        JSON.stringify(shortTimelineModel.sourceCoverage),
                        JSON.stringify(clusterTimelineModel.sourceCoverage),
                        clusterTimelineModel.acquisitionStartUtcMs, clusterTimelineModel.acquisitionEndUtcMs)
            console.log(JSON.stringify(timeline.displayClusters.map(c => c.events.length)))
            waitForRendering(timeline)
            keep(grabScene(), "smoke.png")
        }
    }
}
