/*
 * Submits a file's hash to a local HTTP server in the timestamp service's place and checks the
 * returned timing, the held transactions and the receipt file. init() points SystemVars at the
 * server and writes a fresh file; submit() sends it. When the request arrives, answerRequest()
 * fills the template in m_answer with the request's own values. Tests steer a run by changing
 * m_answer, m_stem or the server's response before submit(); a null m_answer leaves a scripted
 * response in place. The fromRaw and setter tests use a BlockChain without the server.
 */
#include "fullfilesystem.h"
#include "localhttpserver.h"
#include "testfiles.h"
#include "logcapture.h"

#include "foundation/telemetry.h"
#include "foundation/systemvars.h"
#include "timestamping/blockchain.h"
#include "timestamping/blockchaininfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// A receipt as the library writes it itself after a timeout: the message stands both as Error and
// as TransactionID, so a reader that shows the id shows the reason.
const QByteArray libraryReceipt(
    R"({"res0":{"BlockchainName":"Blockchain timestamp API","BlockchainType":"",)"
    R"("Error":"Blockchain timestamp API did not respond within 30000 ms","EvidenceID":"E1",)"
    R"("ExplorerUrl":"","Seconds":"","Status":"timeout","SubmittedHash":"ab12",)"
    R"("Timestamped String":"","TransactionID":"Blockchain timestamp API did not respond )"
    R"(within 30000 ms"}})");

// The members are out of key order, with res1 before res0 and Status last, so that reading them in
// key order can be told from reading them as written.
const QByteArray serviceReceipt(
    R"({"res1":{"BlockchainName":"Chain B","TransactionID":"tx-b","ExplorerUrl":"https://b"},)"
    R"("res0":{"BlockchainName":"Chain A","TransactionID":"tx-a","ExplorerUrl":"https://a",)"
    R"("SubmittedHash":"ABCD"},"Status":"ok"})");

const QByteArray servicePath = "/timestamp";

// A service answer about %ID% and %HASH%, which the server fills in from the request.
const QByteArray goodAnswer(
    R"({"Status":"ok","res0":{"BlockchainName":"Chain A","TransactionID":"tx-a",)"
    R"("EvidenceID":"%ID%","SubmittedHash":"%HASH%","ExplorerUrl":"https://a/tx-a",)"
    R"("Timestamped String":"","BlockchainType":"main","Seconds":"12"},)"
    R"("res1":{"BlockchainName":"Chain B","TransactionID":"tx-b","EvidenceID":"%ID%",)"
    R"("SubmittedHash":"%HASH%","ExplorerUrl":"https://b/tx-b","Status":"Confirmed"}})");

// Builds the expected receipt byte for byte, so the members' order and the missing blanks matter.
// The message goes in twice, as Error and as TransactionID. Values are inserted unescaped and must
// hold no quotes or backslashes. The arg() with several values replaces in one pass, so a percent
// sign inside the message is not taken for a placeholder.
QByteArray failureReceipt(const QString &code, const QString &message, const QString &id,
                          const QString &hash)
{
    return QStringLiteral(R"({"res0":{"BlockchainName":"Blockchain timestamp API",)"
                          R"("BlockchainType":"","Error":"%2","EvidenceID":"%3",)"
                          R"("ExplorerUrl":"","Seconds":"","Status":"%1","SubmittedHash":"%4",)"
                          R"("Timestamped String":"","TransactionID":"%2"}})")
        .arg(code, message, id, hash)
        .toUtf8();
}

// Keeps the order and the duplicates of transactions(); a member that was not an object shows up
// as an empty name.
QStringList names(const BlockChain &chain)
{
    QStringList result;
    for (const QVariant &value : chain.transactions())
        result.append(value.value<BlockChainInfo *>()->name());
    return result;
}

} // namespace

// The server and the full file system last for the whole run, while init() renews the folder, the
// file and the template before every test and every data row. What a test changes in SystemVars is
// set again by the next init(), and what it changes in the service keys by cleanup().
class TestBlockChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmpty();
    void fromRawMapsMembersInKeyOrder();
    void fromRawAppends();
    void fromRawIgnoresNonObjects_data();
    void fromRawIgnoresNonObjects();
    void loadOnWorkerThreadLandsOnOwnerThread();
    void fromRawFile_data();
    void fromRawFile();
    void setTransactionsChangesNothing();
    void settersNotifyEveryTime();

    void submitsAndKeepsTheReceipt_data();
    void submitsAndKeepsTheReceipt();
    void answerAcceptance_data();
    void answerAcceptance();
    void transportFailures_data();
    void transportFailures();
    void timeoutBelowOneMeansDefault();
    void disabledWritesPlaceholder();
    void stuckReceiptStopsSubmission();
    void unsavableReceipt_data();
    void unsavableReceipt();
    void fullDiskLeavesNoReceipt_data();
    void fullDiskLeavesNoReceipt();
    void telemetryGetsTheReceipt();
    void keysAreSettingsAndNeverLogged();
    void lineBreaksStayInsideHeaders();
    void submissionOnWorkerThread();

