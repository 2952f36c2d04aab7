/*
 * Opens the timeline model over one acquisition database and its cookie and certificate artifacts,
 * and checks what it offers: rows, time windows, span, coverage per source, details and signals.
 * The originals are written once in initTestCase and shared by all cases, so a case that needs
 * other data changes a copy. Each case uses its own model. The helpers reduce events to their
 * stable ids, log signals in order and list open database connections by name. cleanupTestCase
 * closes the run by checking that originals are unchanged and no connection is left.
 */
#include "review/models/acquisitiontimelinemodel.h"

#include "enginetestsupport.h"
#include "reviewartifactcopy.h"
#include "reviewartifactfolder.h"
#include "timelineacquisition.h"
#include "testfiles.h"
#include "timelineartifacts.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QMetaMethod>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The review's timeline over an acquisition the real parts wrote, artifacts the real cookie
// and TLS certificate recorders sealed, and copies the sqlite3 program changed: the merged
// order, the window queries, the span, how each source fared and the signals of opening and
// closing. No file changes, and no connection outlives the model.
class TestAcquisitionTimelineModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensEveryEventInOrder();
    void windowsAndRows();
    void reopenAndClose();
    void tiesAndIdentities();
    void range_data();
    void range();
    void evidenceFailure_data();
    void evidenceFailure();
    void sourceFailure_data();
    void sourceFailure();
    void invokablesInDeclaredOrder();
    void walDatabasesLeaveNothingBeside();
    void detailOfEachSource();

private:
    QString acquisitionCopy(const QString &statements);

    // Declared before the acquisition that writes into it, so it is destroyed, and the folder
    // removed, after the acquisition object.
    QTemporaryDir m_data;
    std::unique_ptr<TimelineAcquisition> m_acquisition;
    TimelineArtifacts m_artifacts;
    ReviewArtifactFolder m_folder;
};

namespace {

// The copies' SQL spells this time out: T0 + 10 is 1767225600010, or 2026-01-01T00:00:00.010Z. A
// change of T0 has to be carried into those statements.
constexpr qint64 T0 = TimelineAcquisition::T0;

// Every change the model announces, in order.
class SignalLog : public QObject
{
public:
    explicit SignalLog(AcquisitionTimelineModel *model)
    {
        // The inner lambda keeps the bare pointer, which is fine for the string literals passed
        // here but would not be for a temporary string. Using the log as context object ends the
        // connections when the log goes.
        const auto note = [this](const char *name) { return [this, name] { names << name; }; };
        connect(model, &QAbstractItemModel::modelReset, this, note("reset"));
        connect(model, &AcquisitionTimelineModel::availableChanged, this, note("available"));
        connect(model, &AcquisitionTimelineModel::errorChanged, this, note("error"));
        connect(model, &AcquisitionTimelineModel::rangeChanged, this, note("range"));
        connect(model, &AcquisitionTimelineModel::countChanged, this, note("count"));
        connect(model, &AcquisitionTimelineModel::sourceCoverageChanged, this, note("coverage"));
    }
    // Taking also empties the log, so the next comparison sees just the signals sent since this
    // call.
    QStringList take() { return std::exchange(names, {}); }

    QStringList names;
};

// Both a successful open and the close of an open model send this list. The error signal is absent
// because the error text stays empty throughout. Comparisons are exact, so order and repetition
// count as well.
const QStringList OpenSignals{"reset", "available", "count", "range", "coverage"};

QStringList stableIds(const QVariantList &maps)
{
    QStringList ids;
    for (const QVariant &map : maps)
        ids << map.toMap().value(QStringLiteral("stableId")).toString();
    return ids;
}

QStringList rows(const AcquisitionTimelineModel &model)
{
    QStringList ids;
    // Reads row by row through get(), while stableIds() takes the maps of a window query; the two
    // paths are checked against each other in windowsAndRows.
    for (int row = 0; row < model.count(); ++row)
        ids << model.get(row).value(QStringLiteral("stableId")).toString();
    return ids;
}

QVariantMap coverage(const AcquisitionTimelineModel &model, const QString &source)
{
    return model.sourceCoverage().value(source).toMap();
}

QStringList connectionsOf(const QString &base)
{
    // The names come from Qt's process-wide list, so a connection left by an earlier model would
    // be counted too.
    return QSqlDatabase::connectionNames().filter(base);
}

// Messages about connections a model left behind.
QStringList g_leftConnections;
QtMessageHandler g_previousHandler = nullptr;

void noteLeftConnections(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // QSqlDatabase::removeDatabase warns in these words when a connection is removed while
    // something still uses it. That is no test failure by itself, so the text is collected for
    // cleanupTestCase; every message still goes on to the previous handler.
    if (text.contains(QLatin1String("still in use")))
        g_leftConnections << text;
    g_previousHandler(type, context, text);
}

} // namespace

