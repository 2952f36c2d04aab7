#include "acquisitionfixture.h"
#include "casemanagerpackaging.h"
#include "killdriver.h"
#include "localhttpserver.h"
#include "pdftext.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "testtsa.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "sevenzip/sevenzipprocess.h"
#include "foundation/systemvars.h"
#include "timestamping/timestamprequestoptions.h"
#include "timestamping/ts.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QPdfDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QStringList evidenceIds = {QStringLiteral("E-20261216-101700000UTC"),
                                 QStringLiteral("E-20261216-101800000UTC")};
const QByteArray chainPath = "/timestamp";
// This program re-run as a child that packages and finalises an acquisition.
const QString childMarker = QStringLiteral("--packaging-child");

bool verifiesWithOpenssl(const QString &data, const QString &reply, const QString &tools)
{
    QByteArray output;
    return TestTsa::openssl({"ts", "-verify", "-data", data, "-in", reply, "-CAfile",
                             "cacert.pem", "-untrusted", "tsa.crt"},
                            tools, &output)
           && output.contains("Verification: OK");
}

// The acquisition as the case manager loads it from its database.
std::unique_ptr<Acquisition> loadAcquisition(AcquisitionFixture &f)
{
    return CaseManagerPackaging::load(*f.storage, f.acquisition.uid());
}

bool finalizeAcquisition(AcquisitionFixture &f, Acquisition &acquisition, bool timestamp,
                         const Acquisition::ArchiveValidationToken *token)
{
    return CaseManagerPackaging::finalize(f.session, *f.storage, acquisition, timestamp, token);
}

// The case manager's whole run on this thread: hash list, archive, finalisation.
bool packageAndFinalize(AcquisitionFixture &f)
{
    return CaseManagerPackaging::packageAndFinalize(f.session, *f.storage, f.acquisition.uid(),
                                                    false);
}

// Entries of the case folder left by a publication or a staging of a killed run.
QStringList leftovers(const AcquisitionFixture &f)
{
    QStringList found;
    for (const QString &name : QDir(f.storage->CaseDirecotry())
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot)) {
        if (name.contains(".replaced-") || name.contains(".creating-")
            || name.startsWith(".acquisition-finalize-"))
            found << name;
    }
    return found;
}

} // namespace

class TestPackagingEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void packagesAndPassesReview();
    void interruptedRunKeepsSourcesAndRerunCompletes_data();
    void interruptedRunKeepsSourcesAndRerunCompletes();
    void acquisitionWithoutPackageRecordsIsRefused();
    void killedAnywhereThenRerunCompletes_data();
    void killedAnywhereThenRerunCompletes();

private:
    void buildAcquisition();
    void recordEvidence(AcquisitionDatabase &database, const QString &id);
    bool runPackaging(Acquisition::ArchiveValidationToken *token,
                      const Acquisition::ArchiveProgress &progress);
    bool finalize(const Acquisition::ArchiveValidationToken *token);
    void review();
    void reviewHashList(const QString &extracted);
    void reviewEvidenceList();
    void reviewKeptFiles();
    void answerChain();

    TestTsa m_tsa;
    LocalHttpServer m_chain;
    QTemporaryDir m_work;
    QString m_previousFolder;
    std::unique_ptr<AcquisitionFixture> m_fixture;
    std::unique_ptr<Acquisition> m_acquisition; // as the case manager loaded it
    QMap<QString, QString> m_packageDigests;    // by evidence id, of its "-archive.zip"
    int m_ticks = 0; // timer events the main thread handled during packaging
};

void TestPackagingEndToEnd::initTestCase()
{
    QVERIFY(m_tsa.setUp());
    QVERIFY(m_chain.listen());
    connect(&m_chain, &LocalHttpServer::requestReceived, this,
            &TestPackagingEndToEnd::answerChain);
    SystemVars::GetInstance()->timestamp = m_chain.url(QString::fromLatin1(chainPath));
    // The default time-stamp requests use the authority's tools in "ts" here.
    m_previousFolder = QDir::currentPath();
    QVERIFY(QFile::link(m_tsa.toolDirectory(), m_work.filePath("ts")));
    QVERIFY(QDir::setCurrent(m_work.path()));
    TimestampRequestOptions::DefaultUrl = m_tsa.url();
}

