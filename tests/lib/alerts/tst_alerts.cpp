#include "alerts/alert.h"
#include "alerts/alerts.h"
#include "alerts/notification.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

class TestAlerts : public QObject
{
    Q_OBJECT

private slots:
    void alertReadsBackItsArguments();
    void addNotifiesOnceButListsEveryAlert();
    void dismissAndAddAgain();
    void clearDeletesListedAlerts();
    void clearOnEmptyListStillEmits();
    void setAlertsIgnoresItsArgument();
    void nullAlertIsRefused();
    void concurrentAddsKeepEveryAlert();
};

void TestAlerts::alertReadsBackItsArguments()
{
    const Alert plain(QStringLiteral("t"), QStringLiteral("request/response"),
                      QStringLiteral("blocked"), QStringLiteral("rule"));
    QCOMPARE(plain.timeStamp(), QStringLiteral("t"));
    QCOMPARE(plain.type(), QStringLiteral("request/response"));
    QCOMPARE(plain.action(), QStringLiteral("blocked"));
    QCOMPARE(plain.details(), QStringLiteral("rule"));
    QVERIFY(plain.image().isEmpty());
    const Alert withImage(QStringLiteral("t"), QStringLiteral("y"), QStringLiteral("a"),
                          QStringLiteral("d"), QStringLiteral("img"));
    QCOMPARE(withImage.property("image").toString(), QStringLiteral("img"));
    QCOMPARE(withImage.property("details").toString(), QStringLiteral("d"));
}

void TestAlerts::addNotifiesOnceButListsEveryAlert()
{
    Alerts alerts;
    Notification *banner = alerts.notification();
    QSignalSpy titles(banner, &Notification::titleChanged);
    QSignalSpy texts(banner, &Notification::textChanged);
    QSignalSpy exists(banner, &Notification::existChanged);
    QSignalSpy changes(&alerts, &Alerts::alertsChanged);
    auto *first = new Alert(QStringLiteral("1"), QString(), QString(), QString(), this);
    auto *second = new Alert(QStringLiteral("2"), QString(), QString(), QString(), this);
    alerts.add(first, QStringLiteral("NOTIFICATION"), QStringLiteral("You have new alerts!"));
    alerts.add(second, QStringLiteral("NOTIFICATION"), QStringLiteral("You have new alerts!"));
    QCOMPARE(titles.count(), 1);
    QCOMPARE(texts.count(), 1);
    QCOMPARE(exists.count(), 1);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(alerts.alerts(), (QList<Alert *>{first, second}));
    QCOMPARE(first->parent(), this);
    QVERIFY(banner->exist());
    QCOMPARE(banner->title(), QStringLiteral("NOTIFICATION"));
}

void TestAlerts::dismissAndAddAgain()
{
    Alerts alerts;
    Notification *banner = alerts.notification();
    alerts.add(new Alert(QString(), QString(), QString(), QString(), &alerts), QStringLiteral("T"),
               QStringLiteral("X"));
    QSignalSpy exists(banner, &Notification::existChanged);
    banner->dismiss();
    banner->dismiss();
    QCOMPARE(exists.count(), 1);
    QVERIFY(!banner->exist());
    alerts.add(new Alert(QString(), QString(), QString(), QString(), &alerts), QStringLiteral("T"),
               QStringLiteral("X"));
    QCOMPARE(exists.count(), 2);
    QVERIFY(banner->exist());
}

void TestAlerts::clearDeletesListedAlerts()
{
    Alerts alerts;
    QPointer<Alert> listed = new Alert(QString(), QString(), QString(), QString(), this);
    alerts.add(listed, QStringLiteral("T"), QStringLiteral("X"));
    QSignalSpy changes(&alerts, &Alerts::alertsChanged);
    alerts.clear();
    QCOMPARE(changes.count(), 1);
    QVERIFY(alerts.alerts().isEmpty());
    QVERIFY(alerts.notification()->exist());
    QCOMPARE(alerts.notification()->text(), QStringLiteral("X"));
    QTRY_VERIFY(listed.isNull());
}

void TestAlerts::clearOnEmptyListStillEmits()
{
    Alerts alerts;
    QSignalSpy changes(&alerts, &Alerts::alertsChanged);
    alerts.clear();
    QCOMPARE(changes.count(), 1);
}

void TestAlerts::setAlertsIgnoresItsArgument()
{
    Alerts alerts;
    Alert alert(QStringLiteral("t"), QString(), QString(), QString());
    QVERIFY(alerts.setProperty("alerts", QVariant::fromValue(QList<Alert *>{&alert})));
    QVERIFY(alerts.alerts().isEmpty());
}

void TestAlerts::nullAlertIsRefused()
{
    Alerts alerts;
    QSignalSpy changes(&alerts, &Alerts::alertsChanged);
    QTest::ignoreMessage(QtWarningMsg, "Alerts::add ignored a null alert");
    alerts.add(nullptr, QStringLiteral("T"), QStringLiteral("X"));
    QCOMPARE(changes.count(), 0);
    QVERIFY(alerts.alerts().isEmpty());
    alerts.clear();
}

void TestAlerts::concurrentAddsKeepEveryAlert()
{
    Alerts alerts;
    Notification *banner = alerts.notification();
    QThread *bannerThread = nullptr;
    int titleChanges = 0;
    connect(banner, &Notification::titleChanged, this, [&]() {
        bannerThread = QThread::currentThread();
        ++titleChanges;
    }, Qt::DirectConnection);
    const int perThread = 200;
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([&alerts]() {
            for (int i = 0; i < perThread; ++i)
                alerts.add(new Alert(QString(), QString(), QString(), QString()),
                           QStringLiteral("T"), QStringLiteral("X"));
        });
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(30000));
        delete thread;
    }
    const QList<Alert *> added = alerts.alerts();
    QCOMPARE(added.size(), 4 * perThread);
    // The adds' threads have ended: every banner change they left is queued.
    QVERIFY(!banner->exist());
    QCoreApplication::processEvents();
    QVERIFY(banner->exist());
    QCOMPARE(banner->title(), QStringLiteral("T"));
    QCOMPARE(banner->text(), QStringLiteral("X"));
    QCOMPARE(titleChanges, 1);
    QCOMPARE(bannerThread, QThread::currentThread());
    // Their threads have ended, so deferred deletion would never run.
    qDeleteAll(added);
}

QTEST_GUILESS_MAIN(TestAlerts)
#include "tst_alerts.moc"