void TestAcquisitionTimelineModel::initTestCase()
{
    // Installed before any model exists, so that warnings from the first case on are caught.
    g_previousHandler = qInstallMessageHandler(noteLeftConnections);
    QVERIFY(m_data.isValid());
    m_acquisition = std::make_unique<TimelineAcquisition>(m_data.path(), QStringLiteral("C1"),
                                                          QStringLiteral("A1"));
    QVERIFY(m_acquisition->write());
    QVERIFY(m_artifacts.record({{"https://a.localhost/", "alpha"},
                                {"https://b.localhost/", "beta"}}));
    // The digests are taken after both writers have finished and before any model opens the files.
    m_folder.keepDigests({m_acquisition->databasePath(), m_artifacts.cookiePath(),
                          m_artifacts.certificatePath(), m_acquisition->recordingPath()});
}

void TestAcquisitionTimelineModel::cleanupTestCase()
{
    // Joined into one string so that a failure prints the paths concerned.
    QCOMPARE(m_folder.changedOriginals().join(QLatin1String(", ")), QString());
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    QCOMPARE(g_leftConnections, QStringList());
    // The handler is put back last, after the collected warnings have been compared.
    qInstallMessageHandler(g_previousHandler);
}

QString TestAcquisitionTimelineModel::acquisitionCopy(const QString &statements)
{
    // Beside the original, so that the evidence files resolve; named as a database so that
    // the recording is looked for.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    // The row's tag gives each row its own folder, so rows don't overwrite each other's copy; tags
    // must therefore stay distinct once blanks are underscores. A test without rows has no tag and
    // uses the copies folder itself. An empty result means that the folder or the copy could not
    // be made.
    const QString folder = m_acquisition->path(QStringLiteral("copies/") + tag);
    const QString target = folder + QLatin1Char('/') + m_acquisition->session.acquisitionId()
                           + QStringLiteral("-DB.sqlite");
    return QDir().mkpath(folder)
                   && ReviewArtifactCopy::make(m_acquisition->databasePath(), target, statements)
               ? target
               : QString();
}

