/*
 * Checks how mapDesktopRecording finds the one recording beside an acquisition database and
 * derives its UTC start and duration from the rows stored there. initTestCase writes a single
 * original database and one video per extension, and the rows of mapping_data name what a case
 * changes. For each row mapping has caseDatabase build a folder from those originals, opens the
 * database copy read-only, runs the mapping and compares the fields of the result. The originals
 * and m_id are shared by the cases, so cases alter copies only.
 */
#include "review/models/desktoprecordingmapping.h"
#include "review/models/reviewartifactconnection.h"
#include "review/models/timelinedatabasevalidation.h"

#include "reviewacquisition.h"
#include "reviewartifactcopy.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The placement of the desktop recording over an acquisition database the real database
// layer wrote, with recordings ffmpeg made beside copies of it that the sqlite3 program
// changed: each case gets a folder of its own, since the recording is looked for beside the
// database.
class TestDesktopRecordingMapping : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the data functions, so m_id is already set when mapping_data builds
    // names and SQL from it.
    void initTestCase();
    void cleanupTestCase();
    void mapping_data();
    void mapping();

private:
    // The case's folder with the database copy named id + suffix and the recordings named.
    QString caseDatabase(const QString &suffix, const QString &statements,
                         const QStringList &recordings);

    // Declared before m_acquisition and so destroyed after it: the folder the acquisition was
    // given outlives it.
    QTemporaryDir m_data;
    std::unique_ptr<ReviewAcquisition> m_acquisition;
    QString m_original;
    // Source videos by lower-case extension without the dot, as caseDatabase looks them up.
    QHash<QString, QString> m_videos;
    QString m_id;
};

namespace {

// The start expected of an unchanged copy is 1767225600000 + 100 = 1767225600100. Stored is the
// duration in milliseconds that counts there; it comes from the database and not from the video,
// since cases with the same video expect 1000 once the row says so.
constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z
constexpr qint64 Start = T0 + 100;
constexpr qint64 Stored = 12345;

// The time goes into the SQL unquoted, so a caller can pass a number or, with its own quotes, a
// text such as 'soon'. Only the row with exactly this description changes.
QString startedAt(const QString &time)
{
    return QStringLiteral("UPDATE ChainOfCustody SET TimeStamp_UTC=%1 "
                          "WHERE Event_Description='Recording Started';")
        .arg(time);
}

} // namespace

void TestDesktopRecordingMapping::initTestCase()
{
    QVERIFY(m_data.isValid());
    // Created here and not as a plain member, because the folder must be known to be valid first.
    m_acquisition = std::make_unique<ReviewAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                        QStringLiteral("A1"));
    m_id = m_acquisition->session.acquisitionId();
    // Exactly one start among three events. The "Page loaded" row is what the "two starts" case
    // turns into a second one.
    m_acquisition->addCustodyEvent(Start, QStringLiteral("Recording Started"));
    m_acquisition->addCustodyEvent(T0 + 200, QStringLiteral("Page loaded"));
    m_acquisition->addCustodyEvent(T0 + 300, QStringLiteral("Recording Ended"));
    // An earlier duration first: the latest one counts.
    m_acquisition->addVideoDuration(4000);
    m_acquisition->addVideoDuration(Stored);
    m_original = m_acquisition->path(QStringLiteral("original.sqlite"));
    QVERIFY(m_acquisition->writeDatabase(m_original, {}));
    for (const char *suffix : {"mp4", "webm", "mkv"}) {
        const QString video = m_data.filePath(QStringLiteral("recording.") + suffix);
        QVERIFY2(writeTestVideo(video), qPrintable(video));
        m_videos.insert(QString::fromLatin1(suffix), video);
    }
}

