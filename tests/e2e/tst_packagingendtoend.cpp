#include "acquisitionfixture.h"
#include "localhttpserver.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "testtsa.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "sevenzip/sevenzipprocess.h"
#include "session/systemvars.h"
#include "timestamping/timestamprequestoptions.h"
#include "timestamping/ts.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QImage>
#include <QPdfDocument>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QStringList evidenceIds = {QStringLiteral("E-20261216-101700000UTC"),
                                 QStringLiteral("E-20261216-101800000UTC")};
const QByteArray chainPath = "/timestamp";

bool verifiesWithOpenssl(const QString &data, const QString &reply, const QString &tools)
{
    QByteArray output;
    return TestTsa::openssl({"ts", "-verify", "-data", data, "-in", reply, "-CAfile",
                             "cacert.pem", "-untrusted", "tsa.crt"},
                            tools, &output)
           && output.contains("Verification: OK");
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

private:
    void buildAcquisition();
    void recordEvidence(AcquisitionDatabase &database, const QString &id);
    bool runPackaging(Acquisition::ArchiveValidationToken *token,
                      const Acquisition::ArchiveProgress &progress);
    bool finalize(const Acquisition::ArchiveValidationToken *token);
    void review();
    void reviewHashList(const QString &extracted);
    void answerChain();

    TestTsa m_tsa;
    LocalHttpServer m_chain;
    QTemporaryDir m_work;
    QString m_previousFolder;
    std::unique_ptr<AcquisitionFixture> m_fixture;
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
    AcquisitionFixture &f = *m_fixture;
    return f.acquisition.Finalize(&f.session, f.storage.get(), nullptr, QString(), true,
                                  QString(), QString(), QString(), QString(), token);
}

void TestPackagingEndToEnd::reviewHashList(const QString &extracted)
{
    AcquisitionFixture &f = *m_fixture;
    const QString name = QFileInfo(f.storage->AcquisitionTreeFile()).fileName();
    QStringList lines = QString::fromUtf8(readFile(extracted + '/' + name)).split('\n');
    lines.removeAll(QString());
    QVERIFY(lines.size() > 10);
    QVERIFY(lines.takeFirst().startsWith("Full Path & Filename\tCreated Time UTC\t"));
    QStringList files;
    QStringList expected;
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QStringList fields = line.split('\t');
        QCOMPARE(fields.size(), 8);
        // What the archive leaves out must still be in the acquisition folder.
        QString file = extracted + fields[0];
        if (!QFileInfo::exists(file))
            file = f.folder() + fields[0];
        QVERIFY2(QFileInfo::exists(file), qPrintable(fields[0]));
        files << file;
        expected << fields[5];
    }
    const QHash<QString, QString> sums = toolDigests(QStringLiteral("sha256sum"), {"--"}, files);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(sums.value(files[i]), expected[i]);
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
    QPdfDocument report;
    QCOMPARE(report.load(f.report()), QPdfDocument::Error::None);
    QVERIFY(report.pageCount() >= 1);
    QVERIFY(QFileInfo(f.folder() + BlockChain::RawFileSuffix).size() > 0);
    QVERIFY(!m_chain.requests().isEmpty());
    const QString count =
        sqlite3Value(f.storage->AcquisitionDbFile(), "SELECT COUNT(*) FROM ChainOfCustody;");
    QCOMPARE(count.trimmed(), QString::number(1 + evidenceIds.size()));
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

QTEST_MAIN(TestPackagingEndToEnd)
#include "tst_packagingendtoend.moc"
