#include "database/requestresponse.h"
#include "jsonlogic/jsonlogic.h"
#include "rules/rules.h"
#include "rules/xaptevaluatorlock.h"
#include "livetreefixture.h"
#include "logcapture.h"
#include "rulecontextrecords.h"
#include "userdatafolder.h"

#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const QString RequestFile = QStringLiteral("request.config.json");
const QString ResponseFile = QStringLiteral("response.config.json");
const QByteArray AlwaysHolds = R"({"==":[1,1]})";

// A rules file holding one rule per condition, in order, and whatever the
// extra members say about the file ("note" members a condition never reads).
QByteArray rulesFile(const QList<QByteArray> &conditions, const QByteArray &extra = {})
{
    QByteArrayList rules;
    for (const QByteArray &condition : conditions)
        rules << R"({"name":"rule","conditions":)" + condition + '}';
    return R"({"rules":[)" + rules.join(',') + ']' + (extra.isEmpty() ? "" : "," + extra) + '}';
}

// Whether the evaluator lock is held by the thread evaluating the condition:
// asks another thread to take it meanwhile.
nlohmann::json evaluatorLockProbe(const nlohmann::json &, const nlohmann::json &)
{
    bool taken = false;
    std::thread other([&taken] {
        taken = evaluatorLock().tryLock();
        if (taken)
            evaluatorLock().unlock();
    });
    other.join();
    return !taken;
}

} // namespace

class TestRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void disabledChecksNothing();
    void enabling();
    void bodyPhase_data();
    void bodyPhase();
    void firstHoldingConditionBlocks_data();
    void firstHoldingConditionBlocks();
    void dataObjects_data();
    void dataObjects();
    void failedConditionsBlockNothing_data();
    void failedConditionsBlockNothing();
    void unusableFilesGiveNoRules_data();
    void unusableFilesGiveNoRules();
    void changedFilesWaitForLoad();
    void conditionsRunUnderEvaluatorLock();
    void loadBesideChecks();
    void withoutLiveTree();

private:
    bool write(const QString &name, const QByteArray &text) const
    {
        return m_userData->writeUserFile(name, text);
    }
    bool check(Rules &rules, bool response, RequestResponse *record, bool hasBody) const
    {
        return response ? rules.blockResponse(record, hasBody)
                        : rules.blockRequest(record, hasBody);
    }

    std::unique_ptr<UserDataFolder> m_userData;
};

void TestRules::initTestCase()
{
    m_userData = std::make_unique<UserDataFolder>(QStringLiteral("legacy.rules"));
    QVERIFY(m_userData->isValid());
    json_logic::JsonLogic::GetInstance()->add_operation("evaluator_lock_probe",
                                                        evaluatorLockProbe);
}

// Both files without rules, unless a test writes its own.
void TestRules::init()
{
    QVERIFY(write(RequestFile, rulesFile({})));
    QVERIFY(write(ResponseFile, rulesFile({})));
}

void TestRules::cleanupTestCase()
{
    QThreadPool::globalInstance()->waitForDone();
    m_userData.reset();
}

void TestRules::disabledChecksNothing()
{
    QVERIFY(write(RequestFile, rulesFile({AlwaysHolds})));
    QVERIFY(write(ResponseFile, rulesFile({AlwaysHolds}, R"("note":"response.body")")));
    LiveTreeFixture live;
    Rules rules(&live.tree);
    const std::unique_ptr<RequestResponse> record = orderRecord();

    for (const bool hasBody : {false, true}) {
        QVERIFY(!rules.blockRequest(record.get(), hasBody));
        QVERIFY(!rules.blockResponse(record.get(), hasBody));
    }
    QVERIFY(!record->blocked());
    QCOMPARE(record->blockedReason(), QString());
    QVERIFY(live.alerts.alerts().isEmpty());
}

void TestRules::enabling()
{
    LiveTreeFixture live;
    Rules rules(&live.tree);
    QSignalSpy changes(&rules, &Rules::enabledChanged);

    QVERIFY(rules.setProperty("enabled", true));
    rules.setEnabled(true);
    QCOMPARE(changes.size(), 1);
    QVERIFY(rules.enabled());
    rules.setEnabled(false);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(rules.property("enabled").toBool(), false);
}