void TestPackagingEndToEnd::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
}

void TestPackagingEndToEnd::init()
{
    m_fixture = std::make_unique<AcquisitionFixture>();
    m_chain.clearRequests();
    buildAcquisition();
    if (QTest::currentTestFailed())
        return;
    m_acquisition = loadAcquisition(*m_fixture);
    QVERIFY(m_acquisition);
    QCOMPARE(m_acquisition->evidencesArchive().size(), evidenceIds.size());
}

void TestPackagingEndToEnd::cleanup()
{
    SevenZipProcess::Program = QStringLiteral("7zz");
}

// Answers the blockchain service's request about the hash it was sent.
void TestPackagingEndToEnd::answerChain()
{
    const LocalHttpServer::Request request = m_chain.requests().constLast();
    QByteArray body = R"({"Status":"ok","res0":{"BlockchainName":"Chain A",)"
                      R"("TransactionID":"tx-a","EvidenceID":"%ID%","SubmittedHash":"%HASH%",)"
                      R"("ExplorerUrl":"https://a/tx-a","Timestamped String":"",)"
                      R"("BlockchainType":"main","Seconds":"1"}})";
    body.replace("%ID%", request.header("X-RequestID"));
    body.replace("%HASH%", request.header("X-Hash"));
    m_chain.setResponse(chainPath, 200, body, {{"Content-Type", "application/json"}});
}

void TestPackagingEndToEnd::recordEvidence(AcquisitionDatabase &database, const QString &id)
{
    AcquisitionFixture &f = *m_fixture;
    f.session.setEvidenceId(id);
    const QString shot = f.storage->EvidencePath(0, Enums::EvidenceType::Screenshot, QString(),
                                                 Enums::SideTypes::NoSide, true)
                         + ".png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(shot));
    auto *file = new EvidenceFile(shot, f.folder() + '/', Enums::EvidenceType::Screenshot, id,
                                  this);
    Event event(Enums::EventType::User, QStringLiteral("Screenshot taken"), file,
                Enums::EvidenceType::Screenshot);
    const QSharedPointer<SessionInfo> session(&f.session, [](SessionInfo *) {});
    QVERIFY(database.AddEvent(&event, session, QStringLiteral("127.0.0.1")));
    // The browser packs the evidence folder and keeps only the package.
    Bit7zWrapper wrapper(QString(), nullptr);
    QVERIFY(wrapper.compressDirectory(f.storage->EvidenceDirectory(), f.storage->EvidenceArchive(),
                                      QString(), Bit7zWrapper::ProgressCallback()));
    QVERIFY(QDir(f.storage->EvidenceDirectory()).removeRecursively());
    const AcquisitionFixture::Stamper stamp = [](const QString &summary) {
        return TS::doTS(summary, summary + ".tsq", summary + ".tsr");
    };
    // The second package had to fall back to its required members.
    QVERIFY(f.addEvidence(id, stamp, id == evidenceIds.first()));
    // The package's record, the one the report lists.
    auto *package = new EvidenceFile(f.storage->EvidenceArchive(), f.folder() + '/',
                                     Enums::EvidenceType::Archive, id, this);
    Event saved(Enums::EventType::System, QStringLiteral("Evidence archive saved"), package,
                Enums::EvidenceType::Screenshot);
    QVERIFY(database.AddEvent(&saved, session, QStringLiteral("127.0.0.1")));
    m_packageDigests.insert(id, sha256sum(f.storage->EvidenceArchive()));
    QCOMPARE(m_packageDigests.value(id).size(), 64);
}

