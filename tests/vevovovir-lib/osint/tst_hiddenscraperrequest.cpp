#include "osint/hiddenscraperrequest.h"

#include <QSignalSpy>
#include <QtTest>

// One hidden load's end: exactly once, and never by the time-out while the
// profile parser runs.
class tst_HiddenScraperRequest : public QObject
{
    Q_OBJECT

private slots:
    void startsTimedOut();
    void finishesOnce();
    void timeoutEndsRequest();
    void timeoutIgnoredWhileParsing();
};

namespace {

struct Ending
{
    int calls = 0;
    HiddenScraperRequest::Result result = HiddenScraperRequest::Ready;
    QString reason;
    qint64 elapsedMs = -1;

    HiddenScraperRequest::FinishHandler handler()
    {
        return [this](HiddenScraperRequest::Result r, const QString &why, qint64 ms) {
            ++calls;
            result = r;
            reason = why;
            elapsedMs = ms;
        };
    }
};

void shorten(HiddenScraperRequest &request, int timeoutMs)
{
    request.timeoutMs = timeoutMs;
    request.timeoutTimer.start(timeoutMs);
}

} // namespace

void tst_HiddenScraperRequest::startsTimedOut()
{
    QObject owner;
    Ending ending;
    auto *request = new HiddenScraperRequest(ending.handler(), &owner);
    QCOMPARE(request->parent(), &owner);
    QCOMPARE(request->timeoutMs, 300000);
    QVERIFY(request->timeoutTimer.isActive());
    QVERIFY(request->timeoutTimer.isSingleShot());
    QCOMPARE(request->timeoutTimer.timerType(), Qt::PreciseTimer);
    QCOMPARE(request->timeoutTimer.interval(), 300000);
    QVERIFY(request->elapsed.isValid());
    QVERIFY(!request->finished && !request->parsing && !request->cancelled);
}

void tst_HiddenScraperRequest::finishesOnce()
{
    Ending ending;
    HiddenScraperRequest request(ending.handler(), nullptr);
    request.finish(HiddenScraperRequest::Cancelled, QStringLiteral("cancelled"));
    request.finish(HiddenScraperRequest::Ready, QStringLiteral("ready"));
    QCOMPARE(ending.calls, 1);
    QCOMPARE(ending.result, HiddenScraperRequest::Cancelled);
    QCOMPARE(ending.reason, QStringLiteral("cancelled"));
    QVERIFY(ending.elapsedMs >= 0);
    QVERIFY(request.finished);
    QVERIFY(!request.timeoutTimer.isActive());
    QVERIFY(!request.onFinished);
}

void tst_HiddenScraperRequest::timeoutEndsRequest()
{
    Ending ending;
    HiddenScraperRequest request(ending.handler(), nullptr);
    shorten(request, 50);
    QTRY_COMPARE_WITH_TIMEOUT(ending.calls, 1, 10000);
    QCOMPARE(ending.result, HiddenScraperRequest::Unavailable);
    QCOMPARE(ending.reason, QStringLiteral("timeout"));
    QVERIFY(ending.elapsedMs >= 50);
}

// The parser writes files: a time-out in the middle would report a load that
// is in fact completing.
void tst_HiddenScraperRequest::timeoutIgnoredWhileParsing()
{
    Ending ending;
    HiddenScraperRequest request(ending.handler(), nullptr);
    request.parsing = true;
    shorten(request, 20);
    QSignalSpy fired(&request.timeoutTimer, &QTimer::timeout);
    QVERIFY(fired.wait(10000));
    QCOMPARE(ending.calls, 0);
    QVERIFY(!request.finished);
}

QTEST_GUILESS_MAIN(tst_HiddenScraperRequest)
#include "tst_hiddenscraperrequest.moc"