void TestAcquisitionTimelineModel::opensEveryEventInOrder()
{
    AcquisitionTimelineModel model;
    // The tester has to exist before open(): it follows the model's signals from then on and
    // reports a broken reset or row count as a test failure.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    SignalLog log(&model);
    QVERIFY(model.open(m_acquisition->databasePath(), m_artifacts.cookiePath(),
                       m_artifacts.certificatePath()));
    QCOMPARE(log.take(), OpenSignals);
    QVERIFY(model.isAvailable());
    QCOMPARE(model.error(), QString());

    const QStringList ids = rows(model);
    QCOMPARE(ids.mid(0, 4),
             (QStringList{"evidence:1", "evidence:2", "video:coc:4", "video:coc:5"}));
    // The recorders ran now, long after the acquisition's records.
    QCOMPARE(ids.size(), 4 + 3 + 2);
    // The recorders stamp their events with the real time of the run, so cookie and certificate
    // rows may interleave. Their number is fixed, their mutual order is not.
    QCOMPARE(ids.mid(4).filter(QStringLiteral("cookie:")).size(), 3);
    QCOMPARE(ids.mid(4).filter(QStringLiteral("certificate:")).size(), 2);
    // Neighbours may share a time, hence no strict comparison; tiesAndIdentities covers the order
    // among equals.
    for (int row = 1; row < model.count(); ++row)
        QVERIFY(model.get(row - 1).value("timestampUtcMs").toLongLong()
                <= model.get(row).value("timestampUtcMs").toLongLong());

    const QHash<QString, int> counts{
        {"evidence", 2}, {"video", 2}, {"cookie", 3}, {"certificate", 2}};
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        const QVariantMap source = coverage(model, count.key());
        QCOMPARE(source.value("count").toInt(), count.value());
        QVERIFY(source.value("available").toBool());
        QCOMPARE(source.value("error").toString(), QString());
    }
    QCOMPARE(coverage(model, "video").value("path"), QVariant(m_acquisition->databasePath()));
    QCOMPARE(coverage(model, "cookie").value("path"), QVariant(m_artifacts.cookiePath()));
    QVERIFY(model.evidenceAvailable() && model.videoAvailable() && model.cookieAvailable()
            && model.certificateAvailable());
    // No stored times: the span is the events'.
    QCOMPARE(model.acquisitionStartUtcMs(), T0 + 10);
    // With several events at different times the end is the last event's own time, with nothing
    // added.
    QCOMPARE(model.acquisitionEndUtcMs(), model.get(model.count() - 1).value("timestampUtcMs"));

    const RecordingMapping &mapping = model.recordingMapping();
    QVERIFY2(mapping.mapped, qPrintable(mapping.recordingError));
    QCOMPARE(mapping.recordingPath, m_acquisition->recordingPath());
    // The recording starts at the time of its start marker, video:coc:4, which the window T0 + 10
    // to T0 + 100 in windowsAndRows also shows.
    QCOMPARE(mapping.recordingStartUtcMs, T0 + 100);
    QCOMPARE(mapping.recordingDurationMs, TimelineAcquisition::RecordingMs);
    // Four sources, three connections: the video events come from the acquisition database, as
    // their coverage path above shows.
    QCOMPARE(connectionsOf("AcquisitionTimeline-").size(), 3);
}

void TestAcquisitionTimelineModel::windowsAndRows()
{
    AcquisitionTimelineModel model;
    QVERIFY(model.open(m_acquisition->databasePath(), m_artifacts.cookiePath(),
                       m_artifacts.certificatePath()));
    // Both bounds belong to the window, so a window of a single millisecond finds the event at
    // that time.
    QCOMPARE(stableIds(model.eventsInRange(T0 + 10, T0 + 10)), QStringList{"evidence:1"});
    QCOMPARE(stableIds(model.eventsInRange(T0 + 10, T0 + 100)),
             (QStringList{"evidence:1", "evidence:2", "video:coc:4"}));
    QCOMPARE(stableIds(model.eventsInRange(T0 + 11, T0 + 19)), QStringList());
    // A reversed window is empty, not swapped: events do lie between these two times. The next
    // line repeats this with bounds that differ by one, far before any event.
    QCOMPARE(stableIds(model.eventsInRange(T0 + 300, T0 + 10)), QStringList());
    QCOMPARE(stableIds(model.eventsInRange(10, 9)), QStringList());
    QCOMPARE(model.eventsInRange(0, std::numeric_limits<qint64>::max()).size(), model.count());

    // Rows on either side of the valid range give an empty map.
    QCOMPARE(model.get(-1), QVariantMap());
    QCOMPARE(model.get(model.count()), QVariantMap());
    const QVariantMap shot = model.get(0);
    QCOMPARE(shot.size(), 14);
    // The map has one entry per role, and get() and the window query must build the same one.
    QCOMPARE(shot, model.eventsInRange(T0 + 10, T0 + 10).value(0).toMap());
    QCOMPARE(shot.value("title"), QVariant("Screenshot"));

    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(names.size(), 14);
    // Roles count up from Qt::UserRole + 1, which is 257, so fourteen of them end at 270.
    // Inserting a role in between shifts the later numbers.
    QCOMPARE(names.value(257), QByteArray("stableId"));
    QCOMPARE(names.value(270), QByteArray("cocEventId"));
    QVERIFY(!names.values().contains("display"));
    const QModelIndex first = model.index(0);
    // The display role answers with the title although roleNames() doesn't list it.
    QCOMPARE(model.data(first, Qt::DisplayRole), shot.value("title"));
    QCOMPARE(model.data(first, AcquisitionTimelineModel::EvidenceRowIdRole), QVariant(qint64(1)));
    QCOMPARE(model.data(first, Qt::DecorationRole), QVariant());
    // One past the last row, index() yields an invalid index and data() an invalid value.
    QCOMPARE(model.data(model.index(model.count()), Qt::DisplayRole), QVariant());
    QCOMPARE(model.rowCount(first), 0);

    const TimelineEvent *video = model.eventByStableId("video:coc:4");
    QVERIFY(video);
    QCOMPARE(video->boundary, RecordingStarted);
    // Custody record 3 is no recording marker and so has no event; the markers are 4 and 5.
    QVERIFY(!model.eventByStableId("video:coc:3"));
    QVERIFY(!model.eventByStableId(QString()));
    model.close();
    // The model gives null once closed. The pointer obtained above is used before close(), as the
    // events it points into belong to the model.
    QVERIFY(!model.eventByStableId("evidence:1"));
}

