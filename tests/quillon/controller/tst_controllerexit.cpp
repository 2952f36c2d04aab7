#include "controller/quilloncontroller.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "casemanagerpackaging.h"
#include "exithandlingprobe.h"
#include "leadersession.h"
#include "logcapture.h"
#include "recordingwindow.h"
#include "sqlite3program.h"
#include "tablerows.h"
#include "testfiles.h"
#include "timestampservers.h"
#include "treedigests.h"
#include "xvfbtestmain.h"

#include "database/case.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "platform/settings/configuration.h"
#include "timestamping/timestampauthority.h"
#include "timestamping/timestamprequestoptions.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20261230-090000000UTC");
const QString PackagingErrors = QStringLiteral("acquisition-packaging-errors.json");

// How the browser left the acquisition folder.
enum class Leftover {
    Complete,          // the database, every package, plain domain data
    PackagesMissing,   // the first package absent, the second empty
    LinkInDomain,      // domain data holding a link to a folder outside
    ArchiveUnwritable, // a folder where the archive goes
    PackageUnrecorded, // packages whose records the browser did not write
    MetadataUnwritten, // no metadata row to write into
};

// Every entry of before is still in after, unchanged; the entries below the
// skipped prefix (data meant to go) are not compared.
QStringList changedSources(const QMap<QString, QString> &before,
                           const QMap<QString, QString> &after, const QString &skipped)
{
    QStringList changed;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if ((skipped.isEmpty() || !it.key().startsWith(skipped))
            && after.value(it.key()) != it.value())
            changed << it.key();
    return changed;
}

// The issues of the packaging report the archive holds; none without one.
QJsonArray packagingIssues(const QString &archive, const QString &into)
{
    if (sevenZip({"x", "-o" + into, archive, PackagingErrors}) != 0)
        return {};
    return QJsonDocument::fromJson(readFile(into + '/' + PackagingErrors))
        .object()
        .value("issues")
        .toArray();
}

} // namespace

Q_DECLARE_METATYPE(Leftover)

// The controller taking an acquisition back when its browser ends, over
// acquisition folders of the test's own made as the browser leaves them, in
// one case of a data folder; its window records what it is asked to show.
// Time stamps come from the test's own authority. Every failure path keeps
// each source file as it was.
class TestControllerExit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void exitWithoutDatabase_data();
    void exitWithoutDatabase();
    void recordersLeftInSessionEnd_data();
    void recordersLeftInSessionEnd();
    void processError_data();
    void processError();
    void reviewEnd();
    void packaged_data();
    void packaged();
    void captureThatWroteNothingIsTold();
    void failureKeepsSources_data();
    void failureKeepsSources();
    void stampedByTheNamedAuthorityOnly_data();
    void stampedByTheNamedAuthorityOnly();

private:
    struct Laid
    {
        QString id;
        QString folder;
        QString archive;
        // Relative to the folder.
        QString database;
        QMap<QString, QString> before;
    };

    QuillonController *controller() const { return m_harness->controller(); }
    QStringList windowCalls() const;
    // A new acquisition folder below the case; its id.
    QString addAcquisition(const QString &name, bool withDatabase, bool packaged = true);
    QString acquisitionFolder(const QString &id) const;
    QStringList evidenceIds(const QString &acquisitionId) const;
    // The acquisition object as the form made it and the launch ran it, then
    // the browser's end.
    Acquisition *finish(const QString &id, const QString &name, bool readyAccepted, int exitCode,
                        QProcess::ExitStatus status, qint64 browserSession = 0);
    QStringList listedIds() const;
    void reviewPackage(const QString &id, const QString &archive);
    Laid lay(Leftover leftover);
    // The browser's end after READY; each stage the spinner showed, and
    // whether every one was set on the GUI thread.
    Acquisition *finishRecordingStages(const QString &id, QProcess::ExitStatus status,
                                       QStringList *stages, bool *onGuiThread);

    QTemporaryDir m_work;
    RecordingWindow m_window;
    TimestampServers m_timestamps;
    // A folder beside the data folder that a link in the domain data reaches.
    QTemporaryDir m_outside;
    QMap<QString, QString> m_outsideBefore;
    std::unique_ptr<CaseManagerHarness> m_harness;
    int m_acquisitions = 0;
};

