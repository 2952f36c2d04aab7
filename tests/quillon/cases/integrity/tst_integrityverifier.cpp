/*
 * Exercises the integrity verifier of sealed case packages, from its static helpers and its table
 * model up to whole runs over real archives with time stamps and a 7-Zip process. A run test packs
 * an archive below one shared temporary folder, starts a verifier, waits for its finished signal
 * and then compares outcome, table, log, warning and the saved status file. The one-time setup has
 * to come first, since it prepares the mount namespace and the time stamping and writes the status
 * file that the lookup tests read. Two tests replace the static 7-Zip program with a shell script
 * to control when it proceeds, and put the real one back for the runs after them.
 */
#include "cases/integrity/integrityverifier.h"

#include "fullfilesystem.h"
#include "lockholder.h"
#include "sealedpackages.h"
#include "tablemodeltester.h"
#include "testfiles.h"
#include "testtsa.h"
#include "threadpoolhold.h"

#include "sevenzip/sevenzipprocess.h"
#include "timestamping/timestamprequestoptions.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/mount.h>

namespace {

// The keys worked out by hand (sha256sum) for these folders and packages.
const QString CaseKey = QStringLiteral(
    "a7c50e20746a86ef80ce86518bc6e190da33e090523e4b895a51bc950939408c"); // /data/cases/c-1, A-1
// Straße and STRASSE both have to reach this key. Full case folding turns ß into ss, whereas plain
// lower-casing would leave ß as it is and lead to another key.
const QString SharpSKey = QStringLiteral(
    "8ac9516c8a923b2bbc56c4b3fe3ef8f8f4889b2553021ab8299f32cc4ca8c5e4"); // /data/strasse, C-1

} // namespace

// Qt Test calls the private slots in the order of their declaration, with initTestCase before the
// rest, and feeds a test from the slot of the same name ending in _data. One object serves the
// whole program, so the members below carry over from test to test.
class TestIntegrityVerifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keyOfFolderAndPackage_data();
    void keyOfFolderAndPackage();
    void alteredFromStatusFile_data();
    void alteredFromStatusFile();
    void unreadableStatusFileCountsAsEmpty_data();
    void unreadableStatusFileCountsAsEmpty();
    void singleAcquisitionRun();
    void alteredThenRestored();
    void wholeCaseRunHasNoLog();
    void outcomeWithoutRecords_data();
    void outcomeWithoutRecords();
    void outcomeRules_data();
    void outcomeRules();
    void statusNotSaved_data();
    void statusNotSaved();
    void updatesCoalesced();
    void leftoverRunFolder_data();
    void leftoverRunFolder();
    void cancelWhileSevenZipIsSilent();
    void resultMaps();
    void resultStates_data();
    void resultStates();
    void logLines_data();
    void logLines();
    void tableRows();

private:
    IntegrityCheck::Request sealedRequest(const QString &folder, bool wholeCase);
    bool runToTheEnd(IntegrityVerifier &verifier, const IntegrityCheck::Request &request);

    std::unique_ptr<FullFileSystem> m_namespace; // a private mount namespace
    // Each run test works in a subfolder of its own here, but the request's "tmp" folder is common
    // to them. leftoverRunFolder expects to find exactly one integrity-* folder in it, so an
    // earlier run that left one behind would upset that test.
    QTemporaryDir m_dir;
    QString m_statusFile;
    // Has to be set up before sealedRequest is called, which stamps each summary with it.
    TestTsa m_tsa;
};

void TestIntegrityVerifier::initTestCase()
{
    // Entered before any thread starts.
    m_namespace = std::make_unique<FullFileSystem>();
    // QVERIFY leaves the function on failure, and a failed initTestCase makes Qt Test skip the
    // tests, so nothing runs without a folder or a working time-stamp setup.
    QVERIFY(m_dir.isValid());
    QVERIFY(m_tsa.setUp());
    // A static setting, so it reaches the verifiers without being passed through each request.
    TimestampRequestOptions::DefaultToolDirectory = m_tsa.toolDirectory();
    m_statusFile = m_dir.filePath("integrity-status.json");
    // One altered and one verified entry are well formed; the other three are damaged in different
    // ways: a flag that is a string, no flag at all, and an entry that is a bare true instead of
    // an object. The first key is the literal worked out for /data/cases/c-1, while the lookups
    // ask for C-1, so they also depend on the folding.
    const QJsonObject status{
        {CaseKey, QJsonObject{{"altered", true}, {"checkedAt", "2026-12-15T20:47:30.123Z"}}},
        {IntegrityVerifier::statusKey("/data/cases/C-1", "A-2"),
         QJsonObject{{"altered", false}, {"checkedAt", "2026-12-15T20:47:30.123Z"}}},
        {IntegrityVerifier::statusKey("/data/cases/C-1", "A-3"), QJsonObject{{"altered", "yes"}}},
        {IntegrityVerifier::statusKey("/data/cases/C-1", "A-4"),
         QJsonObject{{"checkedAt", "2026-12-15T20:47:30.123Z"}}},
        {IntegrityVerifier::statusKey("/data/cases/C-1", "A-5"), true}};
    QVERIFY(writeFile(m_statusFile, QJsonDocument(status).toJson()));
}

