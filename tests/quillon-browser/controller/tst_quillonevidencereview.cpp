/*
 * Writes an acquisition to disk, opens it for review and compares what the controller's models and
 * the QML window show with what was written. Both tests keep the same order: build the database
 * and files, take digests of the folder, open the review, query the models, end the session and
 * take the digests again. Everything has to be written before the first digests, or the final
 * comparison would blame the review for it. The first test covers evidences, comments and the
 * capture summary, the second the timeline's cookie, certificate and video sources.
 */
#include "controller/quillon.h"
#include "review/models/acquisitiontimelinemodel.h"
#include "review/models/evidencereviewmodel.h"
#include "review/models/summarytextpreviewmodel.h"

#include "enginetestsupport.h"
#include "quillonfixture.h"
#include "reviewableacquisition.h"
#include "reviewacquisition.h"
#include "sessionloop.h"
#include "timelineacquisition.h"
#include "timelineartifacts.h"

#include "session/storage.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

// A review of an acquisition whose evidences and comments the acquisition
// database holds: the controller publishes the program's evidence and summary
// preview models, a window of the test's own lists every evidence with its
// comment and the selected evidence's files, the capture file shows its
// summary, the timeline lists the evidences by time, and the review leaves
// every file as it was.
class TestQuillonEvidenceReview : public QObject
{
    Q_OBJECT

private slots:
    void reviewListsEvidencesAndPreviewsTheCapture();
    void timelineInspectsAnEventOfEachSource();
};

namespace {

// The time part of the ids rises from Shot to Download. The evidence model is expected to list
// them the other way round, newest first.
const QString Shot = QStringLiteral("E-20261217-090200000UTC");
const QString Page = QStringLiteral("E-20261217-090300000UTC");
const QString Download = QStringLiteral("E-20261217-090400000UTC");

// Checks each root object itself before its descendants, because findChild does not look at the
// object it is called on. Returns null when nothing has that name, so callers verify the result
// before using it.
QObject *item(QQmlApplicationEngine *engine, const QString &name)
{
    for (QObject *root : engine->rootObjects()) {
        if (root->objectName() == name)
            return root;
        if (QObject *found = root->findChild<QObject *>(name))
            return found;
    }
    return nullptr;
}

} // namespace