private:
    BlockchainSubmissionTiming submit(BlockChain &chain, int timeoutMs = 10000,
                                      const bool &enabled = true);
    void answerRequest();

    std::unique_ptr<FullFileSystem> m_full;
    LocalHttpServer m_server;
    QByteArray m_answer; // template filled per request; null: scripted response
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_file;
    QString m_hash;
    // Path of the receipt without its suffix. A test that moves it has to set m_receipt again if
    // it reads the receipt.
    QString m_stem;
    QString m_receipt;
};

void TestBlockChain::initTestCase()
{
    m_full = std::make_unique<FullFileSystem>();
    QVERIFY(m_server.listen());
    // Both objects live in this thread, so the slot runs inside the signal and can set the
    // response to the very request being announced.
    connect(&m_server, &LocalHttpServer::requestReceived, this, &TestBlockChain::answerRequest);
}

void TestBlockChain::init()
{
    // SystemVars is shared by the whole process, and some tests leave another address or app type
    // in it, so both are set anew each time.
    SystemVars::GetInstance()->timestamp = m_server.url(QString::fromLatin1(servicePath));
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
    m_server.clearRequests();
    m_answer = goodAnswer;
    // Replacing the old folder deletes it with its content, so no receipt carries over from the
    // test before.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath("E-1 screenshot.png");
    // 6 bytes repeated 500 times give 3000 bytes, the size expected later in the X-Filesize
    // header.
    const QByteArray content = QByteArray("pixels").repeated(500);
    QVERIFY(writeFile(m_file, content));
    m_hash = QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    // The file's name without its extension: "E-1 screenshot.png" gets the receipt "E-1
    // screenshot-summary-json-timestamp.json".
    m_stem = m_dir->filePath("E-1 screenshot");
    m_receipt = m_stem + BlockChain::RawFileSuffix;
}

void TestBlockChain::cleanup()
{
    // The keys are static and would reach the following tests. This runs after a failed test as
    // well, which a line at that test's end would not.
    BlockChain::setServiceKeys(BlockChain::DefaultSablonetServiceKey,
                               BlockChain::DefaultServiceKey);
}

BlockchainSubmissionTiming TestBlockChain::submit(BlockChain &chain, int timeoutMs,
                                                  const bool &enabled)
{
    // Sends the current file without telemetry. The "Timestamping disabled" text matters only with
    // enabled false, when it becomes the placeholder's transaction id.
    return chain.submitBlockchainWithTiming("E-1", m_hash, m_stem, QFileInfo(m_file), nullptr,
                                            "Evidence E-1", enabled, "Timestamping disabled",
                                            timeoutMs);
}

// Fills the answer template from the request that just arrived.
void TestBlockChain::answerRequest()
{
    const LocalHttpServer::Request request = m_server.requests().constLast();
    // Requests to other paths, such as the telemetry's, keep their own response. The check is for
    // null, not for empty: QByteArray("") is a template too and sends an empty body.
    if (request.target != servicePath || m_answer.isNull())
        return;
    // Works on a copy, so the placeholders are still there for the next request. The upper and
    // lower case forms let a template return the same values in another case.
    QByteArray body = m_answer;
    body.replace("%ID%", request.header("X-RequestID"));
    body.replace("%HASH%", request.header("X-Hash"));
    body.replace("%UPPERHASH%", request.header("X-Hash").toUpper());
    body.replace("%LOWERID%", request.header("X-RequestID").toLower());
    m_server.setResponse(servicePath, 200, body, {{"Content-Type", "application/json"}});
}

void TestBlockChain::submitsAndKeepsTheReceipt_data()
{
    // The app type decides which key goes out in the X-Timestamp-Api header.
    QTest::addColumn<Enums::AppTypes>("appType");
    QTest::addColumn<QString>("key");
    QTest::newRow("Sablonet") << Enums::AppTypes::Sablonet << "ew5h3nmkvs@7rBpeKza416M";
    QTest::newRow("Quillon") << Enums::AppTypes::Quillon << "qbrT4WE8&n?PR*6%";
}