void TestAcquisitionTimelineModel::reopenAndClose()
{
    std::unique_ptr<AcquisitionTimelineModel> model = std::make_unique<AcquisitionTimelineModel>();
    SignalLog log(model.get());
    // Closing a model that was never opened changes nothing and so announces nothing; the second
    // close further down repeats this after a real one.
    model->close();
    QCOMPARE(log.take(), QStringList());
    QVERIFY(model->open(m_acquisition->databasePath(), m_artifacts.cookiePath(),
                        m_artifacts.certificatePath()));
    const QStringList first = rows(*model);
    const QStringList firstNames = connectionsOf("AcquisitionTimeline-");
    log.take();

    QVERIFY(model->open(m_acquisition->databasePath(), m_artifacts.cookiePath(),
                        m_artifacts.certificatePath()));
    // Opening an open model closes it first, so listeners see the whole list twice: once for the
    // emptied model, once for the new content.
    QCOMPARE(log.take(), QStringList(OpenSignals) + OpenSignals);
    QCOMPARE(rows(*model), first);
    const QStringList secondNames = connectionsOf("AcquisitionTimeline-");
    QCOMPARE(secondNames.size(), 3);
    // Each opening takes new connection names, so the old connections can be removed without
    // touching the ones that replace them.
    for (const QString &name : secondNames)
        QVERIFY2(!firstNames.contains(name), qPrintable(name));

    model->close();
    QCOMPARE(log.take(), OpenSignals);
    QCOMPARE(model->count(), 0);
    QVERIFY(!model->isAvailable());
    QCOMPARE(model->acquisitionEndUtcMs(), 0);
    QCOMPARE(coverage(*model, "evidence").value("path"), QVariant(QString()));
    QVERIFY(!model->recordingMapping().mapped);
    QCOMPARE(connectionsOf("AcquisitionTimeline-"), QStringList());
    model->close();
    QCOMPARE(log.take(), QStringList());

    // Destroyed while open: its connections go with it.
    QVERIFY(model->open(m_acquisition->databasePath(), m_artifacts.cookiePath(),
                        m_artifacts.certificatePath()));
    // No close() precedes this, so the destructor has to release the connections.
    model.reset();
    QCOMPARE(connectionsOf("AcquisitionTimeline-"), QStringList());
}