void TestControllerExit::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(m_timestamps.setUp(m_work.path()));
    QVERIFY(putFile(m_outside.filePath("keep.txt"), "not the acquisition's"));
    m_outsideBefore = treeDigests(m_outside.path());
    CaseManagerHarness::Options options;
    QVERIFY(m_window.install(options));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT-9", "Open", "exits", {}}));
    QVERIFY(m_harness->start());
    QVERIFY(m_harness->mainWindow());
    // Selected before any launch, as the form needs a case.
    controller()->setSelectedCaseRow(0);
    controller()->caseChanged(0);
    QVERIFY(controller()->selectedCase());
}

void TestControllerExit::init()
{
    RecordingWindow::clear(*m_harness);
    // As the acquisition form leaves it when it starts the browser.
    controller()->setStatus(QStringLiteral("Taking Acquisition"));
}

void TestControllerExit::cleanupTestCase()
{
    m_harness.reset();
}

QStringList TestControllerExit::windowCalls() const
{
    return RecordingWindow::calls(*m_harness);
}

QString TestControllerExit::acquisitionFolder(const QString &id) const
{
    return m_harness->folder()->caseFolder(CaseId) + '/' + id;
}

// Ids a minute apart, all after the case's.
QString TestControllerExit::addAcquisition(const QString &name, bool withDatabase, bool packaged)
{
    const QString id = QStringLiteral("A-20261230-1") + QString::number(10 + ++m_acquisitions)
                       + QStringLiteral("000000UTC");
    const bool made =
        withDatabase
            ? m_harness->folder()->addAcquisition(CaseId, {id, name, 0, 2, 60000, packaged})
            : putFile(acquisitionFolder(id) + "/Evidences/shot-0.png", "image 0");
    if (!made)
        QTest::qFail("the acquisition folder could not be made", __FILE__, __LINE__);
    return id;
}

// As the data folder's writer names them.
QStringList TestControllerExit::evidenceIds(const QString &acquisitionId) const
{
    const QString stem = QStringLiteral("E-") + acquisitionId.mid(2, 15);
    return {stem + QStringLiteral("000UTC"), stem + QStringLiteral("001UTC")};
}

Acquisition *TestControllerExit::finish(const QString &id, const QString &name, bool readyAccepted,
                                        int exitCode, QProcess::ExitStatus status,
                                        qint64 browserSession)
{
    auto *acquisition = new Acquisition(controller());
    acquisition->setUid(id);
    acquisition->setName(name);
    acquisition->setType(0);
    // The folders hold no traffic capture: none was asked for.
    acquisition->setDoNetworkTraffic(false);
    ExitHandlingProbe::launched(*controller(), acquisition, readyAccepted, browserSession);
    controller()->BrowserFinished(exitCode, status);
    return acquisition;
}

QStringList TestControllerExit::listedIds() const
{
    QStringList ids;
    for (QObject *row : std::as_const(controller()->acquisitionModel()->tableModel()->rows))
        ids << qobject_cast<Acquisition *>(row)->uid();
    return ids;
}

// A browser that ends without a database: a cancelled start-up leaves
// nothing behind; any other end lists what is there as corrupted.
void TestControllerExit::exitWithoutDatabase_data()
{
    QTest::addColumn<bool>("readyAccepted");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QProcess::ExitStatus>("status");
    QTest::addColumn<bool>("listed");
    QTest::newRow("78 before READY: cancelled") << false << 78 << QProcess::NormalExit << false;
    QTest::newRow("78 after READY") << true << 78 << QProcess::NormalExit << true;
    QTest::newRow("78 with a crash") << false << 78 << QProcess::CrashExit << true;
    QTest::newRow("1 before READY") << false << 1 << QProcess::NormalExit << true;
    QTest::newRow("0 after READY") << true << 0 << QProcess::NormalExit << true;
}

