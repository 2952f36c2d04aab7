/*
 * Builds one acquisition with real videos, then asks it for the video evidence and the recording
 * clips of its timeline events and compares the answers with expected maps. The set-up writes the
 * files, records them in the database, stores the recording lengths and only then damages some
 * files, so stored hashes and paths no longer fit them. The data functions read ids, digests and
 * sizes from that finished acquisition and so rely on initTestCase. Rows that change database
 * content work on a copy, and cleanupTestCase checks that the acquisition kept its digests. The
 * last test puts the same questions to the timeline model and expects the answers the free
 * functions give.
 */
#include "review/models/acquisitiontimelinemodel.h"
#include "review/models/timelinevideo.h"

#include "bindmount.h"
#include "enginetestsupport.h"
#include "fileaccessoverride.h"
#include "pngbytes.h"
#include "reviewableacquisition.h"
#include "reviewacquisition.h"
#include "reviewartifactcopy.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "timelineartifacts.h"
#include "timelineinspection.h"

#include "database/acquisitiondatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>

// The video evidence and the desktop recording clips of timeline events, over an
// acquisition the real database layer wrote with videos ffmpeg made, artifacts the real
// cookie and TLS certificate recorders sealed, and copies the sqlite3 program changed.
class TestTimelineVideo : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the first data function and cleanupTestCase after the last test; if
    // it fails, no test function runs.
    void initTestCase();
    void cleanupTestCase();
    void classifiers_data();
    void classifiers();
    void artifactVideo_data();
    void artifactVideo();
    void hashing_data();
    void hashing();
    void hashingDeviceFailures();
    void clips_data();
    void clips();
    void throughTheModel();

private:
    void addVideos();
    void addClipEvents();
    void stageFiles();
    // Returns a bool for the caller to check, because QVERIFY contains a plain return and so works
    // only in void functions.
    bool storeDurations();
    QString database() const { return m_acquisition->path(QStringLiteral("A1-DB.sqlite")); }
    QString evidences() const;
    QString stableId(const QString &evidenceId) const;

    // Declared first so that it is destroyed last: the acquisition lies in this folder, and the
    // bind mount covers a file of the acquisition.
    QTemporaryDir m_data;
    std::unique_ptr<ReviewAcquisition> m_acquisition;
    TimelineArtifacts m_artifacts;
    // Stays null when no file with a misleading size was found; the row that needs it is then
    // skipped.
    std::unique_ptr<BindMount> m_changing;
    // Set by addVideos from the stem the download was stored under, and read by
    // artifactVideo_data, because the stem is not known beforehand.
    QString m_downloadName;
    // The acquisition database by the recording length it stores; 0: none stored.
    QHash<qint64, QString> m_clipDatabases;
    // Of every file of the acquisition once it was made.
    QHash<QString, QString> m_digests;
};