// Equal times: certificate, cookie, evidence, video; within a source its own identity. Equal
// numbers of two sources stay two events.
void TestAcquisitionTimelineModel::tiesAndIdentities()
{
    // T0 + 10 as text, because the artifacts keep ISO times where the acquisition database keeps
    // milliseconds.
    const QString at = QStringLiteral("'2026-01-01T00:00:00.010Z'");
    // One run in both artifacts, and one sequence number in each that the other has too.
    const QString sameRun =
        "UPDATE timeline_records SET run_id='run', observed_at_utc=" + at
        + " WHERE record_type IN ('SEMANTIC_COOKIE_EVENT','TLS_CERTIFICATE_OBSERVATION');"
          "UPDATE timeline_records SET sequence=1000000 WHERE sequence=(SELECT MIN(sequence) "
          "FROM timeline_records WHERE run_id='run');";
    // The same statements change both artifacts, so each holds an event with run id "run" and
    // sequence 1000000. Their stable ids then differ in nothing but the source prefix.
    const QString cookies = m_folder.copy(m_artifacts.cookiePath(), "ties-cookie.sqlite", sameRun);
    const QString certificates =
        m_folder.copy(m_artifacts.certificatePath(), "ties-certificate.sqlite", sameRun);
    // Evidence 2 at evidence 1's time, renumbered as the recording's start.
    const QString acquisition =
        acquisitionCopy("UPDATE Evidence SET ID=4, TimeStamp_UTC=1767225600010 WHERE ID=2;"
                        "UPDATE ChainOfCustody SET TimeStamp_UTC=1767225600010 WHERE ID=4;");
    QVERIFY(!cookies.isEmpty() && !certificates.isEmpty() && !acquisition.isEmpty());

    AcquisitionTimelineModel model;
    QVERIFY(model.open(acquisition, cookies, certificates));
    const QVariantList tied = model.eventsInRange(T0 + 10, T0 + 10);
    // The recording's end, custody record 5, keeps its own time: of the nine events, 3 cookie, 2
    // certificate, 2 evidence and 1 video event are tied.
    QCOMPARE(tied.size(), model.count() - 1);
    QStringList sources;
    QHash<QString, QSet<qint64>> sequences;
    for (qsizetype index = 0; index < tied.size(); ++index) {
        const QVariantMap event = tied.at(index).toMap();
        const QString source = event.value("source").toString();
        // A source is noted when it differs from the one before. If a source's events were split
        // by another's, its name would appear twice and the list below would not match.
        if (sources.isEmpty() || sources.last() != source)
            sources << source;
        const qint64 sequence = event.value("sequence").toLongLong();
        // For index 0, value(-1) gives an empty map, whose source matches nothing, so the first
        // event is not compared. Events without a run id are left out of the sequence check.
        const QVariantMap before = tied.value(index - 1).toMap();
        if (before.value("source") == source && !event.value("runId").toString().isEmpty())
            QVERIFY(before.value("sequence").toLongLong() < sequence);
        sequences[source].insert(sequence);
    }
    QCOMPARE(sources, (QStringList{"certificate", "cookie", "evidence", "video"}));
    QCOMPARE(stableIds(tied).mid(tied.size() - 3),
             (QStringList{"evidence:1", "evidence:4", "video:coc:4"}));

    const TimelineEvent *evidence = model.eventByStableId("evidence:4");
    const TimelineEvent *video = model.eventByStableId("video:coc:4");
    // Number 4 now names both an evidence row and a custody record, and both must be found as
    // separate events.
    QVERIFY(evidence && video && evidence != video);
    QCOMPARE(evidence->kind, EvidenceSource);
    QVERIFY(sequences.value("cookie").contains(1000000));
    QVERIFY(sequences.value("certificate").contains(1000000));
    const QString identity = QStringLiteral("run:1000000");
    const TimelineEvent *cookie = model.eventByStableId("cookie:" + identity);
    const TimelineEvent *certificate = model.eventByStableId("certificate:" + identity);
    QVERIFY(cookie && certificate);
    QCOMPARE(cookie->source, QStringLiteral("cookie"));
    QCOMPARE(certificate->source, QStringLiteral("certificate"));
    model.close();
}

// Copies of the acquisition database without artifacts; the span after opening.
void TestAcquisitionTimelineModel::range_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");

    // Deleting the custody records above 3 removes the recording markers, which leaves two
    // evidence events, at 1000 and 5000.
    const QString twoEvents = "DELETE FROM ChainOfCustody WHERE ID>3;"
                              "UPDATE Evidence SET TimeStamp_UTC=1000 WHERE ID=1;"
                              "UPDATE Evidence SET TimeStamp_UTC=5000 WHERE ID=2;";
    const QString noEvents = "DELETE FROM Evidence; DELETE FROM ChainOfCustody;";
    // The times are inserted as SQL text, so "NULL" becomes a real NULL and not a string.
    const auto stored = [](const QString &creation, const QString &closure) {
        return QStringLiteral("DELETE FROM AcquisitionMeta;"
                              "INSERT INTO AcquisitionMeta (AcquisitionID, CreationTime, "
                              "ClosureTime) VALUES ('A1', %1, %2);")
            .arg(creation, closure);
    };
    // The span covers stored times and events together. Events at 1000 and 5000 outweigh a stored
    // 2000 to 4000; in the next row the stored 500 and 9000 lie further out and win.
    QTest::newRow("stored span inside the events")
        << twoEvents + stored("2000", "4000") << qint64(1000) << qint64(5000);
    QTest::newRow("stored span around the events")
        << twoEvents + stored("500", "9000") << qint64(500) << qint64(9000);
    // Smallest and largest are taken whichever column holds them, so a closure before the creation
    // still gives 500 to 9000.
    QTest::newRow("stored span reversed")
        << twoEvents + stored("9000", "500") << qint64(500) << qint64(9000);
    // A single point in time would make an empty span, so the end is set 1000 ms later: 7000 to
    // 8000.
    QTest::newRow("one event, no stored times")
        << "DELETE FROM ChainOfCustody WHERE ID>3; DELETE FROM Evidence WHERE ID=2;"
           "UPDATE Evidence SET TimeStamp_UTC=7000 WHERE ID=1;"
        << qint64(7000) << qint64(8000);
    QTest::newRow("no events, creation only")
        << noEvents + stored("3000", "NULL") << qint64(3000) << qint64(4000);
    // With the closure alone the second is added in front: 3000 - 1000 = 2000.
    QTest::newRow("no events, closure only")
        << noEvents + stored("NULL", "3000") << qint64(2000) << qint64(3000);
    QTest::newRow("no events, equal times")
        << noEvents + stored("3000", "3000") << qint64(3000) << qint64(4000);
    QTest::newRow("no events, no times") << noEvents << qint64(0) << qint64(0);
}

