/*
 * Builds acquisition folders and databases in a temporary directory and checks which evidence the
 * scan lists, how it shares out the bytes and what it reports on failure. The earlier tests call
 * the static scan through ScannedScene and inspect the returned result; the later ones drive a
 * model, whose refreshes and measurements finish through the event loop, so they wait on its state
 * and count its signals. init gives each test run a new directory, so no files carry over. The
 * lock test runs the sqlite3 program as a second process that holds the database.
 */
#include "review/acquisitioninfo/acquisitioninformationmodel.h"

#include "acquisitionscene.h"
#include "logcapture.h"
#include "sqlite3program.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// An upper bound in milliseconds, not a delay: a wait ends as soon as its condition holds. It has
// to stay well above the 5000 ms a scan waits for a lock and the 3000 ms between measurements.
constexpr int Generous = 30000;
const QString AcquisitionId = SceneAcquisitionId;
// Compared word for word with the error of a failed scan, so the text must change together with
// the model's message.
const QString Generic = QStringLiteral("Acquisition information could not be loaded.");

using Record = SceneRecord;

// Makes missing parent folders first; if that fails, the open fails too and the result is false. A
// size of 0 succeeds and leaves an empty file.
bool writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

// Hashes the whole content, so a change that keeps the file's size shows as well. A file that
// cannot be opened gives an empty array.
QByteArray digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// A scene whose evidence the scan reads.
class ScannedScene : public AcquisitionScene
{
public:
    using AcquisitionScene::AcquisitionScene;

    // Returns the finished result by value, so tests that use it need neither a model nor an event
    // loop.
    AcquisitionInformationModel::ScanResult scan() const
    {
        return AcquisitionInformationModel::scanAcquisition(AcquisitionId, folder(),
                                                            evidenceRoot(), database());
    }
};

// Comparing the whole map also catches a row too many or too few. The order of rows is lost here;
// idsOf keeps it.
QMap<QString, qint64> sizesOf(const AcquisitionInformationModel::ScanResult &result)
{
    QMap<QString, qint64> sizes;
    for (const auto &row : result.rows)
        sizes.insert(row.evidenceId, row.sizeBytes);
    return sizes;
}

QStringList idsOf(const AcquisitionInformationModel::ScanResult &result)
{
    QStringList ids;
    for (const auto &row : result.rows)
        ids << row.evidenceId;
    return ids;
}

// A writer's exclusive lock on the database, held by the sqlite3 program until released.
class WriteLock
{
public:
    // False if sqlite3 does not start or its answer does not come in time. The SELECT stands after
    // the BEGIN, so its output shows that sqlite3 has worked through the BEGIN.
    bool hold(const QString &database)
    {
        m_process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database});
        if (!m_process.waitForStarted(Generous))
            return false;
        m_process.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        return QTest::qWaitFor(
            [&] {
                // Blocks for at most 100 ms a turn, so that qWaitFor can check its own time limit
                // between turns.
                m_process.waitForReadyRead(100);
                // Collected across turns, as the word may arrive in pieces.
                m_output += m_process.readAllStandardOutput();
                return m_output.contains("held");
            },
            Generous);
    }
    // Returns after sqlite3 has exited, so on true the lock is gone and not merely about to go. It
    // blocks the calling thread meanwhile.
    bool release()
    {
        m_process.write("COMMIT;\n.quit\n");
        m_process.closeWriteChannel();
        return m_process.waitForFinished(Generous) && m_process.exitCode() == 0;
    }

private:
    // Its destructor kills a sqlite3 that still runs, so a test that returns early leaves no lock
    // behind.
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

// The evidence scan over real acquisition folders and databases, and the model around it.
class TestAcquisitionScan : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    ScannedScene acquisition(const QString &name = QStringLiteral("acquisition")) const
    {
        return ScannedScene(m_dir->filePath(name));
    }

    // Returns at once when the model is not loading. That suits a refresh that starts its scan
    // directly; one queued behind a measurement leaves loading() false at first, so
    // refreshDuringMeasurement counts loadingChanged instead.
    static bool waitIdle(AcquisitionInformationModel &model)
    {
        return QTest::qWaitFor([&] { return !model.loading(); }, Generous);
    }