// The expected keys are literals rather than calls to statusKey, so a change in how the key is
// built shows up here. Such a change would also orphan the entries of status files already saved.
void TestIntegrityVerifier::keyOfFolderAndPackage_data()
{
    QTest::addColumn<QString>("caseDirectory");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::newRow("as written") << "/data/cases/c-1"
                                << "A-1" << CaseKey;
    QTest::newRow("other case of letters") << "/DATA/Cases/C-1"
                                           << "A-1" << CaseKey;
    // The dot goes, "other/.." cancels out, the doubled slash collapses and the last slash is
    // dropped, which leaves /data/cases/C-1; folding then gives /data/cases/c-1.
    QTest::newRow("dot, dot-dot, doubled and trailing separators")
        << "/data/./other/..//cases/C-1/"
        << "A-1" << CaseKey;
    QTest::newRow("full case folding") << "/DATA/STRASSE"
                                       << "C-1" << SharpSKey;
    QTest::newRow("sharp s folds to two letters") << "/data/Straße"
                                                  << "C-1" << SharpSKey;
}

// Folders written differently meet under one key; the identifier is taken as
// it is.
void TestIntegrityVerifier::keyOfFolderAndPackage()
{
    QFETCH(QString, caseDirectory);
    QFETCH(QString, id);
    QFETCH(QString, key);
    QCOMPARE(IntegrityVerifier::statusKey(caseDirectory, id), key);
    // Unlike the folder, the identifier is not folded: "a-1" must give a different key from "A-1".
    // Each row therefore needs an identifier with a capital letter, or both calls would get the
    // same input and the check would fail.
    QVERIFY(IntegrityVerifier::statusKey(caseDirectory, id.toLower()) != key);
}

// The rows match the entries written by initTestCase. Just a flag that is a real JSON true counts
// as altered; a wrong type, a missing flag and a missing entry all read as not altered.
void TestIntegrityVerifier::alteredFromStatusFile_data()
{
    QTest::addColumn<QString>("caseDirectory");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("altered");
    QTest::newRow("altered") << "/data/cases/C-1"
                             << "A-1" << true;
    // Combines two differences, the case of the letters and a trailing "/.", and must still find
    // the entry stored for A-1.
    QTest::newRow("altered, folder written otherwise") << "/data/CASES/c-1/."
                                                       << "A-1" << true;
    QTest::newRow("verified") << "/data/cases/C-1"
                              << "A-2" << false;
    QTest::newRow("flag not a bool") << "/data/cases/C-1"
                                     << "A-3" << false;
    QTest::newRow("no flag") << "/data/cases/C-1"
                             << "A-4" << false;
    QTest::newRow("entry not an object") << "/data/cases/C-1"
                                         << "A-5" << false;
    QTest::newRow("never verified") << "/data/cases/C-1"
                                    << "A-6" << false;
    // The same identifier in another case folder has no entry, so a verdict cannot spread from one
    // case to another through equal package names.
    QTest::newRow("other case folder") << "/data/cases/C-2"
                                       << "A-1" << false;
}

void TestIntegrityVerifier::alteredFromStatusFile()
{
    QFETCH(QString, caseDirectory);
    QFETCH(QString, id);
    QFETCH(bool, altered);
    // No run is started, so the answer can come from nothing but the status file given to the
    // constructor.
    IntegrityVerifier verifier(m_statusFile);
    QCOMPARE(verifier.isAltered(caseDirectory, id), altered);
}

void TestIntegrityVerifier::unreadableStatusFileCountsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << QByteArray() << false;
    // Cut off in the middle of "true", under the very key the test asks for. A reader that
    // salvaged the part before the break could report A-1 as altered.
    QTest::newRow("not JSON") << QByteArray("{\"" + CaseKey.toLatin1() + "\": {\"altered\": tr")
                              << true;
    // Valid JSON, but the top level is an array, so there is no key to look up.
    QTest::newRow("array") << QByteArray("[{\"altered\": true}]") << true;
}

void TestIntegrityVerifier::unreadableStatusFileCountsAsEmpty()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, present);
    // The row's tag goes into the name, so the rows do not share a file and the "missing" row
    // finds none.
    const QString path = m_dir.filePath(QString("status-%1.json").arg(QTest::currentDataTag()));
    if (present)
        QVERIFY(writeFile(path, contents));
    IntegrityVerifier verifier(path);
    QVERIFY(!verifier.isAltered("/data/cases/C-1", "A-1"));
    QVERIFY(!verifier.busy());
    // Left as it was.
    QCOMPARE(QFile::exists(path), present);
    if (present)
        QCOMPARE(readFile(path), contents);
}