void TestRules::bodyPhase_data()
{
    QTest::addColumn<bool>("response");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("hasBody");
    QTest::addColumn<bool>("processed");

    const QByteArray requestBody = R"("note":"checks request.body too")";
    const QByteArray responseBody = R"("note":"response.body")";
    QTest::newRow("request, no body named, before body") << false << QByteArray() << false << true;
    QTest::newRow("request, no body named, with body") << false << QByteArray() << true << false;
    QTest::newRow("request, body named, before body") << false << requestBody << false << false;
    QTest::newRow("request, body named, with body") << false << requestBody << true << true;
    QTest::newRow("request, other side's body named") << false << responseBody << false << true;
    QTest::newRow("request, body named in other case")
        << false << QByteArray(R"("note":"Request.Body")") << false << true;
    QTest::newRow("response, no body named, before body") << true << QByteArray() << false << true;
    QTest::newRow("response, no body named, with body") << true << QByteArray() << true << false;
    QTest::newRow("response, body named, before body") << true << responseBody << false << false;
    QTest::newRow("response, body named, with body") << true << responseBody << true << true;
    QTest::newRow("response, other side's body named") << true << requestBody << false << true;
}

void TestRules::bodyPhase()
{
    QFETCH(bool, response);
    QFETCH(QByteArray, extra);
    QFETCH(bool, hasBody);
    QFETCH(bool, processed);
    QVERIFY(write(response ? ResponseFile : RequestFile, rulesFile({AlwaysHolds}, extra)));
    LiveTreeFixture live;
    Rules rules(&live.tree);
    rules.setEnabled(true);
    const std::unique_ptr<RequestResponse> record = orderRecord();

    QCOMPARE(check(rules, response, record.get(), hasBody), processed);
    QCOMPARE(record->blocked(), processed);
    // The other side has no file: it never blocks.
    QVERIFY(!check(rules, !response, record.get(), false));
}

void TestRules::firstHoldingConditionBlocks_data()
{
    QTest::addColumn<bool>("response");
    QTest::addColumn<QByteArrayList>("conditions");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("blocked");

    const QByteArray post = R"({"==":[{"var":"request.method"},"POST"]})";
    const QByteArray notFound = R"({"==":[{"var":"response.status_code"},"404"]})";
    const QByteArray never = R"({"==":[1,2]})";
    QTest::newRow("POST request") << false << QByteArrayList{post} << "POST"
                                  << "" << true;
    QTest::newRow("GET request") << false << QByteArrayList{post} << "GET"
                                 << "" << false;
    QTest::newRow("404 response") << true << QByteArrayList{notFound} << "GET"
                                  << "404" << true;
    QTest::newRow("200 response") << true << QByteArrayList{notFound} << "GET"
                                  << "200" << false;
    QTest::newRow("second of two holds") << false << QByteArrayList{never, post} << "POST"
                                         << "" << true;
    QTest::newRow("both of two hold") << false << QByteArrayList{post, AlwaysHolds} << "POST"
                                      << "" << true;
    QTest::newRow("neither of two holds") << false << QByteArrayList{never, never} << "POST"
                                          << "" << false;
}

void TestRules::firstHoldingConditionBlocks()
{
    QFETCH(bool, response);
    QFETCH(QByteArrayList, conditions);
    QFETCH(QString, method);
    QFETCH(QString, status);
    QFETCH(bool, blocked);
    QVERIFY(write(response ? ResponseFile : RequestFile, rulesFile(conditions)));
    LiveTreeFixture live;
    Rules rules(&live.tree);
    rules.setEnabled(true);
    CapturedExchange exchange;
    exchange.method = method;
    RequestResponse *record = capturedRecord(exchange).release();
    record->setStatusCode(status);
    live.tree.addRequest(record);

    QCOMPARE(check(rules, response, record, false), blocked);

    QCOMPARE(record->blocked(), blocked);
    const QString reason = response ? QStringLiteral("response") : QStringLiteral("request");
    QCOMPARE(record->blockedReason(), blocked ? reason : QString());
    QCOMPARE(live.alerts.alerts().size(), blocked ? 1 : 0);
    QCOMPARE(live.blocked(),
             blocked ? QList<RequestResponse *>{record} : QList<RequestResponse *>{});
    QCOMPARE(live.passed(),
             blocked ? QList<RequestResponse *>{} : QList<RequestResponse *>{record});
}

