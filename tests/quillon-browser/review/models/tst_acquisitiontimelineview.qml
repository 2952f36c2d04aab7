import QtQuick
import QtTest
import ThemeTesting

// The timeline model as the review's timeline screen reads it: a list whose delegates read
// the roles, event maps whose times are numbers, and bindings on the count, the span and
// the coverage that follow a close and a new open.
Item {
    width: 640
    height: 240

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    readonly property int boundCount: acquisitionTimelineModel.count
    readonly property var boundEvidence: acquisitionTimelineModel.sourceCoverage.evidence
    readonly property var boundCookie: acquisitionTimelineModel.sourceCoverage.cookie
    readonly property real boundSpan: acquisitionTimelineModel.acquisitionEndUtcMs
                                      - acquisitionTimelineModel.acquisitionStartUtcMs

    ListView {
        id: rows
        anchors.fill: parent
        model: acquisitionTimelineModel
        delegate: Text {
            required property string stableId
            required property string timestampUtc
            required property string source
            required property string title
            required property var timestampUtcMs
            text: timestampUtc + "  " + source + "  " + title + "  (" + stableId + ")"
            font.pixelSize: 14
        }
    }

    ThemeCase {
        name: "AcquisitionTimelineModel"

        function test_1_rowsReadTheRoles() {
            verify(timelinePaths.written)
            compare(acquisitionTimelineModel.available, true)
            compare(rows.count, 4)
            compare(boundCount, 4)
            const first = rows.itemAtIndex(0)
            compare(first.stableId, "evidence:1")
            compare(first.title, "Screenshot")
            compare(typeof first.timestampUtcMs, "number")
            compare(first.timestampUtc, "2026-01-01T00:00:00.010Z")
            compare(rows.itemAtIndex(3).stableId, "video:coc:5")
            compare(boundEvidence.count, 2)
            compare(boundCookie.available, false)
            compare(boundCookie.path, timelinePaths.cookie)
            verify(acquisitionTimelineModel.cookieError.indexOf("does not exist") >= 0)
            compare(boundSpan, 290)
            verify(waitForRendering(rows))
            keep(grabScene(), "timeline-rows.png")
        }

        function test_2_eventMaps() {
            const start = acquisitionTimelineModel.acquisitionStartUtcMs
            const window = acquisitionTimelineModel.eventsInRange(start, start + 10)
            compare(window.length, 2)
            compare(window[1].stableId, "evidence:2")
            compare(typeof window[1].evidenceRowId, "number")
            compare(window[1].evidenceRowId, 2)
            compare(acquisitionTimelineModel.eventsInRange(start + 10, start).length, 0)
            compare(acquisitionTimelineModel.get(-1), ({}))
            compare(acquisitionTimelineModel.get(3).subtype, "ENDED")
        }

        function test_3_bindingsFollowCloseAndOpen() {
            acquisitionTimelineModel.close()
            compare(rows.count, 0)
            compare(boundCount, 0)
            compare(boundEvidence.path, "")
            compare(boundSpan, 0)
            verify(acquisitionTimelineModel.open(timelinePaths.evidence, timelinePaths.cookie,
                                                 timelinePaths.certificate))
            compare(rows.count, 4)
            compare(boundCount, 4)
            compare(boundEvidence.path, timelinePaths.evidence)
            compare(boundSpan, 290)
        }
    }
}