// Builds packages that verify as they stand: each archive is packed with its hash list, its
// identity goes into a summary, and the summary is time-stamped. A single-acquisition request
// holds A-1, a whole-case request A-1 and A-2. QVERIFY cannot be used here because it returns
// without a value, so a failed step gives back an empty request; callers that compare the number
// of acquisitions notice this at once.
IntegrityCheck::Request TestIntegrityVerifier::sealedRequest(const QString &folder, bool wholeCase)
{
    IntegrityCheck::Request request;
    request.caseId = "C-1";
    request.caseDirectory = folder;
    request.tempDirectory = m_dir.filePath("tmp");
    request.wholeCase = wholeCase;
    // Not empty on purpose: singleAcquisitionRun checks that the verifier's own copy of the
    // request no longer holds it after the run.
    request.password = "not needed";
    for (const QString &id : {QString("A-1"), QString("A-2")}) {
        const QString archive = QDir(folder).filePath(id + "-archive.zip");
        // The identifier is part of the contents ("pdf A-1", "pdf A-2"), so the two packages of a
        // whole case have different digests and cannot be mistaken for each other.
        const SealedPackages::Files files{{"Report.pdf", "pdf " + id.toLatin1()}};
        if (!SealedPackages::pack(archive, files, id, SealedPackages::hashList(files)))
            return {};
        const SealedPackages::ArchiveIdentity identity = SealedPackages::identity(archive);
        // The order matters: the summary is built from the finished archive's identity, and the
        // stamp covers the summary's bytes, so writing the summary again after stamping would
        // leave a stamp that no longer fits.
        if (!SealedPackages::writeSummary(folder, id, identity)
            || !SealedPackages::stamp(QDir(folder).filePath(id + "-summary.json"), m_tsa))
            return {};
        // The record keeps size and digests as they were at packing time. A test that changes the
        // archive afterwards therefore gets a mismatch without touching the request.
        request.acquisitions << IntegrityCheck::PackageRecord{id, identity.size, identity.digests};
        if (!wholeCase)
            break;
    }
    return request;
}

// Gives false if the start is refused or no finished signal comes within 60 seconds. The spy is
// connected before the start, so a signal sent during start() is counted; waiting then would sit
// out the whole timeout for a second one.
bool TestIntegrityVerifier::runToTheEnd(IntegrityVerifier &verifier,
                                        const IntegrityCheck::Request &request)
{
    QSignalSpy finished(&verifier, &IntegrityVerifier::finished);
    return verifier.start(request) && (finished.size() == 1 || finished.wait(60000));
}

// A run shows its log, table and results, records its verdict and refuses a
// second start meanwhile.
void TestIntegrityVerifier::singleAcquisitionRun()
{
    const QString folder = m_dir.filePath("single/C-1");
    const IntegrityCheck::Request request = sealedRequest(folder, false);
    QCOMPARE(request.acquisitions.size(), 1);
    const QString status = m_dir.filePath("single/integrity-status.json");
    IntegrityVerifier verifier(status);
    auto tester = testTableModel(verifier.tableResults());
    QSignalSpy finished(&verifier, &IntegrityVerifier::finished);
    QSignalSpy appended(&verifier, &IntegrityVerifier::logAppended);
    QVERIFY(verifier.start(request));
    QVERIFY(verifier.busy());
    QCOMPARE(verifier.tableResults()->rowCount(), 1);
    // Differs from the running request in its identifier, so the table shows whether the refused
    // start changed anything: a reset made before the refusal would put A-9 in row 0.
    IntegrityCheck::Request other = request;
    other.acquisitions[0].id = "A-9";
    QVERIFY(!verifier.start(other));
    QCOMPARE(verifier.tableResults()->index(0, 0).data(IntegrityResultModel::RecordIdRole),
             QVariant("A-1"));
    QVERIFY(finished.wait(60000));
    QVERIFY(!verifier.busy());
    QCOMPARE(verifier.outcome(), QString("verified"));
    QCOMPARE(verifier.results().size(), 1);
    QCOMPARE(verifier.results()[0].toMap().value("state"), QVariant("verified"));
    QCOMPARE(verifier.tableResults()->index(0, 0).data(IntegrityResultModel::ResultStateRole),
             QVariant("verified"));
    QVERIFY(verifier.warning().isEmpty());
    // The request went in with a password, so an empty one here means the verifier dropped it from
    // the request it keeps.
    QVERIFY(verifier.lastRequest().password.isEmpty());
    QVERIFY(!appended.isEmpty());
    QVERIFY(
        verifier.logText().contains("[Verified] A-1 / Report.pdf | SHA2-256 / SHA3-256 / MD5"));
    QCOMPARE(verifier.progress(), 100);
    // Read from the file rather than asked of the verifier, so this covers what was saved and not
    // what is merely held in memory.
    const QJsonObject saved = QJsonDocument::fromJson(readFile(status)).object();
    const QJsonObject entry = saved.value(IntegrityVerifier::statusKey(folder, "A-1")).toObject();
    QCOMPARE(entry.value("altered"), QJsonValue(false));
    // The time must parse as ISO 8601 with milliseconds; the check after it demands the Z of UTC,
    // which a local time without an offset would lack.
    QVERIFY(
        QDateTime::fromString(entry.value("checkedAt").toString(), Qt::ISODateWithMs).isValid());
    QVERIFY(entry.value("checkedAt").toString().endsWith('Z'));
}

