/*
 * Exercises runEvidenceTimestampServices, which sends the digest of an evidence summary to a
 * time-stamp authority and to a blockchain service, against HTTP servers living inside the test
 * process. Before each test a fresh summary is written and the servers are put back to answering
 * well; a test then changes one condition, calls run() and checks the returned outcomes, the files
 * beside the summary, the requests received and the log. The services work on another thread
 * because the servers answer from the test's own thread, which must therefore keep handling events
 * during a run. Timings are compared as offsets from one start value shared by both requests.
 */
#include "logcapture.h"
#include "otherthread.h"
#include "signalwait.h"
#include "testfiles.h"
#include "timestampservers.h"

#include "evidence/timestamps/evidencetimestampservices.h"

#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "timestamping/blockchain.h"
#include "timestamping/timestamprequestoptions.h"

#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Serves both as the stem of the evidence's file names and as the value expected in the blockchain
// request's X-RequestID header.
const QString EvidenceId = QStringLiteral("E-20261218-040000000UTC");
// Must match the logged text exactly, since tests search the captured log for it. %1 takes the
// full path of the summary, so a warning about another file would not count.
const QString ValidationWarning = QStringLiteral(
    "Evidence timestamp could not be validated; continuing final package creation without "
    "invalid timestamp artifacts: %1");

} // namespace

// Qt Test fixture: every private slot without the _data suffix runs as a test, except
// initTestCase, init and cleanup, which frame them. A _data slot feeds rows to the test of the
// same name, and init and cleanup run around each row, so rows do not share evidence files.
class TestEvidenceTimestampServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void realtimeOffContactsNoService();
    void bothServicesTimestampTheSummary();
    void authorityRunsBesideTheBlockchain();
    void authorityDoesNotWaitForTheGlobalPool();
    void failedAuthorityRequestIsNotValidated_data();
    void failedAuthorityRequestIsNotValidated();
    void answerThatDoesNotValidate_data();
    void answerThatDoesNotValidate();
    void missingSummaryMakesNoQuery();
    void blockchainOutcomes_data();
    void blockchainOutcomes();
    void blockchainTimeOut();
    void disallowedBlockchainContactsNoService();
    void telemetryNoticeCarriesTheHash();
    void blockchainWithoutInformationBecomesException();

private:
    FreeTsaRequest freeTsaRequest(qint64 start) const;
    BlockchainRequest blockchainRequest(qint64 start);
    // Both services on a thread of their own, this thread serving the
    // test's servers meanwhile.
    TimestampServicesResult run(bool realtime, const BlockchainRequest &chain);
    // Shorthand for the usual case: a default blockchain request, started now.
    TimestampServicesResult run(bool realtime = true);
    void serveAuthorityAnswer(const QByteArray &body);
    QByteArray replyForAnotherFile();

    TimestampServers m_servers;
    QTemporaryDir m_work;
    // Held by pointer so that init can give each test an empty directory; replacing it deletes the
    // previous one with its contents.
    std::unique_ptr<QTemporaryDir> m_evidences;
    std::unique_ptr<BlockChain> m_blockChain;
    LocalHttpServer m_otherAuthority;
    QString m_summary;
    // A path inside m_evidences that init does not create. Tests mostly use it as a prefix: the
    // summary and the blockchain receipt are named by appending a suffix to it, so they lie beside
    // it, not in it.
    QString m_evidenceDirectory;
    // The authority address in force once the servers are set up, which cleanup puts back after
    // every test.
    QString m_tsaUrl;
};

void TestEvidenceTimestampServices::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(m_servers.setUp(m_work.path()));
    QVERIFY(m_otherAuthority.listen());
    // Read after setUp, so that what cleanup restores is the address the tests are meant to start
    // with.
    m_tsaUrl = TimestampRequestOptions::DefaultUrl;
}

void TestEvidenceTimestampServices::init()
{
    m_evidences = std::make_unique<QTemporaryDir>();
    m_evidenceDirectory = m_evidences->filePath(EvidenceId);
    m_summary = m_evidenceDirectory + QStringLiteral("-summary.json");
    QVERIFY(writeFile(m_summary, R"({"File information": {"File Name": "shot.png"}})"));
    m_blockChain = std::make_unique<BlockChain>();
    // Tests change these server modes and leave them changed, so they are reset here. The
    // blockchain's request list is emptied too, which lets tests check it for absolute counts. The
    // authority's list is not, so tests about it compare its size before and after.
    m_servers.setChainAnswer(TimestampServers::ChainAnswer::Accept);
    m_servers.tsa().setMode(TestTsa::Mode::Sign);
    m_servers.chain().clearRequests();
}