namespace {

constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z
// The recording's start: the time of its "Recording Started" entry.
constexpr qint64 S = T0 + 100000;
// A qint64, so that products such as 3 * MiB have the exact type that the test columns of
// hashing_data need.
constexpr qint64 MiB = 1048576;

// One message covers a file that grew and one that shrank; artifactVideo and hashing both expect
// it.
const QString Changed =
    QStringLiteral("Evidence video artifact changed during integrity verification");

// The state of the file system when the video is asked for. The data rows store it as an int, so
// each one casts it.
enum Stage { InPlace, AcquisitionMoved, WithoutReadOverride, ChangingFile };

// storeDurations writes the recording to this path and clips expects it in the answer, so both
// follow a change of the name.
QString recordingBeside(const QString &database)
{
    return QFileInfo(database).absolutePath() + "/A1-Video000.mp4";
}

// The content differs from run to run, so a digest of it has to be worked out from the written
// file and cannot be a constant.
QByteArray randomBytes(qint64 size)
{
    // The bytes start out undefined, and the loop sets each of them; bounded(256) gives 0 to 255.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// artifactVideo compares the whole key list, so a key added to or dropped from the answer has to
// be changed here too. The optional "displayName" is left out and added per row.
const QStringList VideoKeys{"stableId",          "available", "kind",           "mimeType",
                            "dataUrl",           "text",      "fileName",       "byteCount",
                            "returnedByteCount", "truncated", "integrity",      "error",
                            "filePath",          "fileUrl",   "expectedSha256", "errorCode"};

// The three common keys are inserted after those of the row and so replace equal keys in it. Keys
// that a row leaves out are not compared, apart from their presence in the answer.
QVariantMap failure(const char *code, const QString &error, const QVariantMap &more = {})
{
    QVariantMap expected = more;
    expected.insert("errorCode", QString::fromLatin1(code));
    expected.insert("error", error);
    expected.insert("available", false);
    return expected;
}

// An offered video has to come with an empty error and error code, whatever its integrity says;
// "unverified" is offered as well.
QVariantMap offered(const QVariantMap &more)
{
    QVariantMap expected = more;
    expected.insert("errorCode", QString());
    expected.insert("error", QString());
    expected.insert("available", true);
    expected.insert("kind", "video");
    return expected;
}

} // namespace

QString TestTimelineVideo::evidences() const
{
    // The answers hold resolved paths, so the expected ones must be resolved too, in case the
    // temporary folder is reached through a link. The result is empty while the folder does not
    // exist.
    return QFileInfo(m_acquisition->path(Storage::evidencesDir)).canonicalFilePath();
}

QString TestTimelineVideo::stableId(const QString &evidenceId) const
{
    return evidenceStableId(database(), evidenceId);
}

// Each case has an evidence of its own, so that stageFiles can damage one file and leave the other
// answers as they are. V1 stays whole on disk; the rows that need it different change only its
// database row, in a copy.
void TestTimelineVideo::addVideos()
{
    // Made under a plain name first: ffmpeg takes its container from the suffix.
    const auto video = [this](const QString &id, const QString &type, const QString &name,
                              const QString &container) {
        // V13 shows why the container is given apart from the name: ffmpeg writes made.mp4, and
        // the result is then stored as disguised.bin.
        const QString made = m_data.filePath("made." + QFileInfo(container).suffix());
        const QString file = m_acquisition->evidenceFolder(id) + '/' + name;
        QVERIFY(writeTestVideo(made));
        // The target folder has to exist before the rename. Moving the file also frees the name
        // "made.mp4" for the next video.
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()) && QFile::rename(made, file));
        // The path is relative to the acquisition folder. T0 + 10 lies 99990 ms before the
        // recording's start, so none of these events falls into the recording.
        m_acquisition->addRecord({id, type, {}, "Evidences/" + id + '/' + name, {}, T0 + 10});
    };
    video("V1", "Video", "clip.mp4", "clip.mp4");
    // The name holds characters that a URL has to escape and a suffix in capitals.
    video("V3", "Video", "a b #x%y é.MP4", "a.MP4");
    video("V4", "FileDownloadAsPartOfEvidence", "film.mkv", "film.mkv");
    video("V6", "Video", "changed.mp4", "changed.mp4");
    video("V8", "Video", "locked.mp4", "locked.mp4");
    video("V10", "Video", "gone.mp4", "gone.mp4");
    video("V11", "Video", "folder.mp4", "folder.mp4");
    video("V13", "Video", "disguised.bin", "disguised.mp4");
    video("V14", "Video", "changing.mp4", "changing.mp4");
    // A download as the browser stores it: a stem of its own and a summary naming it.
    const QString talk = m_data.filePath("talk.webm");
    QVERIFY(writeTestVideo(talk));
    // The layer picks the stored name, and an empty result means that the download was not stored.
    const QString stored = m_acquisition->addDownload("V2", "talk.webm", readFile(talk));
    QVERIFY(!stored.isEmpty());
    m_downloadName = QFileInfo(stored).completeBaseName() + "-talk.webm";
    m_acquisition->addRecord({"V2",
                              "FileDownload",
                              {},
                              QDir(m_acquisition->folder()).relativeFilePath(stored),
                              {},
                              T0 + 10});
    // V5 is sound evidence with a stored hash, so its row can fail only for not being a video.
    QVERIFY(!m_acquisition->addFile("V5", "shot.png", PngBytes::written(PngBytes::pattern({8, 6})))
                 .isEmpty());
    m_acquisition->addRecord({"V5", "Screenshot", {}, "Evidences/V5/shot.png", {}, T0 + 10});
    // An empty file is recorded like the others, so its row reaches the size check with a matching
    // path.
    QVERIFY(!m_acquisition->addFile("V7", "empty.mp4", {}).isEmpty());
    m_acquisition->addRecord({"V7", "Video", {}, "Evidences/V7/empty.mp4", {}, T0 + 10});
    // A link to V1's video, inside the acquisition, and a folder linked from outside it.
    QVERIFY(QDir().mkpath(m_acquisition->evidenceFolder("V9")));
    // The target is a good video inside the acquisition, which leaves the link itself as the only
    // ground to refuse it.
    QVERIFY(QFile::link(m_acquisition->evidenceFolder("V1") + "/clip.mp4",
                        m_acquisition->evidenceFolder("V9") + "/linked.mp4"));
    m_acquisition->addRecord({"V9", "Video", {}, "Evidences/V9/linked.mp4", {}, T0 + 10});
    QVERIFY(QDir().mkpath(m_data.filePath("outside")));
    QVERIFY(writeTestVideo(m_data.filePath("outside/outside.mp4")));
    QVERIFY(QDir().mkpath(m_acquisition->evidenceFolder("V12")));
    // Here the last part of the path is a regular file and the link is a folder above it, so a
    // check of the file alone would not notice it.
    QVERIFY(QFile::link(m_data.filePath("outside"), m_acquisition->evidenceFolder("V12") + "/up"));
    m_acquisition->addRecord({"V12", "Video", {}, "Evidences/V12/up/outside.mp4", {}, T0 + 10});
}

// Evidence around the recording's ends, and the recording's own start and end entries.
void TestTimelineVideo::addClipEvents()
{
    // With a stored length of 120000 ms the recording covers S to S + 120000, both ends included.
    // C4 and C5 lie exactly on the ends, C6 and C7 one millisecond beyond them.
    const QList<QPair<QString, qint64>> times{
        {"C1", S + 60000},  {"C2", S + 1000}, {"C3", S + 119000}, {"C4", S},
        {"C5", S + 120000}, {"C6", S - 1},    {"C7", S + 120001}};
    for (const auto &[id, time] : times) {
        QVERIFY(!m_acquisition->addFile(id, "page.html", "<html></html>").isEmpty());
        m_acquisition->addRecord(
            {id, "PageSource", {}, "Evidences/" + id + "/page.html", {}, time});
    }
    // The timeline takes the recording's start from this entry; the event positions that clips
    // expects are counted from S.
    m_acquisition->addCustodyEvent(S, "Recording Started");
    // Long after the stored length: the end entry needs no time check.
    m_acquisition->addCustodyEvent(S + 500000, "Recording Ended");
}

