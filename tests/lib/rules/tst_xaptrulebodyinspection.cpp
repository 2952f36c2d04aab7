#include "loadedruleengine.h"
#include "rulecontextrecords.h"
#include "rules/xaptbodyevaluationresult.h"

#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// The most the browser's engine bridge hands a body sink in one call.
const qsizetype SinkChunk = 65536;
const qsizetype KeptBytes = 65536;

QJsonObject body()
{
    return {{"var", "request_body"}};
}

QJsonObject op(const QString &name, const QJsonValue &first, const QJsonValue &second)
{
    return {{name, QJsonArray{first, second}}};
}

QJsonObject rule(const QString &id, const QString &scope, const QJsonObject &conditions = {})
{
    return ruleObject(id, scope, "Outbound", {{"conditions", conditions}});
}

const QJsonArray BodyRules{
    rule("body-secret", "RequestBody", op("in", "secret", body())),
    rule("body-any", "RequestBody"),
    rule("request-json", "Request", op("starts_with", body(), "{")),
    rule("request-token", "Request", op("regex", body(), "tok[0-9]+;")),
    rule("request-without-body", "Request", op("===", QJsonObject{{"var", "has_body"}}, false)),
    // Settled with the headers: never evaluated at body time.
    rule("request-method", "Request", fieldEquals("request_method", "POST")),
    // Operands reversed: the plan cannot answer it, so the rule is skipped.
    rule("body-reversed", "RequestBody", op("in", body(), "secret")),
};

std::unique_ptr<RequestResponse> postRecord(quint32 id = 4242)
{
    CapturedExchange request;
    request.method = QStringLiteral("POST");
    request.id = id;
    return capturedRecord(request);
}

// As the engine bridge feeds a body sink: chunks of at most 65536 bytes, one
// call at a time, in order. The last answer of consume.
qint64 consumeAsSink(XAPTRuleEngine &engine, quint32 id, const QByteArray &bytes)
{
    qint64 answer = engine.consumeRequestBodyInspection(id, bytes.constData(), 0);
    for (qsizetype at = 0; at < bytes.size(); at += SinkChunk) {
        const qsizetype size = std::min(SinkChunk, bytes.size() - at);
        answer = engine.consumeRequestBodyInspection(id, bytes.constData() + at, size);
    }
    return answer;
}

// A whole inspection on a worker thread, as the bridge's hand-off worker runs it.
XAPTBodyEvaluationResult inspectOnWorker(XAPTRuleEngine &engine, RequestResponse *record,
                                         quint32 id, const QByteArray &bytes)
{
    XAPTBodyEvaluationResult result;
    result.evaluated = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        if (!engine.beginRequestBodyInspection(id, record))
            return;
        if (consumeAsSink(engine, id, bytes) != bytes.size())
            return;
        result = engine.finishRequestBodyInspection(id, true);
    }));
    worker->start();
    worker->wait();
    return result;
}

QByteArray secretAfter(qsizetype filler)
{
    return QByteArray(filler, 'a') + "secret";
}

} // namespace

class TestXaptRuleBodyInspection : public QObject
{
    Q_OBJECT

private slots:
    void beginRefuses();
    void consumeRefuses_data();
    void consumeRefuses();
    void finishWithoutEvaluation();
    void finishUnknownId();
    void keepsFirstBytesWithTrueSize();
    void bodyRules_data();
    void bodyRules();
    void ruleLoadedAfterBegin();
    void manyIdsFromSeveralThreads();
    void hasEnabledRules_data();
    void hasEnabledRules();
    void wholeRuleSetsWhileReloading();

private:
    RulesFileFolder m_folder;
};

void TestXaptRuleBodyInspection::beginRefuses()
{
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const auto record = postRecord();
    QVERIFY(!engine->beginRequestBodyInspection(1, nullptr));
    QVERIFY(engine->beginRequestBodyInspection(1, record.get()));
    // An id already pending keeps its inspection and what it consumed.
    QCOMPARE(engine->consumeRequestBodyInspection(1, "abc", 3), 3);
    QVERIFY(!engine->beginRequestBodyInspection(1, record.get()));
    QCOMPARE(engine->consumeRequestBodyInspection(1, "de", 2), 5);
    QVERIFY(engine->beginRequestBodyInspection(2, record.get()));
    QCOMPARE(engine->finishRequestBodyInspection(1, false).bodySize, 5);
}