void TestEvidenceTimestampServices::cleanup()
{
    // Qt Test calls this even when a check has failed and returned early, so an address set by
    // serveAuthorityAnswer cannot leak into the next test.
    TimestampRequestOptions::DefaultUrl = m_tsaUrl;
}

FreeTsaRequest TestEvidenceTimestampServices::freeTsaRequest(qint64 start) const
{
    // Initialised by position: the file to stamp, the query path, the reply path, the start.
    // Suffixes are appended to the whole name, giving for instance
    // E-20261218-040000000UTC-summary.json.tsq.
    return {m_summary, m_summary + ".tsq", m_summary + ".tsr", start};
}

BlockchainRequest TestEvidenceTimestampServices::blockchainRequest(qint64 start)
{
    // Fields not set here keep their defaults. Tests that need a refusal, a telemetry object or no
    // blockchain alter the returned copy before passing it to run().
    BlockchainRequest request;
    request.blockChain = m_blockChain.get();
    request.evidenceId = EvidenceId;
    request.evidenceDirectory = m_evidenceDirectory;
    request.caseId = QStringLiteral("case-7");
    request.acquisitionId = QStringLiteral("acq-9");
    request.file = QFileInfo(m_summary);
    request.disabledText = QStringLiteral("Blockchain is off for this one.");
    request.start = start;
    return request;
}

TimestampServicesResult TestEvidenceTimestampServices::run(bool realtime,
                                                           const BlockchainRequest &chain)
{
    TimestampServicesResult result;
    // Takes the blockchain request's start, so both services' offsets count from the same instant
    // and can be compared with each other.
    const FreeTsaRequest freeTsa = freeTsaRequest(chain.start);
    // The lambda writes into a local of this function. If the limit of 120000 ms passes, the other
    // thread may still be using that local, so the process is aborted instead of returning.
    const bool finished = runOnOtherThread(
        [&] { result = runEvidenceTimestampServices(realtime, freeTsa, chain); }, 120000);
    if (!finished)
        qFatal("the timestamp services did not return");
    return result;
}

TimestampServicesResult TestEvidenceTimestampServices::run(bool realtime)
{
    return run(realtime, blockchainRequest(steadyNowNs()));
}

void TestEvidenceTimestampServices::serveAuthorityAnswer(const QByteArray &body)
{
    // The canned body is sent whatever the query says, which the signing test authority would not
    // do. It stays in effect until cleanup restores the address.
    m_otherAuthority.setResponse("/tsr", 200, body,
                                 {{"Content-Type", "application/timestamp-reply"}});
    TimestampRequestOptions::DefaultUrl = m_otherAuthority.url(QStringLiteral("/tsr"));
}

// A genuine reply of the test authority, but about another file's query.
QByteArray TestEvidenceTimestampServices::replyForAnotherFile()
{
    // The reply is signed with the test authority's own key and certificate, so only the digest
    // inside it fails to match the summary. An empty result means that a step failed; the caller
    // checks for that.
    const QString folder = m_servers.tsa().folder();
    if (!writeFile(folder + "/other.txt", "another file")
        || !TestTsa::openssl({"ts", "-query", "-data", "other.txt", "-sha256", "-cert", "-out",
                              "other.tsq"},
                             folder)
        || !TestTsa::openssl({"ts", "-reply", "-queryfile", "other.tsq", "-inkey", "tsa.key",
                              "-signer", "tsa.crt", "-out", "other.tsr", "-config", "tsa.cnf"},
                             folder))
        return {};
    return readFile(folder + "/other.tsr");
}

void TestEvidenceTimestampServices::realtimeOffContactsNoService()
{
    // The authority's request list grows over the whole run, so only the difference tells whether
    // this test caused a request.
    const qsizetype authorityRequests = m_servers.tsa().requests().size();
    const TimestampServicesResult result = run(false);
    QVERIFY(!result.ran);
    QCOMPARE(m_servers.tsa().requests().size(), authorityRequests);
    QVERIFY(m_servers.chain().requests().isEmpty());
    for (const char *suffix : {".tsq", ".tsq_text", ".tsr"})
        QVERIFY(!QFileInfo::exists(m_summary + suffix));
    QVERIFY(!QFileInfo::exists(m_evidenceDirectory + BlockChain::RawFileSuffix));
}

