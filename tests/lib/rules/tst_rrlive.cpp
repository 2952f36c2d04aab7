#include "database/requestresponse.h"
#include "rules/rrlive.h"
#include "livetreefixture.h"
#include "metaobjectlisting.h"
#include "rulecontextrecords.h"
#include "signalwait.h"
#include "testfiles.h"
#include "userdatafolder.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSet>
#include <QStandardItemModel>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const int WaitMs = 30000;

// A record as the capture side hands one over.
RequestResponse *exchange(const QString &url, int resourceType = 0, quint32 id = 1,
                          quint32 renderer = 0)
{
    CapturedExchange captured;
    captured.url = url;
    captured.resourceType = resourceType;
    captured.id = id;
    RequestResponse *record = capturedRecord(captured).release();
    record->setRenderId(renderer);
    return record;
}

QStringList urlsOf(const QList<RequestResponse *> &records)
{
    QStringList urls;
    for (const RequestResponse *record : records)
        urls << record->requestUrl().toString();
    return urls;
}

// The texts of the rows directly under the item.
QStringList rowTexts(const QStandardItem *under)
{
    QStringList texts;
    for (int row = 0; row < under->rowCount(); ++row)
        texts << under->child(row)->text();
    return texts;
}

// The shared fixture, adding records as the capture side does.
struct LiveTree : LiveTreeFixture
{
    using LiveTreeFixture::LiveTreeFixture;

    // Adds a record on this thread; it is shown at once.
    RequestResponse *add(const QString &url, int resourceType = 1, quint32 id = 1,
                         quint32 renderer = 0)
    {
        RequestResponse *record = exchange(url, resourceType, id, renderer);
        tree.addRequest(record);
        return record;
    }
};

// Adds the records from a thread of its own and returns once it has: their
// display is left queued for this thread.
void addFromOtherThread(RRLive &tree, const QList<RequestResponse *> &records)
{
    std::unique_ptr<QThread> thread(QThread::create([&tree, records] {
        for (RequestResponse *record : records)
            tree.addRequest(record);
    }));
    thread->start();
    thread->wait();
}

} // namespace

class TestRRLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void publishedInterface();
    void visibleList_data();
    void visibleList();
    void changeSignals_data();
    void changeSignals();
    void blockedArrivalAlert_data();
    void blockedArrivalAlert();
    void blockingRaisesOneAlertEach();
    void markingBlockedTwiceMovesOnce();
    void subResourceRows();
    void findingByRequestId_data();
    void findingByRequestId();
    void rendererMainFrames();
    void settingMainFrameReparents_data();
    void settingMainFrameReparents();
    void achievedRendererMovesRow_data();
    void achievedRendererMovesRow();
    void flushEmptiesEverything();
    void flushDropsQueuedDisplay();
    void addingFromFourThreads();
    void recordDeletedBeforeDisplayIsSkipped();
    void modelStaysConsistent();
    void directHandlersReadTheTree_data();
    void directHandlersReadTheTree();
    void otherThreadsReachOwnerThread();
    void accessLogLine_data();
    void accessLogLine();

private:
    // The process's access log goes where the first logger of the process put it.
    std::unique_ptr<UserDataFolder> m_userData;
};

void TestRRLive::initTestCase()
{
    m_userData = std::make_unique<UserDataFolder>(QStringLiteral("live.tree"));
    QVERIFY(m_userData->isValid());
}

void TestRRLive::cleanupTestCase()
{
    QThreadPool::globalInstance()->waitForDone();
    m_userData.reset();
}

void TestRRLive::publishedInterface()
{
    // Views and queued connections find these by name and signature.
    const QStringList methods{"showBlockedChanged()",
                              "showPassedChanged()",
                              "requestsChanged()",
                              "currentRequestChanged()",
                              "enabledChanged()",
                              "treeModelChanged()",
                              "resetResourceForRenderer(qlonglong)",
                              "renderProcessIdAchieved(uint64_t,uint64_t)",
                              "flush()",
                              "renderProcessIdChanged(uint64_t,uint64_t)"};
    QCOMPARE(ownMethodSignatures(RRLive::staticMetaObject), methods);
    const QStringList properties{"treeModel",   "enabled",  "showPassed",
                                 "showBlocked", "requests", "currentRequest"};
    QCOMPARE(ownPropertyNames(RRLive::staticMetaObject), properties);
    QVERIFY(RRLive::staticMetaObject.indexOfSlot("renderProcessIdAchieved(uint64_t,uint64_t)")
            >= 0);
}

