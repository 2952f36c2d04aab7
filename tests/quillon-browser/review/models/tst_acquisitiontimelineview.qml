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

    // The stored screenshot as the preview gives it, and the file it was made from.
    Row {
        anchors.bottom: parent.bottom
        anchors.margins: 8
        x: 8
        spacing: 8
        Image {
            id: previewed
            smooth: false
        }
        Image {
            id: original
            smooth: false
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

        // What the detail pane reads: numbers as numbers, a NULL and a NULL image length as
        // null, and the column copy of a column the table lacks as undefined.
        function test_4_detailAsTheScreenReadsIt() {
            const unknown = acquisitionTimelineModel.detail("evidence:9")
            compare(Object.keys(unknown).sort(), ["detailAvailable", "detailError", "stableId"])
            const end = acquisitionTimelineModel.detail("video:coc:5")
            compare(end.detailAvailable, true, end.detailError)
            compare(typeof end.boundaryPositionMs, "number")
            compare(end.boundaryPositionMs, end.durationMs)
            compare(end.description, "Recording Ended")
            compare(end.record.desktopRecording.available, true)

            verify(acquisitionTimelineModel.open(timelinePaths.reduced, timelinePaths.cookie,
                                                 timelinePaths.certificate))
            const shot = acquisitionTimelineModel.detail("evidence:1")
            compare(shot.detailAvailable, true, shot.detailError)
            compare(shot.evidence.Image.byteCount, null)
            compare(shot.evidence.Image.omittedFromTimelineDetail, true)
            compare(shot.url2, null)
            compare(shot.evidence.URL2, null)
            compare(typeof shot.evidence.ID, "number")
            verify("pageTitle2" in shot)
            compare(shot.pageTitle2, undefined)
            compare(shot.pageTitle, shot.evidence.Page_Title)
            compare(shot.formattedEvidenceJson, shot.formattedRecordJson)
            verify(shot.formattedRecordJson.indexOf('"byteCount": null') >= 0)
            verify(acquisitionTimelineModel.open(timelinePaths.evidence, timelinePaths.cookie,
                                                 timelinePaths.certificate))
        }

        // The preview's data URL shows the very pixels of the stored screenshot, and a clip
        // asked without its length is one of 5000 ms.
        function test_5_previewAndClipAsTheScreenAsks() {
            const shown = acquisitionTimelineModel.preview("evidence:1")
            compare(shown.error, "")
            compare(shown.kind, "image")
            compare(shown.integrity, "verified")
            verify(shown.dataUrl.startsWith("data:image/png;base64,"))
            previewed.source = shown.dataUrl
            original.source = timelinePaths.shotUrl
            tryCompare(previewed, "status", Image.Ready)
            tryCompare(original, "status", Image.Ready)
            compare(previewed.implicitWidth, 48)
            verify(waitForRendering(previewed))
            const scene = grabScene()
            keep(scene, "timeline-preview.png")
            let differing = 0
            for (let y = 0; y < 32; ++y) {
                for (let x = 0; x < 48; ++x) {
                    if (!Qt.colorEqual(pixelAt(scene, previewed, x, y),
                                       pixelAt(scene, original, x, y)))
                        ++differing
                }
            }
            compare(differing, 0)
            // Not the page's white: the pattern itself is compared.
            verify(!Qt.colorEqual(pixelAt(scene, previewed, 47, 31), "white"))

            const clip = acquisitionTimelineModel.videoClip("video:coc:4")
            compare(clip.error, "")
            compare(JSON.stringify(clip),
                    JSON.stringify(acquisitionTimelineModel.videoClip("video:coc:4", 5000)))
            verify(JSON.stringify(clip)
                   !== JSON.stringify(acquisitionTimelineModel.videoClip("video:coc:4", 1000)))
        }
    }
}