void TestEvidenceTimestampServices::bothServicesTimestampTheSummary()
{
    // Has to exist before run(), or messages logged during the services' work would be missed.
    LogCapture log;
    const TimestampServicesResult result = run();
    QVERIFY(result.ran);

    const FreeTsaRunResult &freeTsa = result.freeTsa;
    QCOMPARE(freeTsa.timing.outcome, QStringLiteral("response_written"));
    QVERIFY(freeTsa.requestReturned);
    QVERIFY(!freeTsa.exceptionRaised);
    QVERIFY(freeTsa.queryWritten);
    QVERIFY(freeTsa.responseWritten);
    QVERIFY(freeTsa.validationAttempted);
    QVERIFY(freeTsa.timestampValid);
    QVERIFY(freeTsa.validationNs > 0);
    // The worker's time includes its validation, so it can be equal or longer but not shorter.
    QVERIFY(freeTsa.workerNs >= freeTsa.validationNs);
    QVERIFY(freeTsa.timing.textQueryCreated);
    // A second opinion from the openssl program, independent of the validation whose result is
    // checked above.
    QVERIFY(m_servers.verifiedByOpenssl(m_summary, m_summary + ".tsr"));
    QVERIFY(log.messagesContaining(ValidationWarning.arg(m_summary)).isEmpty());
    // The validation's scratch query does not stay.
    QVERIFY(!QFileInfo::exists(m_summary + ".tsq_validate"));

    const BlockchainRunResult &chain = result.blockchain;
    QCOMPARE(chain.timing.outcome, QStringLiteral("success"));
    QVERIFY(chain.timing.requested);
    QVERIFY(chain.timing.responseAccepted);
    QVERIFY(chain.timing.artifactWritten);
    QVERIFY(chain.timing.artifactCreatedThisRun);
    QVERIFY(chain.setupNs > 0);
    // The task spans both its setup and the service call; with 1 ms of setup and 20 ms of service
    // it must show at least 21 ms.
    QVERIFY(chain.taskNs >= chain.setupNs + chain.timing.serviceNs);
    // Also guards the next line: QCOMPARE returns on a mismatch, so constFirst is not reached with
    // an empty list.
    QCOMPARE(m_servers.chain().requests().size(), 1);
    const LocalHttpServer::Request sent = m_servers.chain().requests().constFirst();
    QCOMPARE(QString::fromLatin1(sent.header("X-Hash")), sha256sum(m_summary));
    QCOMPARE(QString::fromLatin1(sent.header("X-RequestID")), EvidenceId);
    const QJsonObject receipt =
        QJsonDocument::fromJson(readFile(m_evidenceDirectory + BlockChain::RawFileSuffix))
            .object();
    QCOMPARE(receipt.value("res0").toObject().value("TransactionID").toString(),
             QStringLiteral("tx-a"));

    // The start value is taken before the other thread is launched, so a negative offset would
    // mean a different clock or a different origin.
    for (const qint64 start : {freeTsa.startOffsetNs, chain.startOffsetNs})
        QVERIFY(start >= 0);
    // Completion is measured from the common start, not from the service's own: a worker starting
    // at 2 ms and busy for 30 ms completes at 32 ms or later.
    QVERIFY(freeTsa.completionOffsetNs >= freeTsa.startOffsetNs + freeTsa.workerNs);
    QVERIFY(chain.completionOffsetNs >= chain.startOffsetNs + chain.taskNs);
}

// A blockchain answer held back a while: the authority's request started before
// it and ended while it was still outstanding.
void TestEvidenceTimestampServices::authorityRunsBesideTheBlockchain()
{
    m_servers.setChainAnswer(TimestampServers::ChainAnswer::SlowAccept);
    const TimestampServicesResult result = run();
    QVERIFY(result.freeTsa.timestampValid);
    QCOMPARE(result.blockchain.timing.outcome, QStringLiteral("success"));
    // Two spans overlap when each starts before the other ends. With the authority at 1 to 40 ms
    // and the blockchain at 2 to 2000 ms, 1 < 2000 and 2 < 40 hold. Run one after the other, one
    // of the two checks would fail. The third check adds that the authority was done first.
    QVERIFY(result.freeTsa.startOffsetNs < result.blockchain.completionOffsetNs);
    QVERIFY(result.blockchain.startOffsetNs < result.freeTsa.completionOffsetNs);
    QVERIFY(result.freeTsa.completionOffsetNs < result.blockchain.completionOffsetNs);
    // Held back indeed (the server's coarse timer may fire up to 5 % early).
    QVERIFY(result.blockchain.taskNs
            >= qint64(TimestampServers::SlowAnswerMs) * 1000000 / 100 * 95);
}