// What changes once the database recorded the files.
void TestTimelineVideo::stageFiles()
{
    const QString changed = m_acquisition->evidenceFolder("V6") + "/changed.mp4";
    QByteArray bytes = readFile(changed);
    // Flipping one bit in the middle is certain to change the byte and keeps the file size, so
    // only the hash can tell.
    bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x01);
    QVERIFY(writeFile(changed, bytes));
    // Mode 000 stops an ordinary user only. A process that may override file access still reads
    // the file, which is why the row for V8 drops that right first.
    QVERIFY(QFile::setPermissions(m_acquisition->evidenceFolder("V8") + "/locked.mp4", {}));
    QVERIFY(QFile::remove(m_acquisition->evidenceFolder("V10") + "/gone.mp4"));
    const QString folder = m_acquisition->evidenceFolder("V11") + "/folder.mp4";
    // The folder takes over the video's name, so the path exists but does not lead to a regular
    // file.
    QVERIFY(QFile::remove(folder) && QDir().mkpath(folder));
}

// The recording's length through the database layer, in milliseconds as the recorder
// reports it: 120000 in the acquisition, a later 3000 in one copy, none in another; each
// copy in a folder of its own beside a recording, as the timeline finds one.
bool TestTimelineVideo::storeDurations()
{
    // The session is a member of the acquisition, so the shared pointer gets a deleter that does
    // nothing; the default one would delete an object it does not own.
    const QSharedPointer<SessionInfo> session(&m_acquisition->session, [](SessionInfo *) {});
    const auto store = [&session](const QString &path, quint32 durationMs) {
        const QSharedPointer<AcquisitionDatabase> database =
            AcquisitionDatabase::create(path, session->acquisitionId(), 0, false);
        if (!database->isReady())
            return false;
        database->AddVideoDuration(session, durationMs);
        // Closed at once, because the caller copies the database file right after the first length
        // is stored.
        database->Close();
        return true;
    };
    const QString shorter = m_data.filePath("short/A1-DB.sqlite");
    const QString none = m_data.filePath("none/A1-DB.sqlite");
    // The order matters, and || keeps it: "none" is copied before a length is stored, then the
    // acquisition gets 120000, and "short" is copied from that and gets 3000 on top. The clips
    // rows on that copy expect 3000, so the later length counts.
    if (!QDir().mkpath(m_data.filePath("short")) || !QDir().mkpath(m_data.filePath("none"))
        || !QFile::copy(database(), none) || !store(database(), 120000)
        || !QFile::copy(database(), shorter) || !store(shorter, 3000))
        return false;
    // The key is the length a clips row names in storedMs; 0 picks the copy without one.
    m_clipDatabases = {{120000, database()}, {3000, shorter}, {0, none}};
    // A recording is put beside the copy without a length too, so that its row fails for the
    // missing length and not for a missing file. as_const keeps the loop from detaching the hash.
    for (const QString &path : std::as_const(m_clipDatabases)) {
        if (!writeTestVideo(recordingBeside(path)))
            return false;
    }
    return true;
}

void TestTimelineVideo::initTestCase()
{
    QVERIFY(m_data.isValid());
    m_acquisition = std::make_unique<ReviewAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                        QStringLiteral("A1"));
    // The records have to be collected before writeDatabase stores them.
    addVideos();
    addClipEvents();
    QVERIFY(m_acquisition->writeDatabase(database(), {}));
    QVERIFY(storeDurations());
    stageFiles();
    // Taken after the last intended change to the files and the database, and before the bind
    // mount, which shows other content in place of V14's video.
    m_digests = folderDigests(m_acquisition->folder());
    QVERIFY(!m_digests.isEmpty());
    // An empty result means that this system has no such file; m_changing then stays null.
    const QString source = sizeMisreportingFile();
    if (!source.isEmpty())
        m_changing = std::make_unique<BindMount>(source, m_acquisition->evidenceFolder("V14")
                                                             + "/changing.mp4");
    QVERIFY(m_artifacts.record({{"https://a.localhost/", "alpha"}}));
}

void TestTimelineVideo::cleanupTestCase()
{
    // The mount has to go first, so that the digests are made from V14's own video and not from
    // the file bound over it.
    m_changing.reset();
    // A connection still listed here means that an inspection, the model or the database layer did
    // not remove its own.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    // Joining the paths makes a failure name the files that changed.
    QCOMPARE(changedBesideInspectionCopies(m_acquisition->folder(), m_digests).join(", "),
             QString());
}