void TestDesktopRecordingMapping::cleanupTestCase()
{
    // Each database connection opened by name must be gone by now, those used to write the
    // acquisition as well as those of the cases; m_acquisition itself is still alive here.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

// Returns an empty string when any step fails, which the caller checks: QVERIFY returns without a
// value and so can't be used in a function with a result.
QString TestDesktopRecordingMapping::caseDatabase(const QString &suffix, const QString &statements,
                                                  const QStringList &recordings)
{
    // The row's tag is the folder name, so tags must be unique and free of slashes. Two rows with
    // one tag would share a folder, and QFile::copy refuses a target that exists.
    const QString folder = m_data.filePath(QString::fromLatin1(QTest::currentDataTag()));
    if (!QDir().mkpath(folder))
        return {};
    // "link:<id>-Video000.mp4" first gets the real id. The text after the last colon then names
    // the target, while the prefix, still in name, decides how it is made. A name without a colon
    // is taken whole.
    for (QString name : recordings) {
        name.replace(QLatin1String("<id>"), m_id);
        const QString target = folder + QLatin1Char('/') + name.section(QLatin1Char(':'), -1);
        // Extensions without a video of their own, such as part and avi, get the mp4 one. Such a
        // file has real video content, so only its name can be the reason it is passed over.
        const QString video =
            m_videos.value(QFileInfo(target).suffix().toLower(), m_videos.value("mp4"));
        const bool made = name.startsWith(QLatin1String("link:"))    ? QFile::link(video, target)
                          : name.startsWith(QLatin1String("empty:")) ? putFile(target, {})
                                                                     : QFile::copy(video, target);
        if (!made)
            return {};
    }
    const QString database = folder + QLatin1Char('/') + m_id + suffix;
    return ReviewArtifactCopy::make(m_original, database, statements) ? database : QString();
}

// An empty error: mapped from the start and duration given.
void TestDesktopRecordingMapping::mapping_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QStringList>("recordings");
    QTest::addColumn<QString>("error");
    // The recording kept in the mapping, by its name; empty for none.
    QTest::addColumn<QString>("recording");
    // A failure keeps what was settled before it. Without a duration row the path stays and both
    // numbers are 0; without a start the path and 12345 stay and only the start is 0.
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<qint64>("startUtcMs");

    const QString db = QStringLiteral("-DB.sqlite");
    const QString segment = QStringLiteral("<id>-Video000.mp4");
    // Spelled out with the real id, since the expected columns don't pass through caseDatabase,
    // which replaces "<id>" in recordings only.
    const QString found = m_id + QStringLiteral("-Video000.mp4");
    const QString unavailable = QStringLiteral("The desktop recording start time is unavailable");
    const qint64 max = std::numeric_limits<qint64>::max();

    QTest::newRow("one segment") << db << QString() << QStringList{segment} << QString() << found
                                 << Stored << Start;
    QTest::newRow("webm without a number") << db << QString() << QStringList{"<id>-Video.webm"}
                                           << QString() << m_id + "-Video.webm" << Stored << Start;
    // Database suffix, id and video name all differ in case from the usual form, yet they match.
    // The path keeps the spelling the file has on disk.
    QTest::newRow("names compared ignoring case")
        << "-db.sqlite" << QString() << QStringList{m_id.toLower() + "-VIDEO.MKV"} << QString()
        << m_id.toLower() + "-VIDEO.MKV" << Stored << Start;
    // With two candidates neither is kept, and the duration stays 0 although the database holds
    // one.
    QTest::newRow("two segments")
        << db << QString() << QStringList{segment, "<id>-Video001.mp4"}
        << "Multiple desktop recording segments have no reliable UTC mapping" << QString()
        << qint64(0) << qint64(0);
    // Each name misses in one way: something after the extension, a word after "Video", another
    // acquisition's id, an extension that isn't accepted.
    QTest::newRow("other names are no recording")
        << db << QString()
        << QStringList{"<id>-Video000.mp4.part", "<id>-Video-Device.mp4", "A2-Video000.mp4",
                       "<id>-Video000.avi"}
        << "No desktop recording was found for this acquisition" << QString() << qint64(0)
        << qint64(0);
    QTest::newRow("not named as a database")
        << "-acquisition.sqlite" << QString() << QStringList{segment}
        << "Cannot identify the acquisition desktop recording from the database name" << QString()
        << qint64(0) << qint64(0);
    // The link leads to a good video, so it is refused for being a link and not for its content.
    QTest::newRow("a link in place of the recording")
        << db << QString() << QStringList{"link:" + segment}
        << "The acquisition desktop recording is not a readable regular file" << QString()
        << qint64(0) << qint64(0);
    QTest::newRow("an empty recording")
        << db << QString() << QStringList{"empty:" + segment}
        << "The acquisition desktop recording is not a readable regular file" << QString()
        << qint64(0) << qint64(0);
    QTest::newRow("no duration row")
        << db << "DELETE FROM AcquisitionMeta;" << QStringList{segment}
        << "The desktop recording duration metadata is unavailable" << found << qint64(0)
        << qint64(0);
    QTest::newRow("no duration column")
        << db << "ALTER TABLE AcquisitionMeta DROP COLUMN VideoDuration;" << QStringList{segment}
        << "The acquisition does not contain desktop recording duration metadata" << found
        << qint64(0) << qint64(0);
    // The added row is the latest, and its 0 counts as a value: the mapping fails instead of going
    // back to the earlier 12345.
    QTest::newRow("a stored 0: no video was recorded")
        << db
        << QStringLiteral("INSERT INTO AcquisitionMeta (AcquisitionID, VideoDuration) "
                          "VALUES ('%1', 0);")
               .arg(m_id)
        << QStringList{segment} << "The desktop recording duration metadata is invalid" << found
        << qint64(0) << qint64(0);
    // Empty, blank and NULL values are skipped, unlike the 0 above, and the 99 belongs to another
    // acquisition, so 12345 still counts.
    QTest::newRow("later blank durations are passed over")
        << db
        << QStringLiteral("INSERT INTO AcquisitionMeta (AcquisitionID, VideoDuration) "
                          "VALUES ('%1', ''), ('%1', '  '), ('%1', NULL),"
                          "('A2', 99);")
               .arg(m_id)
        << QStringList{segment} << QString() << found << Stored << Start;
    QTest::newRow("no custody table")
        << db << "DROP TABLE ChainOfCustody;" << QStringList{segment}
        << "The acquisition does not contain recording start timing metadata" << found << Stored
        << qint64(0);
    // The new description has a leading blank and a small r, and is still taken as a start. Two
    // starts are an error; neither the first nor the last is chosen.
    QTest::newRow("two starts")
        << db
        << "UPDATE ChainOfCustody SET Event_Description=' recording started' "
           "WHERE Event_Description='Page loaded';"
        << QStringList{segment} << "Multiple desktop recording starts are ambiguous" << found
        << Stored << qint64(0);
    QTest::newRow("a start at 0") << db << startedAt("0") << QStringList{segment} << unavailable
                                  << found << Stored << qint64(0);
    QTest::newRow("a start that is no number") << db << startedAt("'soon'") << QStringList{segment}
                                               << unavailable << found << Stored << qint64(0);
    QTest::newRow("no start")
        << db << "DELETE FROM ChainOfCustody WHERE Event_Description='Recording Started';"
        << QStringList{segment} << unavailable << found << Stored << qint64(0);
    // max ends in 807, so max - 807 plus 1000 is 193 past the largest qint64. The sum has to be
    // refused before it overflows. The duration is kept, the start is not.
    QTest::newRow("the end past the range")
        << db
        << startedAt(QString::number(max - 807)) + "UPDATE AcquisitionMeta SET VideoDuration=1000;"
        << QStringList{segment}
        << "The desktop recording timing metadata exceeds the supported range" << found
        << qint64(1000) << qint64(0);
    // The counterpart on the boundary: max - 1000 plus 1000 is exactly max and is still accepted.
    // The UPDATE has no WHERE, so it sets every duration row and the latest one is 1000 too.
    QTest::newRow("the end at the range's last millisecond")
        << db
        << startedAt(QString::number(max - 1000))
               + "UPDATE AcquisitionMeta SET VideoDuration=1000;"
        << QStringList{segment} << QString() << found << qint64(1000) << max - 1000;
}