void TestBlockChain::submitsAndKeepsTheReceipt()
{
    QFETCH(Enums::AppTypes, appType);
    QFETCH(QString, key);
    SystemVars::GetInstance()->appType = appType;
    // An older receipt must not pass for this run's: it has to be replaced, and
    // artifactCreatedThisRun has to be true all the same.
    QVERIFY(writeFile(m_receipt, "an older receipt"));

    BlockChain chain;
    QSignalSpy done(&chain, &BlockChain::isTransactionDoneChanged);
    QSignalSpy changed(&chain, &BlockChain::transactionsChanged);
    const BlockchainSubmissionTiming timing = submit(chain);
    QCOMPARE(timing.outcome, QString("success"));
    QVERIFY(timing.requested && timing.httpAttempted && timing.httpSucceeded);
    QVERIFY(timing.responseAccepted && timing.artifactCreatedThisRun && timing.artifactWritten);
    // The service time includes the HTTP time, so it can be equal but not shorter.
    QVERIFY(timing.httpNs > 0 && timing.serviceNs >= timing.httpNs);
    QVERIFY(chain.isTransactionDone());
    QCOMPARE(done.count(), 1);
    QCOMPARE(changed.count(), 1);
    // The empty name comes from the answer's "Status":"ok", which is not an object. It is first
    // because capitals sort before small letters in the key order.
    QCOMPARE(names(chain), (QStringList{"", "Chain A", "Chain B"}));
    QCOMPARE(chain.getByName("Chain B")->url(), QString("https://b/tx-b"));

    // One GET whose headers carry the file's identity, in this order.
    QCOMPARE(m_server.requests().size(), 1);
    const LocalHttpServer::Request request = m_server.requests().constFirst();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, servicePath);
    QList<QPair<QByteArray, QByteArray>> sent;
    for (const auto &header : request.headers) {
        // Leaves out the headers that the HTTP client adds itself, such as Host, so the exact
        // comparison below covers the service's own headers.
        if (header.first.startsWith("X-"))
            sent.append(header);
    }
    const QList<QPair<QByteArray, QByteArray>> expected{
        {"X-Hash", m_hash.toUtf8()},
        {"X-Timestamp-Api", key.toUtf8()},
        {"X-Filename", "E-1 screenshot.png"},
        {"X-Filesize", "3000"},
        {"X-RequestID", "E-1"}};
    QCOMPARE(sent, expected);

    // The receipt is the service's answer byte for byte, and reads back.
    QByteArray answer = goodAnswer;
    // Fills the template as answerRequest() did, with the values known here instead of those from
    // the request.
    answer.replace("%ID%", "E-1").replace("%HASH%", m_hash.toUtf8());
    QCOMPARE(readFile(m_receipt), answer);
    // A new object reads the file back, so nothing is left over from the submission itself.
    BlockChain reloaded;
    reloaded.fromRawFile(m_stem);
    QCOMPARE(names(reloaded), names(chain));
    QCOMPARE(reloaded.getByName("Chain A")->id(), QString("tx-a"));
}

