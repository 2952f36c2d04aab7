/*
 * Feeds batch texts to a BatchQueue and checks what it serves, without a controller or a browser.
 * Text goes in through set, the address to open is read at head, and finishHead marks it done and
 * moves on once no proxy is left for it. takeProxy must come before finishHead for the same
 * address, because the number of proxies already taken decides whether the head is finished. The
 * done marks live in fullText, so a batch can be continued by setting that text again.
 */
#include "controller/batchqueue.h"

#include <QTest>

// The batch a case carries: its lines as the queue takes them, and how each
// address goes through the saved proxies before it is marked done.
class TestBatchQueue : public QObject
{
    Q_OBJECT

private slots:
    void set_data();
    void set();
    void laterFinishMarksTheHead();
    void throughProxies_data();
    void throughProxies();
    void headPastDeletedProxiesIsDone();
    void clearEmptiesBoth();
};

namespace {

// The addresses the queue serves one after another, each acquisition through
// the proxy it takes, until the queue is empty.
struct Run
{
    // One entry for each pass, so an address appears as often as it is served; proxies holds the
    // matching index at the same position, or -1 for none.
    QStringList addresses;
    QList<int> proxies;
};

Run runAll(BatchQueue &queue, bool throughEveryProxy, int savedProxies)
{
    Run run;
    // The guard ends the loop if finishHead never lets go of the head. Two addresses through two
    // proxies take 4 passes, far below 100, so reaching the limit shows up as a wrong list instead
    // of a hang.
    for (int guard = 0; !queue.isEmpty() && guard < 100; ++guard) {
        run.addresses << queue.head();
        run.proxies << (throughEveryProxy ? queue.takeProxy(savedProxies) : -1);
        queue.finishHead(throughEveryProxy, savedProxies);
    }
    return run;
}

} // namespace

void TestBatchQueue::set_data()
{
    // queued is what set returns, the addresses still to do; full also keeps the done ones in
    // front of them.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("queued");
    QTest::addColumn<QString>("full");

    QTest::newRow("bare host, blanks around a scheme, an empty line")
        << "example.org\n  https://a.example/x?q=1  \n\n"
        << "http://example.org\nhttps://a.example/x?q=1"
        << "http://example.org\nhttps://a.example/x?q=1";
    QTest::newRow("drive path kept") << "C:\\cases\\page.html\nfile:///tmp/p.html"
                                     << "C:\\cases\\page.html\nfile:///tmp/p.html"
                                     << "C:\\cases\\page.html\nfile:///tmp/p.html";
    QTest::newRow("blank lines only") << " \n\t\n"
                                      << ""
                                      << "";
    QTest::newRow("carriage returns trimmed") << "a.example\r\nb.example\r\n"
                                              << "http://a.example\nhttp://b.example"
                                              << "http://a.example\nhttp://b.example";
    // Only the leading done lines leave the queue. The one after c.example stays queued with its
    // plus sign, since the queue begins at the first address not done.
    QTest::newRow("first two done") << "+https://a.example\n+https://b.example\nc.example\n"
                                       "+https://d.example"
                                    << "http://c.example\n+https://d.example"
                                    << "+https://a.example\n+https://b.example\n"
                                       "http://c.example\n+https://d.example";
    QTest::newRow("all done") << "+https://a.example\n+https://b.example"
                              << ""
                              << "+https://a.example\n+https://b.example";
}

void TestBatchQueue::set()
{
    QFETCH(QString, text);
    QFETCH(QString, queued);
    QFETCH(QString, full);

    BatchQueue queue;
    QCOMPARE(queue.set(text), queued);
    QCOMPARE(queue.fullText(), full);
    QCOMPARE(queue.isEmpty(), queued.isEmpty());
    // The head is the first queued line. For an empty queue, section yields an empty string, which
    // the head has to match.
    QCOMPARE(queue.head(), queued.section(QLatin1Char('\n'), 0, 0));
}