// Takes one package from altered back to verified, with the status file as the only link between
// the verifiers, so a stale verdict in the file would show.
void TestIntegrityVerifier::alteredThenRestored()
{
    const QString folder = m_dir.filePath("restored/C-1");
    const IntegrityCheck::Request request = sealedRequest(folder, false);
    const QString status = m_dir.filePath("restored/integrity-status.json");
    const QString archive = QDir(folder).filePath("A-1-archive.zip");
    const QByteArray original = readFile(archive);
    QByteArray altered = original;
    // Flips the lowest bit of the last byte, for instance 0x00 to 0x01. The size stays the same,
    // so a check of the size alone would not notice; the digests have to.
    altered[altered.size() - 1] = char(altered.at(altered.size() - 1) ^ 1);
    QVERIFY(writeFile(archive, altered));
    {
        // The inner scope ends this verifier before the archive is restored, so the next one can
        // know of the verdict only through the file.
        IntegrityVerifier verifier(status);
        QVERIFY(runToTheEnd(verifier, request));
        QCOMPARE(verifier.outcome(), QString("altered"));
        QVERIFY(verifier.isAltered(folder, "A-1"));
        QVERIFY(verifier.results()[0].toMap().value("details").toString().startsWith(
            "Hash mismatch (recorded / actual): "));
    }
    QVERIFY(writeFile(archive, original));
    // A new instance reads the verdict back, then replaces it.
    IntegrityVerifier verifier(status);
    // The added slash must not matter: the verdict was stored for the folder written without it.
    QVERIFY(verifier.isAltered(folder + "/", "A-1"));
    QVERIFY(runToTheEnd(verifier, request));
    QCOMPARE(verifier.outcome(), QString("verified"));
    QVERIFY(!verifier.isAltered(folder, "A-1"));
    // A third verifier, fresh from the file, shows that the new verdict was saved and did not just
    // replace the old one in memory.
    QVERIFY(!IntegrityVerifier(status).isAltered(folder, "A-1"));
}

// With wholeCase set, the run reports through the counts, the progress and the results, while the
// log signal is never sent and the log text stays empty. The same kind of package does produce a
// log in singleAcquisitionRun.
void TestIntegrityVerifier::wholeCaseRunHasNoLog()
{
    const QString folder = m_dir.filePath("whole/C-1");
    const IntegrityCheck::Request request = sealedRequest(folder, true);
    QCOMPARE(request.acquisitions.size(), 2);
    IntegrityVerifier verifier(m_dir.filePath("whole/integrity-status.json"));
    QSignalSpy appended(&verifier, &IntegrityVerifier::logAppended);
    QVERIFY(runToTheEnd(verifier, request));
    QCOMPARE(verifier.outcome(), QString("verified"));
    QCOMPARE(appended.size(), 0);
    QVERIFY(verifier.logText().isEmpty());
    QCOMPARE(verifier.completedAcquisitions(), 2);
    QCOMPARE(verifier.acquisitionCount(), 2);
    QCOMPARE(verifier.progress(), 100);
    QCOMPARE(verifier.results().size(), 2);
}

void TestIntegrityVerifier::outcomeWithoutRecords_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("nothing to check") << false << "incomplete";
    QTest::newRow("cancelled at once") << true << "cancelled";
}

// Both rows end without a single record, one because there is nothing to check and one because the
// cancel comes first. Neither may count as verified, and neither may create a status file.
void TestIntegrityVerifier::outcomeWithoutRecords()
{
    QFETCH(bool, cancel);
    QFETCH(QString, outcome);
    const QString folder = m_dir.filePath("empty/C-1");
    QVERIFY(QDir().mkpath(folder));
    IntegrityCheck::Request request;
    request.caseId = "C-1";
    request.caseDirectory = folder;
    request.tempDirectory = m_dir.filePath("tmp");
    request.wholeCase = true;
    // The cancel row needs one acquisition so that the table has a row that can end as
    // "not-checked". Its size and digests are never compared, since the run stops before reaching
    // the package.
    request.acquisitions = cancel ? QList<IntegrityCheck::PackageRecord>{{"A-1", -1, {}}}
                                  : QList<IntegrityCheck::PackageRecord>{};
    IntegrityVerifier verifier(m_dir.filePath("empty/integrity-status.json"));
    QSignalSpy finished(&verifier, &IntegrityVerifier::finished);
    // The pool's threads are held until the cancel flag is set, so the run
    // sees it from its first step.
    ThreadPoolHold hold;
    QVERIFY(verifier.start(request));
    if (cancel)
        verifier.cancel();
    hold.release();
    QVERIFY(finished.wait(60000));
    QCOMPARE(verifier.outcome(), outcome);
    QVERIFY(verifier.results().isEmpty());
    if (cancel)
        QCOMPARE(verifier.tableResults()->index(0, 0).data(IntegrityResultModel::ResultStateRole),
                 QVariant("not-checked"));
    // No package was judged, so there is no verdict to store, and the file must not even be
    // created empty.
    QVERIFY(!QFile::exists(m_dir.filePath("empty/integrity-status.json")));
}