void TestBlockChain::answerAcceptance_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("accepted");
    // Puts extra members before res0 or inside it. answer(R"("Error":0,)", "") gives
    // {"Error":0,"res0":{...}}, so text for the top level ends with a comma, while text for the
    // transaction begins with one.
    const auto answer = [](const QByteArray &top, const QByteArray &transaction) {
        QByteArray base = R"({"BlockchainName":"C","TransactionID":"t","EvidenceID":"%ID%",)"
                          R"("SubmittedHash":"%HASH%")";
        return "{" + top + R"("res0":)" + base + transaction + "}}";
    };
    QTest::newRow("plain") << answer("", "") << true;
    // The status is compared without regard to case and surrounding blanks.
    QTest::newRow("status OK in capitals with blanks") << answer(R"("Status":" OK ",)", "")
                                                       << true;
    // An Error member does not reject an answer by being there. Blank text, 0, an empty list, null
    // and false count as no error; the rows further down show that text, true, 3 and a filled
    // object do.
    QTest::newRow("blank error") << answer(R"("Error":"  ",)", "") << true;
    QTest::newRow("error zero") << answer(R"("Error":0,)", "") << true;
    QTest::newRow("error empty list") << answer(R"("Error":[],)", "") << true;
    QTest::newRow("error null") << answer(R"("Error":null,)", "") << true;
    QTest::newRow("error false") << answer(R"("Error":false,)", "") << true;
    // Blanks around the evidence id and capitals in the hash are accepted. The id's own case does
    // matter, as the row with the id in small letters shows.
    QTest::newRow("hash in other case")
        << QByteArray(R"({"res7":{"BlockchainName":"C","TransactionID":"t",)"
                      R"("EvidenceID":" %ID% ","SubmittedHash":"%UPPERHASH%"}})")
        << true;
    // Members are skipped if their name is not "res" with digits or their value is not an object,
    // even if they report a failure. JSON turns the \n in "res3\n" into a real line break, so a
    // name check that overlooks a final line break would wrongly read that member. The good res0
    // decides.
    QTest::newRow("odd members skipped")
        << answer(R"("resA":{"Status":"failed"},"res1":"text","res2x":{},)"
                  R"("res3\n":{"Status":"failed"},)", "")
        << true;
    QTest::newRow("error text") << answer(R"("Error":"quota exceeded",)", "") << false;
    QTest::newRow("error true") << answer(R"("Error":true,)", "") << false;
    QTest::newRow("error number") << answer(R"("Error":3,)", "") << false;
    QTest::newRow("error object") << answer(R"("Error":{"code":1},)", "") << false;
    // A status other than ok rejects the answer even though its transaction is complete.
    QTest::newRow("status pending") << answer(R"("Status":"pending",)", "") << false;
    QTest::newRow("status number") << answer(R"("Status":1,)", "") << false;
    // Inside a transaction other words can pass: the usual answer has "Confirmed" there and is
    // accepted, while "failed" is not.
    QTest::newRow("transaction failed") << answer("", R"(,"Status":"failed")") << false;
    QTest::newRow("transaction error") << answer("", R"(,"Error":"no funds")") << false;
    QTest::newRow("evidence id in other case")
        << QByteArray(R"({"res0":{"BlockchainName":"C","TransactionID":"t",)"
                      R"("EvidenceID":"%LOWERID%","SubmittedHash":"%HASH%"}})")
        << false;
    QTest::newRow("other hash")
        << QByteArray(R"({"res0":{"BlockchainName":"C","TransactionID":"t",)"
                      R"("EvidenceID":"%ID%","SubmittedHash":"00"}})")
        << false;
    QTest::newRow("blank chain name")
        << QByteArray(R"({"res0":{"BlockchainName":" ","TransactionID":"t",)"
                      R"("EvidenceID":"%ID%","SubmittedHash":"%HASH%"}})")
        << false;
    QTest::newRow("no transaction id")
        << QByteArray(R"({"res0":{"BlockchainName":"C","EvidenceID":"%ID%",)"
                      R"("SubmittedHash":"%HASH%"}})")
        << false;
    // Every transaction has to match the request: one with the id E-2 spoils the answer although
    // res0 is right.
    QTest::newRow("one good, one wrong")
        << answer(R"("res1":{"BlockchainName":"C","TransactionID":"t","EvidenceID":"E-2",)"
                  R"("SubmittedHash":"%HASH%"},)",
                  "")
        << false;
    // Without a single transaction there is nothing to keep, whatever the status says.
    QTest::newRow("only status and error") << QByteArray(R"({"Status":"ok","Error":""})")
                                           << false;
    // Both members are skipped, resA for its name and res0 for its value, so no transaction
    // remains.
    QTest::newRow("only skipped members") << QByteArray(R"({"resA":{},"res0":"x"})") << false;
    QTest::newRow("array") << QByteArray(R"([{"res0":{}}])") << false;
    QTest::newRow("not json") << QByteArray("<html>busy</html>") << false;
    // Empty but not null, so answerRequest() still sends it, as a successful reply without a body.
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestBlockChain::answerAcceptance()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, accepted);
    m_answer = answer;
    BlockChain chain;
    const BlockchainSubmissionTiming timing = submit(chain);
    // Holds for rejected answers as well: the HTTP exchange is judged apart from the content.
    QVERIFY(timing.httpSucceeded);
    QCOMPARE(timing.responseAccepted, accepted);
    // For an accepted answer the receipt must equal what was sent, with its odd blanks, capitals
    // and skipped members, not a tidied form of it.
    QByteArray expected = answer;
    expected.replace("%ID%", "E-1").replace("%HASH%", m_hash.toUtf8());
    expected.replace("%UPPERHASH%", m_hash.toUpper().toUtf8()).replace("%LOWERID%", "e-1");
    if (accepted) {
        QCOMPARE(timing.outcome, QString("success"));
    } else {
        // A rejected answer is never kept: the library's own receipt says why.
        QCOMPARE(timing.outcome, QString("invalid_response"));
        expected = failureReceipt(
            "invalid_response",
            "Blockchain timestamp API returned an invalid or mismatched response", "E-1",
            m_hash);
        // The rejected answer's transactions are not held in memory either; the failure's entry
        // takes their place.
        QCOMPARE(names(chain), QStringList{"Blockchain timestamp API"});
    }
    QCOMPARE(readFile(m_receipt), expected);
}

void TestBlockChain::transportFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("server error") << 500 << 0 << false << "http_error"
                                  << "Blockchain timestamp API is unavailable: ";
    QTest::newRow("forbidden") << 403 << 0 << false << "http_error"
                               << "Blockchain timestamp API is unavailable: ";
    // The server stays silent, so the 300 ms limit given to submit() ends the request; the same
    // number appears in the message.
    QTest::newRow("no answer") << 200 << -1 << false << "timeout"
                               << "Blockchain timestamp API did not respond within 300 ms";
    // The status is of no account here, as the request goes to a port where nothing listens.
    QTest::newRow("refused") << 200 << 0 << true << "http_error"
                             << "Blockchain timestamp API is unavailable: ";
}