void TestRRLive::visibleList_data()
{
    QTest::addColumn<bool>("showPassed");
    QTest::addColumn<bool>("showBlocked");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("both") << true << true
                          << QStringList{"https://c.test", "https://b.test", "https://a.test"};
    QTest::newRow("blocked only") << false << true << QStringList{"https://b.test"};
    QTest::newRow("passed only") << true << false
                                 << QStringList{"https://c.test", "https://a.test"};
    QTest::newRow("neither") << false << false << QStringList{};
}

void TestRRLive::visibleList()
{
    QFETCH(bool, showPassed);
    QFETCH(bool, showBlocked);
    QFETCH(QStringList, expected);
    LiveTree live;
    live.add(QStringLiteral("https://a.test"));
    RequestResponse *blocked = exchange(QStringLiteral("https://b.test"), 1);
    blocked->setBlocked(true);
    live.tree.addRequest(blocked);
    live.add(QStringLiteral("https://c.test"));

    live.tree.setShowPassed(showPassed);
    live.tree.setShowBlocked(showBlocked);

    QCOMPARE(urlsOf(live.tree.requests()), expected);
    QCOMPARE(urlsOf(live.tree.property("requests").value<QList<RequestResponse *>>()), expected);
}

void TestRRLive::changeSignals_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<bool>("value");
    QTest::addColumn<QStringList>("fired");

    const QStringList none;
    QTest::newRow("showPassed off") << QByteArray("showPassed") << false
                                    << QStringList{"showPassedChanged", "requestsChanged"};
    QTest::newRow("showPassed kept") << QByteArray("showPassed") << true << none;
    QTest::newRow("showBlocked off") << QByteArray("showBlocked") << false
                                     << QStringList{"showBlockedChanged", "requestsChanged"};
    QTest::newRow("showBlocked kept") << QByteArray("showBlocked") << true << none;
    QTest::newRow("enabled on") << QByteArray("enabled") << true << QStringList{"enabledChanged"};
    QTest::newRow("enabled kept") << QByteArray("enabled") << false << none;
}

void TestRRLive::changeSignals()
{
    QFETCH(QByteArray, property);
    QFETCH(bool, value);
    QFETCH(QStringList, fired);
    LiveTree live;
    const OwnSignalLog log(&live.tree, RRLive::staticMetaObject);

    QVERIFY(live.tree.setProperty(property.constData(), value));

    QCOMPARE(log.fired(), fired);
    QCOMPARE(live.tree.property(property.constData()).toBool(), value);
}

void TestRRLive::blockedArrivalAlert_data()
{
    QTest::addColumn<bool>("withAlerts");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("alertFlag");
    QTest::addColumn<int>("alerts");

    QTest::newRow("blocked") << true << true << true << 1;
    QTest::newRow("blocked without alert") << true << true << false << 0;
    QTest::newRow("passed") << true << false << true << 0;
    QTest::newRow("no alert list") << false << true << true << 0;
}