void TestPackagingEndToEnd::buildAcquisition()
{
    AcquisitionFixture &f = *m_fixture;
    QSharedPointer<AcquisitionDatabase> database = AcquisitionDatabase::create(
        f.storage->AcquisitionDbFile(), f.acquisition.uid(), 0, false);
    QVERIFY(database->isReady());
    Event started(Enums::EventType::Enviromental, QStringLiteral("Acquisition started"),
                  Enums::EvidenceType::Unknown);
    const QSharedPointer<SessionInfo> session(&f.session, [](SessionInfo *) {});
    QVERIFY(database->AddEvent(&started, session, QStringLiteral("127.0.0.1")));
    for (const QString &id : evidenceIds) {
        recordEvidence(*database, id);
        if (QTest::currentTestFailed())
            return;
    }
    // The browser's end: the acquisition's row and its metadata.
    database->AddVideoDuration(session, 0);
    f.acquisition.setDoNetworkTraffic(false);
    const QSharedPointer<Storage> storage(f.storage.get(), [](Storage *) {});
    QCOMPARE(database->CollectMeta(session, storage, &f.acquisition, QString(), QString(),
                                   QString()),
             1);
    database->Close();
    const QString acquisition = f.acquisition.uid();
    QVERIFY(writeFile(f.storage->ArtifactsNetworkTSharkPCAPNGFile(), "pcapng packets"));
    QVERIFY(writeFile(f.storage->ArtifactsNetworkApplicationHarFile(), R"({"log":{}})"));
    QVERIFY(writeFile(f.storage->ActivityFile(), "user activity"));
    QVERIFY(writeFile(f.storage->PagesSourceCodeDirecotry() + "/page.html", "<html/>"));
    QVERIFY(writeFile(f.storage->AcquisitionCookiesDbFile(), "cookies"));
    QVERIFY(writeFile(f.storage->AcquisitionCookiesDbFile() + "-wal", "cookie journal"));
    QVERIFY(f.write("temp/domain/site.test/whois.txt", "registrant"));
}

// The case manager's packaging task on the global pool, its main thread
// turning events meanwhile.
bool TestPackagingEndToEnd::runPackaging(Acquisition::ArchiveValidationToken *token,
                                         const Acquisition::ArchiveProgress &progress)
{
    Storage *storage = m_fixture->storage.get();
    m_ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [this] { ++m_ticks; });
    ticker.start(1);
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=] {
        return Acquisition::TryCreateHashList(storage->AcquisitionTreeFile(), true,
                                              Acquisition::HashListProgress(), nullptr)
               && Acquisition::CreateArchive(storage, progress, token, QString(), nullptr);
    }));
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}

bool TestPackagingEndToEnd::finalize(const Acquisition::ArchiveValidationToken *token)
{
    return finalizeAcquisition(*m_fixture, *m_acquisition, true, token);
}

void TestPackagingEndToEnd::reviewHashList(const QString &extracted)
{
    AcquisitionFixture &f = *m_fixture;
    const QString name = QFileInfo(f.storage->AcquisitionTreeFile()).fileName();
    int checked = 0;
    const QStringList faults = CaseManagerPackaging::hashListFaults(
        extracted + '/' + name, {extracted, f.folder()}, &checked);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QVERIFY(checked > 9);
}

void TestPackagingEndToEnd::review()
{
    AcquisitionFixture &f = *m_fixture;
    QCOMPARE(sevenZip({"t", "-p", f.archive()}), 0);
    QTemporaryDir extracted;
    QCOMPARE(sevenZip({"x", "-p", "-y", "-o" + extracted.path(), f.archive()}), 0);
    reviewHashList(extracted.path());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(verifiesWithOpenssl(f.summary(), f.summary() + ".tsr", m_tsa.toolDirectory()));
    for (const QString &id : evidenceIds) {
        const QString summary = f.path("Evidences/" + id + "-summary.json");
        QVERIFY(verifiesWithOpenssl(summary, summary + ".tsr", m_tsa.toolDirectory()));
    }
    reviewEvidenceList();
    QVERIFY(QFileInfo(f.folder() + BlockChain::RawFileSuffix).size() > 0);
    QVERIFY(!m_chain.requests().isEmpty());
    const QString count =
        sqlite3Value(f.storage->AcquisitionDbFile(), "SELECT COUNT(*) FROM ChainOfCustody;");
    // The start, then a capture and its package for each evidence.
    QCOMPARE(count.trimmed(), QString::number(1 + 2 * evidenceIds.size()));
}