void TestQuillonEvidenceReview::reviewListsEvidencesAndPreviewsTheCapture()
{
    QuillonFixture fixture(QuillonFixture::Kind::Review);
    QVERIFY(fixture.isValid());
    const QString acquisitionId = QString::fromLatin1(QuillonFixture::AcquisitionId);
    // Creates the database for this acquisition id; the evidence records and comments go to the
    // same path later, through writeDatabase.
    QVERIFY(writeReviewableAcquisitionDatabase(fixture.databasePath(), {acquisitionId}));
    ReviewAcquisition built(fixture.dataFolder(), QString::fromLatin1(QuillonFixture::CaseId),
                            acquisitionId);
    // The builder works out the folder from the data folder and the ids. If it differed from the
    // fixture's, the files would land where the review does not look.
    QCOMPARE(built.folder(), fixture.acquisitionFolder());
    const QString shot = built.addFile(Shot, Shot + "-Screenshot.png", "png bytes");
    const QString page = built.addFile(Page, Page + "-Pageshot.pdf", "%PDF-1.7");
    const QString download = built.addDownload(Download, "invoice 2026.pdf", "%PDF-1.7 invoice");
    // An empty path stands for a file that could not be written, so all three are checked before
    // records refer to them.
    QVERIFY(!shot.isEmpty() && !page.isEmpty() && !download.isEmpty());
    // Records hold paths relative to the acquisition folder: evidence folder first, then the file
    // name.
    const QString relative = QStringLiteral("Evidences/%1/%2");
    built.addRecord({Shot, "Screenshot", "", relative.arg(Shot, QFileInfo(shot).fileName()),
                     "https://shop.test/item"});
    built.addRecord({Page, "Pageshot", "", relative.arg(Page, QFileInfo(page).fileName()),
                     "https://news.test/story"});
    // The download carries two types: the evidence list shows it as Pageshot, while the timeline
    // gives FileDownloadAsPartOfEvidence as its subtype.
    built.addRecord({Download, "FileDownloadAsPartOfEvidence", "Pageshot",
                     relative.arg(Download, QFileInfo(download).fileName()),
                     "https://files.test/invoice"});
    // Covers three cases: a comment with text, one stored empty, and none at all for the download.
    // The last two must look the same in the list.
    const QHash<QString, QString> comments{{Shot, "Price shown at 10:02"}, {Page, ""}};
    QVERIFY(built.writeDatabase(fixture.databasePath(), comments));
    const QString capture = fixture.storage()->ArtifactsNetworkTSharkPCAPNGFile();
    QVERIFY(putFile(capture, "\x0A\x0D\x0D\x0A capture"));
    // The summary lies beside the capture under the capture's full name plus a suffix; the preview
    // is later given only the capture's path.
    QVERIFY(writeFile(capture + "-summary.json", "{\"Capture\": \"247 packets\"}"));
    // Taken after the last write and before the review opens, so any file the review changes, adds
    // or removes shows up at the end.
    const QHash<QString, QString> before = folderDigests(fixture.acquisitionFolder());

    Quillon *quillon = fixture.open();
    QVERIFY(quillon);
    EvidenceReviewModel *evidences = quillon->evidenceReviewModel();
    SummaryTextPreviewModel *preview = quillon->summaryTextPreviewModel();
    QVERIFY(evidences && preview);
    QStringList rows;
    // Each row is flattened to uid, type, comment and availability, so one comparison covers
    // content and order together.
    for (const QVariant &row : evidences->evidences()) {
        const QVariantMap map = row.toMap();
        rows << map.value("uid").toString() + "|" + map.value("type").toString() + "|"
                    + map.value("comment").toString() + "|"
                    + (map.value("commentAvailable").toBool() ? "yes" : "no");
    }
    // A comment row that is missing reads as an empty comment.
    QCOMPARE(rows, (QStringList{Download + "|Pageshot||yes", Page + "|Pageshot||yes",
                                Shot + "|Screenshot|Price shown at 10:02|yes"}));
    auto *repeater = item(fixture.engine(), QStringLiteral("evidenceRows"));
    QVERIFY(repeater);
    // The window fills its rows on its own time, so the count is polled instead of read once.
    QTRY_COMPARE(repeater->property("count").toInt(), 3);

    evidences->selectEvidence(Download);
    // Files are read only after loading has ended; before that the list may be incomplete.
    QTRY_VERIFY(!evidences->loading());
    QStringList names;
    for (const QVariant &file : evidences->files())
        names << file.toMap().value("displayName").toString();
    // Only the last suffix is cut off. The displayed name is this stem followed by the original
    // name, and the download's summary is listed as a file of its own.
    const QString stem = QFileInfo(download).completeBaseName();
    QCOMPARE(names,
             (QStringList{stem + "-invoice 2026.pdf", stem + "-invoice 2026.pdf-summary.json"}));

    preview->load(capture);
    QTRY_VERIFY(!preview->loading());
    // The model keeps reporting the capture's path although the text comes from the summary file
    // next to it.
    QCOMPARE(preview->path(), capture);
    QCOMPARE(preview->text(), QStringLiteral("{\"Capture\": \"247 packets\"}"));
    QObject *summary = item(fixture.engine(), QStringLiteral("summaryText"));
    QVERIFY(summary);
    QTRY_COMPARE(summary->property("text").toString(), preview->text());

    AcquisitionTimelineModel *timeline = quillon->acquisitionTimelineModel();
    QVERIFY(timeline);
    QVERIFY2(timeline->isAvailable(), qPrintable(timeline->error()));
    QStringList events;
    // The range from 0 to the largest 64-bit value leaves no event out.
    for (const QVariant &event : timeline->eventsInRange(0, std::numeric_limits<qint64>::max()))
        events << event.toMap().value("stableId").toString() + "|"
                      + event.toMap().value("subtype").toString();
    // Recorded one after the other: by time, then by row.
    QCOMPARE(events, (QStringList{"evidence:1|Screenshot", "evidence:2|Pageshot",
                                  "evidence:3|FileDownloadAsPartOfEvidence"}));
    // No artifact was recorded: only those sources are missing.
    QVERIFY(!timeline->cookieAvailable() && !timeline->certificateAvailable());
    // A missing source explains itself with an error text, while the timeline as a whole stays
    // available.
    QVERIFY(!timeline->cookieError().isEmpty());
    auto *timelineRows = item(fixture.engine(), QStringLiteral("timelineRows"));
    QVERIFY(timelineRows);
    QTRY_COMPARE(timelineRows->property("count").toInt(), 3);

    auto *window = qobject_cast<QQuickWindow *>(item(fixture.engine(), "testEvidenceModels"));
    QVERIFY(window);
    // The window has to be on screen before it is grabbed, or the picture could be empty.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Saving an image does not create missing folders.
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(window->grabWindow().save(QStringLiteral(TEST_ARTIFACTS
                                                     "/evidence-review-models.png")));

    // Queued so that the session ends inside the loop started on the next line; ending it directly
    // would come before the loop runs. With the controller as context, the call is dropped if the
    // controller is destroyed first.
    QTimer::singleShot(0, quillon, [quillon] { quillon->endSession(0); });
    QCOMPARE(runSessionLoop(30000), 0);
    // The pointer is still used after the session has ended: the model stays alive but must have
    // let go of its events.
    QVERIFY(!timeline->isAvailable());
    QCOMPARE(timeline->count(), 0);
    QCOMPARE(folderDigests(fixture.acquisitionFolder()), before);
}