void TestBlockChain::transportFailures()
{
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(bool, refused);
    QFETCH(QString, code);
    QFETCH(QString, message);
    // Null, so that answerRequest() does not replace the scripted response with a good one.
    m_answer = QByteArray();
    LocalHttpServer::Response response;
    response.status = status;
    response.body = goodAnswer;
    response.delayMs = delayMs;
    m_server.setResponse(servicePath, response);
    if (refused)
        SystemVars::GetInstance()->timestamp =
            QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort());
    // Must be gone afterwards: a failed run replaces an older receipt with one that tells of the
    // failure.
    QVERIFY(writeFile(m_receipt, "an older receipt"));

    BlockChain chain;
    QSignalSpy changed(&chain, &BlockChain::transactionsChanged);
    const BlockchainSubmissionTiming timing = submit(chain, 300);
    QCOMPARE(timing.outcome, code);
    QVERIFY(timing.httpAttempted && !timing.httpSucceeded && !timing.responseAccepted);
    // A failed request still leaves a receipt, which counts as written and as made in this run.
    QVERIFY(timing.artifactWritten && timing.artifactCreatedThisRun);
    QCOMPARE(changed.count(), 1);
    BlockChainInfo *info = chain.getByName("Blockchain timestamp API");
    QVERIFY(info);
    // The text after the prefix comes from the network layer and differs by cause, so just the
    // beginning is compared. The receipt below is then checked against the full text held in
    // memory.
    QVERIFY2(info->id().startsWith(message), qPrintable(info->id()));
    QCOMPARE(readFile(m_receipt), failureReceipt(code, info->id(), "E-1", m_hash));
    // The timeout message has no such variable part and must match as a whole.
    if (code == "timeout")
        QCOMPARE(info->id(), message);
}

void TestBlockChain::timeoutBelowOneMeansDefault()
{
    // The answer is filled in by hand, because answerRequest() would put an undelayed response in
    // place of the delayed one.
    m_answer = QByteArray();
    QByteArray answer = goodAnswer;
    answer.replace("%ID%", "E-1").replace("%HASH%", m_hash.toUtf8());
    // The answer takes 700 ms. Were the 0 taken as it stands, or raised to 1 ms, the submission
    // would end as a timeout; success shows that the default applies.
    m_server.setResponse(servicePath, {200, {}, answer, 700, false});
    BlockChain chain;
    QCOMPARE(submit(chain, 0).outcome, QString("success"));
    QCOMPARE(BlockChain::DefaultRequestTimeoutMs, 30000);
}

void TestBlockChain::disabledWritesPlaceholder()
{
    BlockChain chain;
    QSignalSpy changed(&chain, &BlockChain::transactionsChanged);
    const BlockchainSubmissionTiming timing = submit(chain, 10000, false);
    QCOMPARE(timing.outcome, QString("disabled"));
    // The run does no HTTP but still leaves a file, and the object counts as done.
    QVERIFY(!timing.requested && !timing.httpAttempted && timing.artifactWritten);
    QCOMPARE(timing.httpNs, qint64(0));
    QVERIFY(m_server.requests().isEmpty());
    QVERIFY(chain.isTransactionDone());
    QCOMPARE(changed.count(), 1);
    // Unlike a failure receipt this one has no Error and no Status, its name is "Blockchain", and
    // the evidence id and hash stay empty. The caller's text takes the place of the transaction
    // id, where the reload below finds it.
    QCOMPARE(readFile(m_receipt),
             QByteArray(R"({"res0":{"BlockchainName":"Blockchain","BlockchainType":"",)"
                        R"("EvidenceID":"","ExplorerUrl":"","Seconds":"","SubmittedHash":"",)"
                        R"("Timestamped String":"","TransactionID":"Timestamping disabled"}})"));

    BlockChain reloaded;
    reloaded.fromRawFile(m_stem);
    QCOMPARE(names(reloaded), QStringList{"Blockchain"});
    QCOMPARE(reloaded.getByName("Blockchain")->id(), QString("Timestamping disabled"));

    // The plain form submits alike.
    BlockChain again;
    again.submitBlockchain("E-1", m_hash, m_stem, QFileInfo(m_file), nullptr, "Evidence E-1",
                           false, "Off again");
    QCOMPARE(again.getByName("Blockchain")->id(), QString("Off again"));
    QVERIFY(m_server.requests().isEmpty());
}

void TestBlockChain::stuckReceiptStopsSubmission()
{
    // A folder with content at the receipt path cannot be removed.
    QVERIFY(QDir().mkpath(m_receipt + "/inside"));
    BlockChain chain;
    QSignalSpy done(&chain, &BlockChain::isTransactionDoneChanged);
    const BlockchainSubmissionTiming timing = submit(chain);
    QCOMPARE(timing.outcome, QString("output_cleanup_failed"));
    QVERIFY(timing.requested && !timing.httpAttempted && !timing.artifactWritten);
    // The object is not marked as done and holds nothing, in contrast to a disabled run.
    QVERIFY(!chain.isTransactionDone());
    QCOMPARE(done.count(), 0);
    QVERIFY(chain.transactions().isEmpty());
    QVERIFY(m_server.requests().isEmpty());
    // What blocks the path is left as it was; no folder is deleted with its content.
    QVERIFY(QFileInfo(m_receipt + "/inside").isDir());
}