void TestTimelineVideo::classifiers_data()
{
    // The type, the suffix of the file name and the suffix of the path vary separately, to show
    // which of them decides each answer.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<bool>("video");
    QTest::newRow("mp4") << "Video"
                         << "a.mp4"
                         << ""
                         << "video/mp4" << true;
    // Case and surrounding blanks are ignored in the type as well as in the file name.
    QTest::newRow("capitals, blanks") << " video "
                                      << "a.MP4 "
                                      << ""
                                      << "video/mp4" << true;
    QTest::newRow("webm download") << "FileDownload"
                                   << "a.webm"
                                   << ""
                                   << "video/webm" << true;
    QTest::newRow("mkv in an evidence") << "fileDownloadAsPartOfEvidence"
                                        << "a.Mkv"
                                        << ""
                                        << "video/x-matroska" << true;
    // The MIME type comes from the file name alone and stays empty, while the suffix of the path
    // is enough to count as a video.
    QTest::newRow("suffix of the path only") << "Video"
                                             << "a"
                                             << "Evidences/E1/a.webm"
                                             << "" << true;
    // Only the last part of the path may give the suffix; here that is "a", which has none.
    QTest::newRow("dot in a folder only") << "Video"
                                          << "Evidences/E1.mp4/a"
                                          << ""
                                          << "" << false;
    // The last suffix counts, so a partial download of an mp4 is not a video.
    QTest::newRow("a further suffix") << "Video"
                                      << "a.mp4.part"
                                      << ""
                                      << "" << false;
    QTest::newRow("no suffix") << "Video"
                               << "mp4"
                               << ""
                               << "" << false;
    // The suffix alone is not enough: the MIME type is found, but a screenshot is not a type that
    // can hold a video.
    QTest::newRow("screenshot") << "Screenshot"
                                << "a.mp4"
                                << ""
                                << "video/mp4" << false;
    QTest::newRow("other download") << "FileDownload"
                                    << "a.avi"
                                    << "b.mov"
                                    << "" << false;
}

void TestTimelineVideo::classifiers()
{
    QFETCH(QString, type);
    QFETCH(QString, fileName);
    QFETCH(QString, filePath);
    QFETCH(QString, mimeType);
    QFETCH(bool, video);
    QCOMPARE(videoMimeType(fileName), mimeType);
    QCOMPARE(isVideoEvidence(type, fileName, filePath), video);
}