// The rows fix a ranking: altered beats cancelled, cancelled beats incomplete, and verified is
// left only when there is at least one record and nothing speaks against it. A run folder that
// could not be deleted weighs like an incomplete record: it turns verified into incomplete, but
// gives way to altered and cancelled.
void TestIntegrityVerifier::outcomeRules_data()
{
    QTest::addColumn<QList<int>>("states"); // of the records, in publication order
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("leftover");
    QTest::addColumn<QString>("outcome");
    using IntegrityCheck::Altered;
    using IntegrityCheck::Incomplete;
    using IntegrityCheck::Verified;
    using S = QList<int>;
    QTest::newRow("all verified") << S{Verified, Verified} << false << false << "verified";
    QTest::newRow("no record") << S{} << false << false << "incomplete";
    QTest::newRow("cancelled, no record") << S{} << true << false << "cancelled";
    QTest::newRow("cancelled, one verified") << S{Verified} << true << false << "cancelled";
    QTest::newRow("cancelled, one incomplete") << S{Incomplete} << true << false << "cancelled";
    // An alteration already found is a fact that stopping early does not undo, so it outranks the
    // cancel.
    QTest::newRow("cancelled, one altered") << S{Altered} << true << false << "altered";
    QTest::newRow("verified, incomplete, altered")
        << S{Verified, Incomplete, Altered} << false << false << "altered";
    QTest::newRow("altered, then incomplete")
        << S{Altered, Incomplete} << false << false << "altered";
    QTest::newRow("verified, then incomplete")
        << S{Verified, Incomplete} << false << false << "incomplete";
    QTest::newRow("incomplete, then verified")
        << S{Incomplete, Verified} << false << false << "incomplete";
    QTest::newRow("run folder left, all verified")
        << S{Verified, Verified} << false << true << "incomplete";
    QTest::newRow("run folder left, one altered")
        << S{Verified, Altered} << false << true << "altered";
    QTest::newRow("run folder left, cancelled") << S{Verified} << true << true << "cancelled";
}

// The overall word over records made as the check makes them.
void TestIntegrityVerifier::outcomeRules()
{
    QFETCH(QList<int>, states);
    QFETCH(bool, cancelled);
    QFETCH(bool, leftover);
    QFETCH(QString, outcome);
    IntegrityCheck::Result result;
    result.cancelled = cancelled;
    if (leftover)
        result.leftoverTemporaryDirectory = m_dir.filePath("tmp/integrity-left");
    // A record without issues stands for Verified; the other two states come from addIssue, as the
    // state is derived from the issues and not set here.
    for (int n = 0; n < states.size(); ++n) {
        IntegrityCheck::Record record(QString("A-%1").arg(n + 1), {});
        if (states[n] == IntegrityCheck::Altered)
            record.addIssue(IntegrityCheck::Altered, "hash-mismatch", "x.txt", {});
        else if (states[n] == IntegrityCheck::Incomplete)
            record.addIssue(IntegrityCheck::Incomplete, "read-error", "x.txt", {});
        // Guards the setup: if addIssue led to another state, the comparison after the loop would
        // judge the wrong input.
        QCOMPARE(record.state, states[n]);
        result.records << record;
    }
    QCOMPARE(IntegrityVerifier::outcomeOf(result), outcome);
}

void TestIntegrityVerifier::statusNotSaved_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("a JSON array") << false;
    QTest::newRow("lock held by another process") << true;
}

// The verdict stays in memory and the warning says so; the file is untouched.
void TestIntegrityVerifier::statusNotSaved()
{
    QFETCH(bool, locked);
    const QString folder = m_dir.filePath(QString("unsaved-%1/C-1").arg(locked));
    const IntegrityCheck::Request request = sealedRequest(folder, false);
    // Lies beside the case folder, not in it. The bool in the folder's name gives unsaved-0 and
    // unsaved-1, so the rows do not meet.
    const QString status = QDir(folder).filePath("../integrity-status.json");
    // Each row has one obstacle. With the lock held the contents are a valid empty object, so only
    // the lock can stop the save; in the other row the array does.
    const QByteArray before = locked ? QByteArray("{}") : QByteArray("[{\"altered\": true}]");
    QVERIFY(writeFile(status, before));
    LockHolder holder;
    if (locked)
        QVERIFY(holder.hold(status + ".lock"));
    // The archive is spoilt so that the verdict is "altered". A verified package would read as not
    // altered whether or not the verdict was kept, so isAltered could not tell the two apart.
    QVERIFY(writeFile(QDir(folder).filePath("A-1-archive.zip"), "not the archive"));
    IntegrityVerifier verifier(status);
    // Has to stand before the run. It also makes the message a requirement, since Qt Test fails
    // the test if an expected message never arrives.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("could not be saved"));
    QVERIFY(runToTheEnd(verifier, request));
    QCOMPARE(verifier.warning(), QString("The integrity status could not be saved. The result is "
                                         "available for this session only."));
    QVERIFY(verifier.isAltered(folder, "A-1"));
    QCOMPARE(readFile(status), before);
}