// The finalisation occupies a slot of the global pool; with one slot only,
// an authority request queued there would never start.
void TestEvidenceTimestampServices::authorityDoesNotWaitForTheGlobalPool()
{
    QThreadPool *global = QThreadPool::globalInstance();
    const int threads = global->maxThreadCount();
    // The task queued below takes this single slot for the whole run, so the services must find
    // their threads elsewhere to finish.
    global->setMaxThreadCount(1);
    const FreeTsaRequest freeTsa = freeTsaRequest(steadyNowNs());
    const BlockchainRequest chain = blockchainRequest(freeTsa.start);
    QFutureWatcher<TimestampServicesResult> watcher;
    // Requests are captured by value, so the task does not depend on this function's locals. The
    // BlockChain pointer inside is still the fixture's and must outlive the task.
    watcher.setFuture(QtConcurrent::run(global, [freeTsa, chain] {
        return runEvidenceTimestampServices(true, freeTsa, chain);
    }));
    // Waits in this thread with events being handled, so the servers can answer and the watcher
    // can deliver its signal.
    const bool finished = SignalWait::until(
        &watcher, &QFutureWatcherBase::finished, [&watcher] { return watcher.isFinished(); },
        60000);
    // Restored before any check, since a failing check returns at once and would leave later tests
    // with a single slot.
    global->setMaxThreadCount(threads);
    if (!finished)
        qFatal("the authority's request waited for the global pool");
    QVERIFY(watcher.result().ran);
    QVERIFY(watcher.result().freeTsa.timestampValid);
}