// One row per error code of the video operation, each met for real, then the videos it
// offers. "expected" holds the keys to compare; "displayName" is there exactly when the
// answer has it.
void TestTimelineVideo::artifactVideo_data()
{
    QTest::addColumn<QString>("stableId");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QVariantMap>("expected");

    // These values are read from the staged files when the rows are built, so they hold for
    // whatever ffmpeg wrote in this run.
    const QString v1 = stableId("V1");
    const QString clip = evidences() + "/V1/clip.mp4";
    const QString clipSha = sha256sum(clip);
    const qint64 clipSize = QFileInfo(clip).size();
    // What the answer already holds from the database row when the path is refused.
    const QVariantMap clipRow{{"fileName", "clip.mp4"},
                              {"displayName", "clip.mp4"},
                              {"kind", "video"},
                              {"mimeType", "video/mp4"}};
    // The stable id of a cookie event is "cookie:", the run id, ":" and the sequence number, taken
    // here from a record that the recorder wrote.
    const QString cookie = "cookie:"
                           + runSqlite3(m_artifacts.cookiePath(),
                                        "SELECT run_id || ':' || sequence FROM timeline_records "
                                        "WHERE record_type='SEMANTIC_COOKIE_EVENT' LIMIT 1;")
                                 .value(0);
    const QString notEvidence = "The selected timeline event is not a video evidence artifact";

    QTest::newRow("no such event")
        << "evidence:999"
        << "" << int(InPlace)
        << failure("event-not-found", "Timeline event 'evidence:999' is not available",
                   {{"kind", "none"}, {"fileName", QString()}});
    QTest::newRow("cookie event") << cookie << "" << int(InPlace)
                                  << failure("unsupported-source", notEvidence);
    // A custody entry is a real event of the acquisition database, but its source is not evidence.
    QTest::newRow("recording entry") << custodyStableId(database(), "Recording Started") << ""
                                     << int(InPlace) << failure("unsupported-source", notEvidence);
    // The statements run after the inspection has opened, so the event is still known and only the
    // fresh read of its row fails. The next rows rest on this as well.
    QTest::newRow("no evidence table")
        << v1 << "ALTER TABLE Evidence RENAME TO Gone;" << int(InPlace)
        << failure("metadata-unavailable",
                   "Required table 'Evidence' is missing or has no columns");
    QTest::newRow("a column gone")
        << v1 << "ALTER TABLE Evidence RENAME COLUMN FileName TO Name;" << int(InPlace)
        << failure("metadata-unavailable",
                   "Cannot prepare evidence video artifact '" + v1
                       + "': no such column: FileName Unable to execute statement");
    // The query runs without an SQLite error and finds no row, so the message has no reason to
    // name.
    QTest::newRow("row deleted") << v1 << "DELETE FROM Evidence WHERE Evidence_ID='V1';"
                                 << int(InPlace)
                                 << failure("metadata-unavailable",
                                            "Cannot read evidence video artifact '" + v1
                                                + "': unknown SQLite error");
    // With two rows for one id neither is chosen, hence the empty file name.
    QTest::newRow("row twice") << v1
                               << ReviewArtifactCopy::withRowTwice("Evidence", "Evidence_ID='V1'")
                               << int(InPlace)
                               << failure("metadata-not-unique",
                                          "Evidence video artifact '" + v1 + "' is not unique",
                                          {{"fileName", QString()}});
    // The row was read before the type was refused, so its names and hash are in the answer
    // although the kind is "none".
    QTest::newRow("screenshot") << stableId("V5") << "" << int(InPlace)
                                << failure(
                                       "not-video-artifact",
                                       "The selected evidence is not a supported video artifact",
                                       {{"kind", "none"},
                                        {"fileName", "shot.png"},
                                        {"displayName", "shot.png"},
                                        {"expectedSha256",
                                         sha256sum(evidences() + "/V5/shot.png")}});
    // The path starts with V1's own folder as text but leads into V2's once ".." is resolved, so
    // comparing the beginning of the text would not be enough.
    QTest::newRow("path into another evidence")
        << v1
        << "UPDATE Evidence SET FilePath='Evidences/V1/../V2/clip.mp4' WHERE Evidence_ID='V1';"
        << int(InPlace)
        << failure("invalid-path",
                   "Evidence preview file path does not match its evidence identifier", clipRow);
    QTest::newRow("acquisition moved away")
        << v1 << "" << int(AcquisitionMoved)
        << failure("acquisition-unavailable",
                   "The extracted acquisition directory is not available",
                   {{"kind", "video"}, {"displayName", "clip.mp4"}});
    QTest::newRow("link in place of the video")
        << stableId("V9") << "" << int(InPlace)
        << failure("symlink-rejected", "Evidence video artifact must not be a symbolic link",
                   {{"kind", "video"}, {"displayName", "linked.mp4"}});
    QTest::newRow("file gone")
        << stableId("V10") << "" << int(InPlace)
        << failure("not-present",
                   "Evidence video artifact is not present in the extracted acquisition",
                   {{"displayName", "gone.mp4"}});
    QTest::newRow("a folder") << stableId("V11") << "" << int(InPlace)
                              << failure("not-regular-file",
                                         "Evidence video artifact is not a regular file",
                                         {{"displayName", "folder.mp4"}});
    // The resolved path is left out of the answer, so a place outside the acquisition is not
    // handed on.
    QTest::newRow("through a linked folder")
        << stableId("V12") << "" << int(InPlace)
        << failure("outside-acquisition",
                   "Evidence video artifact resolves outside the acquisition",
                   {{"displayName", "outside.mp4"}, {"filePath", QString()}});
    // The stored name makes it a video and gives the MIME type, but the suffix of the file itself
    // is checked too, and ".bin" fails although the content is a real mp4.
    QTest::newRow("stored as mp4, a .bin file")
        << stableId("V13")
        << "UPDATE Evidence SET FileName='disguised.mp4' WHERE Evidence_ID='V13';" << int(InPlace)
        << failure("unsupported-format", "Evidence video artifact has an unsupported file format",
                   {{"fileName", "disguised.mp4"},
                    {"displayName", "disguised.mp4"},
                    {"mimeType", "video/mp4"}});
    QTest::newRow("mode 000")
        << stableId("V8") << "" << int(WithoutReadOverride)
        << failure("unreadable-file",
                   "Cannot open evidence video artifact read-only: Permission denied",
                   {{"byteCount", qint64(0)}, {"displayName", "locked.mp4"}});
    QTest::newRow("empty") << stableId("V7") << "" << int(InPlace)
                           << failure("empty-file", "Evidence video artifact is empty",
                                      {{"byteCount", qint64(0)}, {"displayName", "empty.mp4"}});
    // The bound file reports 4096 bytes and yields fewer when read, which looks the same as a
    // video cut short after it was measured.
    QTest::newRow("smaller than its size says") << stableId("V14") << "" << int(ChangingFile)
                                                << failure("integrity-read-failed", Changed,
                                                           {{"byteCount", qint64(4096)},
                                                            {"integrity", "unverified"},
                                                            {"displayName", "changing.mp4"}});
    const QString changed = evidences() + "/V6/changed.mp4";
    // The size is still reported, but the path and the URL are empty, so a caller gets nothing to
    // play from a file that fails its hash.
    QTest::newRow("one byte changed")
        << stableId("V6") << "" << int(InPlace)
        << failure("integrity-mismatch", "Evidence video artifact SHA2-256 integrity check failed",
                   {{"integrity", "mismatch"},
                    {"filePath", QString()},
                    {"fileUrl", QString()},
                    {"byteCount", QFileInfo(changed).size()},
                    {"displayName", "changed.mp4"}});

    // The full answer for V1; the rows below copy it and change only what their SQL statement
    // affects.
    const QVariantMap verified{{"fileName", "clip.mp4"},      {"displayName", "clip.mp4"},
                               {"mimeType", "video/mp4"},     {"filePath", clip},
                               {"fileUrl", "file://" + clip}, {"byteCount", clipSize},
                               {"integrity", "verified"},     {"expectedSha256", clipSha}};
    QTest::newRow("verified") << v1 << "" << int(InPlace) << offered(verified);
    QVariantMap capitals = verified;
    // The hash comes back without the blanks but in the case it was stored in; only the comparison
    // ignores case.
    capitals.insert("expectedSha256", clipSha.toUpper());
    QTest::newRow("hash in capitals, blanks around")
        << v1 << "UPDATE Evidence SET SHA2_256='  '||UPPER(SHA2_256)||' ' WHERE Evidence_ID='V1';"
        << int(InPlace) << offered(capitals);
    // A missing hash does not hold the video back: it is offered as "unverified" with an empty
    // expected hash.
    QVariantMap unverified = verified;
    unverified.insert("integrity", "unverified");
    unverified.insert("expectedSha256", QString());
    QTest::newRow("no hash") << v1 << "UPDATE Evidence SET SHA2_256=NULL WHERE Evidence_ID='V1';"
                             << int(InPlace) << offered(unverified);
    QTest::newRow("no hash column") << v1 << "ALTER TABLE Evidence DROP COLUMN SHA2_256;"
                                    << int(InPlace) << offered(unverified);
    // A value that is not 64 digits long cannot be compared, so the result is "unverified" and not
    // a mismatch, and the odd value is still shown. mid(1) drops the same first digit as substr
    // from 2, since SQL counts from 1.
    unverified.insert("expectedSha256", clipSha.mid(1));
    QTest::newRow("63 digits")
        << v1 << "UPDATE Evidence SET SHA2_256=substr(SHA2_256,2) WHERE Evidence_ID='V1';"
        << int(InPlace) << offered(unverified);

    // The folder is searched for the file, because the stem was picked when the download was
    // stored.
    const QString stored =
        QDir(evidences() + "/V2").entryList(QDir::Files).filter(".webm").value(0);
    QTest::newRow("webm download") << stableId("V2") << "" << int(InPlace)
                                   << offered({{"fileName", stored},
                                               {"displayName", m_downloadName},
                                               {"mimeType", "video/webm"},
                                               {"integrity", "verified"},
                                               {"filePath", evidences() + "/V2/" + stored}});
    // An unescaped # would start the URL's fragment and a bare % an escape, so they become %23 and
    // %25; é becomes its two UTF-8 bytes, %C3%A9.
    QTest::newRow("blank, #, %, é and .MP4")
        << stableId("V3") << "" << int(InPlace)
        << offered({{"fileName", "a b #x%y é.MP4"},
                    {"mimeType", "video/mp4"},
                    {"integrity", "verified"},
                    {"fileUrl", "file://" + evidences() + "/V3/a%20b%20%23x%25y%20%C3%A9.MP4"},
                    {"displayName", "a b #x%y é.MP4"}});
    // A name of blanks counts as none, and the last part of the path, film.mkv, takes its place.
    QTest::newRow("mkv, name blank")
        << stableId("V4") << "UPDATE Evidence SET FileName='  ' WHERE Evidence_ID='V4';"
        << int(InPlace)
        << offered({{"fileName", "film.mkv"},
                    {"displayName", "film.mkv"},
                    {"mimeType", "video/x-matroska"},
                    {"integrity", "verified"}});
}