void TestControllerExit::exitWithoutDatabase()
{
    QFETCH(bool, readyAccepted);
    QFETCH(int, exitCode);
    QFETCH(QProcess::ExitStatus, status);
    QFETCH(bool, listed);
    const QString id = addAcquisition(QString(), false);
    const QString folder = acquisitionFolder(id);
    const QMap<QString, QString> before = treeDigests(folder);
    const QStringList listedBefore = listedIds();

    Acquisition *acquisition =
        finish(id, QStringLiteral("  Shop page "), readyAccepted, exitCode, status);

    QCOMPARE(treeDigests(folder), before);
    QVERIFY(!QFileInfo::exists(folder + '/' + id + Storage::dbSuffix));
    if (!listed) {
        QCOMPARE(windowCalls(), QStringList{"closeSpinner"});
        QCOMPARE(controller()->status(), QStringLiteral("Acquisition cancelled"));
        QCOMPARE(listedIds(), listedBefore);
        return;
    }
    QCOMPARE(windowCalls(),
             (QStringList{
                 "closeSpinner",
                 "showMessage: ACQUISITION RECOVERY REQUIRED: The acquisition database is "
                 "missing. Original files were preserved, and the acquisition remains "
                 "listed as corrupted so it can be recovered or removed explicitly."}));
    QVERIFY(acquisition->corrupted());
    QCOMPARE(acquisition->name(), QStringLiteral("Corrupted Shop page"));
    QVERIFY(acquisition->version().isEmpty());
    QCOMPARE(listedIds().count(id), 1);
    QVERIFY(controller()->selectedCase()->acquisitions().contains(acquisition));
}

// Whichever way the launch ends, the recorders its session left end with it:
// the build's own, which lie in the program folder (the working directory).
void TestControllerExit::recordersLeftInSessionEnd_data()
{
    QTest::addColumn<bool>("readyAccepted");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("cancelled start-up") << false << 78;
    QTest::newRow("acquisition end") << true << 0;
}

void TestControllerExit::recordersLeftInSessionEnd()
{
    QFETCH(bool, readyAccepted);
    QFETCH(int, exitCode);
    const QString recorder = QDir::current().filePath("sablonet-recorder");
    const QString foreign = m_work.filePath("elsewhere/sablonet-recorder");
    if (!QFileInfo::exists(recorder))
        QVERIFY(LeaderSession::copyProgram(recorder) && LeaderSession::copyProgram(foreign));
    QTemporaryDir ids;
    LeaderSession browser(ids.path(), {recorder, foreign});
    QVERIFY(browser.started());
    QTRY_VERIFY_WITH_TIMEOUT(browser.allRunning(), 10000);

    finish(addAcquisition(QString(), false), QStringLiteral("Recorded"), readyAccepted, exitCode,
           QProcess::NormalExit, browser.id());

    QTRY_VERIFY(!LeaderSession::running(browser.pid(0)));
    QVERIFY(LeaderSession::running(browser.pid(1)));
}

// Lays the acquisition folder as the browser left it.
TestControllerExit::Laid TestControllerExit::lay(Leftover leftover)
{
    Laid laid;
    laid.id =
        addAcquisition(QStringLiteral("Shop page"), true, leftover != Leftover::PackageUnrecorded);
    laid.folder = acquisitionFolder(laid.id);
    laid.archive = m_harness->folder()->caseFolder(CaseId) + '/' + laid.id
                   + Storage::archiveSuffix;
    laid.database = laid.id + Storage::dbSuffix;
    const QString evidences = laid.folder + "/Evidences/";
    const QStringList packages = evidenceIds(laid.id);
    bool made = putFile(laid.folder + "/temp/domain/site.example/whois.json", "{}");
    if (leftover == Leftover::PackageUnrecorded)
        for (const QString &package : packages)
            made = made && writeFile(evidences + package + ".zip", "a package");
    switch (leftover) {
    case Leftover::Complete:
        break;
    case Leftover::PackagesMissing:
        made = made && QFile::remove(evidences + packages[0] + ".zip")
               && writeFile(evidences + packages[1] + ".zip", QByteArray());
        break;
    case Leftover::LinkInDomain:
        made = made && QFile::link(m_outside.path(), laid.folder + "/temp/domain/site.example/up");
        break;
    case Leftover::ArchiveUnwritable:
        made = made && QDir().mkpath(laid.archive + "/held");
        break;
    case Leftover::PackageUnrecorded:
        break;
    case Leftover::MetadataUnwritten: {
        bool ok = false;
        runSqlite3(laid.folder + '/' + laid.database, "DELETE FROM AcquisitionMeta;", &ok, false);
        made = made && ok;
        break;
    }
    }
    if (!made)
        QTest::qFail("the leftover could not be laid", __FILE__, __LINE__);
    laid.before = treeDigests(laid.folder);
    return laid;
}