private slots:
    void init()
    {
        // Qt Test calls init before each test function and each data row; replacing the pointer
        // deletes the previous directory with its content.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void attribution_data()
    {
        // The database holds both A1 and A10 in each row, so a file of A10 also shows that A1, a
        // prefix of its name, gets nothing. An empty owner means that the file counts in the total
        // alone.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("owner");
        QTest::newRow("longest identifier first") << "Evidences/A10.png" << "A10";
        QTest::newRow("dash") << "Evidences/A1-page.pdf" << "A1";
        QTest::newRow("underscore") << "Evidences/A1_x" << "A1";
        QTest::newRow("dot") << "Evidences/A1.json" << "A1";
        // After the identifier a flat name must end or go on with a separator such as the dash,
        // underscore or dot above; the x is none, so A1 does not own the file.
        QTest::newRow("letter after it") << "Evidences/A1x.png" << "";
        QTest::newRow("case ignored in a flat name") << "Evidences/a10.PNG" << "A10";
        QTest::newRow("exactly the identifier") << "Evidences/A1" << "A1";
        QTest::newRow("own folder, nested") << "Evidences/A1/sub/file.bin" << "A1";
        // Unlike the flat name a10.PNG above, a folder has to match the identifier's case.
        QTest::newRow("folder of another case") << "Evidences/a1/file.bin" << "";
        QTest::newRow("outside the evidence root") << "A-20261229-log.txt" << "";
        QTest::newRow("hidden file") << "Evidences/A10/.hidden" << "A10";
    }

    // Each file counts in the total; below the evidence root it counts for its evidence.
    void attribution()
    {
        QFETCH(QString, file);
        QFETCH(QString, owner);
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"A1", "", "Screenshot"}, {"A10", "", "Screenshot"}}));
        QVERIFY(scene.file(file, 700));
        const auto result = scene.scan();
        QVERIFY(result.error.isEmpty());
        QVERIFY(result.storageMetricsReady);
        // Both identifiers are expected in any case: evidence without files is listed with size 0,
        // not left out.
        QMap<QString, qint64> expected{{"A1", 0}, {"A10", 0}};
        if (!owner.isEmpty())
            expected[owner] = 700;
        QCOMPARE(sizesOf(result), expected);
        // The database lies in the acquisition folder and so counts itself: one of 8192 bytes
        // would give 8892.
        QCOMPARE(result.totalBytes, QFileInfo(scene.database()).size() + 700);
    }

    // The total is what stat says of the listed files; a link to a file outside counts
    // nowhere, a link to one inside counts once, and zero-byte files add nothing.
    void totalsAndLinks()
    {
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"A1", "", "Screenshot"}}));
        QVERIFY(scene.file("Evidences/A1/page.png", 1234));
        QVERIFY(scene.file("Evidences/A1/empty.txt", 0));
        QVERIFY(writeFile(m_dir->filePath("outside.bin"), 5000));
        QVERIFY(QFile::link(m_dir->filePath("outside.bin"),
                            scene.evidenceRoot() + "/A1/outside-link.bin"));
        // Its name fits A1 by the dash rule, so following the link would count page.png twice and
        // give 2468 instead of 1234.
        QVERIFY(QFile::link(scene.evidenceRoot() + "/A1/page.png",
                            scene.evidenceRoot() + "/A1-inside-link.png"));
        // Summed without the model's help. The iterator skips links and lstat follows none, so the
        // sum is the database, 1234 for page.png and 0 for empty.txt.
        qint64 statTotal = 0;
        QDirIterator files(scene.folder(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            struct stat info
            {};
            QCOMPARE(::lstat(QFile::encodeName(files.next()).constData(), &info), 0);
            statTotal += info.st_size;
        }
        const auto result = scene.scan();
        QCOMPARE(result.totalBytes, statTotal);
        QCOMPARE(sizesOf(result), (QMap<QString, qint64>{{"A1", 1234}}));
        // The measurement without a database has to agree with the scan, since a model takes its
        // total from either of them.
        QCOMPARE(AcquisitionInformationModel::measureStorage(scene.folder()).totalBytes,
                 statTotal);
    }

    void evidenceRootElsewhere_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::newRow("missing") << false;
        QTest::newRow("a link to a folder outside") << true;
    }

    void evidenceRootElsewhere()
    {
        QFETCH(bool, outside);
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"A1", "", "Screenshot"}}));
        // The name fits A1, but the file lies beside the evidence root, so it counts in the total
        // and not for A1.
        QVERIFY(scene.file("A1.png", 10));
        if (outside) {
            // This name fits A1 too, and is reachable through the link that stands in for the
            // evidence root. Following it would give A1 99 bytes.
            QVERIFY(writeFile(m_dir->filePath("elsewhere/A1.png"), 99));
            QVERIFY(QFile::link(m_dir->filePath("elsewhere"), scene.evidenceRoot()));
        }
        const auto result = scene.scan();
        // A missing root and a linked one end alike: A1 stays listed with 0 bytes, and the total
        // holds the 10 bytes but not the 99.
        QCOMPARE(sizesOf(result), (QMap<QString, qint64>{{"A1", 0}}));
        QCOMPARE(result.totalBytes, QFileInfo(scene.database()).size() + 10);
    }

    void types_data()
    {
        // A record gives the identifier, the parent type and the type, in that order; a fourth
        // value, used in identifiers(), names another acquisition.
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<QString>("type");
        // Listed oldest first: the scan reads the newest first.
        QTest::newRow("type over a newer summary")
            << QList<Record>{{"E1", "", "Screenshot"}, {"E1", "Unknown", "Summary"}}
            << "Screenshot";
        // Age decides only between equals: here Video is newer and wins, while the newer Summary
        // above loses to the older Screenshot.
        QTest::newRow("two of priority 2: the newer")
            << QList<Record>{{"E1", "", "Screenshot"}, {"E1", "", "Video"}} << "Video";
        // The parent type belongs to the older record and still beats the type of the newer one.
        QTest::newRow("parent type first")
            << QList<Record>{{"E1", "Web Page", "Screenshot"}, {"E1", "", "Video"}} << "Web Page";
        QTest::newRow("archive alone") << QList<Record>{{"E1", "", "archive"}} << "archive";
        // Unknown in whatever case, empty text and a lone space all count as no type, and the row
        // then gets the fixed word Unknown.
        QTest::newRow("only unknown or empty")
            << QList<Record>{{"E1", "UNKNOWN", ""}, {"E1", " ", "unknown"}} << "Unknown";
    }

    void types()
    {
        QFETCH(QList<Record>, records);
        QFETCH(QString, type);
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase(records));
        const auto result = scene.scan();
        // Records that share an identifier are folded into one row, whose type is chosen among
        // them all.
        QCOMPARE(result.rows.size(), 1);
        QCOMPARE(result.rows.first().evidenceType, type);
    }

    // Identifiers as stored: trimmed, and listed only in their safe form; newest first;
    // other acquisitions' records are not listed.
    void identifiers()
    {
        // The letter A and 255 more make 256 characters, the longest identifier still listed; the
        // same with a c at the end has 257 and is dropped.
        const QString longest = QStringLiteral("A") + QString(255, QLatin1Char('b'));
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"  B2  ", "", "Screenshot"},
                                      {"", "", "Screenshot"},
                                      {"-dash", "", "Screenshot"},
                                      {".dot", "", "Screenshot"},
                                      {"a..b", "", "Screenshot"},
                                      {"a/b", "", "Screenshot"},
                                      {"a b", "", "Screenshot"},
                                      {longest + "c", "", "Screenshot"},
                                      {longest, "", "Screenshot"},
                                      {"A1", "", "Screenshot"},
                                      {"a1", "", "Screenshot"},
                                      {"OTHER", "", "Screenshot", "A-other"},
                                      {"B2", "", "Video"}}));
        QVERIFY(scene.file("Evidences/a1.png", 5));
        const auto result = scene.scan();
        // Read from the last record back: B2 comes first through its Video record, and the padded
        // B2 at the start folds into it after trimming. A1 and a1 differ in case alone and remain
        // two rows.
        QCOMPARE(idsOf(result), (QStringList{"B2", "a1", "A1", longest}));
        // The flat name a1.png fits both identifiers when case is ignored, yet its 5 bytes count
        // once. They go to A1, although a1 matches the spelling and stands earlier in the list.
        QCOMPARE(sizesOf(result).value("A1"), 5);
        QCOMPARE(sizesOf(result).value("a1"), 0);
    }

    void missingDatabase()
    {
        ScannedScene scene = acquisition();
        QVERIFY(scene.file("Evidences/A1.png", 40));
        const auto result = scene.scan();
        QVERIFY(result.rows.isEmpty());
        // No database is not a failure: the rows are empty, and the folder is measured all the
        // same.
        QVERIFY(result.error.isEmpty());
        QVERIFY(result.storageMetricsReady);
        QCOMPARE(result.totalBytes, 40);
        QVERIFY(result.diskSpaceLeftBytes > 0);
        // SQLite creates a missing file when it opens one with its default flags, so the scan must
        // not open the path that way.
        QVERIFY(!QFile::exists(scene.database()));
    }

    // The rows as read, their types not filled in, and a result that is not ready.
    void missingFolder()
    {
        // The database stays in the scene's own folder while the scan is pointed at another, so
        // the records can be read though there is nothing to measure.
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"A1", "", ""}}));
        const auto result = AcquisitionInformationModel::scanAcquisition(
            AcquisitionId, m_dir->filePath("gone"), m_dir->filePath("gone/Evidences"),
            scene.database());
        QCOMPARE(idsOf(result), QStringList{"A1"});
        // A completed scan would turn this record's empty types into Unknown, as the last row of
        // types_data shows; the blank tells that the scan stopped before that step.
        QCOMPARE(result.rows.first().evidenceType, QString());
        QCOMPARE(result.error, Generic);
        QVERIFY(!result.storageMetricsReady);
        QCOMPARE(result.totalBytes, 0);
    }

    // The scan reads and leaves the database as it was, no journal beside it.
    void databaseUnchanged()
    {
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"A1", "", "Screenshot"}}));
        // A list of names, so a journal or other side file left next to the database would show as
        // an extra entry.
        const QStringList before = QDir(scene.folder()).entryList(QDir::Files);
        const QByteArray hash = digest(scene.database());
        // The row count proves that the database was really read; otherwise the unchanged hash
        // would say nothing.
        QCOMPARE(scene.scan().rows.size(), 1);
        QCOMPARE(digest(scene.database()), hash);
        QCOMPARE(QDir(scene.folder()).entryList(QDir::Files), before);
    }

    void unreadableDatabase()
    {
        ScannedScene scene = acquisition();
        // Stands where the database is expected but holds none, so the read fails while the file
        // itself can still be measured.
        QVERIFY(scene.file(AcquisitionId + "-DB.sqlite", 2048));
        LogCapture log;
        const auto result = scene.scan();
        QVERIFY(result.rows.isEmpty());
        QCOMPARE(result.error, Generic);
        // Error and figures are independent: a failed read loses the rows, but the total is still
        // the file's 2048 bytes.
        QVERIFY(result.storageMetricsReady);
        QCOMPARE(result.totalBytes, 2048);
        QCOMPARE(log.messagesContaining(
                     QStringLiteral("Acquisition information database read failed: "))
                     .size(),
                 1);
    }

    // A writer's lock is waited for: released after 2 s the scan reads; held past 5000 ms
    // the scan gives up with the warning and the generic message.
    void lockedDatabase()
    {
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"A1", "", "Screenshot"}}));
        WriteLock lock;
        QVERIFY(lock.hold(scene.database()));
        AcquisitionInformationModel model(AcquisitionId, scene.folder(), scene.evidenceRoot(),
                                          scene.database());
        // The timer can fire only while waitIdle runs the event loop. A scan that waited for the
        // lock on this thread would keep release() from running and would then time out.
        QTimer::singleShot(2000, [&] { QVERIFY(lock.release()); });
        model.refresh();
        QVERIFY(waitIdle(model));
        QVERIFY(model.lastError().isEmpty());
        QCOMPARE(model.evidenceCount(), 1);

        WriteLock held;
        // Held until the model is idle again, so the scan's wait for the lock has to run out.
        QVERIFY(held.hold(scene.database()));
        // Set up after the first refresh, so the single warning counted below belongs to the
        // second.
        LogCapture log;
        model.refresh();
        QVERIFY(waitIdle(model));
        QVERIFY(held.release());
        QCOMPARE(model.lastError(), Generic);
        // The failed read empties the model: the row from the first refresh is not kept.
        QCOMPARE(model.evidenceCount(), 0);
        QCOMPARE(log.messagesContaining(
                     QStringLiteral("Acquisition information database read failed: "))
                     .size(),
                 1);
    }

    // Refreshes asked while a scan runs collapse into one more scan; the roles and the
    // size text, in a locale with a decimal comma.
    void modelRefreshes()
    {
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"A1", "", "Screenshot"}}));
        QVERIFY(scene.file("Evidences/A1.png", 1536));
        // The spaces around the identifier are trimmed, or the database would have no records to
        // match it.
        AcquisitionInformationModel model(" " + AcquisitionId + " ", scene.folder(),
                                          scene.evidenceRoot(), scene.database());
        QCOMPARE(model.acquisitionId(), AcquisitionId);
        QCOMPARE(model.rowCount(), 0);
        QSignalSpy loading(&model, &AcquisitionInformationModel::loadingChanged);
        QSignalSpy count(&model, &AcquisitionInformationModel::evidenceCountChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.refresh();
        model.refresh();
        model.refresh();
        // The first refresh starts a scan and the other two share one follow-up, so loading goes
        // on, off, on and off: four signals. Three separate scans would give six.
        QVERIFY(QTest::qWaitFor([&] { return loading.size() == 4; }, Generous));
        QVERIFY(!model.loading());
        // Each of the two scans resets the rows, but the count goes from 0 to 1 just once, as the
        // second scan finds the same evidence.
        QCOMPARE(resets.size(), 2);
        QCOMPARE(count.size(), 1);
        QCOMPARE(model.evidenceCount(), 1);

        const QLocale previous;
        // The default locale belongs to the whole process. The values are therefore collected
        // first and the old locale restored before the comparison, since a failing QCOMPARE
        // returns from the test at once.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QModelIndex index = model.index(0);
        const QVariantList values{model.data(index, AcquisitionInformationModel::EvidenceIdRole),
                                  model.data(index, AcquisitionInformationModel::EvidenceTypeRole),
                                  model.data(index, AcquisitionInformationModel::SizeBytesRole),
                                  model.data(index, AcquisitionInformationModel::SizeDisplayRole)};
        QLocale::setDefault(previous);
        // 1536 / 1024 is 1.5, written with the German decimal comma.
        QCOMPARE(values, (QVariantList{"A1", "Screenshot", qint64(1536), "1,5 KiB"}));
        QVERIFY(!model.data(index, Qt::DisplayRole).isValid());
        // There is one row, so index(1) is invalid and data() must answer with an empty variant.
        QVERIFY(!model.data(model.index(1), AcquisitionInformationModel::EvidenceIdRole).isValid());
        QCOMPARE(model.roleNames().size(), 4);
        // The rows of a flat list have no children, so the count below a valid index is 0.
        QCOMPARE(model.rowCount(index), 0);
    }

    // A refresh asked during a measurement waits for it; while monitored, the figures are
    // measured again after the scan, and unchanged figures emit nothing.
    void refreshDuringMeasurement()
    {
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"A1", "", "Screenshot"}}));
        AcquisitionInformationModel model(AcquisitionId, scene.folder(), scene.evidenceRoot(),
                                          scene.database());
        QSignalSpy loading(&model, &AcquisitionInformationModel::loadingChanged);
        QSignalSpy total(&model, &AcquisitionInformationModel::totalBytesChanged);
        // Starts a measurement at once, which makes the refresh on the next line wait its turn.
        model.beginStorageMonitoring();
        model.refresh();
        // The measurement runs: the scan has not started.
        QCOMPARE(loading.size(), 0);
        QVERIFY(!model.loading());
        // Loading goes on and off once: the waiting refresh was kept and ran after the
        // measurement.
        QVERIFY(QTest::qWaitFor([&] { return loading.size() == 2; }, Generous));
        QCOMPARE(model.evidenceCount(), 1);
        // The measurement and the scan both deliver a total, but the two are equal, so it is
        // announced once.
        QCOMPARE(total.size(), 1);
        QTimer *timer = model.findChild<QTimer *>();
        // The timer is armed when a measurement has finished, so an active timer means that none
        // is running.
        QVERIFY(QTest::qWaitFor([&] { return timer->isActive(); }, Generous));
        QCOMPARE(timer->interval(), 3000);
        // The re-measurement finds the same figures: nothing more is emitted.
        QVERIFY(QTest::qWaitFor([&] { return !timer->isActive(); }, Generous));
        // Inactive meant that the timer had fired and a measurement was under way; active again
        // means that its figures have been applied.
        QVERIFY(QTest::qWaitFor([&] { return timer->isActive(); }, Generous));
        QCOMPARE(total.size(), 1);
        model.endStorageMonitoring();
        QVERIFY(!timer->isActive());
    }

    // A folder gone since the last scan: the error, the figures kept.
    void vanishedFolderKeepsTheFigures()
    {
        ScannedScene scene = acquisition();
        QVERIFY(scene.createDatabase({{"A1", "", "Screenshot"}}));
        AcquisitionInformationModel model(AcquisitionId, scene.folder(), scene.evidenceRoot(),
                                          scene.database());
        model.refresh();
        QVERIFY(waitIdle(model));
        // Kept as text, so that the comparison after the failed refresh covers what a user would
        // see.
        const QString size = model.totalSize();
        QVERIFY(model.storageMetricsReady());
        // This removes the database as well. A missing database alone gives no error, as
        // missingDatabase shows, so the message below comes from the missing folder.
        QVERIFY(QDir(scene.folder()).removeRecursively());
        // Created after the first refresh, so it counts what the failed one emits.
        QSignalSpy total(&model, &AcquisitionInformationModel::totalBytesChanged);
        model.refresh();
        QVERIFY(waitIdle(model));
        QCOMPARE(model.lastError(), Generic);
        QCOMPARE(model.totalSize(), size);
        // The result of such a scan is not ready, as missingFolder shows, but the model does not
        // take that over: it stays ready with its earlier figures.
        QVERIFY(model.storageMetricsReady());
        QCOMPARE(total.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAcquisitionScan)
#include "tst_acquisitionscan.moc"