// However many files are checked, the table, properties and log move at most
// once per flush interval, the log in whole batches.
void TestIntegrityVerifier::updatesCoalesced()
{
    const QString folder = m_dir.filePath("many/C-1");
    SealedPackages::Files files;
    // 2000 small files, so an update per file would send far more signals than the time limit
    // allows.
    for (int n = 0; n < 2000; ++n)
        files.insert(QString("Artifacts/f%1.txt").arg(n), QByteArray::number(n));
    const QString archive = QDir(folder).filePath("A-1-archive.zip");
    QVERIFY(SealedPackages::pack(archive, files, "A-1", SealedPackages::hashList(files)));
    const SealedPackages::ArchiveIdentity identity = SealedPackages::identity(archive);
    IntegrityCheck::Request request;
    request.caseId = "C-1";
    request.caseDirectory = folder;
    request.tempDirectory = m_dir.filePath("tmp");
    // The package has neither summary nor stamp here. The test looks at signals, counts and log
    // lines and leaves the outcome unchecked.
    request.acquisitions = {{"A-1", identity.size, identity.digests}};
    IntegrityVerifier verifier(m_dir.filePath("many/integrity-status.json"));
    QSignalSpy progress(&verifier, &IntegrityVerifier::progressChanged);
    QSignalSpy appended(&verifier, &IntegrityVerifier::logAppended);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(runToTheEnd(verifier, request));
    // A coarse timer may fire up to 5 % early; one more for the start and
    // one for the last flush.
    const qint64 flushes = clock.elapsed() / 95 + 2;
    QVERIFY2(progress.size() <= flushes,
             qPrintable(QString("%1 > %2").arg(progress.size()).arg(flushes)));
    QVERIFY(appended.size() <= flushes);
    QVERIFY(appended.size() < 2000);
    // The 2000 packed files and one more are checked, and the log holds two matching lines for
    // each of them, 4002 in all. Coalescing may thus delay lines but must not lose any.
    QCOMPARE(verifier.results()[0].toMap().value("checkedFiles"), QVariant(2001LL));
    QCOMPARE(verifier.logText().count("| SHA2-256 / SHA3-256 / MD5"), 2 * 2001);
}

void TestIntegrityVerifier::leftoverRunFolder_data()
{
    QTest::addColumn<bool>("altered");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("verified: incomplete, nothing recorded") << false << "incomplete" << false;
    QTest::newRow("altered, status not saved either") << true << "altered" << true;
}

// 7-Zip waits for a go-ahead, so the run's folder can be pinned by a mount
// before the run ends.
void TestIntegrityVerifier::leftoverRunFolder()
{
    QFETCH(bool, altered);
    QFETCH(QString, outcome);
    QFETCH(bool, saveFails);
    // The pin needs a mount, which in turn needs the private namespace; where that cannot be had,
    // the test is skipped and does not fail.
    if (!m_namespace->available())
        QSKIP(qPrintable(m_namespace->reason()));
    const QString base = m_dir.filePath(QString("leftover-%1").arg(altered));
    const IntegrityCheck::Request request = sealedRequest(base + "/C-1", false);
    if (altered)
        QVERIFY(writeFile(base + "/C-1/A-1-archive.zip", "not the archive"));
    const QString status = base + "/integrity-status.json";
    // An array at the top level keeps the status from being saved, as in statusNotSaved, so this
    // row gathers both warnings in one run.
    if (saveFails)
        QVERIFY(writeFile(status, "[]"));
    const QString go = base + "/go";
    const QString wrapper = base + "/7zz";
    // The script looks for the go file every 0.05 seconds and then becomes the real 7zz through
    // exec, with its arguments passed on unchanged. The run therefore continues as usual once it
    // is let go.
    QVERIFY(writeFile(wrapper, "#!/bin/sh\nwhile [ ! -e '" + go.toUtf8()
                                   + "' ]; do sleep 0.05; done\nexec /usr/bin/7zz \"$@\"\n"));
    // The owner needs both rights: execution to start the script, and reading because the shell
    // opens it as a file.
    QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::ExeOwner));
    // Static, so it applies to every verifier in the program until it is set back below.
    SevenZipProcess::Program = wrapper;
    IntegrityVerifier verifier(status);
    QSignalSpy finished(&verifier, &IntegrityVerifier::finished);
    QVERIFY(verifier.start(request));
    const QDir temporary(request.tempDirectory);
    // The run makes its folder on its own thread, so the test polls for it. The name is taken from
    // the listing because the test cannot know it beforehand.
    QTRY_COMPARE_WITH_TIMEOUT(temporary.entryList({"integrity-*"}, QDir::Dirs).size(), 1, 60000);
    const QString runFolder =
        temporary.filePath(temporary.entryList({"integrity-*"}, QDir::Dirs)[0]);
    const QByteArray pin = QFile::encodeName(runFolder + "/pinned");
    QVERIFY(QDir().mkpath(runFolder + "/pinned"));
    // A folder with something mounted on it cannot be removed, not even by its owner, so the
    // clean-up of the run is bound to fail. The go file may be written only after this, or the run
    // could finish and delete its folder first.
    QVERIFY(mount("tmpfs", pin.constData(), "tmpfs", 0, "size=64k") == 0);
    QVERIFY(writeFile(go, "go"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("could not be deleted"));
    QVERIFY(finished.wait(60000));
    SevenZipProcess::Program = "7zz";
    // The mount has to go before the folder can be deleted. Both must succeed, or the next row
    // would find two integrity-* folders and the temporary directory could not be cleared at the
    // end.
    QVERIFY(umount2(pin.constData(), MNT_DETACH) == 0);
    QVERIFY(QDir(runFolder).removeRecursively());
    QCOMPARE(verifier.outcome(), outcome);
    // The warnings are joined by a line feed, the leftover folder first and the unsaved status
    // second.
    QString warning = "Temporary verification files could not be deleted: " + runFolder;
    if (saveFails)
        warning += "\nThe integrity status could not be saved. The result is available for this "
                   "session only.";
    QCOMPARE(verifier.warning(), warning);
    QCOMPARE(verifier.isAltered(base + "/C-1", "A-1"), altered);
    // In the verified row the leftover folder makes the outcome incomplete, so no verdict is
    // written and the file is never created. In the other row it exists because the test put it
    // there.
    QCOMPARE(QFile::exists(status), saveFails);
}

