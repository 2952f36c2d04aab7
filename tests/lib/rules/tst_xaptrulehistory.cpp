#include "loadedruleengine.h"
#include "ruleenginesignals.h"
#include "signalwait.h"

#include <QDateTime>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QJsonObject Post{{"request_method", "POST"}};
const QJsonObject Get{{"request_method", "GET"}};
const QJsonObject Delete{{"request_method", "DELETE"}};

QJsonObject methodRule(const QString &id, const QString &method, const QJsonObject &extra = {})
{
    QJsonObject rule = ruleObject(id, "Request", "Outbound",
                                  {{"conditions", fieldEquals("request_method", method)}});
    for (auto member = extra.constBegin(); member != extra.constEnd(); ++member)
        rule.insert(member.key(), member.value());
    return rule;
}

// Two rules for POST, one for GET, none for DELETE.
const QJsonArray MethodRules{methodRule("post-1", "POST"), methodRule("post-2", "POST"),
                             methodRule("get", "GET")};

QString sequenceOf(const QVariant &batch)
{
    return batch.toMap().value("sequence").toString();
}

QStringList sequences(const QVariantList &batches)
{
    QStringList numbers;
    for (const QVariant &batch : batches)
        numbers.append(sequenceOf(batch));
    return numbers;
}

} // namespace

class TestXaptRuleHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void batchesOfSeveralEvaluations();
    void batchesSince_data();
    void batchesSince();
    void matchedRuleKeys();
    void boundedHistory();
    void numberingAcrossLoads_data();
    void numberingAcrossLoads();
    void workerDoesNotWait();
    void batchesOfSeveralWorkers();
    void overridesShownInLastMatchedRule_data();
    void overridesShownInLastMatchedRule();

private:
    // The engine with MethodRules, after POST, DELETE and GET evaluations.
    std::unique_ptr<OpenRuleEngine> engineWithTwoBatches();
    QList<XAPTRuleMatch> request(XAPTRuleEngine &engine, const QJsonObject &context)
    {
        return engine.evaluate(XAPTRuleScope::Request, XAPTRuleDirection::Outbound, context);
    }

    std::unique_ptr<RulesFileFolder> m_folder;
};

void TestXaptRuleHistory::init()
{
    m_folder = std::make_unique<RulesFileFolder>();
    QVERIFY(m_folder->isValid());
}

std::unique_ptr<OpenRuleEngine> TestXaptRuleHistory::engineWithTwoBatches()
{
    auto engine = loadedRuleEngine(*m_folder, MethodRules);
    if (!engine)
        return nullptr;
    request(*engine, Post);
    request(*engine, Delete);
    request(*engine, Get);
    return engine;
}

void TestXaptRuleHistory::batchesOfSeveralEvaluations()
{
    auto engine = loadedRuleEngine(*m_folder, MethodRules);
    QVERIFY(engine);
    RuleEngineSignals changes(engine.get());
    QCOMPARE(matchedIds(request(*engine, Post)), QStringList({"post-1", "post-2"}));
    const QVariantMap first = engine->lastMatchedRule();
    QCOMPARE(first.value("id").toString(), QStringLiteral("post-2"));
    QCOMPARE(first.value("sequence").toString(), QStringLiteral("1"));
    QCOMPARE(engine->property("lastMatchedRule").toMap(), first);

    QVERIFY(request(*engine, Delete).isEmpty());
    QCOMPARE(engine->lastMatchedRule(), first);
    QCOMPARE(engine->matchedRuleBatchesSince(0).size(), 1);

    QCOMPARE(matchedIds(request(*engine, Get)), QStringList{"get"});
    QCOMPARE(changes.names(), QStringList(2, "lastMatchedRuleChanged"));
    const QVariantList batches = engine->matchedRuleBatchesSince(0);
    QCOMPARE(sequences(batches), QStringList({"1", "2"}));
    QCOMPARE(batchRuleIds(batches.at(0).toMap()), QStringList({"post-1", "post-2"}));
    QCOMPARE(batches.at(0).toMap().value("count"), QVariant(qint64(2)));
    QCOMPARE(batchRuleIds(batches.at(1).toMap()), QStringList{"get"});
    QCOMPARE(batches.at(1).toMap().value("count"), QVariant(qint64(1)));
    QCOMPARE(engine->lastMatchedRuleBatch(), batches.at(1).toMap());
    QCOMPARE(engine->lastMatchedRule().value("sequence").toString(), QStringLiteral("2"));
    for (const QVariant &batch : batches) {
        for (const QVariant &rule : batch.toMap().value("rules").toList())
            QCOMPARE(rule.toMap().value("sequence"), batch.toMap().value("sequence"));
    }
}