void TestRules::dataObjects_data()
{
    QTest::addColumn<bool>("response");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("condition");
    QTest::addColumn<bool>("holds");

    const QString order = QStringLiteral("https://shop.test/api/order?id=7");
    const auto row = [&order](const char *name, bool response, const char *condition,
                              bool holds = true, const QString &url = QString()) {
        QTest::newRow(name) << response << (url.isEmpty() ? order : url) << QByteArray(condition)
                            << holds;
    };
    row("request hostname", false, R"({"==":[{"var":"remote.hostname"},"shop.test"]})");
    row("request url", false,
        R"({"==":[{"var":"request.url"},"https://shop.test/api/order?id=7"]})");
    row("request method", false, R"({"==":[{"var":"request.method"},"POST"]})");
    row("request method differs", false, R"({"==":[{"var":"request.method"},"GET"]})", false);
    row("request body", false, R"({"==":[{"var":"request.body"},"{\"item\":\"tea\"}"]})");
    row("request headers", false, R"({"in":["X-Request-Id: req-77",{"var":"request.headers"}]})");
    row("request over https", false, R"({"==":[{"var":"ssl/https"},true]})");
    row("request over http", false, R"({"==":[{"var":"ssl/https"},false]})", true,
        QStringLiteral("http://shop.test/api/order?id=7"));
    row("request cookie", false, R"({"in":["sid=41",{"var":"cookie"}]})");
    row("request referer", false, R"({"in":["https://shop.test/cart",{"var":"referer"}]})");
    row("request has no response", false,
        R"({"==":[{"var":["response.url","absent"]},"absent"]})");
    row("request has no peer address", false,
        R"({"==":[{"var":["remote.ip","absent"]},"absent"]})");
    row("response peer", true, R"({"==":[{"var":"remote.ip"},"http://203.0.113.9"]})");
    row("response url", true,
        R"({"==":[{"var":"response.url"},"https://shop.test/api/order?id=7"]})");
    row("response mime type", true, R"({"==":[{"var":"response.mimetype"},"application/json"]})");
    row("response body", true, R"({"==":[{"var":"response.body"},"{\"order\":7,\"ok\"}"]})");
    row("response headers", true, R"({"in":["Location: /orders/7",{"var":"response.headers"}]})");
    row("response status", true, R"({"==":[{"var":"response.status_code"},"201"]})");
    row("response over https", true, R"({"==":[{"var":"ssl/https"},true]})");
    row("response cookie", true, R"({"in":["sid=41",{"var":"cookie"}]})");
    row("response referer", true, R"({"in":["https://shop.test/cart",{"var":"referer"}]})");
    row("response has no request", true,
        R"({"==":[{"var":["request.method","absent"]},"absent"]})");
    row("response has no host name", true,
        R"({"==":[{"var":["remote.hostname","absent"]},"absent"]})");
}

void TestRules::dataObjects()
{
    QFETCH(bool, response);
    QFETCH(QString, url);
    QFETCH(QByteArray, condition);
    QFETCH(bool, holds);
    QVERIFY(write(response ? ResponseFile : RequestFile, rulesFile({condition})));
    LiveTreeFixture live;
    Rules rules(&live.tree);
    rules.setEnabled(true);
    const std::unique_ptr<RequestResponse> record = orderRecord();
    record->setRequestUrl(QUrl(url));
    const bool readsBody = condition.contains(response ? "response.body" : "request.body");

    QCOMPARE(check(rules, response, record.get(), readsBody), holds);
}

void TestRules::failedConditionsBlockNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("warning");

    QTest::newRow("number") << rulesFile({R"({"+":[1,2]})"})
                            << "type must be boolean, but is number";
    QTest::newRow("null") << rulesFile({R"({"var":["nothing",null]})"})
                          << "type must be boolean, but is null";
    QTest::newRow("string") << rulesFile({R"({"cat":["a","b"]})"})
                            << "type must be boolean, but is string";
    QTest::newRow("array") << rulesFile({R"({"merge":[[1]]})"})
                           << "type must be boolean, but is array";
    QTest::newRow("conditions not an object") << QByteArray(R"({"rules":[{"conditions":"POST"}]})")
                                              << "type must be boolean, but is object";
    QTest::newRow("rule without conditions")
        << QByteArray(R"({"rules":[{"name":"empty"}]})") << "type must be boolean, but is object";
    QTest::newRow("missing variable") << rulesFile({R"({"var":"nothing"})"})
                                      << "Data object does not contain specified member nothing";
    // The check ends at the failure: a later condition that holds is not reached.
    QTest::newRow("failure before a holding condition")
        << rulesFile({R"({"+":[1,2]})", AlwaysHolds}) << "type must be boolean, but is number";
}

void TestRules::failedConditionsBlockNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, warning);
    QVERIFY(write(RequestFile, file));
    LiveTreeFixture live;
    Rules rules(&live.tree);
    rules.setEnabled(true);
    CapturedExchange exchange;
    RequestResponse *record = capturedRecord(exchange).release();
    live.tree.addRequest(record);
    const LogCapture log;

    QVERIFY(!rules.blockRequest(record, false));

    const QStringList warnings = log.messagesContaining(warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.constFirst().contains(QLatin1String("request")),
             qPrintable(warnings.constFirst()));
    QVERIFY(!record->blocked());
    QCOMPARE(record->blockedReason(), QString());
    QVERIFY(live.alerts.alerts().isEmpty());
    QCOMPARE(live.passed(), QList<RequestResponse *>{record});
}

