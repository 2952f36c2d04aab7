#include "rules/xaptextraoperators.h"
#include "rules/xaptruleengine.h"

#include <QList>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <array>
#include <future>
#include <memory>

class TestXAPTExtraOperators : public QObject
{
    Q_OBJECT

private slots:
    void firstConstructionsOnManyThreadsAddTheOperatorsOnce();
};

void TestXAPTExtraOperators::firstConstructionsOnManyThreadsAddTheOperatorsOnce()
{
    QVERIFY2(XAPTExtraOperators::registrationCount() == 0,
             "no engine may be constructed in this process before this test");
    constexpr int threadCount = 16;
    std::promise<void> start;
    const std::shared_future<void> go = start.get_future().share();
    QSemaphore ready;
    // What each construction saw on its return: the operators must be in by then.
    std::array<int, threadCount> seen{};
    QList<QThread *> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.append(QThread::create([&, i] {
            ready.release();
            go.wait();
            const auto engine = i % 2 ? std::make_unique<XAPTRuleEngine>()
                                      : std::make_unique<XAPTRuleEngine>("/tmp/rules.json");
            seen[i] = XAPTExtraOperators::registrationCount();
        }));
        threads.last()->start();
    }
    ready.acquire(threadCount);
    start.set_value();
    for (QThread *thread : threads) {
        QVERIFY(thread->wait());
        delete thread;
    }
    for (int count : seen)
        QCOMPARE(count, 1);

    XAPTRuleEngine later;
    XAPTRuleEngine another(QStringLiteral("rules.json"));
    QCOMPARE(XAPTExtraOperators::registrationCount(), 1);
}

QTEST_GUILESS_MAIN(TestXAPTExtraOperators)
#include "tst_xaptextraoperators.moc"