Acquisition *TestControllerExit::finishRecordingStages(const QString &id,
                                                       QProcess::ExitStatus status,
                                                       QStringList *stages, bool *onGuiThread)
{
    *onGuiThread = true;
    QObject recorder;
    connect(controller(), &QuillonController::statusChanged, &recorder, [=] {
        const QString text = controller()->status();
        const QString first = text.section('\n', 0, 0);
        const QString stage =
            first == "Creating File Hashes" || first == "Creating Archive" ? first : text;
        if (stages->isEmpty() || stages->constLast() != stage)
            *stages << stage;
        *onGuiThread = *onGuiThread && QThread::currentThread() == qApp->thread();
    });
    return finish(id, QStringLiteral("Shop page"), true, 0, status);
}

// Packaged, with or without warnings: archived, finalised, listed and
// selected, then offered for review. With issues the sources stay.
// A browser that could not start before its READY leaves no acquisition;
// other process errors are only logged, as the end follows with finished.
void TestControllerExit::processError_data()
{
    QTest::addColumn<QProcess::ProcessError>("error");
    QTest::addColumn<bool>("readyAccepted");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("failed to start")
        << QProcess::FailedToStart << false << QStringList{"closeSpinner"};
    QTest::newRow("crashed") << QProcess::Crashed << true << QStringList();
    QTest::newRow("failed to start after READY")
        << QProcess::FailedToStart << true << QStringList();
}

void TestControllerExit::processError()
{
    QFETCH(QProcess::ProcessError, error);
    QFETCH(bool, readyAccepted);
    QFETCH(QStringList, calls);
    const QString id = addAcquisition(QString(), false);
    const QMap<QString, QString> before = treeDigests(acquisitionFolder(id));
    auto *acquisition = new Acquisition(controller());
    acquisition->setUid(id);
    ExitHandlingProbe::launched(*controller(), acquisition, readyAccepted);

    controller()->BrowserError(error);

    QCOMPARE(windowCalls(), calls);
    QCOMPARE(controller()->status(), calls.isEmpty() ? QStringLiteral("Taking Acquisition")
                                                     : QStringLiteral("Acquisition cancelled"));
    QCOMPARE(treeDigests(acquisitionFolder(id)), before);
    QVERIFY(!listedIds().contains(id));
    QVERIFY(!acquisition->corrupted());
}