void TestDesktopRecordingMapping::mapping()
{
    QFETCH(QString, suffix);
    QFETCH(QString, statements);
    QFETCH(QStringList, recordings);
    QFETCH(QString, error);
    QFETCH(QString, recording);
    QFETCH(qint64, durationMs);
    QFETCH(qint64, startUtcMs);
    const QString database = caseDatabase(suffix, statements, recordings);
    QVERIFY(!database.isEmpty());
    ReviewArtifactConnection connection;
    QString openError;
    QVERIFY2(openReadOnlyDatabase(database, QStringLiteral("MappingTest"), &connection,
                                  &openError),
             qPrintable(openError));
    RecordingMapping mapping;
    // Left-over values of an earlier run: the mapping must reset them itself, or a failing case
    // would still read as mapped and a good one would still carry an error.
    mapping.recordingError = QStringLiteral("from an earlier acquisition");
    mapping.mapped = true;
    mapDesktopRecording(database, connection.database(), &mapping);
    // Closed before the comparisons, because a failing QCOMPARE leaves the function at once.
    connection.close();

    QCOMPARE(mapping.recordingError, error);
    QCOMPARE(mapping.mapped, error.isEmpty());
    // The quality is set only along with a successful mapping; with an error it must be empty.
    QCOMPARE(mapping.mappingQuality,
             error.isEmpty() ? QStringLiteral("legacy-estimated") : QString());
    QCOMPARE(mapping.recordingPath, recording.isEmpty()
                                        ? QString()
                                        : QFileInfo(database).absolutePath() + '/' + recording);
    QCOMPARE(mapping.recordingDurationMs, durationMs);
    QCOMPARE(mapping.recordingStartUtcMs, startUtcMs);
}

// Needs no display, as it runs on a QCoreApplication. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDesktopRecordingMapping)
#include "tst_desktoprecordingmapping.moc"
