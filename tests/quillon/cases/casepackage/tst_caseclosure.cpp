/*
 * Closes cases through a real controller and compares the results on disk with what independent
 * tools such as 7-Zip, unzip, md5sum and openssl report. initTestCase starts the local services,
 * builds one data folder and fills it with a case for each scenario; the tests share that folder
 * and controller. Each test selects its case, clears the recorded window calls, calls closeCase
 * and then checks the calls, the files and the database row. Successful closures are taken apart
 * down to the inner archive, while refused and failed ones are compared with a snapshot taken
 * before.
 */
#include "cases/casefiles/casefileslock.h"
#include "controller/quilloncontroller.h"
#include "cases/tables/tablemodel.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "folderstate.h"
#include "lockholder.h"
#include "logcapture.h"
#include "recordingwindow.h"
#include "sqlite3program.h"
#include "tablerows.h"
#include "testfiles.h"
#include "finalizationservices.h"

#include "cases/caseimport/casepackageimport.h"
#include "controller/persistcasestate.h"

#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/timestampauthority.h"
#include "timestamping/timestamprequestoptions.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Each scenario has a case of its own, because closing changes a case for good and the tests share
// one data folder.
const QString ClosingCase = QStringLiteral("C-20240310-100000000UTC");
const QString HeldCase = QStringLiteral("C-20240311-100000000UTC");
const QString ClosedCase = QStringLiteral("C-20240312-100000000UTC");
const QString PackageBlockedCase = QStringLiteral("C-20240313-100000000UTC");
const QString HashListBlockedCase = QStringLiteral("C-20240314-100000000UTC");
const QString RoomCase = QStringLiteral("C-20240315-100000000UTC");
const QString OfflineCase = QStringLiteral("C-20240316-100000000UTC");
const QString NoAuthorityCase = QStringLiteral("C-20240317-100000000UTC");
// Acquisition ids are reused: First appears in several cases, where the case folder keeps them
// apart.
const QString First = QStringLiteral("A-20240310-110000000UTC");
const QString Second = QStringLiteral("A-20240310-120000000UTC");

// Returns standard output alone. The exit code is not looked at, so a program that fails to start
// gives an empty result and the caller's comparison fails.
QByteArray output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

} // namespace

// Closing cases through the real controller over a data folder of the
// test's own, with acquisitions packaged as the exit handling packages them
// and the time-stamp services of the test's own.
class TestCaseClosure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void closesCaseIntoPackage();
    void closesCaseWithoutOnlineServices_data();
    void closesCaseWithoutOnlineServices();
    void refusedClosures_data();
    void refusedClosures();
    void failedClosuresRollBack_data();
    void failedClosuresRollBack();
    void freeSpaceRule();

private:
    QuillonController *controller() const { return m_harness->controller(); }
    CaseDataFolder *folder() const { return m_harness->folder(); }
    void select(const QString &caseId, const QString &acquisitionId = QString());
    QString state(const QString &caseId) const;
    QObject *caseItem(const QString &caseId) const;

    QTemporaryDir m_work;
    FinalizationServices m_servers;
    RecordingWindow m_window;
    // Declared after the services and the window, so it is destroyed before them; cleanupTestCase
    // normally releases it earlier.
    std::unique_ptr<CaseManagerHarness> m_harness;
    QString m_tmpfs; // the user folder, on a small volume of the test's own
};