// The report as a reader's viewer shows it: every package with its SHA-256,
// which may be split over two lines, and no time printed as the epoch.
void TestPackagingEndToEnd::reviewEvidenceList()
{
    const PdfText report(m_fixture->report());
    QVERIFY(report.loaded());
    const QString text = report.compactAll();
    QVERIFY(!text.contains("Noevidencewascollected"));
    QVERIFY2(!text.contains("1970-01-01"), qPrintable(text));
    const int list = text.indexOf("LISTOFEVIDENCE");
    QVERIFY(list >= 0);
    for (const QString &id : evidenceIds) {
        const QString digest = m_packageDigests.value(id);
        const QString entry = text.mid(list);
        QVERIFY2(entry.contains(id + "-archive.zip"), qPrintable(id));
        QVERIFY2(entry.contains(digest.left(32)) && entry.contains(digest.mid(32)),
                 qPrintable(id + ' ' + digest));
    }
}

// What the clean-up keeps of the acquisition folder.
void TestPackagingEndToEnd::reviewKeptFiles()
{
    AcquisitionFixture &f = *m_fixture;
    QStringList kept = {"A-20261216-101600000UTC-Cookies.sqlite",
                        "A-20261216-101600000UTC-Cookies.sqlite-wal",
                        "A-20261216-101600000UTC-DB.sqlite",
                        "temp/domain/site.test/whois.txt"};
    for (const QString &id : evidenceIds) {
        for (const char *suffix : {"-summary-json-timestamp.json", "-summary.json",
                                   "-summary.json.tsq", "-summary.json.tsq_text",
                                   "-summary.json.tsr"})
            kept << "Evidences/" + id + suffix;
    }
    kept.sort();
    QCOMPARE(f.files(), kept);
}

void TestPackagingEndToEnd::packagesAndPassesReview()
{
    AcquisitionFixture &f = *m_fixture;
    Acquisition::ArchiveValidationToken token;
    QVERIFY(runPackaging(&token, Acquisition::ArchiveProgress()));
    QVERIFY(m_ticks > 0);
    QVERIFY(token.valid);
    QVERIFY(finalize(&token));
    review();
    if (QTest::currentTestFailed())
        return;
    reviewKeptFiles();
    QVERIFY(!QFileInfo::exists(f.storage->ArtifactsNetworkDirecotry()));
    QCOMPARE(f.stagingLeftovers(), QStringList());
}

void TestPackagingEndToEnd::interruptedRunKeepsSourcesAndRerunCompletes_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("7-Zip killed while compressing") << true;
    QTest::newRow("packaging cancelled") << false;
}

void TestPackagingEndToEnd::interruptedRunKeepsSourcesAndRerunCompletes()
{
    QFETCH(bool, killed);
    AcquisitionFixture &f = *m_fixture;
    const QString sevenZipProgram = QStandardPaths::findExecutable("7zz");
    const QString dying = m_work.filePath("dying-7zz");
    QVERIFY(writeFile(dying, "#!/bin/sh\n[ \"$1\" = a ] && { \"" + sevenZipProgram.toUtf8()
                                 + "\" \"$@\" >/dev/null 2>&1; kill -KILL $$; }\nexec \""
                                 + sevenZipProgram.toUtf8() + "\" \"$@\"\n"));
    QVERIFY(QFile::setPermissions(dying, QFile::ReadOwner | QFile::ExeOwner));
    QStringList before = f.files();
    before << QFileInfo(f.storage->AcquisitionTreeFile()).fileName();
    before.sort();
    if (killed)
        SevenZipProcess::Program = dying;
    Acquisition::ArchiveValidationToken token;
    QVERIFY(!runPackaging(&token, [killed](quint64) { return killed; }));
    QVERIFY(!token.valid);
    QVERIFY(!finalize(&token));
    QCOMPARE(f.files(), before);
    QVERIFY(!QFileInfo::exists(f.archive()));
    QCOMPARE(QDir(f.storage->CaseDirecotry()).entryList(QDir::Files | QDir::Hidden),
             QStringList());
    QCOMPARE(f.stagingLeftovers(), QStringList());

    SevenZipProcess::Program = QStringLiteral("7zz");
    QVERIFY(runPackaging(&token, Acquisition::ArchiveProgress()));
    QVERIFY(finalize(&token));
    review();
}