void TestBatchQueue::laterFinishMarksTheHead()
{
    BatchQueue queue;
    queue.set("+https://a.example\n+https://b.example\nhttps://c.example\nhttps://d.example");
    QCOMPARE(queue.doneCount(), 2);
    // With two addresses already done, the mark has to land on the third line of the full text and
    // not on its first.
    QVERIFY(queue.finishHead(false, 0));
    QCOMPARE(queue.fullText(), QString("+https://a.example\n+https://b.example\n"
                                       "+https://c.example\nhttps://d.example"));
    QCOMPARE(queue.head(), QString("https://d.example"));
    // Continued from what the case kept, the batch goes on at d.
    BatchQueue continued;
    QCOMPARE(continued.set(queue.fullText()), QString("https://d.example"));
}

void TestBatchQueue::throughProxies_data()
{
    QTest::addColumn<bool>("throughEveryProxy");
    QTest::addColumn<int>("savedProxies");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QList<int>>("proxies");

    const QString a = "https://a.example";
    const QString b = "https://b.example";
    // With two proxies, the head a takes 0 and stays, then takes 1 and is done; b starts again at
    // 0.
    QTest::newRow("two saved proxies")
        << true << 2 << QStringList{a, a, b, b} << QList<int>{0, 1, 0, 1};
    QTest::newRow("no saved proxy") << true << 0 << QStringList{a, b} << QList<int>{-1, -1};
    // Here runAll enters -1 itself and does not ask the queue for a proxy.
    QTest::newRow("every proxy off") << false << 2 << QStringList{a, b} << QList<int>{-1, -1};
}

void TestBatchQueue::throughProxies()
{
    QFETCH(bool, throughEveryProxy);
    QFETCH(int, savedProxies);
    QFETCH(QStringList, addresses);
    QFETCH(QList<int>, proxies);

    BatchQueue queue;
    queue.set("https://a.example\nhttps://b.example");
    const Run run = runAll(queue, throughEveryProxy, savedProxies);
    QCOMPARE(run.addresses, addresses);
    QCOMPARE(run.proxies, proxies);
    QCOMPARE(queue.fullText(), QString("+https://a.example\n+https://b.example"));
}

// Proxies deleted while an address went through more of them than are left:
// it is done, and the next address starts again at the first proxy. The
// prompt then counts 2 of 5, the third address next.
void TestBatchQueue::headPastDeletedProxiesIsDone()
{
    BatchQueue queue;
    queue.set("a.example\nb.example\nc.example\nd.example\ne.example");
    QCOMPARE(queue.takeProxy(3), 0);
    QCOMPARE(queue.takeProxy(3), 1);
    // Two of three proxies are taken, so a third pass is due and the head stays.
    QVERIFY(!queue.finishHead(true, 3));
    // With one proxy left and two taken, nothing remains for a.example.
    QVERIFY(queue.finishHead(true, 1));
    QCOMPARE(queue.takeProxy(1), 0);
    // The only proxy has been used for b.example, so there is none to take until the head is
    // finished.
    QCOMPARE(queue.takeProxy(1), -1);
    QVERIFY(queue.finishHead(true, 1));
    QCOMPARE(queue.doneCount(), 2);
    QCOMPARE(queue.totalCount(), 5);
    QCOMPARE(queue.head(), QString("http://c.example"));
}

void TestBatchQueue::clearEmptiesBoth()
{
    BatchQueue queue;
    queue.set("a.example\nb.example");
    queue.clear();
    QVERIFY(queue.isEmpty());
    QCOMPARE(queue.fullText(), QString());
    QCOMPARE(queue.totalCount(), 0);
    // An empty queue has no head to finish and gives out no proxy, even when two are saved.
    QVERIFY(!queue.finishHead(false, 0));
    QCOMPARE(queue.takeProxy(2), -1);
}

QTEST_GUILESS_MAIN(TestBatchQueue)

#include "tst_batchqueue.moc"