// A review's end packages nothing: its cleanup runs, the spinner closes, its
// audit line says it was a review. Without an archive the folder counts as
// packaged with issues, so the cleanup keeps all of it.
void TestControllerExit::reviewEnd()
{
    const QString id = addAcquisition(QString(), false);
    const QMap<QString, QString> before = treeDigests(acquisitionFolder(id));
    auto *acquisition = new Acquisition(controller());
    acquisition->setUid(id);
    ExitHandlingProbe::launched(*controller(), acquisition, true, 0, true);
    m_harness->session()->setAcquisitionId(id);
    LogCapture log;

    controller()->BrowserFinished(0, QProcess::NormalExit);

    QCOMPARE(windowCalls(), QStringList{"closeSpinner"});
    QVERIFY(controller()->reviewCleanupInProgress());
    const QList<QJsonObject> audits = auditRecords(log.messages(), "browser_finished");
    QCOMPARE(audits.size(), 1);
    QCOMPARE(audits[0].value("review").toBool(), true);
    QCOMPARE(audits[0].value("acquisitionId").toString(), id);
    QCOMPARE(audits[0].value("caseId").toString(), CaseId);
    QCOMPARE(audits[0].value("exitCode").toInt(), 0);
    QCOMPARE(audits[0].value("exitStatus").toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->reviewCleanupInProgress(), 30000);
    QCOMPARE(windowCalls(), QStringList{"closeSpinner"});
    QCOMPARE(treeDigests(acquisitionFolder(id)), before);
    QVERIFY(!listedIds().contains(id));
}

void TestControllerExit::packaged_data()
{
    QTest::addColumn<Leftover>("leftover");
    QTest::addColumn<QProcess::ExitStatus>("status");
    // The issues of the report inside the archive, as "action file name".
    QTest::addColumn<QStringList>("issues");
    // Texts the warnings popup holds; none: no popup.
    QTest::addColumn<QStringList>("warnings");
    const QString packagingReport = "Packaging error report inside the archive:\n"
                                    + PackagingErrors;
    QTest::newRow("complete") << Leftover::Complete << QProcess::NormalExit << QStringList()
                              << QStringList();
    QTest::newRow("complete, browser crashed")
        << Leftover::Complete << QProcess::CrashExit << QStringList() << QStringList();
    QTest::newRow("packages missing")
        << Leftover::PackagesMissing << QProcess::NormalExit
        << QStringList{"missing-package FIRST.zip", "missing-package SECOND.zip"}
        << QStringList{packagingReport};
    QTest::newRow("link in domain data")
        << Leftover::LinkInDomain << QProcess::NormalExit
        << QStringList{"excluded-cache-retained domain"}
        << QStringList{
               packagingReport,
               "Temporary domain data could not be removed, but the acquisition was "
               "archived successfully.",
               "Refusing to remove linked cache entry: FOLDER/temp/domain/site.example/up"};
}

void TestControllerExit::packaged()
{
    QFETCH(Leftover, leftover);
    QFETCH(QProcess::ExitStatus, status);
    QFETCH(QStringList, issues);
    QFETCH(QStringList, warnings);
    const Laid laid = lay(leftover);
    const QStringList packages = evidenceIds(laid.id);
    QStringList stages;
    bool onGuiThread = false;

    Acquisition *acquisition = finishRecordingStages(laid.id, status, &stages, &onGuiThread);

    QCOMPARE(treeDigests(m_outside.path()), m_outsideBefore);
    QCOMPARE(stages, (QStringList{"Creating Forensic\nAcquisition Package",
                                  "Removing Temporary Domain Data", "Creating File Hashes",
                                  "Creating Archive", "Creating Report"}));
    QVERIFY(onGuiThread);
    const QStringList calls = windowCalls();
    QVERIFY2(!acquisition->corrupted(), qPrintable(calls.join('\n')));
    QCOMPARE(calls.constFirst(), QStringLiteral("closeSpinner"));
    QCOMPARE(calls.constLast(), QStringLiteral("showReview: %1 %2").arg(CaseId, laid.id));
    QCOMPARE(calls.size(), warnings.isEmpty() ? 2 : 3);
    const QString popup = warnings.isEmpty() ? QString() : calls.at(1);
    QVERIFY2(warnings.isEmpty()
                 || popup.startsWith("warnings: ACQUISITION COMPLETED WITH WARNINGS: Acquisition: "
                                     + laid.id + "\n\nSaved archive:\n" + laid.archive),
             qPrintable(popup));
    for (const QString &warning : std::as_const(warnings))
        QVERIFY2(popup.contains(QString(warning).replace("FOLDER", laid.folder)),
                 qPrintable(popup));
    QCOMPARE(listedIds().count(laid.id), 1);
    QCOMPARE(controller()->selectedAcquisition(), acquisition);
    QCOMPARE(controller()->selectedAcqRow(), int(listedIds().indexOf(laid.id)));
    QCOMPARE(acquisition->version(), m_harness->session()->version());
    QCOMPARE(sqlite3Value(laid.folder + '/' + laid.database,
                          "SELECT ChromiumNetLogIncomplete FROM AcquisitionMeta"),
             status == QProcess::CrashExit ? QStringLiteral("1") : QStringLiteral("0"));
    reviewPackage(laid.id, laid.archive);
    QStringList recorded;
    for (const QJsonValue &issue :
         packagingIssues(laid.archive, m_work.filePath(laid.id + "-errors")))
        recorded << issue.toObject().value("action").toString() + ' '
                        + QFileInfo(issue.toObject().value("sourcePath").toString()).fileName();
    for (QString &issue : issues)
        issue.replace("FIRST", packages[0]).replace("SECOND", packages[1]);
    QCOMPARE(recorded, issues);
    if (issues.isEmpty()) {
        QVERIFY(!QFileInfo::exists(laid.folder + "/temp"));
        return;
    }
    // The database takes the acquisition's end; the removed domain data is no source.
    QCOMPARE(changedSources(laid.before, treeDigests(laid.folder), "temp"),
             QStringList{laid.database});
}