void TestXaptRuleBodyInspection::consumeRefuses_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("answer");

    QTest::newRow("negative length") << 7u << true << qint64(-1) << qint64(-1);
    QTest::newRow("no data for a length") << 7u << false << qint64(4) << qint64(-1);
    QTest::newRow("unknown id") << 8u << true << qint64(4) << qint64(-1);
    QTest::newRow("nothing, without data") << 7u << false << qint64(0) << qint64(3);
    QTest::newRow("nothing, with data") << 7u << true << qint64(0) << qint64(3);
}

void TestXaptRuleBodyInspection::consumeRefuses()
{
    QFETCH(quint32, id);
    QFETCH(bool, withData);
    QFETCH(qint64, length);
    QFETCH(qint64, answer);
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const auto record = postRecord();
    QVERIFY(engine->beginRequestBodyInspection(7, record.get()));
    QCOMPARE(engine->consumeRequestBodyInspection(7, "sec", 3), 3);
    QCOMPARE(engine->consumeRequestBodyInspection(id, withData ? "ret!" : nullptr, length),
             answer);
    // A refused call left the inspection as it was.
    const XAPTBodyEvaluationResult result = engine->finishRequestBodyInspection(7, true);
    QCOMPARE(result.body, QByteArray("sec"));
    QCOMPARE(result.bodySize, 3);
    QCOMPARE(matchedIds(result.matches), QStringList{"body-any"});
}

void TestXaptRuleBodyInspection::finishWithoutEvaluation()
{
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const auto record = postRecord();
    QVERIFY(engine->beginRequestBodyInspection(3, record.get()));
    QCOMPARE(engine->consumeRequestBodyInspection(3, "secret", 6), 6);
    const XAPTBodyEvaluationResult result = engine->finishRequestBodyInspection(3, false);
    QVERIFY(!result.evaluated);
    QVERIFY(result.matches.isEmpty());
    QCOMPARE(result.body, QByteArray("secret"));
    QCOMPARE(result.bodySize, 6);
    QCOMPARE(record->requestBody(), QByteArray("secret"));
    QCOMPARE(record->requestBodySize(), 6);
    QVERIFY(engine->matchedRuleBatchesSince(0).isEmpty());
}

void TestXaptRuleBodyInspection::finishUnknownId()
{
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const auto record = postRecord();
    QVERIFY(engine->beginRequestBodyInspection(3, record.get()));
    QCOMPARE(engine->consumeRequestBodyInspection(3, "secret", 6), 6);
    QVERIFY(engine->finishRequestBodyInspection(3, true).evaluated);
    record->setRequestBody("kept");
    record->setRequestBodySize(4);
    // The second finish finds nothing and leaves the record alone.
    const XAPTBodyEvaluationResult again = engine->finishRequestBodyInspection(3, true);
    QVERIFY(!again.evaluated);
    QVERIFY(again.matches.isEmpty());
    QVERIFY(again.body.isEmpty());
    QCOMPARE(again.bodySize, 0);
    QCOMPARE(record->requestBody(), QByteArray("kept"));
    QCOMPARE(record->requestBodySize(), 4);
    QCOMPARE(engine->consumeRequestBodyInspection(3, "x", 1), -1);
}

void TestXaptRuleBodyInspection::keepsFirstBytesWithTrueSize()
{
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const auto record = postRecord();
    QByteArray bytes(3 * SinkChunk + 17, Qt::Uninitialized);
    for (qsizetype at = 0; at < bytes.size(); ++at)
        bytes[at] = char('a' + at % 23);
    const XAPTBodyEvaluationResult result = inspectOnWorker(*engine, record.get(), 9, bytes);
    QVERIFY(result.evaluated);
    QCOMPARE(result.body, bytes.first(KeptBytes));
    QCOMPARE(result.bodySize, bytes.size());
    QCOMPARE(record->requestBody(), bytes.first(KeptBytes));
    QCOMPARE(record->requestBodySize(), bytes.size());
}

void TestXaptRuleBodyInspection::bodyRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("ids");

    // No RequestBody rule runs for an empty body; the has_body rule does.
    QTest::newRow("empty") << QByteArray() << QStringList{"request-without-body"};
    QTest::newRow("one byte") << QByteArray("x") << QStringList{"body-any"};
    QTest::newRow("literal") << QByteArray("a secret") << QStringList({"body-secret", "body-any"});
    QTest::newRow("json with a token")
        << QByteArray(R"({"k":"tok42;"})")
        << QStringList({"body-any", "request-json", "request-token"});
    // Beyond what the record keeps, and split between two chunks.
    QTest::newRow("literal across chunks")
        << secretAfter(SinkChunk - 3) << QStringList({"body-secret", "body-any"});
    QTest::newRow("literal beyond the kept bytes")
        << secretAfter(5 * SinkChunk) << QStringList({"body-secret", "body-any"});
    QTest::newRow("token at the end of a large json body")
        << QByteArray("{") + QByteArray(2 * SinkChunk, ' ') + "tok7;"
        << QStringList({"body-any", "request-json", "request-token"});
}