void TestBlockChain::unsavableReceipt_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome");
    // If the run was otherwise in order, the write failure is the whole outcome. If it had already
    // failed, the first reason stays in front: "invalid_response" becomes
    // "invalid_response_artifact_write_failed".
    QTest::newRow("accepted") << true << goodAnswer << 200 << "artifact_write_failed";
    QTest::newRow("disabled") << false << goodAnswer << 200 << "artifact_write_failed";
    QTest::newRow("rejected") << true << QByteArray("{}") << 200
                              << "invalid_response_artifact_write_failed";
    QTest::newRow("server error") << true << QByteArray() << 500
                                  << "http_error_artifact_write_failed";
}

void TestBlockChain::unsavableReceipt()
{
    QFETCH(bool, enabled);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    // With status 200 the template answers, and answerRequest() overrides the response set on the
    // next line. With 500 the template is null and that scripted response is sent.
    m_answer = status == 200 ? answer : QByteArray();
    m_server.setResponse(servicePath, status, answer);
    // The folder does not exist and must not be created for the receipt, as the last check shows.
    // m_receipt keeps its old value, since nothing is read from it here.
    m_stem = m_dir->filePath("missing folder/E-1");

    BlockChain chain;
    const BlockchainSubmissionTiming timing = submit(chain, 10000, enabled);
    QCOMPARE(timing.outcome, outcome);
    QVERIFY(!timing.artifactWritten && !timing.artifactCreatedThisRun);
    // What was received is still held, only not saved.
    QVERIFY(!chain.transactions().isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir->filePath("missing folder")));
}

void TestBlockChain::fullDiskLeavesNoReceipt_data()
{
    // The same cases and outcomes as for a missing folder: the outcome names the failed write, not
    // its cause.
    unsavableReceipt_data();
}

// Small enough to wait in the file's buffer, a receipt meets the full disk
// only when flushed: nothing, not even an empty receipt, is left at its path.
void TestBlockChain::fullDiskLeavesNoReceipt()
{
    if (!m_full->available())
        QSKIP(qPrintable(m_full->reason()));
    QFETCH(bool, enabled);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    m_answer = status == 200 ? answer : QByteArray();
    m_server.setResponse(servicePath, status, answer);
    // The file system is shared by all rows, so the leftovers of the row before go first. The
    // other way round, emptying would make room again after the filling.
    m_full->empty();
    m_stem = m_full->filePath("E-1");
    m_receipt = m_stem + BlockChain::RawFileSuffix;
    QVERIFY(m_full->fill(0));

    BlockChain chain;
    const BlockchainSubmissionTiming timing = submit(chain, 10000, enabled);
    QCOMPARE(timing.outcome, outcome);
    QVERIFY(!timing.artifactWritten && !timing.artifactCreatedThisRun);
    // A full disk costs the file, not the transactions received.
    QVERIFY(!chain.transactions().isEmpty());
    QCOMPARE(m_full->entries(), QStringList());
}

void TestBlockChain::telemetryGetsTheReceipt()
{
    // The report goes to another path than the submission, so answerRequest() leaves its scripted
    // response alone.
    SystemVars::GetInstance()->telemetry = m_server.url("/telemetry");
    m_server.setResponse("/telemetry", 200, "{}");
    Telemetry telemetry(true, "m", "b", "l", "1.0", "hw", "session");
    BlockChain chain;
    QCOMPARE(chain.submitBlockchainWithTiming("E-1", m_hash, m_stem, QFileInfo(m_file),
                                              &telemetry,
                                              "Evidence E-1", true, QString())
                 .outcome,
             QString("success"));
    // The report may arrive after the submission has returned, so the check waits with events
    // running. Request 0 is the submission, request 1 the report.
    QTRY_COMPARE(m_server.requests().size(), 2);
    const LocalHttpServer::Request report = m_server.requests().at(1);
    QCOMPARE(report.target, QByteArray("/telemetry"));
    QCOMPARE(report.header("X-Action_type"), QByteArray("NewTimestamp"));
    const QJsonObject body = QJsonDocument::fromJson(report.body).object();
    // The details are the title given to the submission, the word "content" and the receipt as it
    // stands on disk.
    QCOMPARE(body.value("X-Action_Details").toString(),
             "Evidence E-1 content " + QString::fromUtf8(readFile(m_receipt)));
}