void TestCaseClosure::initTestCase()
{
    QVERIFY(m_servers.setUp());
    CaseManagerHarness::Options options;
    // The window enters its hooks into the options, so this has to come before the harness is
    // built from them.
    QVERIFY(m_window.install(options));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    // The free-space rule measures the case folder's volume.
    const QString userFolder = folder()->userFolder();
    QVERIFY(QDir().mkpath(userFolder));
    // Mounting needs rights the test may not have, and without them just freeSpaceRule is skipped.
    // It has to happen before any case is added, because a mount hides what the folder already
    // holds. With 1200 MiB the volume can offer the 1000 MiB that the rule asks for and still have
    // room for a filler file.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1200m", "tmpfs", userFolder}) == 0)
        m_tmpfs = userFolder;
    QVERIFY(folder()->addCase({RoomCase, "EXT", "Open", "room", {}}));
    QVERIFY(folder()->addCase({ClosingCase, "EXT", "Open", "closing", {}}));
    QVERIFY(folder()->addCase({HeldCase, "EXT", "Open", "held", {}}));
    // Closed from the start, for the row that tries to close a case a second time.
    QVERIFY(folder()->addCase({ClosedCase, "EXT", "Closed", "closed", {}}));
    QVERIFY(folder()->addAcquisition(ClosingCase, {First, "First", 0, 2, 1000}));
    QVERIFY(folder()->addAcquisition(ClosingCase, {Second, "Second", 0, 1, 1000}));
    QVERIFY(folder()->addAcquisition(HeldCase, {First, "Held", 0, 1, 1000}));
    for (const QString &id : {OfflineCase, NoAuthorityCase}) {
        QVERIFY(folder()->addCase({id, "EXT", "Open", "offline", {}}));
        QVERIFY(folder()->addAcquisition(id, {First, "Offline", 0, 1, 1000}));
    }
    for (const QString &id : {PackageBlockedCase, HashListBlockedCase}) {
        QVERIFY(folder()->addCase({id, "EXT", "Open", "failing", {}}));
        QVERIFY(folder()->addAcquisition(id, {First, "Failing", 0, 1, 1000}));
    }
    // A folder where the package or the hash list would go.
    QVERIFY(putFile(folder()->caseFolder(PackageBlockedCase) + ".zip/inside.txt", "kept"));
    // The same obstacle for the hash list, this time inside the case folder.
    QVERIFY(putFile(folder()->caseFolder(HashListBlockedCase) + "/" + HashListBlockedCase
                        + "-hashlist.txt/inside.txt",
                    "kept"));
    QVERIFY(m_harness->start());
    // The case report comes from the same service as the evidence reports.
    SystemVars::GetInstance()->caseReportCreation =
        m_servers.reports().url(QString::fromLatin1(FinalizationServices::ReportPath));
    // What acquisition packaging leaves that stays out of the inner archive.
    const QString first = folder()->caseFolder(ClosingCase) + "/" + First;
    QVERIFY(putFile(first + "/temp/domain/cache.bin", "domain cache"));
    QVERIFY(putFile(first + "/Evidences/E-20240310-110000000UTC-summary.json", "{}"));
    QVERIFY(putFile(first + "/Evidences/E-20240310-110000000UTC-summary.json.tsr", "reply"));
    // Lies in the case folder beside the acquisition's folder. The check of remaining files in
    // closesCaseIntoPackage has no pattern for it, so closing must remove it.
    QVERIFY(putFile(first + ".zip", "acquisition package"));
    // The counterpart to the entries above: an ordinary case file has to be in the inner archive
    // and also stay in the case folder.
    QVERIFY(putFile(folder()->caseFolder(ClosingCase) + "/files/note.txt", "case file"));
}

void TestCaseClosure::cleanupTestCase()
{
    // The harness goes first, since files it still holds open would keep the volume busy and make
    // umount fail.
    m_harness.reset();
    if (!m_tmpfs.isEmpty())
        QProcess::execute("umount", {m_tmpfs});
}

// The case is changed first, as the acquisition row is then looked up in the controller's
// acquisition model. Without an acquisition id the second step is left out.
void TestCaseClosure::select(const QString &caseId, const QString &acquisitionId)
{
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", caseId));
    if (!acquisitionId.isEmpty())
        controller()->acquisitionChanged(
            rowOf(controller()->acquisitionModel(), "uid", acquisitionId));
}

// Reads the database file and not the controller, so it shows what was really stored. The result
// looks like Closed|1710064800000 or Open|NULL. IFNULL is needed because joining text with NULL in
// SQLite gives NULL for the whole expression.
QString TestCaseClosure::state(const QString &caseId) const
{
    return sqlite3Value(folder()->caseFolder(caseId) + "/" + caseId + "-DB.sqlite",
                        QStringLiteral("SELECT Status || '|' || IFNULL(ClosureDate, 'NULL') FROM Cases;"));
}