void TestXaptRuleBodyInspection::bodyRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, ids);
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const auto record = postRecord();
    if (!bytes.isEmpty())
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("unsupported body expression: rule=body-reversed"));
    const XAPTBodyEvaluationResult result = inspectOnWorker(*engine, record.get(), 5, bytes);
    QVERIFY(result.evaluated);
    QCOMPARE(matchedIds(result.matches), ids);
    QCOMPARE(result.bodySize, bytes.size());
    // The same matches from the body given whole to the body-time entry point,
    // as long as the record holds all of it (an empty body runs no RequestBody
    // rule here, while the entry point runs them all).
    if (!bytes.isEmpty() && bytes.size() <= KeptBytes)
        QCOMPARE(matchedIds(engine->evaluateRequest(record.get(), true)), ids);
}

void TestXaptRuleBodyInspection::ruleLoadedAfterBegin()
{
    const QJsonArray first{rule("old", "RequestBody", op("in", "secret", body()))};
    const auto engine = loadedRuleEngine(m_folder, first);
    QVERIFY(engine);
    const auto record = postRecord();
    QVERIFY(engine->beginRequestBodyInspection(1, record.get()));
    QCOMPARE(engine->consumeRequestBodyInspection(1, "secret token", 12), 12);
    // A literal the plan was not built for answers false; the rules evaluated
    // are those loaded at finish.
    QVERIFY(reloadRules(*engine, m_folder,
                        {rule("new", "RequestBody", op("in", "token", body())),
                         rule("new-any", "RequestBody")}));
    QCOMPARE(matchedIds(engine->finishRequestBodyInspection(1, true).matches),
             QStringList{"new-any"});
}

void TestXaptRuleBodyInspection::manyIdsFromSeveralThreads()
{
    const auto engine = loadedRuleEngine(m_folder, BodyRules);
    QVERIFY(engine);
    const int threads = 4;
    const int idsPerThread = 25;
    std::vector<std::unique_ptr<RequestResponse>> records;
    for (int id = 0; id < threads * idsPerThread; ++id)
        records.push_back(postRecord(quint32(id)));
    // An id's body holds the literal when the id is even, split across chunks.
    auto bodyOf = [](int id) {
        QByteArray bytes = (id % 2 ? QByteArray(SinkChunk + 10, 'b') : secretAfter(SinkChunk - 2));
        return bytes + QByteArray::number(id);
    };
    std::vector<XAPTBodyEvaluationResult> results(records.size());
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([&, t] {
            // Every id of the thread pending at once, its chunks interleaved.
            const int firstId = t * idsPerThread;
            for (int id = firstId; id < firstId + idsPerThread; ++id)
                engine->beginRequestBodyInspection(quint32(id), records[size_t(id)].get());
            for (qsizetype at = 0; at < 2 * SinkChunk; at += SinkChunk) {
                for (int id = firstId; id < firstId + idsPerThread; ++id) {
                    const QByteArray bytes = bodyOf(id);
                    const qsizetype size = std::min(SinkChunk, bytes.size() - at);
                    engine->consumeRequestBodyInspection(quint32(id), bytes.constData() + at,
                                                         size);
                }
            }
            for (int id = firstId; id < firstId + idsPerThread; ++id)
                results[size_t(id)] = engine->finishRequestBodyInspection(quint32(id), true);
        }));
        workers.back()->start();
    }
    for (const auto &worker : workers)
        worker->wait();
    for (int id = 0; id < threads * idsPerThread; ++id) {
        const XAPTBodyEvaluationResult &result = results[size_t(id)];
        QVERIFY2(result.evaluated, qPrintable(QString::number(id)));
        QCOMPARE(result.bodySize, bodyOf(id).size());
        const QStringList ids = id % 2 ? QStringList{"body-any"}
                                       : QStringList({"body-secret", "body-any"});
        QCOMPARE(matchedIds(result.matches), ids);
        QCOMPARE(records[size_t(id)]->requestBodySize(), bodyOf(id).size());
    }
}