void TestXaptRuleHistory::batchesSince_data()
{
    QTest::addColumn<quint64>("since");
    QTest::addColumn<QStringList>("numbers");

    QTest::newRow("0 gives all") << quint64(0) << QStringList({"1", "2"});
    QTest::newRow("1 gives the newer") << quint64(1) << QStringList{"2"};
    QTest::newRow("the newest gives none") << quint64(2) << QStringList();
    QTest::newRow("beyond gives none") << quint64(99) << QStringList();
    QTest::newRow("largest number") << std::numeric_limits<quint64>::max() << QStringList();
}

void TestXaptRuleHistory::batchesSince()
{
    QFETCH(quint64, since);
    QFETCH(QStringList, numbers);
    const auto engine = engineWithTwoBatches();
    QVERIFY(engine);
    QCOMPARE(sequences(engine->matchedRuleBatchesSince(since)), numbers);
    // As a user interface calls it.
    QVariantList invoked;
    QVERIFY(QMetaObject::invokeMethod(engine.get(), "matchedRuleBatchesSince",
                                      Q_RETURN_ARG(QVariantList, invoked), Q_ARG(quint64, since)));
    QCOMPARE(sequences(invoked), numbers);
}

void TestXaptRuleHistory::matchedRuleKeys()
{
    auto engine = loadedRuleEngine(
        *m_folder, {methodRule("unnamed", "POST", {{"name", "  "}, {"priority", 7}}),
                    methodRule("named", "POST", {{"name", "Posts"}, {"priority", 7}})});
    QVERIFY(engine);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QCOMPARE(request(*engine, Post).size(), 2);
    const QVariantList rules = engine->lastMatchedRuleBatch().value("rules").toList();
    QCOMPARE(rules.size(), 2);
    const QVariantMap unnamed = rules.at(0).toMap();
    const QString matchedAt = unnamed.value("matchedAt").toString();
    QCOMPARE(unnamed, QVariantMap({{"id", "unnamed"},
                                   {"name", "unnamed"},
                                   {"scope", "Request"},
                                   {"direction", "Outbound"},
                                   {"priority", 7},
                                   {"jsonEnabled", true},
                                   {"runtimeEnabled", true},
                                   {"enabled", true},
                                   {"overridden", false},
                                   {"matchedAt", matchedAt},
                                   {"sequence", "1"}}));
    QCOMPARE(rules.at(1).toMap().value("name").toString(), QStringLiteral("Posts"));
    // UTC with milliseconds and the zone letter, e.g. 2024-05-01T10:20:30.123Z.
    QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                 .match(matchedAt)
                 .hasMatch(),
             qPrintable(matchedAt));
    const QDateTime at = QDateTime::fromString(matchedAt, Qt::ISODateWithMs);
    QVERIFY(at >= before.addMSecs(-1) && at <= QDateTime::currentDateTimeUtc());
}

void TestXaptRuleHistory::boundedHistory()
{
    auto engine = loadedRuleEngine(*m_folder, MethodRules);
    QVERIFY(engine);
    for (int i = 0; i < 512; ++i)
        request(*engine, Get);
    QCOMPARE(sequenceOf(engine->matchedRuleBatchesSince(0).constFirst()), QStringLiteral("1"));
    request(*engine, Get);
    const QVariantList batches = engine->matchedRuleBatchesSince(0);
    QCOMPARE(batches.size(), 512);
    QCOMPARE(sequenceOf(batches.constFirst()), QStringLiteral("2"));
    QCOMPARE(sequenceOf(batches.constLast()), QStringLiteral("513"));
    QCOMPARE(sequences(engine->matchedRuleBatchesSince(511)), QStringList({"512", "513"}));
}

void TestXaptRuleHistory::numberingAcrossLoads_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("keptNumbers");
    QTest::addColumn<QString>("nextNumber");

    QTest::newRow("successful load starts again") << true << QStringList() << "1";
    QTest::newRow("rejected load keeps all") << false << QStringList({"1", "2"}) << "3";
}

void TestXaptRuleHistory::numberingAcrossLoads()
{
    QFETCH(bool, accepted);
    QFETCH(QStringList, keptNumbers);
    QFETCH(QString, nextNumber);
    const auto engine = engineWithTwoBatches();
    QVERIFY(engine);
    const QVariantMap lastRule = engine->lastMatchedRule();
    const QVariantMap lastBatch = engine->lastMatchedRuleBatch();
    if (accepted) {
        QVERIFY(reloadRules(*engine, *m_folder, MethodRules));
    } else {
        QVERIFY(m_folder->write("{\"rules\": ["));
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("^XAPT rules file rejected")));
        QVERIFY(!engine->load());
    }
    QCOMPARE(sequences(engine->matchedRuleBatchesSince(0)), keptNumbers);
    QCOMPARE(engine->lastMatchedRule(), accepted ? QVariantMap() : lastRule);
    QCOMPARE(engine->lastMatchedRuleBatch(), accepted ? QVariantMap() : lastBatch);
    request(*engine, Get);
    QCOMPARE(engine->lastMatchedRule().value("sequence").toString(), nextNumber);
    // A poller still holding a number from before the load waits for the new numbering.
    QCOMPARE(engine->matchedRuleBatchesSince(2).isEmpty(), accepted);
}