void TestBlockChain::keysAreSettingsAndNeverLogged()
{
    // The first key belongs to the app type that init() sets, so it is the one sent below; the
    // second goes to the other type asked for.
    BlockChain::setServiceKeys("deployment key A", "deployment key B");
    QCOMPARE(BlockChain::serviceKey(Enums::AppTypes::Sablonet), QString("deployment key A"));
    QCOMPARE(BlockChain::serviceKey(Enums::AppTypes::TrelkBrowser), QString("deployment key B"));
    LogCapture logs;
    BlockChain chain;
    QCOMPARE(submit(chain).outcome, QString("success"));
    // A second run that fails, so that the messages logged on an error are searched for the keys
    // as well.
    m_server.setResponse(servicePath, 500, "");
    m_answer = QByteArray();
    QCOMPARE(submit(chain).outcome, QString("http_error"));
    QCOMPARE(m_server.requests().constFirst().header("X-Timestamp-Api"),
             QByteArray("deployment key A"));
    // Without this, a capture that received nothing would pass the next check and prove nothing.
    // The searched text is common to both keys.
    QVERIFY(!logs.messages().isEmpty());
    QCOMPARE(logs.messagesContaining("deployment key"), QStringList());
}

void TestBlockChain::lineBreaksStayInsideHeaders()
{
    const QString odd = m_dir->filePath("odd\nname.png");
    QVERIFY(writeFile(odd, "x"));
    BlockChain chain;
    // Each line break character becomes one blank, so "\r\n" leaves two: "E-1\r\nX-Injected: 1" is
    // sent as "E-1  X-Injected: 1". Left in, the break would end the header and start another.
    chain.submitBlockchainWithTiming("E-1\r\nX-Injected: 1", m_hash, m_stem, QFileInfo(odd),
                                     nullptr, "Evidence E-1", true, QString(), 10000);
    QCOMPARE(m_server.requests().size(), 1);
    const LocalHttpServer::Request request = m_server.requests().constFirst();
    QCOMPARE(request.header("X-Filename"), QByteArray("odd name.png"));
    QCOMPARE(request.header("X-RequestID"), QByteArray("E-1  X-Injected: 1"));
    QVERIFY(!request.hasHeader("X-Injected"));
}

void TestBlockChain::submissionOnWorkerThread()
{
    BlockChain chain;
    BlockchainSubmissionTiming timing;
    // The lambda writes timing by reference; it is read only after the thread has finished.
    QThread *worker = QThread::create([&] { timing = submit(chain); });
    worker->start();
    // The server lives here: keep this thread's events going meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 15000);
    delete worker;
    QCOMPARE(timing.outcome, QString("success"));
    // The transactions were made during a call on the worker but have to live in their holder's
    // thread, as a QObject and its children must share one.
    for (const QVariant &value : chain.transactions())
        QCOMPARE(value.value<BlockChainInfo *>()->thread(), chain.thread());
}

void TestBlockChain::startsEmpty()
{
    BlockChain chain;
    QVERIFY(chain.transactions().isEmpty());
    QVERIFY(!chain.isTransactionDone());
    // A name that is not found gives null, so callers have to check the result.
    QVERIFY(!chain.getByName(QString()));
    // The suffix is how a stored receipt is found again; another value would leave existing
    // receipts unread.
    QCOMPARE(BlockChain::RawFileSuffix, QString("-summary-json-timestamp.json"));
}

void TestBlockChain::fromRawMapsMembersInKeyOrder()
{
    BlockChain chain;
    QSignalSpy changed(&chain, &BlockChain::transactionsChanged);
    chain.fromRaw(QString::fromUtf8(serviceReceipt));
    // Every top-level member in key order ("Status" first), a non-object one empty.
    QCOMPARE(names(chain), (QStringList{"", "Chain A", "Chain B"}));
    // Reading alone does not signal, whereas a submission signals once when it has set its
    // transactions.
    QCOMPARE(changed.count(), 0);
    BlockChainInfo *a = chain.getByName("Chain A");
    QVERIFY(a);
    QCOMPARE(a->id(), QString("tx-a"));
    QCOMPARE(a->url(), QString("https://a"));
    QCOMPARE(a->submittedHash(), QString("ABCD"));
    QCOMPARE(a->parent(), &chain);
    // Names are matched with regard to case.
    QVERIFY(!chain.getByName("chain a"));
    QVERIFY(!chain.getByName("Unknown"));
}

void TestBlockChain::fromRawAppends()
{
    // A QPointer turns null when its object is destroyed, which makes the end of the transaction
    // visible after the block.
    QPointer<BlockChainInfo> first;
    {
        BlockChain chain;
        chain.fromRaw(QString::fromUtf8(libraryReceipt));
        chain.fromRaw(QString::fromUtf8(libraryReceipt));
        // A second read adds to the first instead of replacing it, and equal entries are both
        // kept.
        QCOMPARE(names(chain), (QStringList(2, "Blockchain timestamp API")));
        first = chain.getByName("Blockchain timestamp API");
        QCOMPARE(first->id(), QString("Blockchain timestamp API did not respond within 30000 ms"));
        QCOMPARE(first->submittedHash(), QString("ab12"));
    }
    // The transactions are children: they go with their holder.
    QVERIFY(first.isNull());
}