void TestXaptRuleBodyInspection::hasEnabledRules_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<int>("override");
    QTest::addColumn<bool>("expected");

    const QJsonObject disabled{{"enabled", false}};
    const QJsonObject bodyScope = rule("r", "RequestBody");
    const QJsonObject readsBody = rule("r", "Request", op("in", "a", body()));
    const QJsonObject readsHasBody =
        rule("r", "Request", op("===", QJsonObject{{"var", "has_body"}}, true));
    const QJsonObject readsMethod = rule("r", "Request", fieldEquals("request_method", "POST"));
    QJsonObject disabledBodyScope = bodyScope;
    disabledBodyScope.insert("enabled", false);

    // override: 0 none, 1 switched on, -1 switched off.
    QTest::newRow("request-body scope") << bodyScope << 0 << true;
    QTest::newRow("request reading the body") << readsBody << 0 << true;
    QTest::newRow("request reading has_body") << readsHasBody << 0 << true;
    QTest::newRow("request reading headers only") << readsMethod << 0 << false;
    QTest::newRow("response-body scope")
        << ruleObject("r", "ResponseBody", "Inbound") << 0 << false;
    QTest::newRow("disabled in the file") << disabledBodyScope << 0 << false;
    QTest::newRow("disabled, switched on") << disabledBodyScope << 1 << true;
    QTest::newRow("enabled, switched off") << bodyScope << -1 << false;
}

void TestXaptRuleBodyInspection::hasEnabledRules()
{
    QFETCH(QJsonObject, rule);
    QFETCH(int, override);
    QFETCH(bool, expected);
    const auto engine = loadedRuleEngine(m_folder, {rule});
    QVERIFY(engine);
    if (override != 0)
        QVERIFY(engine->setRuleRuntimeEnabled("r", override > 0));
    QCOMPARE(engine->hasEnabledRequestBodyInspectionRules(), expected);
}

void TestXaptRuleBodyInspection::wholeRuleSetsWhileReloading()
{
    // Two body rules and two header rules per set; the owner switches the
    // first body rule off after some loads.
    const auto set = [](const QString &prefix) {
        return QJsonArray{rule(prefix + "1", "RequestBody", op("in", "secret", body())),
                          rule(prefix + "2", "RequestBody", body()),
                          rule(prefix + "3", "Request", fieldEquals("request_method", "POST")),
                          rule(prefix + "4", "Request", fieldEquals("request_method", "POST"))};
    };
    const QList<QStringList> allowedBody{{"a1", "a2"}, {"a2"}, {"b1", "b2"}, {"b2"}};
    const QList<QStringList> allowedHeaders{{"a3", "a4"}, {"b3", "b4"}};
    const auto engine = loadedRuleEngine(m_folder, set("a"));
    QVERIFY(engine);
    const QByteArray bytes = secretAfter(SinkChunk - 2);
    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::atomic<int> rounds{0};
    std::atomic<quint32> nextId{1};
    QMutex mixedMutex;
    QStringList mixed;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back(QThread::create([&] {
            while (!stop) {
                // Kept in step with the loads: every evaluation posts a batch
                // to the owner, which serves them only at the end.
                if (rounds >= (loads + 1) * 8) {
                    QThread::yieldCurrentThread();
                    continue;
                }
                ++rounds;
                const quint32 id = nextId++;
                const auto record = postRecord(id);
                const QStringList headers =
                    matchedIds(engine->evaluateRequest(record.get(), false));
                QStringList inspected;
                if (engine->beginRequestBodyInspection(id, record.get())
                    && consumeAsSink(*engine, id, bytes) == bytes.size())
                    inspected = matchedIds(engine->finishRequestBodyInspection(id, true).matches);
                if (!allowedHeaders.contains(headers) || !allowedBody.contains(inspected)) {
                    const QMutexLocker locker(&mixedMutex);
                    mixed.append(headers.join(',') + " / " + inspected.join(','));
                }
            }
        }));
        workers.back()->start();
    }
    for (int load = 0; load < 200; ++load) {
        const QString prefix = load % 2 ? "a" : "b";
        QVERIFY(reloadRules(*engine, m_folder, set(prefix)));
        if (load % 4 < 2)
            QVERIFY(engine->setRuleRuntimeEnabled(prefix + "1", false));
        ++loads;
    }
    stop = true;
    for (const auto &worker : workers)
        worker->wait();
    QVERIFY(rounds > 0);
    QCoreApplication::processEvents();
    QVERIFY2(mixed.isEmpty(), qPrintable(mixed.join(" | ")));
}

QTEST_GUILESS_MAIN(TestXaptRuleBodyInspection)
#include "tst_xaptrulebodyinspection.moc"