void TestTimelineVideo::artifactVideo()
{
    QFETCH(QString, stableId);
    QFETCH(QString, statements);
    QFETCH(int, stage);
    QFETCH(QVariantMap, expected);
    if (stage == ChangingFile && !m_changing)
        QSKIP("No sysfs attribute to bind over the video");
    if (stage == ChangingFile && !m_changing->available())
        QSKIP(qPrintable(m_changing->reason()));
    // An empty id means that the data function did not find its event; without this check the row
    // would only test an unknown id.
    QVERIFY(!stableId.isEmpty());
    // Only rows that run SQL or move the database need a copy. The copy still leads to the same
    // evidence folders, as the rows that expect V1's path show.
    QString path = statements.isEmpty() && stage != AcquisitionMoved ? database()
                                                                     : inspectionCopy(database());
    // The copy gets a folder of its own, so that moving this folder away leaves the acquisition
    // alone.
    if (stage == AcquisitionMoved) {
        const QString folder = m_data.filePath("moved");
        QVERIFY(QDir().mkpath(folder) && QFile::rename(path, folder + "/A1-DB.sqlite"));
        path = folder + "/A1-DB.sqlite";
    }
    TimelineInspection inspection;
    QString error;
    QVERIFY2(inspection.open(path, m_artifacts.cookiePath(), {}, &error), qPrintable(error));
    if (!statements.isEmpty())
        QVERIFY(inspection.change(statements));
    // Renamed only after opening: the open database stays readable, while the folder its path
    // names is gone.
    if (stage == AcquisitionMoved)
        QVERIFY(QDir().rename(m_data.filePath("moved"), m_data.filePath("moved-away")));
    // Held in an optional so that the right to override file access is gone for the one call only:
    // the inspection is open before, and the checks run after it is back.
    std::optional<WithoutFileAccessOverride> override;
    if (stage == WithoutReadOverride) {
        override.emplace();
        if (!override->isActive())
            QSKIP(qPrintable(override->reason()));
    }
    const QVariantMap result =
        timelineArtifactVideo(stableId, inspection.event(stableId), inspection.context());
    override.reset();
    QStringList keys = VideoKeys;
    if (expected.contains("displayName"))
        keys << "displayName";
    // QVariantMap::keys() is sorted, so the expected list has to be sorted as well.
    keys.sort();
    QCOMPARE(result.keys(), keys);
    QCOMPARE(result.value("stableId"), QVariant(stableId));
    // Only the keys named by the row are compared, and the message lists those that differ.
    const QString unmet = unmetExpectations(result, expected);
    QVERIFY2(unmet.isEmpty(), qPrintable(unmet));
    // The URL has to decode to the very path in the answer, which matters for names such as V3's.
    if (result.value("available").toBool())
        QCOMPARE(QUrl(result.value("fileUrl").toString()).toLocalFile(), result.value("filePath"));
}

// A file that grew or shrank after it was measured, as between the measurement and the
// hashing of the video operation, fails; one left alone gives sha256sum's digest.
void TestTimelineVideo::hashing_data()
{
    QTest::addColumn<qint64>("size");
    // Bytes added to the file, or cut from it when negative, between measuring and hashing.
    QTest::addColumn<qint64>("change");
    QTest::addColumn<bool>("ok");
    QTest::newRow("left alone") << qint64(1000) << qint64(0) << true;
    // 5 * 1048576 / 2 is 2621440 bytes, so the last read fills only part of a buffer.
    QTest::newRow("left alone, over several buffers") << 5 * MiB / 2 << qint64(0) << true;
    QTest::newRow("empty") << qint64(0) << qint64(0) << true;
    QTest::newRow("grown by a byte") << qint64(1000) << qint64(1) << false;
    // All 1048576 measured bytes can be read as expected; only trying to read beyond them shows
    // the growth.
    QTest::newRow("grown past the buffer") << MiB << qint64(1) << false;
    // A measured size of 0 must not end the work early, or the ten new bytes would go unnoticed.
    QTest::newRow("grown from nothing") << qint64(0) << qint64(10) << false;
    QTest::newRow("truncated by a byte") << 3 * MiB << qint64(-1) << false;
    QTest::newRow("truncated to nothing") << 3 * MiB << -3 * MiB << false;
}