void TestBlockChain::fromRawIgnoresNonObjects_data()
{
    QTest::addColumn<QString>("raw");
    QTest::newRow("empty") << "";
    // Cut off after 40 bytes, so the JSON does not parse; the array in the next row parses but is
    // not an object.
    QTest::newRow("truncated") << QString::fromUtf8(libraryReceipt.left(40));
    QTest::newRow("array") << R"([{"BlockchainName":"x"}])";
    QTest::newRow("text") << "not json";
}

void TestBlockChain::fromRawIgnoresNonObjects()
{
    QFETCH(QString, raw);
    BlockChain chain;
    // Announced before the call. The test fails if the warning is missing, so bad input has to be
    // reported as well as ignored.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BlockChain::fromRaw ignored"));
    chain.fromRaw(raw);
    QVERIFY(chain.transactions().isEmpty());
}

void TestBlockChain::loadOnWorkerThreadLandsOnOwnerThread()
{
    BlockChain chain;
    QThread *worker = QThread::create([&chain] {
        chain.fromRaw(QString::fromUtf8(serviceReceipt));
    });
    worker->start();
    // A plain wait that runs no events: fromRaw() must not depend on the owner's thread handling
    // any, or this would hang until the limit.
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(chain.transactions().size(), 3);
    for (const QVariant &value : chain.transactions()) {
        auto *info = value.value<BlockChainInfo *>();
        // Thread and parent are both right as soon as the worker has ended, without any event
        // having been handled here.
        QCOMPARE(info->thread(), chain.thread());
        QCOMPARE(info->parent(), &chain);
    }
}

void TestBlockChain::fromRawFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    QTest::newRow("present") << "present" << 1;
    QTest::newRow("absent") << "absent" << 0;
    QTest::newRow("malformed") << "malformed" << 0;
    // The path exists, so this is not the absent case, but a folder cannot be opened as a file.
    QTest::newRow("unreadable folder") << "folder" << 0;
}

void TestBlockChain::fromRawFile()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stem = dir.filePath("evidence.pdf");
    const QString receipt = stem + BlockChain::RawFileSuffix;
    if (kind == "present" || kind == "malformed") {
        QFile file(receipt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind == "present" ? libraryReceipt : libraryReceipt.left(30));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(receipt));
    }
    // Each kind has its own messages. An absent receipt is normal and gives a debug line;
    // malformed text gives the warning from fromRaw(). A folder gives that warning too, along with
    // the error about the file.
    if (kind == "absent")
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable("BlockChain::fromRawFile optional timestamp not present "
                                        + receipt));
    else if (kind != "present")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BlockChain::fromRaw ignored"));
    if (kind == "folder")
        QTest::ignoreMessage(QtCriticalMsg, qPrintable("Couldn't find file " + receipt));

    BlockChain chain;
    chain.fromRawFile(stem);
    QCOMPARE(chain.transactions().size(), expected);
}

void TestBlockChain::setTransactionsChangesNothing()
{
    BlockChain chain;
    chain.fromRaw(QString::fromUtf8(libraryReceipt));
    QSignalSpy changed(&chain, &BlockChain::transactionsChanged);
    QTest::ignoreMessage(QtCriticalMsg, "BlockChain::setTransactions is implemented");
    // The list passed in is dropped: the call logs its message, the one transaction stays and no
    // change is signalled.
    chain.setTransactions({});
    QCOMPARE(chain.transactions().size(), 1);
    QCOMPARE(changed.count(), 0);
}

void TestBlockChain::settersNotifyEveryTime()
{
    BlockChain chain;
    QSignalSpy done(&chain, &BlockChain::isTransactionDoneChanged);
    chain.setIsTransactionDone(true);
    // The same value again still signals, so two calls give two signals.
    chain.setIsTransactionDone(true);
    QVERIFY(chain.isTransactionDone());
    QCOMPARE(done.count(), 2);
    chain.setDatabaseTransactionID(42);
    QCOMPARE(chain.databaseTransactionID(), 42);

    BlockChainInfo info("n", "i", "u", "h");
    QSignalSpy name(&info, &BlockChainInfo::nameChanged);
    QSignalSpy id(&info, &BlockChainInfo::idChanged);
    QSignalSpy url(&info, &BlockChainInfo::urlChanged);
    QSignalSpy hash(&info, &BlockChainInfo::submittedHashChanged);
    // The name and the url are set to the values they already have, and the id and the hash to new
    // ones. All four setters signal, which makes 4; signalling just on a change would give 2.
    info.setName("n");
    info.setId("other");
    info.setUrl("u");
    info.setSubmittedHash("h2");
    QCOMPARE(name.count() + id.count() + url.count() + hash.count(), 4);
    QCOMPARE(info.name(), QString("n"));
    QCOMPARE(info.id(), QString("other"));
    QCOMPARE(info.submittedHash(), QString("h2"));
}

// No windows are involved, but the server and the requests need the application's event loop.
QTEST_GUILESS_MAIN(TestBlockChain)
#include "tst_blockchain.moc"