// The published timeline over an acquisition with evidences, the desktop recording and the
// real recorders' artifacts: the detail, preview and clip of an event of each source carry
// what the acquisition stored.
void TestQuillonEvidenceReview::timelineInspectsAnEventOfEachSource()
{
    QuillonFixture fixture(QuillonFixture::Kind::Review);
    QVERIFY(fixture.isValid());
    const QString acquisitionId = QString::fromLatin1(QuillonFixture::AcquisitionId);
    QVERIFY(writeReviewableAcquisitionDatabase(fixture.databasePath(), {acquisitionId}));
    TimelineAcquisition built(fixture.dataFolder(), QString::fromLatin1(QuillonFixture::CaseId),
                              acquisitionId);
    // Both sides must name the same database, or the review would open one without the built
    // events.
    QCOMPARE(built.databasePath(), fixture.databasePath());
    QVERIFY(built.write());
    TimelineArtifacts artifacts;
    QVERIFY(artifacts.record({{"https://a.localhost/", "alpha"}}));
    // The recorders write to files of their own, which are copied to the places the review reads.
    // The copy fails if the target already exists, so nothing is overwritten unnoticed.
    QVERIFY(QFile::copy(artifacts.cookiePath(), fixture.storage()->AcquisitionCookiesDbFile()));
    QVERIFY(QFile::copy(artifacts.certificatePath(),
                        fixture.storage()->AcquisitionCertificatesDbFile()));
    // Includes the copied artifact databases, so the review must leave those untouched as well.
    const QHash<QString, QString> before = folderDigests(fixture.acquisitionFolder());

    Quillon *quillon = fixture.open();
    QVERIFY(quillon);
    AcquisitionTimelineModel *timeline = quillon->acquisitionTimelineModel();
    QVERIFY(timeline && timeline->isAvailable());
    QVERIFY(timeline->cookieAvailable() && timeline->certificateAvailable());
    QVERIFY(timeline->videoAvailable());
    // Taken from the timeline itself, unlike the evidence and video ids, which are written out
    // below.
    QString cookieId;
    QString certificateId;
    for (int row = 0; row < timeline->count(); ++row) {
        const QVariantMap event = timeline->get(row);
        const QString source = event.value("source").toString();
        // The empty check keeps the first event of the source; later ones are passed over.
        if (source == "cookie" && cookieId.isEmpty())
            cookieId = event.value("stableId").toString();
        if (source == "certificate" && certificateId.isEmpty())
            certificateId = event.value("stableId").toString();
    }
    QVERIFY(!cookieId.isEmpty() && !certificateId.isEmpty());

    const QVariantMap shot = timeline->detail("evidence:1");
    // Availability is checked before the values, so a failure prints the stored error and not just
    // a missing field.
    QVERIFY2(shot.value("detailAvailable").toBool(),
             qPrintable(shot.value("detailError").toString()));
    QCOMPARE(shot.value("evidence").toMap().value("FilePath").toString(),
             QStringLiteral("Evidences/E1/shot.png"));
    QCOMPARE(shot.value("url").toString(), QStringLiteral("https://shop.test/item"));
    const QVariantMap preview = timeline->preview("evidence:1");
    QCOMPARE(preview.value("error").toString(), QString());
    // Says that the file agreed with its record; the size is then compared with the file on disk.
    QCOMPARE(preview.value("integrity").toString(), QStringLiteral("verified"));
    QCOMPARE(preview.value("byteCount").toLongLong(), QFileInfo(built.shotPath()).size());
    QCOMPARE(preview.value("displayName").toString(), QStringLiteral("shot.png"));

    const QVariantMap cookie = timeline->detail(cookieId);
    QVERIFY2(cookie.value("detailAvailable").toBool(),
             qPrintable(cookie.value("detailError").toString()));
    QVERIFY(cookie.value("evidenceRecordJson").toString().contains("shop.test"));
    const QVariantMap certificate = timeline->detail(certificateId);
    QVERIFY2(certificate.value("detailAvailable").toBool(),
             qPrintable(certificate.value("detailError").toString()));
    QVERIFY(certificate.value("evidenceRecordJson").toString().contains("a.localhost"));

    // The recording starts with its start entry and lasts the stored milliseconds.
    const QVariantMap start = timeline->detail("video:coc:4");
    QVERIFY2(start.value("detailAvailable").toBool(),
             qPrintable(start.value("detailError").toString()));
    QCOMPARE(start.value("description").toString(), QStringLiteral("Recording Started"));
    // Asked for with the id of the end entry, the clip still describes the whole recording and
    // adds the position of that entry in it.
    const QVariantMap clip = timeline->videoClip("video:coc:5");
    QVERIFY2(clip.value("available").toBool(), qPrintable(clip.value("error").toString()));
    QCOMPARE(clip.value("filePath").toString(), built.recordingPath());
    QCOMPARE(clip.value("durationMs").toLongLong(), TimelineAcquisition::RecordingMs);
    // The end entry marks the recording's last moment.
    QCOMPARE(clip.value("eventPositionMs").toLongLong(), TimelineAcquisition::RecordingMs);
    // The recording starts 100 ms after the base time T0, and the event position above counts from
    // that start.
    QCOMPARE(clip.value("recordingStartUtcMs").toLongLong(), TimelineAcquisition::T0 + 100);

    QTimer::singleShot(0, quillon, [quillon] { quillon->endSession(0); });
    QCOMPARE(runSessionLoop(30000), 0);
    // Looking at details, preview and clip must not have changed a single file, the copied
    // databases included.
    QCOMPARE(folderDigests(fixture.acquisitionFolder()), before);
}

ENGINE_TEST_MAIN(TestQuillonEvidenceReview)

#include "tst_quillonevidencereview.moc"
