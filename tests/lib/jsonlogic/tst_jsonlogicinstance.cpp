/*
 * Lets sixteen threads make the first call to GetInstance together and evaluate one rule, then
 * checks that they got the same instance and the same outcome.
 */
#include "jsonlogicoutcome.h"

#include "jsonlogic/jsonlogic.h"

#include <QTest>

#include <future>
#include <thread>
#include <vector>

// Nothing in this program reaches the evaluator before the threads do.
class TestJsonLogicInstance : public QObject
{
    Q_OBJECT

private slots:
    void concurrentFirstCalls();
};

void TestJsonLogicInstance::concurrentFirstCalls()
{
    const int threadCount = 16;
    // With n as 2 each operand holds: 1 equals "1", b is in the list, 1<2<3, and nothing is
    // missing.
    const nlohmann::json rule = parseJson(R"({"and":[{"==":[1,"1"]},{"in":["b",["a","b"]]},
                                              {"<":[1,{"var":"n"},3]},{"!":{"missing":["n"]}}]})");
    const nlohmann::json data = parseJson(R"({"n":2})");
    std::promise<void> start;
    const std::shared_future<void> started = start.get_future().share();
    std::vector<json_logic::JsonLogic *> instances(threadCount, nullptr);
    std::vector<QString> outcomes(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is copied because the loop changes it. Each thread writes only its own elements of
        // vectors sized beforehand, so no lock is needed; the joins make the results readable.
        threads.emplace_back([&, t] {
            started.wait();
            instances[t] = json_logic::JsonLogic::GetInstance();
            outcomes[t] = jsonLogicOutcome(rule, data);
        });
    }
    start.set_value();
    for (std::thread &thread : threads)
        thread.join();

    for (int t = 0; t < threadCount; ++t) {
        QVERIFY(instances[t] != nullptr);
        QCOMPARE(instances[t], instances[0]);
        QCOMPARE(outcomes[t], QStringLiteral("true"));
    }
    QCOMPARE(json_logic::JsonLogic::GetInstance(), instances[0]);
}

QTEST_GUILESS_MAIN(TestJsonLogicInstance)
#include "tst_jsonlogicinstance.moc"