// A cancel ends the run while 7-Zip writes nothing, as one stalled on its archive does, so
// the verifier's end, which cancels and waits, ends too.
void TestIntegrityVerifier::cancelWhileSevenZipIsSilent()
{
    const QString base = m_dir.filePath("silent");
    const IntegrityCheck::Request request = sealedRequest(base + "/C-1", false);
    QCOMPARE(request.acquisitions.size(), 1);
    const QString started = base + "/started";
    const QString release = base + "/release";
    const QString wrapper = base + "/7zz";
    // Creates the "started" file to show that it is running, then waits without any output for the
    // release file. It never calls the real 7-Zip, so the run can get no result from it.
    QVERIFY(writeFile(wrapper, "#!/bin/sh\n: > '" + started.toUtf8() + "'\nwhile [ ! -e '"
                                   + release.toUtf8() + "' ]; do sleep 0.05; done\nexit 2\n"));
    QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipProcess::Program = wrapper;
    IntegrityVerifier verifier(base + "/integrity-status.json");
    // Before the verifier goes: a run deaf to the cancel still ends once 7-Zip is let go.
    const auto letGo = qScopeGuard([&] {
        writeFile(release, "go");
        SevenZipProcess::Program = "7zz";
    });
    QSignalSpy finished(&verifier, &IntegrityVerifier::finished);
    QVERIFY(verifier.start(request));
    // The cancel must hit a 7-Zip that is already running; sent earlier, it could end the run
    // before the process starts, which is the case outcomeWithoutRecords covers.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 60000);
    verifier.cancel();
    QVERIFY(finished.wait(60000));
    QCOMPARE(verifier.outcome(), QString("cancelled"));
    // The release file was never written, so it was the cancel that ended the run and not the
    // script coming to its own end.
    QVERIFY(!QFile::exists(release));
}

void TestIntegrityVerifier::resultMaps()
{
    IntegrityCheck::Record record("A-1", {});
    record.addIssue(IntegrityCheck::Altered, "hash-mismatch", "ABC", "DEF");
    record.checkedFiles = 3;
    // The issue's two texts are joined by a line feed, so a single issue can take up two lines of
    // the details.
    QCOMPARE(IntegrityVerifier::resultMap(record),
             (QVariantMap{{"id", "A-1"},
                          {"state", "altered"},
                          {"checkedFiles", 3LL},
                          {"details", "Hash mismatch (recorded / actual): ABC\nDEF"}}));
    // Adds 249 issues to the first, 250 in all. The details spell out 200 of them: two lines for
    // the hash mismatch, 199 for the others and a closing line for the remaining 50, which makes
    // 202.
    for (int n = 1; n < 250; ++n)
        record.addIssue(IntegrityCheck::Incomplete, "bogus-code", {}, {});
    const QStringList lines =
        IntegrityVerifier::resultMap(record).value("details").toString().split('\n');
    QCOMPARE(lines.size(), 202);
    QCOMPARE(lines[2], QString("Archive could not be extracted"));
    QCOMPARE(lines.last(), QString("Additional issues: 50"));
}

// A record reads as "cancelled" only if the cancel is all that happened to it. Anything found
// earlier, be it a missing file or an alteration, keeps its own state, so the cancel does not hide
// it.
void TestIntegrityVerifier::resultStates_data()
{
    using Issue = QPair<int, QString>;
    QTest::addColumn<QList<Issue>>("issues");
    QTest::addColumn<QString>("state");
    QTest::newRow("clean") << QList<Issue>{} << "verified";
    QTest::newRow("altered") << QList<Issue>{{IntegrityCheck::Altered, "hash-mismatch"}}
                             << "altered";
    QTest::newRow("missing file") << QList<Issue>{{IntegrityCheck::Incomplete, "missing-file"}}
                                  << "incomplete";
    // The check the cancel stopped before it found anything.
    QTest::newRow("stopped by the cancel")
        << QList<Issue>{{IntegrityCheck::Incomplete, "cancelled"}} << "cancelled";
    QTest::newRow("missing file, then the cancel")
        << QList<Issue>{{IntegrityCheck::Incomplete, "missing-file"},
                        {IntegrityCheck::Incomplete, "cancelled"}}
        << "incomplete";
    QTest::newRow("altered, then the cancel")
        << QList<Issue>{{IntegrityCheck::Altered, "hash-mismatch"},
                        {IntegrityCheck::Incomplete, "cancelled"}}
        << "altered";
}