void TestXaptRuleHistory::workerDoesNotWait()
{
    auto engine = loadedRuleEngine(*m_folder, MethodRules);
    QVERIFY(engine);
    RuleEngineSignals changes(engine.get());
    QList<XAPTRuleMatch> matches;
    std::unique_ptr<QThread> worker(QThread::create([&] { matches = request(*engine, Post); }));
    worker->start();
    // This thread turns no event loop meanwhile: an evaluation that waited for
    // it would never end.
    QVERIFY(worker->wait(30000));
    QCOMPARE(matchedIds(matches), QStringList({"post-1", "post-2"}));
    QVERIFY(changes.names().isEmpty());
    QVERIFY(engine->lastMatchedRule().isEmpty());

    QVERIFY(SignalWait::until(
        engine.get(), &XAPTRuleEngine::lastMatchedRuleChanged,
        [&engine] { return !engine->lastMatchedRule().isEmpty(); }, 30000));
    QCOMPARE(changes.names(), QStringList{"lastMatchedRuleChanged"});
    QCOMPARE(engine->lastMatchedRule().value("id").toString(), QStringLiteral("post-2"));
    QCOMPARE(batchRuleIds(engine->lastMatchedRuleBatch()), QStringList({"post-1", "post-2"}));
}

void TestXaptRuleHistory::batchesOfSeveralWorkers()
{
    auto engine = loadedRuleEngine(*m_folder, MethodRules);
    QVERIFY(engine);
    const int workers = 4;
    const int evaluations = 25;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < workers; ++i) {
        threads.emplace_back(QThread::create([&engine, this, i] {
            for (int n = 0; n < evaluations; ++n)
                request(*engine, i % 2 ? Get : Post);
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        QVERIFY(thread->wait(30000));
    const auto allStored = [&engine] {
        return engine->lastMatchedRule().value("sequence").toString()
               == QString::number(workers * evaluations);
    };
    QVERIFY(SignalWait::until(engine.get(), &XAPTRuleEngine::lastMatchedRuleChanged, allStored,
                              30000));
    // Numbered in the order they arrived, each once, whole.
    const QVariantList batches = engine->matchedRuleBatchesSince(0);
    QCOMPARE(batches.size(), workers * evaluations);
    int posts = 0;
    for (int i = 0; i < batches.size(); ++i) {
        QCOMPARE(sequenceOf(batches.at(i)), QString::number(i + 1));
        const QStringList ids = batchRuleIds(batches.at(i).toMap());
        QVERIFY2(ids == QStringList({"post-1", "post-2"}) || ids == QStringList{"get"},
                 qPrintable(ids.join(',')));
        posts += ids.size() == 2;
    }
    QCOMPARE(posts, workers / 2 * evaluations);
}

void TestXaptRuleHistory::overridesShownInLastMatchedRule_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("overridden");
    QTest::addColumn<int>("changes");

    // "off:id" and "on:id" set a run-time override; "clear" drops them all.
    QTest::newRow("matched rule switched off") << QStringList{"off:get"} << false << true << 1;
    QTest::newRow("and on again") << QStringList({"off:get", "on:get"}) << true << true << 2;
    QTest::newRow("another rule switched off") << QStringList{"off:post-1"} << true << false << 0;
    QTest::newRow("overrides cleared") << QStringList({"off:get", "clear"}) << true << false << 2;
    QTest::newRow("clearing another rule's override")
        << QStringList({"off:post-1", "clear"}) << true << false << 1;
}

void TestXaptRuleHistory::overridesShownInLastMatchedRule()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, enabled);
    QFETCH(bool, overridden);
    QFETCH(int, changes);
    auto engine = loadedRuleEngine(*m_folder, MethodRules);
    QVERIFY(engine);
    request(*engine, Get);
    const QVariantMap matched = engine->lastMatchedRule();
    int emitted = 0;
    connect(engine.get(), &XAPTRuleEngine::lastMatchedRuleChanged, this,
            [&emitted] { ++emitted; });
    for (const QString &step : steps) {
        if (step == QLatin1String("clear"))
            engine->clearRuleRuntimeOverrides();
        else
            QVERIFY(engine->setRuleRuntimeEnabled(step.section(':', 1), step.startsWith("on:")));
    }
    QVariantMap expected = matched;
    expected.insert("runtimeEnabled", enabled);
    expected.insert("enabled", enabled);
    expected.insert("overridden", overridden);
    QCOMPARE(engine->lastMatchedRule(), expected);
    QCOMPARE(emitted, changes);
    // The stored batch keeps the state of its match.
    QCOMPARE(engine->lastMatchedRuleBatch().value("rules").toList().value(0).toMap(), matched);
}

QTEST_GUILESS_MAIN(TestXaptRuleHistory)
#include "tst_xaptrulehistory.moc"