void TestRRLive::blockedArrivalAlert()
{
    QFETCH(bool, withAlerts);
    QFETCH(bool, blocked);
    QFETCH(bool, alertFlag);
    QFETCH(int, alerts);
    LiveTree live(withAlerts);
    RequestResponse *record = exchange(QStringLiteral("https://blocked.test"), 1);
    record->setBlocked(blocked);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    live.tree.addRequest(record, alertFlag);

    live.tree.setShowPassed(false);
    QCOMPARE(live.tree.requests().contains(record), blocked);
    QCOMPARE(live.alerts.alerts().size(), alerts);
    if (!alerts)
        return;
    const Alert *alert = live.alerts.alerts().constFirst();
    QCOMPARE(alert->type(), QStringLiteral("request/response"));
    QCOMPARE(alert->action(), QStringLiteral("blocked"));
    QCOMPARE(alert->details(), QStringLiteral("rule"));
    QCOMPARE(alert->image(), QString());
    // The display form of the current UTC time.
    QDateTime stamp =
        QDateTime::fromString(alert->timeStamp(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    QVERIFY2(stamp.isValid(), qPrintable(alert->timeStamp()));
    stamp.setTimeSpec(Qt::UTC);
    QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTimeUtc());
    const Notification *notification = live.alerts.notification();
    QCOMPARE(notification->title(), QStringLiteral("NOTIFICATION"));
    QCOMPARE(notification->text(), QStringLiteral("You have new alerts!"));
    QVERIFY(notification->exist());
}

void TestRRLive::blockingRaisesOneAlertEach()
{
    LiveTree live;
    RequestResponse *first = live.add(QStringLiteral("https://first.test"));
    RequestResponse *second = live.add(QStringLiteral("https://second.test"));
    first->setBlockedReason(QStringLiteral("request"));

    live.tree.blockRequest(first);
    live.tree.blockRequest(second);

    QCOMPARE(live.alerts.alerts().size(), 2);
    QVERIFY(first->blocked());
    QCOMPARE(first->blockedReason(), QStringLiteral("request"));
    QVERIFY(second->blocked());
    live.tree.setShowPassed(false);
    QCOMPARE(live.tree.requests(), (QList<RequestResponse *>{second, first}));
}

void TestRRLive::markingBlockedTwiceMovesOnce()
{
    LiveTree live;
    RequestResponse *record = live.add(QStringLiteral("https://moved.test"));
    const OwnSignalLog log(&live.tree, RRLive::staticMetaObject);

    live.tree.markRequestBlocked(record, QStringLiteral("rule-1"));
    live.tree.markRequestBlocked(record, QStringLiteral("rule-1"));

    QCOMPARE(log.fired(), (QStringList{"requestsChanged", "requestsChanged"}));
    QVERIFY(record->blocked());
    QCOMPARE(record->blockedReason(), QStringLiteral("rule-1"));
    QVERIFY(live.alerts.alerts().isEmpty());
    live.tree.setShowPassed(false);
    QCOMPARE(live.tree.requests(), QList<RequestResponse *>{record});
    live.tree.setShowPassed(true);
    live.tree.setShowBlocked(false);
    QVERIFY(live.tree.requests().isEmpty());
    QCOMPARE(rowTexts(live.root()), QStringList{"https://moved.test"});
}

void TestRRLive::subResourceRows()
{
    LiveTree live;
    RequestResponse *page = live.add(QStringLiteral("https://page.test/"), 0);
    RequestResponse *image = exchange(QStringLiteral("https://page.test/a.png"), 8);
    image->setParent(page);
    live.tree.addRequest(image);
    // Its page has no row yet when the script is shown.
    RequestResponse *laterPage = exchange(QStringLiteral("https://later.test/"), 0);
    RequestResponse *script = exchange(QStringLiteral("https://later.test/s.js"), 3);
    script->setParent(laterPage);
    live.tree.addRequest(script);
    live.tree.addRequest(laterPage);

    QCOMPARE(rowTexts(live.root()), (QStringList{"https://page.test/", "https://later.test/s.js",
                                                 "https://later.test/"}));
    QCOMPARE(rowTexts(page->treeItem), QStringList{"https://page.test/a.png"});
    QCOMPARE(image->treeParentItem, page->treeItem);
    QCOMPARE(image->treeItem->parent(), page->treeItem);
    QCOMPARE(script->treeParentItem, live.root());
    QCOMPARE(laterPage->treeItem->rowCount(), 0);
}

void TestRRLive::findingByRequestId_data()
{
    QTest::addColumn<quint64>("id");
    QTest::addColumn<QString>("expected");

    QTest::newRow("newest of two") << quint64(7) << "https://second.test";
    QTest::newRow("synthetic skipped") << quint64(9) << "https://real.test";
    QTest::newRow("only synthetic") << quint64(11) << QString();
    QTest::newRow("wider than the id") << (quint64(1) << 32 | 7) << QString();
    QTest::newRow("unknown") << quint64(5) << QString();
}

void TestRRLive::findingByRequestId()
{
    QFETCH(quint64, id);
    QFETCH(QString, expected);
    LiveTree live;
    live.add(QStringLiteral("https://first.test"), 1, 7);
    live.add(QStringLiteral("https://second.test"), 1, 7);
    live.add(QStringLiteral("https://real.test"), 0, 9);
    const auto addSynthetic = [&live](const QString &url, quint32 requestId) {
        RequestResponse *synthetic = exchange(url, 0, requestId);
        synthetic->setProperty("xapt_synthetic_blocked_navigation", true);
        synthetic->setBlocked(true);
        live.tree.addRequest(synthetic, false);
    };
    addSynthetic(QStringLiteral("https://synthetic.test"), 9);
    addSynthetic(QStringLiteral("https://alone.test"), 11);

    const RequestResponse *found = live.tree.getRequest(id);

    QCOMPARE(found ? found->requestUrl().toString() : QString(), expected);
    QCOMPARE(live.tree.requests().size(), 5);
}

void TestRRLive::rendererMainFrames()
{
    LiveTree live;
    RequestResponse *page = live.add(QStringLiteral("https://page.test/"), 0);
    live.tree.setRenderersMainFrame(5, page, false);

    live.tree.renderProcessIdChanged(5, 9);
    QCOMPARE(live.tree.getRenderersMainFrame(9), page);
    QCOMPARE(live.tree.getRenderersMainFrame(5), page);

    live.tree.resetResourceForRenderer(9);
    QCOMPARE(live.tree.getRenderersMainFrame(9), nullptr);
    QCOMPARE(live.tree.getRenderersMainFrame(5), page);

    live.tree.renderProcessIdChanged(3, 5);
    QCOMPARE(live.tree.getRenderersMainFrame(5), nullptr);
    QCOMPARE(live.tree.getRenderersMainFrame(3), nullptr);
}

void TestRRLive::settingMainFrameReparents_data()
{
    QTest::addColumn<bool>("reparent");
    QTest::addColumn<bool>("sameRecord");
    QTest::addColumn<bool>("moved");

    QTest::newRow("reparent") << true << false << true;
    QTest::newRow("without reparent") << false << false << false;
    QTest::newRow("same record") << true << true << false;
}

void TestRRLive::settingMainFrameReparents()
{
    QFETCH(bool, reparent);
    QFETCH(bool, sameRecord);
    QFETCH(bool, moved);
    LiveTree live;
    RequestResponse *opener = live.add(QStringLiteral("https://opener.test/"), 0);
    RequestResponse *previous = live.add(QStringLiteral("https://previous.test/"), 0);
    RequestResponse *popup = exchange(QStringLiteral("https://popup.test/"), 0);
    popup->setParent(previous);
    live.tree.addRequest(popup);
    RequestResponse *other = exchange(QStringLiteral("https://other.test/"), 0);
    other->setParent(opener);
    live.tree.addRequest(other);
    RequestResponse *next = live.add(QStringLiteral("https://next.test/"), 0);
    live.tree.setRenderersMainFrame(1, previous, false);

    live.tree.setRenderersMainFrame(1, sameRecord ? previous : next, reparent);

    QCOMPARE(live.tree.getRenderersMainFrame(1), sameRecord ? previous : next);
    QCOMPARE(previous->parent(), moved ? next : nullptr);
    QCOMPARE(popup->parent(), moved ? next : previous);
    QCOMPARE(other->parent(), opener);
    QCOMPARE(next->parent(), nullptr);
    // Rows stay where they were.
    QCOMPARE(popup->treeItem->parent(), previous->treeItem);
}

void TestRRLive::achievedRendererMovesRow_data()
{
    QTest::addColumn<bool>("parentKnown");

    QTest::newRow("parent renderer known") << true;
    QTest::newRow("parent renderer unknown") << false;
}

void TestRRLive::achievedRendererMovesRow()
{
    QFETCH(bool, parentKnown);
    LiveTree live;
    RequestResponse *opener = live.add(QStringLiteral("https://opener.test/"), 0, 1, 1);
    RequestResponse *popup = live.add(QStringLiteral("https://popup.test/"), 0, 2, 2);
    RequestResponse *image = exchange(QStringLiteral("https://popup.test/a.png"), 8, 3, 2);
    image->setParent(popup);
    live.tree.addRequest(image);
    if (parentKnown)
        live.tree.setRenderersMainFrame(1, opener, false);
    QSignalSpy treeChanges(&live.tree, &RRLive::treeModelChanged);

    live.tree.renderProcessIdAchieved(2, 1);

    QCOMPARE(popup->parent(), parentKnown ? opener : nullptr);
    QCOMPARE(treeChanges.size(), parentKnown ? 1 : 0);
    QCOMPARE(rowTexts(live.root()),
             parentKnown ? QStringList{"https://opener.test/"}
                         : (QStringList{"https://opener.test/", "https://popup.test/"}));
    QCOMPARE(popup->treeParentItem, parentKnown ? opener->treeItem : live.root());
    QCOMPARE(popup->treeItem->parent(), parentKnown ? opener->treeItem : nullptr);
    // The popup's own sub-rows come along, and new ones still find their row.
    QCOMPARE(rowTexts(popup->treeItem), QStringList{"https://popup.test/a.png"});
    QCOMPARE(image->treeItem->parent(), popup->treeItem);
    RequestResponse *icon = exchange(QStringLiteral("https://popup.test/icon.svg"), 8, 4, 2);
    icon->setParent(image);
    live.tree.addRequest(icon);
    QCOMPARE(rowTexts(image->treeItem), QStringList{"https://popup.test/icon.svg"});
}

void TestRRLive::flushEmptiesEverything()
{
    std::vector<QPointer<RequestResponse>> records;
    LiveTree live;
    RequestResponse *page = live.add(QStringLiteral("https://page.test/"), 0);
    RequestResponse *blocked = exchange(QStringLiteral("https://blocked.test/"), 1);
    blocked->setBlocked(true);
    live.tree.addRequest(blocked, false);
    records = {page, blocked};
    live.tree.setRenderersMainFrame(4, page, false);
    live.tree.setCurrentRequest(page);
    const OwnSignalLog log(&live.tree, RRLive::staticMetaObject);

    live.tree.flush();

    QCOMPARE(log.fired(),
             (QStringList{"requestsChanged", "currentRequestChanged", "treeModelChanged"}));
    QCOMPARE(live.tree.currentRequest(), nullptr);
    QCOMPARE(live.tree.getRenderersMainFrame(4), nullptr);
    QCOMPARE(live.tree.getRequest(1), nullptr);
    QVERIFY(live.tree.requests().isEmpty());
    live.tree.setShowPassed(false);
    QVERIFY(live.tree.requests().isEmpty());
    QCOMPARE(live.tree.treeModel()->rowCount(), 0);
    QVERIFY(records[0] && records[1]);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!records[0] && !records[1]);
}