// What cannot be sealed stays listed as corrupted, with its message, and
// offered for no review; every source stays as it was. One whose metadata
// could not be written is still packaged, but corrupted all the same.
// The capture program failed and wrote nothing: the end says so with its reason.
void TestControllerExit::captureThatWroteNothingIsTold()
{
    const Laid laid = lay(Leftover::Complete);
    const QString reason = QStringLiteral("dumpcap: There are no interfaces on which a capture "
                                          "can be done");
    auto *acquisition = new Acquisition(controller());
    acquisition->setUid(laid.id);
    acquisition->setName(QStringLiteral("Shop page"));
    acquisition->setType(0);
    acquisition->setDoNetworkTraffic(true);
    acquisition->setNetworkDumpFailure(reason);
    ExitHandlingProbe::launched(*controller(), acquisition, true, 0);
    controller()->BrowserFinished(0, QProcess::NormalExit);

    const QStringList calls = windowCalls();
    QVERIFY2(!acquisition->corrupted(), qPrintable(calls.join('\n')));
    QCOMPARE(calls.size(), 3);
    QVERIFY2(calls.at(1).startsWith("warnings: ACQUISITION COMPLETED WITH WARNINGS: "),
             qPrintable(calls.at(1)));
    QVERIFY2(calls.at(1).contains("The network traffic was not recorded: " + reason),
             qPrintable(calls.at(1)));
}

void TestControllerExit::failureKeepsSources_data()
{
    QTest::addColumn<Leftover>("leftover");
    // None: no message of its own.
    QTest::addColumn<QString>("message");
    QTest::newRow("archive unwritable")
        << Leftover::ArchiveUnwritable
        << "showMessage: ACQUISITION PACKAGING FAILED: The acquisition archive could not be "
           "created. Original acquisition files were preserved.";
    QTest::newRow("packages without records")
        << Leftover::PackageUnrecorded
        << "showMessage: ACQUISITION FINALIZATION FAILED: The acquisition could not be "
           "finalized. Original evidence packages and source files were preserved, and the "
           "acquisition remains listed as corrupted for recovery.";
    QTest::newRow("metadata row not written") << Leftover::MetadataUnwritten << QString();
}