void TestTimelineVideo::hashing()
{
    QFETCH(qint64, size);
    QFETCH(qint64, change);
    QFETCH(bool, ok);
    const QString path = m_data.filePath("hashed.mp4");
    QVERIFY(writeFile(path, randomBytes(size)));
    QFile file(path);
    // Opened before the change and handed over afterwards, so the hashing sees the new content
    // through a handle opened on the old one.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 measured = file.size();
    QCOMPARE(measured, size);
    if (change > 0) {
        // A second handle appends; it is closed at the end of the block, which writes out its
        // buffer before the hashing starts.
        QFile appended(path);
        QVERIFY(appended.open(QIODevice::Append));
        QCOMPARE(appended.write(randomBytes(change)), change);
    } else if (change < 0) {
        QVERIFY(QFile::resize(path, size + change));
    }
    // Both start with text in them, to show that success clears the error and failure clears the
    // digest.
    QString digest = "stale";
    QString error = "stale";
    QCOMPARE(hashVideoArtifact(&file, measured, &digest, &error), ok);
    QCOMPARE(digest, ok ? sha256sum(path) : QString());
    QCOMPARE(error, ok ? QString() : Changed);
    QVERIFY(QFile::remove(path));
}

// A device that cannot seek (a pipe) and one whose reads fail (a folder's descriptor).
void TestTimelineVideo::hashingDeviceFailures()
{
    int ends[2] = {-1, -1};
    QCOMPARE(::pipe(ends), 0);
    QFile pipe;
    // AutoCloseHandle passes the descriptor to the QFile, which closes it; only the write end is
    // left to close by hand.
    QVERIFY(pipe.open(ends[0], QIODevice::ReadOnly, QFile::AutoCloseHandle));
    ::close(ends[1]);
    QString digest = "stale";
    QString error;
    // Qt prints this warning itself when the seek fails. The test also fails if the warning does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, "QFile::at: Cannot set file position 0");
    QVERIFY(!hashVideoArtifact(&pipe, 10, &digest, &error));
    QCOMPARE(digest, QString());
    QCOMPARE(error, "Cannot seek evidence video artifact: Illegal seek");

    QFile folder;
    // QFile does not open a folder by name, so a descriptor is opened first and handed over.
    // Seeking to 0 works on it and reading fails, which gets past the seek check.
    QVERIFY(folder.open(::open(QFile::encodeName(m_data.path()).constData(),
                               O_RDONLY | O_DIRECTORY),
                        QIODevice::ReadOnly, QFile::AutoCloseHandle));
    QVERIFY(!hashVideoArtifact(&folder, 10, &digest, &error));
    QCOMPARE(error,
             "Cannot read evidence video artifact for integrity verification: Is a directory");
}

// The clip of the desktop recording around an event, placed by the timeline's own mapping;
// the recording's length as the database layer stored it (0: none stored, the mapping
// failed after it found the file).
void TestTimelineVideo::clips_data()
{
    QTest::addColumn<QString>("stableId");
    QTest::addColumn<qint64>("storedMs");
    QTest::addColumn<qint64>("windowMs");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<QList<qint64>>("clip"); // eventPositionMs, clipStartMs, clipEndMs

    // d picks the acquisition's own database through its stored length, and w is the usual window
    // of 5000 ms.
    const qint64 d = 120000;
    const qint64 w = 5000;
    const QString started = custodyStableId(database(), "Recording Started");
    const QString ended = custodyStableId(database(), "Recording Ended");
    const QString outside = "event-outside-video";
    using L = QList<qint64>;
    // Half the window goes to each side: 60000 - 2500 = 57500 and 57500 + 5000 = 62500.
    QTest::newRow("in the middle")
        << stableId("C1") << d << w << false << "" << L{60000, 57500, 62500};
    // 1000 - 2500 would be negative, so the clip starts at 0 and keeps its full 5000 ms; it is
    // moved and not cut.
    QTest::newRow("near the start") << stableId("C2") << d << w << false << "" << L{1000, 0, 5000};
    // 116500 to 121500 would pass the end, so the clip is moved back to 115000 to 120000.
    QTest::newRow("near the end") << stableId("C3") << d << w << false << ""
                                  << L{119000, 115000, 120000};
    QTest::newRow("at the start") << stableId("C4") << d << w << false << "" << L{0, 0, 5000};
    QTest::newRow("at the end") << stableId("C5") << d << w << false << ""
                                << L{120000, 115000, 120000};
    QTest::newRow("1 ms before") << stableId("C6") << d << w << false << outside << L{0, 0, 0};
    QTest::newRow("1 ms after") << stableId("C7") << d << w << false << outside << L{0, 0, 0};
    // The recording is shorter than the window, so the clip is all of it, 0 to 3000.
    QTest::newRow("shorter than the window")
        << stableId("C2") << qint64(3000) << w << false << "" << L{1000, 0, 3000};
    // A clip is at least 1 ms long, so a window of 0 or less gives 60000 to 60001.
    QTest::newRow("window 0") << stableId("C1") << d << qint64(0) << false << ""
                              << L{60000, 60000, 60001};
    QTest::newRow("window negative")
        << stableId("C1") << d << qint64(-5) << false << "" << L{60000, 60000, 60001};
    // The window is capped at 60000 ms, which leaves 30000 on each side of the event.
    QTest::newRow("window 100000")
        << stableId("C1") << d << qint64(100000) << false << "" << L{60000, 30000, 90000};
    // Half of 5001 is rounded down to 2500; the end is the start plus the whole window, 57500 +
    // 5001 = 62501.
    QTest::newRow("window 5001") << stableId("C1") << d << qint64(5001) << false << ""
                                 << L{60000, 57500, 62501};
    QTest::newRow("started") << started << d << w << false << "" << L{0, 0, 5000};
    // The entry's time is S + 500000, yet it is placed at the recording's end, 120000, and the
    // clip is moved back from there.
    QTest::newRow("ended, long after")
        << ended << d << w << false << "" << L{120000, 115000, 120000};
    QTest::newRow("started, short")
        << started << qint64(3000) << w << false << "" << L{0, 0, 3000};
    QTest::newRow("no duration stored")
        << stableId("C1") << qint64(0) << w << false << "video-unavailable" << L{0, 0, 0};
    QTest::newRow("after close") << stableId("C1") << d << w << true << "event-not-found"
                                 << L{0, 0, 0};
}