// The counterpart to state(): the item that the running controller shows for the case, or nullptr
// if the model has no such row. The model keeps the item, so callers just read from it.
QObject *TestCaseClosure::caseItem(const QString &caseId) const
{
    const int row = rowOf(controller()->caseModel(), "internalId", caseId);
    return row < 0 ? nullptr : controller()->caseModel()->tableModel()->rows.at(row);
}

void TestCaseClosure::closesCaseIntoPackage()
{
    select(ClosingCase);
    QVERIFY(controller()->canCloseCase());
    const QString caseFolder = folder()->caseFolder(ClosingCase);
    const QString package = caseFolder + ".zip";
    // Drops the calls recorded so far, so that the list afterwards belongs to this closure alone.
    RecordingWindow::clear(*m_harness);
    // The checks follow without any waiting, so closeCase has to finish the closure before it
    // returns.
    controller()->closeCase(QStringLiteral("pw"), false);

    QCOMPARE(RecordingWindow::calls(*m_harness).filter("showMessage"), QStringList());
    QVERIFY(QFileInfo(package).isFile());
    QCOMPARE(sevenZip({"t", "-ppw", package}), 0);
    // The right password alone would prove little; the wrong one has to fail to show that the
    // package is encrypted.
    QVERIFY(sevenZip({"t", "-pwrong", package}) != 0);
    const QString out = m_work.filePath("out");
    // 7-Zip expects the folder directly after -o without a space, hence the joined argument.
    QCOMPARE(sevenZip({"x", "-ppw", "-o" + out, package}), 0);
    const QString id = ClosingCase;
    // entryList sorts by name, and the expected list follows that order:
    // -summary-json-timestamp.json precedes -summary.json because a hyphen sorts before a dot.
    QStringList entries = QDir(out).entryList(QDir::Files);
    QCOMPARE(entries, QStringList({id + "-archive.zip", id + "-report.json", id + "-report.pdf",
                                   id + "-summary-json-timestamp.json", id + "-summary.json",
                                   id + "-summary.json.tsq", id + "-summary.json.tsq_text",
                                   id + "-summary.json.tsr"}));
    QVERIFY(m_servers.verifiesTimestamp(out + "/" + id + "-summary.json",
                                        out + "/" + id + "-summary.json.tsr"));

    const QString inner = out + "/" + id + "-archive.zip";
    // An empty -p gives 7-Zip an empty password and keeps it from asking for one. The test passes
    // because the password protects the package and not the archive inside it.
    QCOMPARE(sevenZip({"t", "-p", inner}), 0);
    // With -Z1 unzip prints one bare entry name per line, which makes the output easy to split.
    const QStringList innerNames = QString::fromUtf8(output("unzip", {"-Z1", inner})).split('\n');
    QVERIFY(innerNames.contains(id + "-hashlist.txt"));
    QVERIFY(innerNames.contains(id + "-DB.sqlite"));
    QVERIFY(innerNames.contains("files/note.txt"));
    QCOMPARE(innerNames.filter("temp/domain"), QStringList());
    // Matches evidence summaries and time-stamp files such as
    // Evidences/E-20240310-110000000UTC-summary.json.tsr. initTestCase put some of them on disk,
    // so an empty result means they were left out and not that there were none.
    QCOMPARE(innerNames.filter(QRegularExpression("Evidences/.*(-summary\\.json|\\.tsr|\\.tsq)$")),
             QStringList());

    const QStringList comment = QString::fromUtf8(output("unzip", {"-z", package})).split('\n');
    const QString closure = state(ClosingCase);
    QVERIFY2(closure.startsWith("Closed|"), qPrintable(closure));
    // The stored date is in milliseconds since 1970: Closed|1710064800000 yields 1710064800000,
    // which reads 2024-03-10T10:00:00.000Z in UTC.
    const QString closureDate = QDateTime::fromMSecsSinceEpoch(closure.section('|', 1).toLongLong(),
                                                               Qt::UTC)
                                    .toString(Qt::ISODateWithMs);
    QCOMPARE(comment.mid(1, 12),
             QStringList({"Sablonet Version: " + controller()->session()->version(),
                          "Case id: " + id,
                          comment.value(3),
                          "Case closure date: " + closureDate,
                          "Payload name: " + id + "-archive.zip",
                          "Payload size: " + QString::number(QFileInfo(inner).size()),
                          "Hash algorithm: SHA-256",
                          "Hash value: " + sha256sum(inner),
                          "Payload sha256: " + sha256sum(inner),
                          "Acquisitions count: 2",
                          // Evidence counts by package; these acquisitions hold none yet.
                          "Evidence count: 0",
                          QString()}));
    QVERIFY(comment.value(3).startsWith("Case creation date: 20"));
    // The inner archive's digests are taken while it is written: the summary
    // must carry what the digest tools read from the archive itself.
    QFile summaryFile(out + "/" + id + "-summary.json");
    QVERIFY(summaryFile.open(QIODevice::ReadOnly));
    const QJsonObject record =
        QJsonDocument::fromJson(summaryFile.readAll()).object().value("File information").toObject();
    QCOMPARE(record.value("MD5 HASH").toString(), toolDigest("md5sum", {}, inner));
    QCOMPARE(record.value("SHA2_256 HASH").toString(), sha256sum(inner));
    // With -r openssl prints the digest before the file name, as md5sum and sha256sum do.
    QCOMPARE(record.value("SHA3_256 HASH").toString(),
             toolDigest("openssl", {"dgst", "-sha3-256", "-r"}, inner));

    // The keys are paths relative to the case folder, which the patterns below rely on.
    const QMap<QString, QByteArray> left = filesBelow(caseFolder);
    QVERIFY(QFileInfo(caseFolder + "/" + First + "/Evidences").isDir()); // folders stay
    // Evidence time stamps stay too: the inner archive leaves them out.
    const QRegularExpression evidenceStamp(QStringLiteral("/Evidences/.*\\.(tsq|tsq_text|tsr)$"));
    // Whatever is still there has to match one of these patterns. The hash list matches none of
    // them, so it may remain in the package but not in the folder.
    for (const QString &path : left.keys()) {
        QVERIFY2(path.startsWith("files/") || path.endsWith("-summary.json")
                     || path.endsWith("-summary-json-timestamp.json") || path.endsWith("-DB.sqlite")
                     || evidenceStamp.match(path).hasMatch(),
                 qPrintable(path));
    }
    // The loop above tolerates evidence stamps but would not notice if they were all gone, so at
    // least one is demanded here.
    QVERIFY(std::any_of(left.keyBegin(), left.keyEnd(), [&evidenceStamp](const QString &path) {
        return evidenceStamp.match(path).hasMatch();
    }));
    QVERIFY(left.contains("files/note.txt"));
    // The summary stays beside the case folder, whereas the report is now found in the package
    // alone.
    QVERIFY(QFileInfo::exists(caseFolder + "-summary.json"));
    QVERIFY(!QFileInfo::exists(caseFolder + "-report.pdf"));
    QVERIFY(!controller()->canCloseCase());
}