void TestEvidenceTimestampServices::failedAuthorityRequestIsNotValidated_data()
{
    QTest::addColumn<TestTsa::Mode>("mode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("httpSucceeded");
    // A redirect counts as an error like a failed status or a dropped connection. An empty answer
    // is different: the HTTP exchange succeeds, but there is nothing to write as a reply.
    QTest::newRow("server error") << TestTsa::Mode::ServerError << "http_error" << false;
    QTest::newRow("redirect") << TestTsa::Mode::Redirect << "http_error" << false;
    QTest::newRow("hang-up") << TestTsa::Mode::Hangup << "http_error" << false;
    QTest::newRow("empty answer") << TestTsa::Mode::EmptyBody << "empty_response" << true;
}

void TestEvidenceTimestampServices::failedAuthorityRequestIsNotValidated()
{
    QFETCH(TestTsa::Mode, mode);
    QFETCH(QString, status);
    QFETCH(bool, httpSucceeded);
    m_servers.tsa().setMode(mode);
    LogCapture log;
    const TimestampServicesResult result = run();
    const FreeTsaRunResult &freeTsa = result.freeTsa;
    QCOMPARE(freeTsa.timing.outcome, status);
    QVERIFY(freeTsa.timing.httpAttempted);
    QCOMPARE(freeTsa.timing.httpSucceeded, httpSucceeded);
    QVERIFY(freeTsa.requestReturned);
    // Without a written reply, validation is not even tried and its time stays zero, yet the
    // warning is still logged, exactly once.
    QVERIFY(!freeTsa.responseWritten);
    QVERIFY(!freeTsa.validationAttempted);
    QVERIFY(!freeTsa.timestampValid);
    QCOMPARE(freeTsa.validationNs, 0);
    QCOMPARE(log.messagesContaining(ValidationWarning.arg(m_summary)).size(), 1);
    // The other service is not held up by the failure.
    QCOMPARE(result.blockchain.timing.outcome, QStringLiteral("success"));
}

void TestEvidenceTimestampServices::answerThatDoesNotValidate_data()
{
    QTest::addColumn<bool>("anotherFile");
    // The first row is not parseable as a reply at all; the second is well formed and properly
    // signed, so it is refused only if the digest is really compared with the summary.
    QTest::newRow("not a time-stamp reply") << false;
    QTest::newRow("reply about another file") << true;
}

void TestEvidenceTimestampServices::answerThatDoesNotValidate()
{
    QFETCH(bool, anotherFile);
    const QByteArray body = anotherFile ? replyForAnotherFile() : "not a time-stamp reply";
    // An empty body here would mean that openssl failed to prepare the reply, and the test would
    // then run into the empty-answer case instead.
    QVERIFY(!body.isEmpty());
    serveAuthorityAnswer(body);
    LogCapture log;
    const FreeTsaRunResult freeTsa = run().freeTsa;
    QVERIFY(freeTsa.timing.httpSucceeded);
    QVERIFY(freeTsa.queryWritten);
    QVERIFY(freeTsa.responseWritten);
    QVERIFY(freeTsa.validationAttempted);
    QVERIFY(!freeTsa.timestampValid);
    QVERIFY(freeTsa.validationNs > 0);
    QCOMPARE(log.messagesContaining(ValidationWarning.arg(m_summary)).size(), 1);
    // Judging the files is the stage's business: they stay.
    QCOMPARE(readFile(m_summary + ".tsr"), body);
}

void TestEvidenceTimestampServices::missingSummaryMakesNoQuery()
{
    // Removes what init wrote. With no file to digest the query cannot be built, so the chain
    // stops before any HTTP attempt, though the warning is still logged once.
    QVERIFY(QFile::remove(m_summary));
    const qsizetype authorityRequests = m_servers.tsa().requests().size();
    LogCapture log;
    const FreeTsaRunResult freeTsa = run().freeTsa;
    QCOMPARE(freeTsa.timing.outcome, QStringLiteral("query_failed"));
    QVERIFY(!freeTsa.queryWritten);
    QVERIFY(!freeTsa.timing.httpAttempted);
    QVERIFY(!freeTsa.validationAttempted);
    QCOMPARE(m_servers.tsa().requests().size(), authorityRequests);
    QCOMPARE(log.messagesContaining(ValidationWarning.arg(m_summary)).size(), 1);
}

void TestEvidenceTimestampServices::blockchainOutcomes_data()
{
    QTest::addColumn<TimestampServers::ChainAnswer>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("httpSucceeded");
    QTest::addColumn<bool>("accepted");
    using Answer = TimestampServers::ChainAnswer;
    // The last two columns separate transport from content: a reply can arrive properly and still
    // be refused, because it names another hash or carries no receipt.
    QTest::newRow("receipt") << Answer::Accept << "success" << true << true;
    QTest::newRow("server error") << Answer::ServerError << "http_error" << false << false;
    QTest::newRow("receipt about another hash")
        << Answer::WrongHash << "invalid_response" << true << false;
    QTest::newRow("success without receipt")
        << Answer::EmptySuccess << "invalid_response" << true << false;
}

void TestEvidenceTimestampServices::blockchainOutcomes()
{
    QFETCH(TimestampServers::ChainAnswer, answer);
    QFETCH(QString, status);
    QFETCH(bool, httpSucceeded);
    QFETCH(bool, accepted);
    m_servers.setChainAnswer(answer);
    const BlockchainRunResult chain = run().blockchain;
    QCOMPARE(chain.timing.outcome, status);
    QVERIFY(chain.timing.httpAttempted);
    QCOMPARE(chain.timing.httpSucceeded, httpSucceeded);
    QCOMPARE(chain.timing.responseAccepted, accepted);
    // A receipt is kept in every case, a failure's saying what went wrong.
    QVERIFY(chain.timing.artifactWritten);
    // A missing file, invalid JSON or an absent key yields empty values here instead of an error,
    // so such a problem shows up as a mismatch in the hash comparison below.
    const QJsonObject transaction =
        QJsonDocument::fromJson(readFile(m_evidenceDirectory + BlockChain::RawFileSuffix))
            .object()
            .value("res0")
            .toObject();
    QCOMPARE(transaction.value("SubmittedHash").toString(), sha256sum(m_summary));
    // The Error key is present exactly when the answer was not accepted, so its presence alone
    // tells a failure receipt from a good one.
    QCOMPARE(transaction.contains("Error"), !accepted);
    QVERIFY(chain.completionOffsetNs >= chain.startOffsetNs);
}

void TestEvidenceTimestampServices::blockchainTimeOut()
{
    // The real default deadline is waited out, so this test lasts about that long. Raising the
    // deadline towards the limit in run() would abort the process.
    m_servers.setChainAnswer(TimestampServers::ChainAnswer::NeverAnswer);
    const TimestampServicesResult result = run();
    QCOMPARE(result.blockchain.timing.outcome, QStringLiteral("timeout"));
    QVERIFY(!result.blockchain.timing.httpSucceeded);
    // The default deadline; coarse timers may fire up to 5 % early.
    QVERIFY(result.blockchain.timing.httpNs
            >= qint64(BlockChain::DefaultRequestTimeoutMs) * 1000000 / 100 * 95);
    // The authority finished long before the blockchain gave up.
    QVERIFY(result.freeTsa.timestampValid);
    QVERIFY(result.freeTsa.completionOffsetNs < result.blockchain.completionOffsetNs);
}

void TestEvidenceTimestampServices::disallowedBlockchainContactsNoService()
{
    BlockchainRequest chain = blockchainRequest(steadyNowNs());
    // The refusal concerns the blockchain only. A receipt is still written, carrying the request's
    // disabledText, so the evidence records why there is no transaction.
    chain.allowed = false;
    const TimestampServicesResult result = run(true, chain);
    QCOMPARE(result.blockchain.timing.outcome, QStringLiteral("disabled"));
    QVERIFY(!result.blockchain.timing.requested);
    QVERIFY(!result.blockchain.timing.httpAttempted);
    QVERIFY(result.blockchain.timing.artifactWritten);
    QVERIFY(m_servers.chain().requests().isEmpty());
    QVERIFY(readFile(m_evidenceDirectory + BlockChain::RawFileSuffix)
                .contains("Blockchain is off for this one."));
    // The authority is asked all the same.
    QVERIFY(result.freeTsa.timestampValid);
}

void TestEvidenceTimestampServices::telemetryNoticeCarriesTheHash()
{
    LocalHttpServer telemetryService;
    QVERIFY(telemetryService.listen());
    telemetryService.setResponse("/telemetry", 200, "{}");
    SystemVars::GetInstance()->telemetry = telemetryService.url(QStringLiteral("/telemetry"));
    Telemetry telemetry(true, "main", "browser", "launcher", "1.0", "hw", "session");
    // Held back, the blockchain's wait lets the background notice go out.
    m_servers.setChainAnswer(TimestampServers::ChainAnswer::SlowAccept);
    BlockchainRequest chain = blockchainRequest(steadyNowNs());
    chain.telemetry = &telemetry;
    QCOMPARE(run(true, chain).blockchain.timing.outcome, QStringLiteral("success"));
    // Other kinds of notice may reach the same address, so the action type decides, not the number
    // of requests.
    const auto noticed = [&telemetryService] {
        for (const LocalHttpServer::Request &request : telemetryService.requests()) {
            if (request.header("X-Action_type") == "NewEvidence")
                return true;
        }
        return false;
    };
    // The notice travels in the background and may arrive after run() has returned, hence the
    // separate wait. Its success also guarantees that the loop below has something to check.
    QVERIFY(SignalWait::until(&telemetryService, &LocalHttpServer::requestReceived, noticed,
                              30000));
    for (const LocalHttpServer::Request &request : telemetryService.requests()) {
        if (request.header("X-Action_type") != "NewEvidence")
            continue;
        // The details are one flat string, so spacing and order matter. The hash must be the one
        // of the summary itself, the same value the blockchain receives.
        QCOMPARE(QJsonDocument::fromJson(request.body)
                     .object()
                     .value("X-Action_Details")
                     .toString(),
                 QStringLiteral("caseID case-7 acquisitionID acq-9 evidenceId %1 "
                                "hashtotimestamp %2")
                     .arg(EvidenceId, sha256sum(m_summary)));
    }
}

void TestEvidenceTimestampServices::blockchainWithoutInformationBecomesException()
{
    BlockchainRequest chain = blockchainRequest(steadyNowNs());
    // With no blockchain object the worker throws. The exception must not escape the service call:
    // it becomes an outcome and one log entry, with the offsets still filled in and the
    // authority's result untouched.
    chain.blockChain = nullptr;
    LogCapture log;
    const TimestampServicesResult result = run(true, chain);
    QCOMPARE(result.blockchain.timing.outcome, QStringLiteral("exception"));
    QCOMPARE(log.messagesContaining("Blockchain timestamp worker failed with an exception: "
                                    "the evidence has no blockchain information")
                 .size(),
             1);
    QVERIFY(m_servers.chain().requests().isEmpty());
    QVERIFY(result.blockchain.completionOffsetNs >= result.blockchain.startOffsetNs);
    QVERIFY(result.freeTsa.timestampValid);
}

// Runs with a QCoreApplication, so no display is needed while the event loop the servers rely on
// is available. The moc include after it is required because the Q_OBJECT class is declared in a
// source file.
QTEST_GUILESS_MAIN(TestEvidenceTimestampServices)
#include "tst_evidencetimestampservices.moc"