void TestTimelineVideo::clips()
{
    QFETCH(QString, stableId);
    QFETCH(qint64, storedMs);
    QFETCH(qint64, windowMs);
    QFETCH(bool, closed);
    QFETCH(QString, errorCode);
    QFETCH(QList<qint64>, clip);
    const QString path = m_clipDatabases.value(storedMs);
    TimelineInspection inspection;
    QString error;
    QVERIFY2(inspection.open(path, {}, {}, &error), qPrintable(error));
    // Checked before closing, so that the "after close" row fails because of the close and not
    // because of a wrong id.
    QVERIFY(inspection.event(stableId));
    // Read while the event still exists; after close() there is no event to take the time from,
    // and the answer holds 0.
    const qint64 eventUtcMs = closed ? 0 : inspection.event(stableId)->timestampUtcMs;
    if (closed)
        inspection.close();
    const QVariantMap result = timelineVideoClip(stableId, inspection.event(stableId),
                                                 inspection.context().recording, windowMs);

    // As the timeline placed the recording: found beside the database, its start that of
    // the recording's entry, its length as stored; nothing once closed.
    const bool placed = storedMs > 0 && !closed;
    // The empty code stands for success and has an empty text.
    const QHash<QString, QString> errors{
        {"", ""},
        {"event-outside-video", "The selected event is outside the desktop recording"},
        {"video-unavailable", "The desktop recording duration metadata is unavailable"},
        {"event-not-found", "The selected timeline event no longer exists"}};
    // The whole map is compared, so extra keys fail too. The event's time and the recording's path
    // are reported even when the clip is refused, as for C6 and C7; only closing empties them.
    const QVariantMap expected{{"stableId", stableId},
                               {"available", errorCode.isEmpty()},
                               {"filePath", closed ? QString() : recordingBeside(path)},
                               {"mappingQuality", placed ? "legacy-estimated" : ""},
                               {"recordingStartUtcMs", placed ? S : 0},
                               {"durationMs", placed ? storedMs : 0},
                               {"eventUtcMs", eventUtcMs},
                               {"eventPositionMs", clip.at(0)},
                               {"clipStartMs", clip.at(1)},
                               {"clipEndMs", clip.at(2)},
                               {"errorCode", errorCode},
                               {"error", errors.value(errorCode)}};
    QCOMPARE(result, expected);
}

// The timeline model answers as the operations do over the same files, and QML's call of
// videoClip with the id alone asks for 5000 ms.
void TestTimelineVideo::throughTheModel()
{
    AcquisitionTimelineModel model;
    QVERIFY(model.open(database(), m_artifacts.cookiePath(), m_artifacts.certificatePath()));
    // A second reader of the same database, open beside the model, gives the answers to compare
    // with.
    TimelineInspection inspection;
    QString error;
    QVERIFY2(inspection.open(database(), m_artifacts.cookiePath(), {}, &error), qPrintable(error));
    // A verified mp4, a download with a display name of its own, a failed hash and a screenshot,
    // so refusals are compared as well as offers.
    for (const QString &id : {stableId("V1"), stableId("V2"), stableId("V6"), stableId("V5")}) {
        QCOMPARE(model.artifactVideo(id),
                 timelineArtifactVideo(id, inspection.event(id), inspection.context()));
    }
    const QString id = stableId("C1");
    QVariantMap clip;
    // Called by name with one argument, as QML does; this finds a method only if the window has a
    // default value that the meta-object knows.
    QVERIFY(QMetaObject::invokeMethod(&model, "videoClip", Q_RETURN_ARG(QVariantMap, clip),
                                      Q_ARG(QString, id)));
    QCOMPARE(clip,
             timelineVideoClip(id, inspection.event(id), inspection.context().recording, 5000));
    // Pins the default by a number: 60000 - 5000 / 2 = 57500.
    QCOMPARE(clip.value("clipStartMs"), QVariant(qint64(57500)));
    model.close();
    // A closed model still answers, with the error code for a missing event.
    QCOMPARE(model.videoClip(id, 5000).value("errorCode"), QVariant("event-not-found"));
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below, after the class.
ENGINE_TEST_MAIN(TestTimelineVideo)
#include "tst_timelinevideo.moc"