void TestRRLive::flushDropsQueuedDisplay()
{
    LiveTree live;
    RequestResponse *page = live.add(QStringLiteral("https://page.test/"), 0);
    RequestResponse *image = exchange(QStringLiteral("https://page.test/a.png"), 8);
    image->setParent(page);
    addFromOtherThread(live.tree, {image});

    live.tree.flush();
    QCoreApplication::processEvents();

    QCOMPARE(live.tree.treeModel()->rowCount(), 0);
    QCOMPARE(image->treeItem, nullptr);
}

void TestRRLive::addingFromFourThreads()
{
    const int PerThread = 250;
    LiveTree live;
    QList<QList<RequestResponse *>> batches(4);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < PerThread; ++i)
            batches[t] << exchange(QStringLiteral("https://t%1.test/%2").arg(t).arg(i), 1);
    }
    QSemaphore start;
    std::vector<std::unique_ptr<QThread>> threads;
    for (const QList<RequestResponse *> &batch : std::as_const(batches)) {
        threads.emplace_back(QThread::create([&live, &start, batch] {
            start.acquire();
            for (RequestResponse *record : batch)
                live.tree.addRequest(record);
        }));
        threads.back()->start();
    }
    start.release(4);
    for (const auto &thread : threads)
        thread->wait();

    const int total = 4 * PerThread;
    QVERIFY(SignalWait::until(
        &live.tree, &RRLive::treeModelChanged,
        [&live, total] { return live.tree.treeModel()->rowCount() == total; }, WaitMs));
    const QList<RequestResponse *> listed = live.tree.requests();
    QCOMPARE(listed.size(), total);
    QCOMPARE(QSet<RequestResponse *>(listed.cbegin(), listed.cend()).size(), total);
    for (const QList<RequestResponse *> &batch : std::as_const(batches)) {
        // Newest first within each thread's records.
        qsizetype last = listed.size();
        for (RequestResponse *record : batch) {
            const qsizetype at = listed.indexOf(record);
            QVERIFY(at >= 0 && at < last);
            last = at;
            QVERIFY(record->treeItem);
            QCOMPARE(record->treeParentItem, live.root());
        }
    }
}