// Offline: no report service and a time-stamp authority that cannot be
// reached. The case is sealed without both, the package says so, passes the
// archive test and imports into another data folder; nothing of the
// skipped steps is left beside the case folder.
void TestCaseClosure::closesCaseWithoutOnlineServices_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("authority");
    QTest::addColumn<QString>("timestampNote");
    // The address is on this machine, so the failing request does not depend on an outside
    // network.
    QTest::newRow("authority unreachable")
        << OfflineCase
        << QStringLiteral("http://127.0.0.1:%1/tsa").arg(LocalHttpServer::unusedPort())
        << "the time-stamp authority gave no valid time-stamp";
    // An empty authority stands for none configured. It is told apart from an unreachable one both
    // in the package comment and in the summary.
    QTest::newRow("no authority configured")
        << NoAuthorityCase << QString() << "no authority configured";
}

void TestCaseClosure::closesCaseWithoutOnlineServices()
{
    QFETCH(QString, caseId);
    QFETCH(QString, authority);
    QFETCH(QString, timestampNote);
    select(caseId);
    QVERIFY(controller()->canCloseCase());
    const QString caseFolder = folder()->caseFolder(caseId);
    const QString package = caseFolder + ".zip";
    // Both settings are global and shared by the other tests. They are put back straight after
    // closeCase and before the first check, because a failing check returns from the function and
    // would leave them changed.
    const QString service = SystemVars::GetInstance()->caseReportCreation;
    const QString builtIn = TimestampRequestOptions::DefaultUrl;
    SystemVars::GetInstance()->caseReportCreation.clear();
    TimestampRequestOptions::DefaultUrl = authority;
    RecordingWindow::clear(*m_harness);
    controller()->closeCase(QStringLiteral("pw"), false);
    SystemVars::GetInstance()->caseReportCreation = service;
    TimestampRequestOptions::DefaultUrl = builtIn;

    QCOMPARE(RecordingWindow::calls(*m_harness).filter("showMessage"), QStringList());
    QVERIFY2(state(caseId).startsWith("Closed|"), qPrintable(state(caseId)));
    // Tests the package with unzip as well, so that it is not readable by 7-Zip alone.
    QCOMPARE(QProcess::execute("unzip", {"-tqq", "-P", "pw", package}), 0);
    const QString out = m_work.filePath(caseId);
    QCOMPARE(sevenZip({"x", "-ppw", "-o" + out, package}), 0);
    const QString id = caseId;
    // Three entries instead of the eight of an online closure: the two report files and the three
    // time-stamp files must be absent, not present and empty.
    QCOMPARE(QDir(out).entryList(QDir::Files),
             QStringList({id + "-archive.zip", id + "-summary-json-timestamp.json",
                          id + "-summary.json"}));
    const QStringList comment = QString::fromUtf8(output("unzip", {"-z", package})).split('\n');
    // Each skipped step leaves a line of its own in the package comment, so both notes are
    // expected together.
    QVERIFY(comment.contains("Note: Case report not made: no report service configured"));
    QVERIFY(comment.contains("Note: Case summary not time-stamped: " + timestampNote));
    // Verification tells a case sealed with no authority by the summary's note.
    const QJsonObject summary =
        QJsonDocument::fromJson(readFile(out + '/' + id + "-summary.json")).object();
    // A key that is absent reads as an empty string, so in the unreachable row the summary must
    // not carry this note.
    QCOMPARE(summary.value(TimestampAuthority::SummaryNoteKey).toString(),
             authority.isEmpty() ? QString("not time-stamped: no authority configured")
                                 : QString());

    // No filter is given, so folders are listed too and the case folder itself is the first of the
    // four entries. Any leftover of a report or time-stamp request would begin with the case id
    // and show up here.
    QStringList beside = QDir(QFileInfo(caseFolder).path()).entryList({id + "*"});
    beside.sort();
    QCOMPARE(beside, QStringList({id, id + "-summary-json-timestamp.json", id + "-summary.json",
                                  id + ".zip"}));

    // A second, empty data folder, so the import cannot lean on anything the closure left in the
    // first one.
    QTemporaryDir second;
    QVERIFY(second.isValid());
    const QString userFolder = second.filePath("user");
    QVERIFY(QDir().mkpath(userFolder));
    const CasePackageImport import(package, userFolder, second.filePath("Temp"));
    import.prepareTempFolder();
    QCOMPARE(import.extract(QStringLiteral("pw"), {}), CasePackageImport::Extraction::Extracted);
    const auto persist = [](const QString &database, const QString &caseId, QString *error) {
        return persistCaseState(database, caseId, QStringLiteral("Closed"), std::nullopt, error);
    };
    const CasePackageImport::Outcome imported = import.run(QStringLiteral("pw"), {}, persist);
    QVERIFY2(imported.imported, qPrintable(imported.error));
    // A package without a report still counts as intact, because its summary does not name one.
    QVERIFY(imported.hashesIntact);
    QVERIFY(QFileInfo(userFolder + "/" + id + "/" + id + "-DB.sqlite").isFile());
}