// Loaded from a database without package records (an older layout, say), the
// report would say no evidence was collected: finalisation refuses it.
void TestPackagingEndToEnd::acquisitionWithoutPackageRecordsIsRefused()
{
    AcquisitionFixture &f = *m_fixture;
    m_acquisition.reset();
    bool deleted = false;
    runSqlite3(f.storage->AcquisitionDbFile(), "DELETE FROM Evidence WHERE Type = 'Archive';",
               &deleted, false);
    QVERIFY(deleted);
    m_acquisition = loadAcquisition(f);
    QVERIFY(m_acquisition);
    QVERIFY(m_acquisition->evidencesArchive().isEmpty());
    Acquisition::ArchiveValidationToken token;
    QVERIFY(runPackaging(&token, Acquisition::ArchiveProgress()));
    const QStringList before = f.files();
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition::Finalize refused a report whose "
                                            "evidence list disagrees"));
    QVERIFY(!finalize(&token));
    QCOMPARE(f.files(), before);
    QVERIFY(!QFileInfo::exists(f.report()));
    QVERIFY(!QFileInfo::exists(f.summary()));
    QCOMPARE(leftovers(f), QStringList());
}

void TestPackagingEndToEnd::killedAnywhereThenRerunCompletes_data()
{
    QTest::addColumn<QString>("moment"); // a file condition, or "after" and a delay
    QTest::addColumn<int>("delayMs");
    QTest::newRow("archive validation") << "archive published" << 0;
    QTest::newRow("finalisation staging") << "staging created" << 0;
    QTest::newRow("report writing") << "report staged" << 0;
    QTest::newRow("after publication") << "summary published" << 0;
    for (int i = 0; i < 3; ++i) {
        const int delay = int(QRandomGenerator::global()->bounded(200, 3000));
        QTest::addRow("after %d ms", delay) << "after" << delay;
    }
}

// The whole packaging killed at a chosen step or a random moment; the rerun
// ends with one archive, no leftovers, a report listing every package.
void TestPackagingEndToEnd::killedAnywhereThenRerunCompletes()
{
    QFETCH(QString, moment);
    QFETCH(int, delayMs);
    AcquisitionFixture &f = *m_fixture;
    // Widens the steps that read the whole folder.
    QByteArray bytes(16 * 1048576, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QVERIFY(writeFile(f.storage->PagesSourceCodeDirecotry() + "/video.bin", bytes));
    m_acquisition.reset();
    const QString caseFolder = f.storage->CaseDirecotry();
    const auto staged = [&](bool withFile) {
        const QStringList staging = QDir(caseFolder).entryList(
            {".acquisition-finalize-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        return !staging.isEmpty()
               && (!withFile
                   || !QDir(caseFolder + '/' + staging.constFirst())
                           .entryList(QDir::Files | QDir::Hidden)
                           .isEmpty());
    };
    const std::function<bool()> conditions[] = {
        [&] { return QFileInfo::exists(f.archive()); },
        [&] { return staged(false); },
        [&] { return staged(true); },
        [&] { return QFileInfo::exists(f.summary()); },
    };
    const QStringList moments = {"archive published", "staging created", "report staged",
                                 "summary published"};
    ChildCommand child;
    child.program = QCoreApplication::applicationFilePath();
    child.arguments = {childMarker, "flow", f.dataFolder()};
    child.timeoutMs = 60000;
    const KilledRun run = moment == "after"
                              ? runAndKillAfter(child, delayMs)
                              : runAndKillWhen(child, conditions[moments.indexOf(moment)]);
    QVERIFY2(!run.timedOut, run.output.constData());
    if (moment != "after")
        QVERIFY2(run.killed, run.output.constData());

    QVERIFY2(packageAndFinalize(f), qPrintable(moment));
    QCOMPARE(leftovers(f), QStringList());
    QCOMPARE(QDir(caseFolder).entryList({QFileInfo(f.archive()).fileName() + '*'},
                                        QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList{QFileInfo(f.archive()).fileName()});
    QCOMPARE(sevenZip({"t", "-p", f.archive()}), 0);
    reviewEvidenceList();
    reviewKeptFiles();
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == childMarker && arguments.value(2) == QLatin1String("flow")) {
        AcquisitionFixture fixture(arguments.value(3));
        return packageAndFinalize(fixture) ? 0 : 1;
    }
    TestPackagingEndToEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_packagingendtoend.moc"