void TestRRLive::recordDeletedBeforeDisplayIsSkipped()
{
    LiveTree live;
    RequestResponse *gone = exchange(QStringLiteral("https://gone.test/"), 0, 1, 3);
    RequestResponse *kept = exchange(QStringLiteral("https://kept.test/"), 0, 2, 3);
    addFromOtherThread(live.tree, {gone, kept});
    live.tree.setRenderersMainFrame(3, gone, false);
    live.tree.setCurrentRequest(gone);

    delete gone;

    QVERIFY(SignalWait::until(
        &live.tree, &RRLive::treeModelChanged,
        [&live] { return live.tree.treeModel()->rowCount() > 0; }, WaitMs));
    QCoreApplication::processEvents();
    QCOMPARE(rowTexts(live.root()), QStringList{"https://kept.test/"});
    QCOMPARE(live.tree.requests(), QList<RequestResponse *>{kept});
    QCOMPARE(live.tree.getRequest(1), nullptr);
    QCOMPARE(live.tree.getRenderersMainFrame(3), nullptr);
    QCOMPARE(live.tree.currentRequest(), nullptr);
}

void TestRRLive::modelStaysConsistent()
{
    LiveTree live;
    QAbstractItemModelTester tester(live.tree.treeModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    RequestResponse *opener = live.add(QStringLiteral("https://opener.test/"), 0, 1, 1);
    RequestResponse *popup = live.add(QStringLiteral("https://popup.test/"), 0, 2, 2);
    for (int i = 0; i < 3; ++i) {
        RequestResponse *image =
            exchange(QStringLiteral("https://popup.test/%1.png").arg(i), 8, 10 + i, 2);
        image->setParent(popup);
        live.tree.addRequest(image);
    }
    live.tree.setRenderersMainFrame(1, opener, false);
    live.tree.renderProcessIdAchieved(2, 1);
    live.tree.markRequestBlocked(popup, QStringLiteral("request"));
    QCOMPARE(opener->treeItem->rowCount(), 1);
    QCOMPARE(popup->treeItem->rowCount(), 3);

    live.tree.flush();
    live.add(QStringLiteral("https://again.test/"), 0);

    QCOMPARE(rowTexts(live.root()), QStringList{"https://again.test/"});
}

void TestRRLive::directHandlersReadTheTree_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("mark blocked") << "mark";
    QTest::newRow("block") << "block";
    QTest::newRow("set main frame") << "main frame";
    QTest::newRow("renderer achieved") << "achieved";
}