void TestRules::unusableFilesGiveNoRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("logged");

    QTest::newRow("missing") << QByteArray() << "Couldn't find file";
    QTest::newRow("not JSON") << QByteArray(R"({"rules":[{"conditions":)") << QString();
    QTest::newRow("rules not an array")
        << QByteArray(R"({"rules":{"conditions":{"==":[1,1]}}})") << QString();
    QTest::newRow("root not an object")
        << QByteArray(R"([{"conditions":{"==":[1,1]}}])") << QString();
}

void TestRules::unusableFilesGiveNoRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, logged);
    if (file.isEmpty())
        QVERIFY(QFile::remove(m_userData->userFilePath(RequestFile)));
    else
        QVERIFY(write(RequestFile, file));
    LiveTreeFixture live;
    const LogCapture log;
    Rules rules(&live.tree);
    rules.setEnabled(true);
    const std::unique_ptr<RequestResponse> record = orderRecord();

    QVERIFY(!rules.blockRequest(record.get(), false));
    QVERIFY(!rules.blockRequest(record.get(), true));

    QVERIFY(!record->blocked());
    if (logged.isEmpty()) {
        QCOMPARE(log.messages(), QStringList());
        return;
    }
    const QStringList lines = log.messagesContaining(logged);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.constFirst().contains(m_userData->userFilePath(RequestFile)));
}

void TestRules::changedFilesWaitForLoad()
{
    const QByteArray post = R"({"==":[{"var":"request.method"},"POST"]})";
    const QByteArray get = R"({"==":[{"var":"request.method"},"GET"]})";
    QVERIFY(write(RequestFile, rulesFile({post})));
    LiveTreeFixture live;
    Rules rules(&live.tree);
    rules.setEnabled(true);
    const auto blocks = [&rules](const QString &method) {
        CapturedExchange exchange;
        exchange.method = method;
        return rules.blockRequest(capturedRecord(exchange).get(), false);
    };

    QVERIFY(write(RequestFile, rulesFile({get})));
    QVERIFY(blocks(QStringLiteral("POST")));
    QVERIFY(!blocks(QStringLiteral("GET")));

    QVERIFY(QMetaObject::invokeMethod(&rules, "load"));
    QVERIFY(!blocks(QStringLiteral("POST")));
    QVERIFY(blocks(QStringLiteral("GET")));
}

void TestRules::conditionsRunUnderEvaluatorLock()
{
    QVERIFY(write(RequestFile, rulesFile({R"({"evaluator_lock_probe":[]})"})));
    QVERIFY(write(ResponseFile, rulesFile({R"({"evaluator_lock_probe":[]})"})));
    LiveTreeFixture live;
    Rules rules(&live.tree);
    rules.setEnabled(true);
    const std::unique_ptr<RequestResponse> record = orderRecord();

    QVERIFY(rules.blockRequest(record.get(), false));
    QVERIFY(rules.blockResponse(record.get(), false));
}

// Loads swap whole condition sets: a check beside them sees the old set or
// the new one, both of which block, never an empty or half-read one.
void TestRules::loadBesideChecks()
{
    const int Loads = 300;
    QVERIFY(write(RequestFile, rulesFile({R"({"==":[1,2]})", R"({"==":[1,3]})",
                                          R"({"==":[{"var":"request.method"},"POST"]})"})));
    LiveTreeFixture live(false);
    Rules rules(&live.tree);
    rules.setEnabled(true);
    const std::unique_ptr<RequestResponse> record = orderRecord();
    std::atomic<bool> loading{true};
    std::atomic<int> checks{0};
    std::atomic<int> passed{0};

    std::unique_ptr<QThread> checker(QThread::create([&] {
        while (loading.load() || checks.load() == 0) {
            if (!rules.blockRequest(record.get(), false))
                ++passed;
            ++checks;
        }
    }));
    std::unique_ptr<QThread> loader(QThread::create([&] {
        for (int i = 0; i < Loads; ++i)
            rules.load();
        loading = false;
    }));
    checker->start();
    loader->start();
    loader->wait();
    checker->wait();
    QCoreApplication::processEvents();

    QVERIFY(checks.load() > 0);
    QCOMPARE(passed.load(), 0);
    QCOMPARE(record->blockedReason(), QStringLiteral("request"));
}

void TestRules::withoutLiveTree()
{
    QVERIFY(write(RequestFile, rulesFile({AlwaysHolds})));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("without a live tree")));
    Rules rules(nullptr);
    rules.setEnabled(true);
    const std::unique_ptr<RequestResponse> record = orderRecord();

    QVERIFY(rules.blockRequest(record.get(), false));

    QVERIFY(record->blocked());
    QCOMPARE(record->blockedReason(), QStringLiteral("request"));
}

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