void TestCaseClosure::refusedClosures_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("message");
    QTest::newRow("case-files lock held")
        << HeldCase
        << "showMessage: PLEASE WAIT: Another case file operation is in progress. The case has not "
           "been closed.";
    // An empty message means that nothing is shown; the test then expects closeSpinner as the sole
    // call.
    QTest::newRow("already closed") << ClosedCase << QString();
}

void TestCaseClosure::refusedClosures()
{
    QFETCH(QString, caseId);
    QFETCH(QString, message);
    select(caseId);
    const QString caseFolder = folder()->caseFolder(caseId);
    // Declared at function level so that the lock is held until after closeCase and the second
    // snapshot.
    LockHolder holder;
    if (caseId == HeldCase)
        QVERIFY(holder.hold(CaseFilesLock::pathFor(caseFolder)));
    // The lock file lies beside the case folder and can be created by the attempt itself, so it is
    // taken out of both snapshots before they are compared.
    const QString lockName = QFileInfo(CaseFilesLock::pathFor(caseFolder)).fileName();
    QMap<QString, QByteArray> before = filesBelow(QFileInfo(caseFolder).path());
    before.remove(lockName);
    const QString stateBefore = state(caseId);
    RecordingWindow::clear(*m_harness);
    controller()->closeCase(QStringLiteral("pw"), false);
    // The spinner is closed on a refusal too, and before the message appears; otherwise the window
    // would be left waiting.
    QStringList expected{"closeSpinner"};
    if (!message.isEmpty())
        expected << message;
    QCOMPARE(RecordingWindow::calls(*m_harness), expected);
    QMap<QString, QByteArray> after = filesBelow(QFileInfo(caseFolder).path());
    after.remove(lockName);
    QCOMPARE(after, before);
    QCOMPARE(state(caseId), stateBefore);
}