void TestControllerExit::failureKeepsSources()
{
    QFETCH(Leftover, leftover);
    QFETCH(QString, message);
    const Laid laid = lay(leftover);

    Acquisition *acquisition =
        finish(laid.id, QStringLiteral("Shop page"), true, 0, QProcess::NormalExit);

    const QStringList expected = message.isEmpty() ? QStringList{"closeSpinner"}
                                                   : QStringList{"closeSpinner", message};
    QCOMPARE(windowCalls(), expected);
    if (leftover == Leftover::MetadataUnwritten)
        QCOMPARE(sevenZip({"t", laid.archive}), 0);
    else
        QCOMPARE(changedSources(laid.before, treeDigests(laid.folder), "temp"),
                 QStringList{laid.database});
    QVERIFY(acquisition->corrupted());
    QCOMPARE(acquisition->name(), QStringLiteral("Corrupted Shop page"));
    QCOMPARE(sqlite3Value(laid.folder + '/' + laid.database,
                          "SELECT Name || '|' || Corrupted FROM AcquisitionMeta"),
             QStringLiteral("Corrupted Shop page|1"));
    QCOMPARE(listedIds().count(laid.id), 1);
    if (leftover == Leftover::ArchiveUnwritable)
        QVERIFY(QFileInfo(laid.archive + "/held").isDir());
}

void TestControllerExit::stampedByTheNamedAuthorityOnly_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("named in the settings") << true;
    QTest::newRow("none named") << false;
}

// The sealed summary is stamped by the authority the settings name, verified
// with the CA file they name; with none nothing is sent and the summary and
// the log say it is not time-stamped.
void TestControllerExit::stampedByTheNamedAuthorityOnly()
{
    QFETCH(bool, named);
    Configuration *settings = m_harness->configuration();
    const QString testAuthority = TimestampRequestOptions::DefaultUrl;
    TimestampRequestOptions::DefaultUrl.clear();
    QTemporaryDir noTools;
    const QString toolDirectory = TimestampRequestOptions::DefaultToolDirectory;
    TimestampRequestOptions::DefaultToolDirectory = noTools.path();
    settings->setTimestampAuthorityUrl(named ? m_timestamps.tsa().url() : QString());
    settings->setTimestampAuthorityCaFile(
        named ? m_timestamps.tsa().toolDirectory() + "/cacert.pem" : QString());
    const int requests = int(m_timestamps.tsa().requests().size());
    const Laid laid = lay(Leftover::Complete);
    QStringList stages;
    bool onGuiThread = false;
    LogCapture log;

    Acquisition *acquisition =
        finishRecordingStages(laid.id, QProcess::NormalExit, &stages, &onGuiThread);
    settings->setTimestampAuthorityUrl(QString());
    settings->setTimestampAuthorityCaFile(QString());
    TimestampRequestOptions::DefaultUrl = testAuthority;
    TimestampRequestOptions::DefaultToolDirectory = toolDirectory;

    QVERIFY(!acquisition->corrupted());
    const QString summary =
        m_harness->folder()->caseFolder(CaseId) + '/' + laid.id + "-summary.json";
    const QJsonObject sealed = QJsonDocument::fromJson(readFile(summary)).object();
    QCOMPARE(int(m_timestamps.tsa().requests().size()) > requests, named);
    if (named) {
        QVERIFY(m_timestamps.verifiedByOpenssl(summary, summary + ".tsr"));
        QVERIFY(!sealed.contains(TimestampAuthority::SummaryNoteKey));
        return;
    }
    for (const char *suffix : {".tsq", ".tsr"})
        QVERIFY(!QFileInfo::exists(summary + suffix));
    QCOMPARE(sealed.value(TimestampAuthority::SummaryNoteKey).toString(),
             QString("not time-stamped: no authority configured"));
    QCOMPARE(log.messagesContaining(QStringLiteral("not time-stamped: no authority configured"))
                 .size(),
             1);
}

// The package as a reviewer checks it with the tools of the system: the
// archive tests sound, its hash list matches the files it holds, the report
// and summary lie beside it and the summary's time stamp verifies.
void TestControllerExit::reviewPackage(const QString &id, const QString &archive)
{
    const QStringList faults = CaseManagerPackaging::packageFaults(
        m_harness->folder()->caseFolder(CaseId), id, archive, m_work.path(), m_timestamps);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

int main(int argc, char **argv)
{
    return runOnOwnXvfb<TestControllerExit, QApplication>(argc, argv, QSize(1024, 768));
}

#include "tst_controllerexit.moc"