// The tree sets the records' values after releasing its lock: a handler that
// reads the tree straight away, as a binding does, must not hang.
void TestRRLive::directHandlersReadTheTree()
{
    QFETCH(QString, operation);
    LiveTree live;
    RequestResponse *opener = live.add(QStringLiteral("https://opener.test/"), 0, 1, 1);
    RequestResponse *record = live.add(QStringLiteral("https://record.test/"), 0, 2, 2);
    live.tree.setRenderersMainFrame(1, opener, false);
    live.tree.setRenderersMainFrame(2, record, false);
    QStringList seen;
    const auto readTree = [&] {
        seen << QString::number(live.tree.requests().size())
             << QString::number(live.tree.getRequest(2) == record)
             << QString::number(live.tree.getRenderersMainFrame(1) != nullptr);
        live.tree.setShowPassed(false);
        seen << QString::number(live.tree.requests().contains(record));
        live.tree.setShowPassed(true);
    };
    connect(record, &RequestResponse::blockedChanged, this, readTree, Qt::DirectConnection);
    connect(record, &RequestResponse::parentChanged, this, readTree, Qt::DirectConnection);

    if (operation == QLatin1String("mark"))
        live.tree.markRequestBlocked(record, QStringLiteral("rule"));
    else if (operation == QLatin1String("block"))
        live.tree.blockRequest(record);
    else if (operation == QLatin1String("main frame"))
        live.tree.setRenderersMainFrame(2, opener, true);
    else
        live.tree.renderProcessIdAchieved(2, 1);

    // Blocked: listed among the blocked ones by the time its handler runs.
    const bool blocks = operation == QLatin1String("mark") || operation == QLatin1String("block");
    QCOMPARE(seen, (QStringList{"2", "1", "1", blocks ? "1" : "0"}));
}

