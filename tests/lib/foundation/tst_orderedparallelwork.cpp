#include "foundation/orderedparallelwork.h"

#include <QAtomicInt>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// What the items saw, for checks after the run: which ran, and the most that were
// started and not yet delivered at once.
struct Observed
{
    QAtomicInt running;
    QAtomicInt startedAhead;
    int mostAhead = 0;
    std::vector<int> done;
    QList<qsizetype> delivered;
};

// Work of uneven length, so that later items often end before earlier ones.
void unevenWork(Observed &seen, qsizetype index)
{
    seen.running.ref();
    QThread::usleep(QRandomGenerator::global()->bounded(400u));
    seen.done[size_t(index)] = 1;
    seen.running.deref();
}

} // namespace

class TestOrderedParallelWork : public QObject
{
    Q_OBJECT

private slots:
    void deliversInOrder_data();
    void deliversInOrder();
    void stops_data();
    void stops();
};

void TestOrderedParallelWork::deliversInOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("perThread");
    QTest::addColumn<int>("count");

    QTest::newRow("nothing") << 4 << 2 << 0;
    QTest::newRow("one item") << 4 << 2 << 1;
    QTest::newRow("one thread") << 1 << 1 << 50;
    QTest::newRow("fewer items than the window") << 8 << 2 << 5;
    QTest::newRow("many items, many threads") << 8 << 2 << 400;
    QTest::newRow("no thread asked for") << 0 << 0 << 20;
}

void TestOrderedParallelWork::deliversInOrder()
{
    QFETCH(int, threads);
    QFETCH(int, perThread);
    QFETCH(int, count);
    OrderedParallelWork pool(threads, perThread);
    const qsizetype window = pool.window();
    QCOMPARE(window, qsizetype(std::max(threads, 1) * std::max(perThread, 1)));
    Observed seen;
    seen.done.assign(size_t(count), 0);
    QThread *const caller = QThread::currentThread();
    bool onCaller = true;
    const bool finished = pool.run(
        count,
        [&](qsizetype i) {
            seen.startedAhead.ref();
            unevenWork(seen, i);
        },
        [&](qsizetype i) {
            onCaller = onCaller && QThread::currentThread() == caller;
            seen.mostAhead = std::max(seen.mostAhead, seen.startedAhead.loadAcquire());
            // Delivered only once its own work is over.
            if (!seen.done[size_t(i)])
                return false;
            seen.startedAhead.deref();
            seen.delivered.append(i);
            return true;
        });
    QVERIFY(finished);
    QVERIFY(onCaller);
    QList<qsizetype> expected;
    for (qsizetype i = 0; i < count; ++i)
        expected.append(i);
    QCOMPARE(seen.delivered, expected);
    QVERIFY2(seen.mostAhead <= window, qPrintable(QString::number(seen.mostAhead)));
}

void TestOrderedParallelWork::stops_data()
{
    QTest::addColumn<bool>("throws");
    QTest::addColumn<int>("at");

    QTest::newRow("delivery refuses the first") << false << 0;
    QTest::newRow("delivery refuses one in the middle") << false << 37;
    QTest::newRow("work throws on the first") << true << 0;
    QTest::newRow("work throws in the middle") << true << 37;
}

// After a stop nothing later is delivered, and the run returns only when no item runs
// any more: the items use the caller's frame.
void TestOrderedParallelWork::stops()
{
    QFETCH(bool, throws);
    QFETCH(int, at);
    const int count = 200;
    OrderedParallelWork pool(6, 3);
    Observed seen;
    seen.done.assign(size_t(count), 0);
    if (throws)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^OrderedParallelWork item"));
    const bool finished = pool.run(
        count,
        [&](qsizetype i) {
            unevenWork(seen, i);
            if (throws && i == at)
                throw std::runtime_error("item failed");
        },
        [&](qsizetype i) {
            if (!throws && i == at)
                return false;
            seen.delivered.append(i);
            return true;
        });
    QVERIFY(!finished);
    QCOMPARE(seen.running.loadAcquire(), 0);
    QCOMPARE(seen.delivered.size(), at);
    QCOMPARE(seen.delivered.value(at - 1, -1), qsizetype(at - 1));
    // Items beyond the window past the stop were never begun.
    QCOMPARE(std::count(seen.done.begin() + at + pool.window(), seen.done.end(), 1), 0);
}

QTEST_GUILESS_MAIN(TestOrderedParallelWork)
#include "tst_orderedparallelwork.moc"