void TestCaseClosure::failedClosuresRollBack_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("status");
    QTest::newRow("package name taken by a folder")
        << PackageBlockedCase << "Case package creation failed. Source files were preserved.";
    QTest::newRow("hash list cannot be written")
        << HashListBlockedCase << "Case hash list creation failed. Original files were preserved.";
}

void TestCaseClosure::failedClosuresRollBack()
{
    QFETCH(QString, caseId);
    QFETCH(QString, status);
    select(caseId);
    QVERIFY(controller()->canCloseCase());
    const QString userFolder = QFileInfo(folder()->caseFolder(caseId)).path();
    // Covers the whole user folder and not just the case, because the package and its companions
    // are made beside the case folder.
    const QMap<QString, QByteArray> before = filesBelow(userFolder);
    const QString stateBefore = state(caseId);
    RecordingWindow::clear(*m_harness);
    controller()->closeCase(QStringLiteral("pw"), false);
    // Polls while events are processed, so a status that is set after closeCase has returned still
    // counts.
    QTRY_COMPARE(controller()->status(), status);
    QCOMPARE(RecordingWindow::calls(*m_harness),
             QStringList({"closeSpinner",
                          "showMessage: CASE NOT CLOSED: " + status
                              + "\nThe case is still open; the log names the file concerned."}));
    const QMap<QString, QByteArray> after = filesBelow(userFolder);
    // Nothing of the stopped seal is left beside the case folder (the hash
    // list inside it is written again by the next attempt).
    QStringList added = after.keys().filter(QRegularExpression(QStringLiteral("^[^/]+$")));
    // What remains after removing the earlier names was added by the failed attempt.
    for (const QString &name : before.keys())
        added.removeAll(name);
    QVERIFY2(added.isEmpty(), qPrintable(added.join(' ')));
    // A file that has disappeared reads as empty bytes here, so the loss of any file with content
    // is caught as well as a change to it.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!it.key().endsWith("-DB.sqlite")) // written twice; its row is read below
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    }
    // Asks for a file, since one of the rows has a folder of exactly this name that must survive.
    QVERIFY(!QFileInfo(folder()->caseFolder(caseId) + ".zip").isFile());
    // The controller's own view has to go back to Open along with the database, and closing must
    // be possible again.
    QCOMPARE(caseItem(caseId)->property("state").toString(), QStringLiteral("Open"));
    QVERIFY(controller()->canCloseCase());
    // Compares the status alone first, so that a failure tells a wrong status from a wrong closure
    // date. The next line then covers both.
    QCOMPARE(state(caseId).section('|', 0, 0), stateBefore.section('|', 0, 0));
    QCOMPARE(state(caseId), stateBefore);
}