void TestRRLive::otherThreadsReachOwnerThread()
{
    // Outlives the tree, whose last flush still reaches the handler.
    QList<QThread *> emittedOn;
    LiveTree live;
    RequestResponse *marked = live.add(QStringLiteral("https://marked.test/"));
    RequestResponse *blocked = live.add(QStringLiteral("https://blocked.test/"));
    connect(
        &live.tree, &RRLive::requestsChanged, this,
        [&emittedOn] { emittedOn << QThread::currentThread(); }, Qt::DirectConnection);

    std::unique_ptr<QThread> thread(QThread::create([&live, marked, blocked] {
        live.tree.markRequestBlocked(marked, QStringLiteral("rule"));
        live.tree.blockRequest(blocked);
        live.tree.setShowBlocked(false);
    }));
    thread->start();
    thread->wait();
    QVERIFY(emittedOn.isEmpty());

    QVERIFY(SignalWait::until(
        &live.alerts, &Alerts::alertsChanged, [&live] { return live.alerts.alerts().size() == 1; },
        WaitMs));
    QCoreApplication::processEvents();
    QCOMPARE(emittedOn.size(), 3);
    QCOMPARE(QSet<QThread *>(emittedOn.cbegin(), emittedOn.cend()),
             QSet<QThread *>{QThread::currentThread()});
    QCOMPARE(live.alerts.alerts().constFirst()->thread(), QThread::currentThread());
}

void TestRRLive::accessLogLine_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("verdict");

    QTest::newRow("passed") << false << "passed";
    QTest::newRow("blocked") << true << "blocked byrequest";
}

void TestRRLive::accessLogLine()
{
    QFETCH(bool, blocked);
    QFETCH(QString, verdict);
    LiveTree live;
    const QString url = QStringLiteral("https://logged.test/%1").arg(QTest::currentDataTag());
    RequestResponse *record = live.add(url);
    if (blocked) {
        record->setBlockedReason(QStringLiteral("request"));
        live.tree.blockRequest(record);
    }

    live.tree.log(record);
    QThreadPool::globalInstance()->waitForDone();

    QJsonObject line;
    const QByteArray log = readFile(m_userData->userFilePath(QStringLiteral("access.log")));
    for (const QByteArray &text : log.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(text.trimmed()).object();
        if (object.value(QStringLiteral("event_uqid")).toString() == record->uid)
            line = object;
    }
    QVERIFY2(!line.isEmpty(), log.constData());
    QCOMPARE(line.value(QStringLiteral("res_url_full")).toString(), url);
    QCOMPARE(line.value(QStringLiteral("security_rule_impacted")).toString(), verdict);
}

QTEST_GUILESS_MAIN(TestRRLive)
#include "tst_rrlive.moc"