void TestAcquisitionTimelineModel::range()
{
    QFETCH(QString, statements);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    const QString acquisition = acquisitionCopy(statements);
    QVERIFY(!acquisition.isEmpty());
    AcquisitionTimelineModel model;
    // Empty artifact paths don't make open() fail; the acquisition database alone is enough.
    QVERIFY2(model.open(acquisition, {}, {}), qPrintable(model.error()));
    QCOMPARE(model.acquisitionStartUtcMs(), start);
    QCOMPARE(model.acquisitionEndUtcMs(), end);
}

// What a failed evidence source leaves: the error in both places, the paths, no events, no
// connection, and only the error and coverage announced.
void TestAcquisitionTimelineModel::evidenceFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");

    const QString notSqlite = m_data.filePath("notes.sqlite");
    QVERIFY(putFile(notSqlite, QByteArray(4096, 'n')));
    QTest::newRow("empty path") << QStringLiteral("  ")
                                << QStringLiteral("SQLite database path is empty");
    // A folder exists on disk but is reported as a missing database.
    QTest::newRow("a folder") << m_data.path()
                              << "SQLite database does not exist: '" + m_data.path() + "'";
    QTest::newRow("not SQLite") << notSqlite
                                << "Cannot validate SQLite database '" + notSqlite
                                       + "': file is not a database Unable to execute statement";
    // This copy is a valid SQLite file and fails later than the rows above, when the required
    // table is looked for.
    const QString noEvidence = acquisitionCopy("DROP TABLE Evidence;");
    QTest::newRow("no Evidence table")
        << noEvidence << QStringLiteral("Required table 'Evidence' is missing or has no columns");
}

void TestAcquisitionTimelineModel::evidenceFailure()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    AcquisitionTimelineModel model;
    SignalLog log(&model);
    QVERIFY(!model.open(path, m_artifacts.cookiePath(), m_artifacts.certificatePath()));
    // Count, range and availability were already empty on the new model and stay so, hence no
    // signal for them.
    QCOMPARE(log.take(), (QStringList{"error", "coverage"}));
    QCOMPARE(model.error(), error);
    QCOMPARE(coverage(model, "evidence").value("error"), QVariant(error));
    QVERIFY(!model.isAvailable());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.acquisitionStartUtcMs(), 0);
    // Named, not tried.
    QCOMPARE(coverage(model, "cookie").value("path"), QVariant(m_artifacts.cookiePath()));
    QCOMPARE(model.cookieError(), QString());
    QCOMPARE(connectionsOf("AcquisitionTimeline-"), QStringList());
    model.close();
    // Closing after a failed open still has something to clear, the error and the coverage's paths
    // and error, and announces these two.
    QCOMPARE(log.take(), (QStringList{"error", "coverage"}));
}