// The case folder's size in MiB plus 1000 MiB must be free on its volume:
// one MiB less refuses before anything is written, exactly that goes on.
void TestCaseClosure::freeSpaceRule()
{
    if (m_tmpfs.isEmpty())
        QSKIP("mounting a tmpfs is not allowed here");
    select(RoomCase);
    const QString caseFolder = folder()->caseFolder(RoomCase);
    constexpr qint64 MiB = 1048576;
    qint64 size = 0;
    for (const QByteArray &bytes : filesBelow(caseFolder))
        size += bytes.size();
    // The division drops the fraction: a folder of 5,500,000 bytes counts as 5 MiB and needs 1005
    // MiB, which is 1,053,818,880 bytes.
    const qint64 required = (size / MiB + 1000) * MiB;
    const QString filler = m_tmpfs + "/filler.bin";
    // The case-files lock beside the case folder takes one block before the check.
    const qint64 lockBlock = QStorageInfo(m_tmpfs).blockSize();
    // Fills the volume until exactly the given number of bytes is free. The old filler goes first,
    // as its space would otherwise be missing from the measurement. With 1200 MiB available and
    // 1000 wanted, the filler takes 200 MiB. The space is measured again afterwards, so a filler
    // that came out larger than planned returns false instead of shifting the limit.
    const auto leaveFree = [&](qint64 bytes) {
        QFile::remove(filler);
        const qint64 available = QStorageInfo(m_tmpfs).bytesAvailable();
        return QProcess::execute("fallocate", {"-l", QString::number(available - bytes), filler})
               == 0 && QStorageInfo(m_tmpfs).bytesAvailable() == bytes;
    };
    // Once the lock file has taken its block, exactly one MiB too little is left.
    QVERIFY(leaveFree(required - MiB + lockBlock));
    const QMap<QString, QByteArray> before = filesBelow(caseFolder);
    RecordingWindow::clear(*m_harness);
    controller()->closeCase(QStringLiteral("pw"), false);
    // The message gives the required amount in whole MiB, so a case folder smaller than 1 MiB asks
    // for 1000.
    QCOMPARE(RecordingWindow::calls(*m_harness),
             QStringList({"closeSpinner",
                          QString("showMessage: NOT ENOUGH SPACE: You need at least %1 MB free "
                                  "space on you drive")
                              .arg(required / MiB)}));
    QCOMPARE(filesBelow(caseFolder), before);
    QVERIFY(state(RoomCase).startsWith("Open|"));

    // Now exactly the required amount is free after the lock file is made, which has to be enough.
    QVERIFY(leaveFree(required + lockBlock));
    RecordingWindow::clear(*m_harness);
    controller()->closeCase(QStringLiteral("pw"), false);
    // Removed before the checks, because a failing check would return early and leave the volume
    // full.
    QFile::remove(filler);
    QCOMPARE(RecordingWindow::calls(*m_harness).filter("NOT ENOUGH SPACE"), QStringList());
    QVERIFY(state(RoomCase).startsWith("Closed|"));
    QVERIFY(QFileInfo(caseFolder + ".zip").isFile());
}

// The executable also serves as the lock holder for refusedClosures, so that role is tried first.
// A result of zero or more is the holder's exit code and ends the process; a negative one means an
// ordinary test run, which then needs a QApplication.
int main(int argc, char *argv[])
{
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    QApplication app(argc, argv);
    TestCaseClosure test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_caseclosure.moc"