void TestIntegrityVerifier::resultStates()
{
    using Issue = QPair<int, QString>;
    QFETCH(QList<Issue>, issues);
    QFETCH(QString, state);
    IntegrityCheck::Record record("A-1", {});
    for (const Issue &issue : issues)
        record.addIssue(IntegrityCheck::Status(issue.first), issue.second, {}, {});
    QCOMPARE(IntegrityVerifier::resultMap(record).value("state").toString(), state);
}

// The level picks the word in brackets, 0 for Verified, 1 for Incomplete and 2 for Altered, except
// that some codes bring their own: "checking-archive" and "cancelled" are both passed with level 1
// and yet do not read as Incomplete. An empty message adds no colon.
void TestIntegrityVerifier::logLines_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("missing file") << "x.txt" << 2 << "missing-file"
                                  << ""
                                  << "[Altered] A-1 / x.txt | Missing or invalid file";
    // The line feed comes out as a backslash and an n, so one event stays one line of the log
    // whatever the message contains.
    QTest::newRow("line feed in the message")
        << "x.txt" << 1 << "read-error"
        << "a\nb"
        << "[Incomplete] A-1 / x.txt | File could not be read: a\\nb";
    // Without a label the separating slash is left out too, so the line does not end up as "A-1 /
    // ".
    QTest::newRow("checking, no label") << "" << 1 << "checking-archive"
                                        << ""
                                        << "[Checking...] A-1 | ZIP";
    QTest::newRow("archive entry") << "a.zip/x" << 0 << "archive-entry"
                                   << ""
                                   << "[Verified] A-1 / a.zip/x | ZIP / Size";
    QTest::newRow("cancelled") << "x" << 1 << "cancelled"
                               << ""
                               << "[Cancelled] A-1 / x | Verification cancelled";
}

void TestIntegrityVerifier::logLines()
{
    QFETCH(QString, label);
    QFETCH(int, level);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(IntegrityVerifier::formatLogLine("A-1", label, IntegrityCheck::Status(level), code,
                                              message),
             line);
}

// Rows move from "pending" through "checking" to their result; those never
// finished are settled at the end.
void TestIntegrityVerifier::tableRows()
{
    IntegrityResultModel model;
    auto tester = testTableModel(&model);
    IntegrityCheck::Request request;
    request.caseId = "C-1";
    request.checkCasePackage = true;
    request.acquisitions = {{"A-1", -1, {}}, {"A-2", -1, {}}, {"A-3", -1, {}}};
    // With the case package included there are four rows: the case in row 0, already "checking",
    // then the three acquisitions in the order of the request.
    model.resetFromRequest(request);
    const auto state = [&](int row) {
        return model.index(row, 0).data(IntegrityResultModel::ResultStateRole).toString();
    };
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(state(0), QString("checking"));
    // Row 2 holds A-2 and has number 2, because the case row in front of it takes number 0 and the
    // acquisitions count from 1.
    QCOMPARE(model.index(2, 0).data(IntegrityResultModel::RowNumberRole), QVariant(2));
    model.markChecking("A-1");
    model.applyResult({{"id", "C-1"}, {"state", "verified"}});
    model.applyResult({{"id", "A-1"}, {"state", "altered"}, {"checkedFiles", 4LL}});
    // A-1 already has its result, so this late call must leave "altered" in place.
    model.markChecking("A-1");
    model.markChecking("A-2");
    // The flag says that the run was cancelled. A-2, which was being checked, becomes "cancelled";
    // A-3, which was never begun, becomes "not-checked"; the two rows with results keep them.
    model.finishPendingRows(true);
    QCOMPARE((QStringList{state(0), state(1), state(2), state(3)}),
             (QStringList{"verified", "altered", "cancelled", "not-checked"}));
    QCOMPARE(model.index(1, 0).data(IntegrityResultModel::KindRole), QVariant("acquisition"));
    QCOMPARE(model.roleNames().value(IntegrityResultModel::ResultStateRole),
             QByteArray("resultState"));
    // An open case has no case row until a record for it arrives.
    request.checkCasePackage = false;
    // Starts over with the acquisitions alone, so A-1 now stands in row 0 and none of the earlier
    // results may remain.
    model.resetFromRequest(request);
    model.markChecking("A-1");
    // Without a cancel, a row still being checked ends as "incomplete", since no result ever came
    // for it.
    model.finishPendingRows(false);
    QCOMPARE(state(0), QString("incomplete"));
    // No row has the identifier C-1, so the result adds one at the end: three acquisitions and the
    // case make four rows. The case keeps number 0 although it now stands last.
    model.applyResult({{"id", "C-1"}, {"state", "incomplete"}});
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(3, 0).data(IntegrityResultModel::KindRole), QVariant("case"));
    QCOMPARE(model.index(3, 0).data(IntegrityResultModel::RowNumberRole), QVariant(0));
    QVERIFY(!model.index(3, 0).data(Qt::DisplayRole).isValid());
}

int main(int argc, char *argv[])
{
    // The program can also be started as the helper that holds a lock for statusNotSaved. A result
    // of 0 or more is then its exit code, and a negative one means an ordinary test run. This
    // comes first so that the helper runs no tests.
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    // Must exist before the tests run, as waiting for signals and timers needs an event loop.
    QCoreApplication app(argc, argv);
    TestIntegrityVerifier test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_integrityverifier.moc"
