/*
 * Tests how RequestCorrelator pairs a request with an intercepted call recorded earlier. Calls go
 * in through recordIntercept(), and take() looks for one with the same profile, method and address
 * that is close enough in time. The cases cover the choice between several candidates, the removal
 * of a matched call and the dropping of old ones by expire(). Times are plain numbers passed in by
 * the tests, so no case depends on a clock.
 */
#include "enginebridge/requestcorrelator.h"

#include <QTest>

namespace {

// Builds a recorded call; the resource type matters only to the tests that name one.
RequestCorrelator::Intercepted call(const QString &profile, const QByteArray &method,
                                    const QString &url, qint64 timeMs,
                                    QWebEngineUrlRequestInfo::ResourceType type =
                                        QWebEngineUrlRequestInfo::ResourceTypeScript)
{
    RequestCorrelator::Intercepted c;
    c.profileStorageName = profile;
    c.method = method;
    c.url = QUrl(url);
    c.timeMs = timeMs;
    c.resourceType = type;
    return c;
}

} // namespace

class tst_RequestCorrelator : public QObject
{
    Q_OBJECT

private slots:
    void matchesByProfileMethodUrlAndNearestTime_data();
    void matchesByProfileMethodUrlAndNearestTime();
    void eachCallMatchesOnce();
    void expiredCallsAreForgotten();
};

// The rows are measured against three recorded calls: a.js at 1000 and at 1100, and b.png at 1200,
// with a window of 30000 ms.
void tst_RequestCorrelator::matchesByProfileMethodUrlAndNearestTime_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("url");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint64>("matchedTime");
    QTest::addColumn<bool>("ambiguous");

    const QString a = "http://127.0.0.1:1/a.js";
    // 1090 is 10 ms from the second call and 90 ms from the first, so 1100 wins. The match is
    // still marked ambiguous, because both calls fitted.
    QTest::newRow("nearest of two") << "norva" << QByteArray("GET") << a << qint64(1090) << true
                                    << qint64(1100) << true;
    QTest::newRow("nearest of two, earlier") << "norva" << QByteArray("GET") << a << qint64(1010)
                                             << true << qint64(1000) << true;
    // The part after # is not sent to a server, so it does not count in the comparison. A query
    // such as ?q does, as a later row shows.
    QTest::newRow("fragment ignored") << "norva" << QByteArray("GET") << a + "#x" << qint64(1000)
                                      << true << qint64(1000) << true;
    QTest::newRow("method differs") << "norva" << QByteArray("POST") << a << qint64(1000) << false
                                    << qint64(0) << false;
    QTest::newRow("profile differs") << "norva-split" << QByteArray("GET") << a << qint64(1000)
                                     << false << qint64(0) << false;
    QTest::newRow("url differs") << "norva" << QByteArray("GET") << a + "?q" << qint64(1000)
                                 << false << qint64(0) << false;
    // The nearest call, at 1100, is 88900 ms away, far more than the window allows.
    QTest::newRow("outside the window") << "norva" << QByteArray("GET") << a << qint64(90000)
                                        << false << qint64(0) << false;
    // Only one call has this address. At 300 ms it lies within the window, so the match is not
    // ambiguous.
    QTest::newRow("single candidate") << "norva" << QByteArray("GET")
                                      << "http://127.0.0.1:1/b.png" << qint64(1500) << true
                                      << qint64(1200) << false;
}

void tst_RequestCorrelator::matchesByProfileMethodUrlAndNearestTime()
{
    QFETCH(QString, profile);
    QFETCH(QByteArray, method);
    QFETCH(QString, url);
    QFETCH(qint64, time);
    QFETCH(bool, found);
    QFETCH(qint64, matchedTime);
    QFETCH(bool, ambiguous);

    RequestCorrelator correlator;
    correlator.setWindowMs(30000);
    correlator.recordIntercept(call("norva", "GET", "http://127.0.0.1:1/a.js", 1000));
    correlator.recordIntercept(call("norva", "GET", "http://127.0.0.1:1/a.js", 1100));
    correlator.recordIntercept(call("norva", "GET", "http://127.0.0.1:1/b.png", 1200,
                                    QWebEngineUrlRequestInfo::ResourceTypeImage));

    const RequestCorrelator::Match match = correlator.take(profile, method, QUrl(url), time);
    QCOMPARE(match.found, found);
    // The unmatched mark appears exactly when nothing was found, so a caller can rely on either
    // sign.
    QCOMPARE(match.fidelity.contains(EngineFidelity::InterceptorCallUnmatched), !found);
    QCOMPARE(match.fidelity.contains(EngineFidelity::InterceptorMatchAmbiguous), ambiguous);
    if (found)
        QCOMPARE(match.call.timeMs, matchedTime);
    // A match takes one call out of the three and leaves two. A miss removes nothing, not even
    // when the calls lie outside the window.
    QCOMPARE(correlator.pendingCount(), found ? 2 : 3);
}

void tst_RequestCorrelator::eachCallMatchesOnce()
{
    RequestCorrelator correlator;
    correlator.recordIntercept(call("p", "GET", "http://x.localhost/", 10,
                                    QWebEngineUrlRequestInfo::ResourceTypeMainFrame));
    // The method is given in lower case here and still matches GET. With a single candidate the
    // match carries no fidelity marks at all.
    const auto first = correlator.take("p", "get", QUrl("http://x.localhost/"), 12);
    QVERIFY(first.found);
    QVERIFY(first.fidelity.isEmpty());
    QCOMPARE(first.call.resourceType, QWebEngineUrlRequestInfo::ResourceTypeMainFrame);
    // The same question again finds nothing, because the first take() used up the only recorded
    // call.
    QVERIFY(!correlator.take("p", "GET", QUrl("http://x.localhost/"), 12).found);
}

void tst_RequestCorrelator::expiredCallsAreForgotten()
{
    RequestCorrelator correlator;
    correlator.setWindowMs(1000);
    correlator.recordIntercept(call("p", "GET", "http://x.localhost/1", 0));
    correlator.recordIntercept(call("p", "GET", "http://x.localhost/2", 900));
    // At 1500 the calls are 1500 and 600 ms old. With a window of 1000 the first is dropped and
    // the second stays available to take().
    correlator.expire(1500);
    QCOMPARE(correlator.pendingCount(), 1);
    QVERIFY(correlator.take("p", "GET", QUrl("http://x.localhost/2"), 900).found);
}

QTEST_GUILESS_MAIN(tst_RequestCorrelator)
#include "tst_requestcorrelator.moc"