// A source that cannot be read costs only itself. Paths are given relative, with blanks.
void TestAcquisitionTimelineModel::sourceFailure_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("failed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("count");

    const QString missing = m_data.filePath("missing.sqlite");
    const QString cookies = m_artifacts.cookiePath();
    const QString certificates = m_artifacts.certificatePath();
    // The counts are written as sums by source: 4 from the acquisition, then 3 cookie and 2
    // certificate events, leaving out whatever failed.
    QTest::newRow("no cookie file")
        << QString() << missing << certificates << "cookie"
        << "SQLite database does not exist: '" + missing + "'" << 4 + 2;
    QTest::newRow("the cookie artifact as the certificate one")
        << QString() << cookies << cookies << "certificate"
        << "SQLite artifact '" + cookies + "' has invalid artifact identity metadata" << 4 + 3;
    // Missing markers make the video source unavailable but are no error, so the expected text is
    // empty.
    QTest::newRow("no recording markers") << "DELETE FROM ChainOfCustody WHERE ID>3;" << cookies
                                          << certificates << "video" << QString() << 2 + 3 + 2;
    // One bad time costs both video events, although record 5 is untouched. The %1 stays in the
    // text until the test knows the path of its copy.
    QTest::newRow("a recording start at 0")
        << "UPDATE ChainOfCustody SET TimeStamp_UTC=0 WHERE ID=4;" << cookies << certificates
        << "video"
        << "Video lifecycle timeline in '%1' contains an invalid COC ID or UTC timestamp"
        << 2 + 3 + 2;
}

void TestAcquisitionTimelineModel::sourceFailure()
{
    QFETCH(QString, statements);
    QFETCH(QString, cookie);
    QFETCH(QString, certificate);
    QFETCH(QString, failed);
    QFETCH(QString, error);
    QFETCH(int, count);
    const QString acquisition = statements.isEmpty() ? m_acquisition->databasePath()
                                                     : acquisitionCopy(statements);
    QVERIFY(!acquisition.isEmpty());
    const QString previous = QDir::currentPath();
    // The relative paths are meant to resolve against this folder, so it is current during open().
    // It is put back before the result is checked, because a failing QVERIFY returns at once and
    // would leave the changed folder to later cases.
    QVERIFY(QDir::setCurrent(m_data.path()));
    const QDir here(m_data.path());
    AcquisitionTimelineModel model;
    const bool opened = model.open(" " + here.relativeFilePath(acquisition) + "\t",
                                   here.relativeFilePath(cookie) + " ",
                                   here.relativeFilePath(certificate));
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(opened);
    QVERIFY(model.isAvailable());
    QCOMPARE(model.error(), QString());
    QCOMPARE(model.count(), count);
    const QVariantMap source = coverage(model, failed);
    QCOMPARE(source.value("error").toString(), QString(error).replace("%1", acquisition));
    QVERIFY(!source.value("available").toBool());
    // Coverage reports absolute paths without the blanks given to open().
    QCOMPARE(coverage(model, "evidence").value("path"), QVariant(acquisition));
    QCOMPARE(coverage(model, "video").value("path"), QVariant(acquisition));
    QCOMPARE(coverage(model, "cookie").value("path"), QVariant(cookie));
    QCOMPARE(model.videoError(), coverage(model, "video").value("error").toString());
    QCOMPARE(model.cookieError(), coverage(model, "cookie").value("error").toString());
}

void TestAcquisitionTimelineModel::invokablesInDeclaredOrder()
{
    const QMetaObject &meta = AcquisitionTimelineModel::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() skips what the base classes declare. Signals come first in the
    // meta-object, and a default argument yields a second, shorter entry, which is why videoClip
    // appears twice. Adding, renaming or moving a method here requires the list to follow.
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index)
        methods << QString::fromLatin1(meta.method(index).methodSignature());
    QCOMPARE(methods,
             (QStringList{"availableChanged()", "errorChanged()", "rangeChanged()",
                          "countChanged()", "sourceCoverageChanged()",
                          "open(QString,QString,QString)", "close()",
                          "eventsInRange(qlonglong,qlonglong)", "detail(QString)",
                          "preview(QString)", "artifactVideo(QString)",
                          "videoClip(QString,qlonglong)", "videoClip(QString)", "get(int)"}));
}

// The detail reads on the model's own connections and its recording mapping, only while it
// is open.
void TestAcquisitionTimelineModel::detailOfEachSource()
{
    // The whole map is compared, so an unavailable event must carry these three entries and no
    // others.
    const auto unavailable = [](const QString &stableId) {
        return QVariantMap{{"stableId", stableId},
                           {"detailAvailable", false},
                           {"detailError", "Timeline event '" + stableId + "' is not available"}};
    };
    AcquisitionTimelineModel model;
    QCOMPARE(model.detail("evidence:1"), unavailable("evidence:1"));
    QVERIFY(model.open(m_acquisition->databasePath(), m_artifacts.cookiePath(),
                       m_artifacts.certificatePath()));
    const QStringList ids = rows(model);
    for (const char *source : {"evidence:", "video:coc:", "cookie:", "certificate:"}) {
        // The first event of each source stands for it; for the video this is the start marker, as
        // rows are in time order.
        const QString stableId = ids.filter(QLatin1String(source)).value(0);
        const QVariantMap detail = model.detail(stableId);
        QVERIFY2(detail.value("detailAvailable").toBool(),
                 qPrintable(stableId + ": " + detail.value("detailError").toString()));
        QCOMPARE(detail.value("stableId").toString(), stableId);
        QVERIFY(!detail.value("formattedRecordJson").toString().isEmpty());
    }
    const QVariantMap end = model.detail("video:coc:5");
    QCOMPARE(end.value("recordingFilePath"), QVariant(m_acquisition->recordingPath()));
    // The end marker's position is the full length of the recording. Its UTC time adds that length
    // to the start at T0 + 100.
    QCOMPARE(end.value("boundaryPositionMs"), QVariant(TimelineAcquisition::RecordingMs));
    QCOMPARE(end.value("recordingEndUtcMs"),
             QVariant(T0 + 100 + TimelineAcquisition::RecordingMs));
    QCOMPARE(end.value("chainOfCustody").toMap().value("ID"), QVariant(qint64(5)));
    QCOMPARE(model.detail("evidence:1").value("chainOfCustody").toMap().value("ID"),
             QVariant(qint64(1)));
    model.close();
    QCOMPARE(model.detail("evidence:1"), unavailable("evidence:1"));
}

// A read-only connection would make a WAL database's "-wal" and "-shm" files beside it: the
// three files in WAL mode, in a folder whose name an URI must escape, are read and nothing is
// added to the folder.
void TestAcquisitionTimelineModel::walDatabasesLeaveNothingBeside()
{
    // The blank, "#", "%" and "?" have a meaning in a URI or are not allowed there: an unescaped
    // "#" or "?" would end the path early and open another file or none.
    const QString folder = m_data.filePath(QStringLiteral("wal a b#c%d?\u00e9"));
    QVERIFY(QDir().mkpath(folder));
    // SQLite stores WAL mode in the database file, so it is still in force when the model opens
    // the copy.
    const QString wal = QStringLiteral("PRAGMA journal_mode=WAL;");
    const QString database = folder + QLatin1Char('/') + m_acquisition->session.acquisitionId()
                             + QStringLiteral("-DB.sqlite");
    const QString cookies = folder + QStringLiteral("/cookies.sqlite");
    const QString certificates = folder + QStringLiteral("/certificates.sqlite");
    QVERIFY(ReviewArtifactCopy::make(m_acquisition->databasePath(), database, wal));
    QVERIFY(ReviewArtifactCopy::make(m_artifacts.cookiePath(), cookies, wal));
    QVERIFY(ReviewArtifactCopy::make(m_artifacts.certificatePath(), certificates, wal));
    // Bytes 18 and 19 of the SQLite header are the write and read versions, and 2 means WAL.
    // Without this check a copy left in another mode would let the case pass for nothing.
    QCOMPARE(readFile(database).mid(18, 2), QByteArray("\x02\x02"));
    // Listed after the copies are made and before the model opens them, so a difference comes from
    // the model.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    AcquisitionTimelineModel model;
    QVERIFY2(model.open(database, cookies, certificates), qPrintable(model.error()));
    QVERIFY(model.cookieAvailable() && model.certificateAvailable());
    QCOMPARE(model.count(), 4 + 3 + 2);
    // Compared while the model is open and again after closing, since SQLite can remove the side
    // files when the last connection closes and a single late check would miss them.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    model.close();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

ENGINE_TEST_MAIN(TestAcquisitionTimelineModel)

#include "tst_acquisitiontimelinemodel.moc"
