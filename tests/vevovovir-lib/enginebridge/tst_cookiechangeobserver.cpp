#include "enginebridge/cookiechangeobserver.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/setcookielinefeed.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// One change as the cases spell it: "CAUSE name=value fidelity", plus " http" when the
// cookie was matched to a Set-Cookie line.
QString describe(const EngineCookie &cookie, CookieChangeObserver::CookieChangeCause cause,
                 const CookieChangeObserver::CauseEvidence &evidence)
{
    QString text = QStringLiteral("%1 %2=%3 %4")
                       .arg(CookieChangeObserver::causeName(cause),
                            QString::fromUtf8(cookie.name()), QString::fromUtf8(cookie.value()),
                            CookieChangeObserver::fidelityName(evidence.fidelity));
    if (cookie.sourceType() == EngineCookie::SourceTypeHttp)
        text += QStringLiteral(" http");
    return text;
}

// Appends every change the observer reports to changes, as describe() spells it.
void collectDescriptions(CookieChangeObserver &observer, QObject *context, QStringList &changes)
{
    QObject::connect(&observer, &CookieChangeObserver::cookieChanged, context,
                     [&changes](const EngineCookie &cookie,
                                CookieChangeObserver::CookieChangeCause cause,
                                const CookieChangeObserver::CauseEvidence &evidence) {
                         changes.append(describe(cookie, cause, evidence));
                     });
}

// The marks a change must carry, and only those: a mark that claims too little hides a gap,
// one that claims too much is a wrong statement in the record. Empty when they agree.
QString marksFault(const EngineCookie &cookie, const CookieChangeObserver::CauseEvidence &evidence)
{
    using Fidelity = CookieChangeObserver::CauseFidelity;
    const QList<QPair<EngineFidelity, bool>> expected = {
        {EngineFidelity::CookieTimesUnavailable, true},
        {EngineFidelity::CookieMetadataIncomplete, true},
        {EngineFidelity::CookieTextReencoded, true}, // the store hands the path over as text
        {EngineFidelity::CookieChangeCauseInferred,
         evidence.fidelity == Fidelity::Inferred || evidence.fidelity == Fidelity::Requested},
        {EngineFidelity::CookieChangeCauseUnknown, evidence.fidelity == Fidelity::Unknown},
        {EngineFidelity::CookieSourceTypeInferred,
         cookie.sourceType() == EngineCookie::SourceTypeHttp},
        {EngineFidelity::CookieExpiryMillisecondPrecision, cookie.isPersistent()},
    };
    for (const auto &[mark, present] : expected) {
        if (evidence.marks.contains(mark) != present)
            return QStringLiteral("%1: \"%2\"").arg(present ? "missing" : "claimed",
                                                     engineFidelityText(mark));
    }
    if (evidence.marks.size() != int(std::count_if(expected.cbegin(), expected.cend(),
                                                   [](const auto &e) { return e.second; })))
        return QStringLiteral("other marks: ") + engineFidelityTexts(evidence.marks).join(", ");
    return {};
}

// A Network event of the feed's cases: "send ID URL", "redirect ID URL extra|none" (the
// previous hop's raw headers come, or not), "headers ID LINE|LINE [blocked LINE]" on session
// "s1", or "SESSION:" before any of them for another session.
QPair<QString, QPair<QString, QJsonObject>> feedEvent(const QString &text)
{
    QString session = QStringLiteral("s1");
    QString rest = text;
    if (text.section(QLatin1Char(' '), 0, 0).endsWith(QLatin1Char(':'))) {
        session = text.section(QLatin1Char(' '), 0, 0).chopped(1);
        rest = text.section(QLatin1Char(' '), 1);
    }
    const QStringList words = rest.split(QLatin1Char(' '));
    QJsonObject params{{"requestId", words.at(1)}};
    QString method = QStringLiteral("Network.requestWillBeSent");
    if (words.at(0) == QLatin1String("headers")) {
        method = QStringLiteral("Network.responseReceivedExtraInfo");
        params.insert("headers", QJsonObject{{"Set-Cookie", words.at(2).split('|').join('\n')}});
        QJsonArray blocked;
        if (words.size() > 4)
            blocked.append(QJsonObject{{"cookieLine", words.at(4)},
                                       {"blockedReasons", QJsonArray{"SameSiteNoneInsecure"}}});
        params.insert("blockedCookies", blocked);
    } else {
        params.insert("request", QJsonObject{{"url", words.at(2)}});
        if (words.at(0) == QLatin1String("redirect")) {
            params.insert("redirectResponse", QJsonObject{{"status", 302}});
            params.insert("redirectHasExtraInfo", words.at(3) == QLatin1String("extra"));
        }
    }
    return {session, {method, params}};
}

// The observer's clock, which the test holds still while its pages load: the time a loaded
// machine takes to load one is no time between a response's lines and the store's signals.
// Released, it runs on from where it stood.
class HeldClock
{
public:
    HeldClock() { m_real.start(); }
    CookieChangeObserver::Clock source()
    {
        return [this] { return now(); };
    }
    qint64 now() const { return m_heldAt >= 0 ? m_heldAt : m_real.elapsed() + m_offset; }
    void hold() { m_heldAt = now(); }
    // Moves a held clock on.
    void advance(qint64 ms) { m_heldAt += ms; }
    void release()
    {
        m_offset = m_heldAt - m_real.elapsed();
        m_heldAt = -1;
    }

private:
    QElapsedTimer m_real;
    qint64 m_offset = 0;
    qint64 m_heldAt = -1;
};

// Counts the store's signals from its making on: each becomes one change of the observer.
class StoreSignalCount : public QObject
{
    Q_OBJECT

public:
    explicit StoreSignalCount(QWebEngineCookieStore *store)
    {
        for (const auto signal :
             {&QWebEngineCookieStore::cookieAdded, &QWebEngineCookieStore::cookieRemoved})
            connect(store, signal, this, [this] {
                ++m_count;
                emit counted();
            });
    }
    bool waitFor(qsizetype count)
    {
        return SignalWait::until(this, &StoreSignalCount::counted,
                                 [&] { return m_count >= count; }, 30000);
    }

signals:
    void counted();

private:
    qsizetype m_count = 0;
};

bool runScript(QWebEnginePage &page, const QString &script)
{
    return SignalWait::forCallback(
        [&](const std::function<void()> &done) {
            page.runJavaScript(script, [done](const QVariant &) { done(); });
        },
        10000);
}

} // namespace

// Cookie changes of a real engine, with the causes the layer can tell from the store's
// signals, the cookie's expiry, its own deletions and Set-Cookie lines.
class TestCookieChangeObserver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_server.listen()); }

    void sequencesGiveTheCausesTheLayerCanTell_data()
    {
        QTest::addColumn<QStringList>("steps");
        // When the test hands Set-Cookie lines over; "engine": the observer is made for the
        // profile and takes them from the engine's responses itself.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("response sets a cookie")
            << QStringList{"header:h=1; Path=/"} << "none" << QStringList{"INSERTED h=1 observed"};
        QTest::newRow("response overwrites a cookie")
            << QStringList{"header:h=1; Path=/", "header:h=2; Path=/"} << "none"
            << QStringList{"INSERTED h=1 observed", "OVERWRITE h=1 inferred",
                           "INSERTED h=2 observed"};
        QTest::newRow("response deletes a cookie, no lines")
            << QStringList{"header:h=1; Path=/", "header:h=; Max-Age=0; Path=/"} << "none"
            << QStringList{"INSERTED h=1 observed", "UNKNOWN h=1 unknown"};
        QTest::newRow("response deletes a cookie, lines before")
            << QStringList{"header:h=1; Path=/", "header:h=; Max-Age=0; Path=/"} << "before"
            << QStringList{"INSERTED h=1 observed http", "EXPIRED_OVERWRITE h=1 inferred"};
        QTest::newRow("response deletes a cookie, lines after")
            << QStringList{"header:h=1; Path=/",
                           "header:h=; expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/"}
            << "after"
            << QStringList{"INSERTED h=1 observed http", "EXPIRED_OVERWRITE h=1 inferred"};
        // A line long before the change belongs to something else (a blocked cookie, say).
        QTest::newRow("response deletes a cookie, stale lines")
            << QStringList{"header:h=1; Path=/", "header:h=; Max-Age=0; Path=/"} << "stale"
            << QStringList{"INSERTED h=1 observed", "UNKNOWN h=1 unknown"};
        QTest::newRow("deletion and another cookie in one response")
            << QStringList{"header:n=1", "header:n=; Max-Age=0|m=1"} << "none"
            << QStringList{"INSERTED n=1 observed", "UNKNOWN n=1 unknown",
                           "INSERTED m=1 observed"};
        QTest::newRow("deletion and the same cookie anew, no lines")
            << QStringList{"header:d=1", "header:d=; Max-Age=0|d=3"} << "none"
            << QStringList{"INSERTED d=1 observed", "OVERWRITE d=1 inferred",
                           "INSERTED d=3 observed"};
        QTest::newRow("deletion and the same cookie anew, lines before")
            << QStringList{"header:d=1", "header:d=; Max-Age=0|d=3"} << "before"
            << QStringList{"INSERTED d=1 observed http", "EXPIRED_OVERWRITE d=1 inferred",
                           "INSERTED d=3 observed http"};
        QTest::newRow("same name, other path is another cookie")
            << QStringList{"header:p=1; Path=/", "header:p=2; Path=/sub"} << "none"
            << QStringList{"INSERTED p=1 observed", "INSERTED p=2 observed"};
        QTest::newRow("script sets, overwrites and deletes")
            << QStringList{"header:", "script:document.cookie = 's=1'",
                           "script:document.cookie = 's=2'",
                           "script:document.cookie = 's=; expires=Thu, 01 Jan 1970 00:00:00 GMT'"}
            << "none"
            << QStringList{"INSERTED s=1 observed", "OVERWRITE s=1 inferred",
                           "INSERTED s=2 observed", "UNKNOWN s=2 unknown"};
        QTest::newRow("cookie expires by age")
            << QStringList{"header:e=1; Max-Age=1", "wait:1500", "header:"} << "none"
            << QStringList{"INSERTED e=1 observed", "EXPIRED e=1 inferred"};
        QTest::newRow("deleted through the layer")
            << QStringList{"header:x=1; Path=/", "delete:x"} << "none"
            << QStringList{"INSERTED x=1 observed", "EXPLICIT x=1 requested"};

        QTest::newRow("engine: responses set, overwrite and delete")
            << QStringList{"header:h=1; Path=/", "header:h=2; Path=/",
                           "header:h=; Max-Age=0; Path=/", "header:h=3",
                           "header:h=; expires=Thu, 01 Jan 1970 00:00:00 GMT",
                           "header:l=1; Max-Age=3600|m=1; Domain=a.localhost"}
            << "engine"
            << QStringList{"INSERTED h=1 observed http", "OVERWRITE h=1 inferred",
                           "INSERTED h=2 observed http", "EXPIRED_OVERWRITE h=2 inferred",
                           "INSERTED h=3 observed http", "EXPIRED_OVERWRITE h=3 inferred",
                           "INSERTED l=1 observed http", "INSERTED m=1 observed http"};
        QTest::newRow("engine: deletion and the same cookie anew in one response")
            << QStringList{"header:d=1", "header:d=; Max-Age=0|d=3"} << "engine"
            << QStringList{"INSERTED d=1 observed http", "EXPIRED_OVERWRITE d=1 inferred",
                           "INSERTED d=3 observed http"};
        // The line of a redirect names the redirect's URL: its default path is /dir.
        QTest::newRow("engine: a redirect sets a cookie")
            << QStringList{"redirect:r=1", "redirect:r=; Max-Age=0"} << "engine"
            << QStringList{"INSERTED r=1 observed http", "EXPIRED_OVERWRITE r=1 inferred"};
        QTest::newRow("engine: script sets, overwrites and deletes")
            << QStringList{"header:", "script:document.cookie = 's=1'",
                           "script:document.cookie = 's=2'",
                           "script:document.cookie = 's=; expires=Thu, 01 Jan 1970 00:00:00 GMT'"}
            << "engine"
            << QStringList{"INSERTED s=1 observed", "OVERWRITE s=1 inferred",
                           "INSERTED s=2 observed", "UNKNOWN s=2 unknown"};
        QTest::newRow("engine: script overwrites what a response set")
            << QStringList{"header:c=1", "script:document.cookie = 'c=1'",
                           "script:document.cookie = 'c=2'"}
            << "engine"
            << QStringList{"INSERTED c=1 observed http", "OVERWRITE c=1 inferred",
                           "INSERTED c=1 observed", "OVERWRITE c=1 inferred",
                           "INSERTED c=2 observed"};
        // The engine refuses SameSite=None without Secure: a script's cookie of the same
        // name and value right after is not the response's.
        QTest::newRow("engine: a blocked line explains nothing")
            << QStringList{"header:n=1; SameSite=None", "script:document.cookie = 'n=1'"}
            << "engine" << QStringList{"INSERTED n=1 observed"};
    }

    void sequencesGiveTheCausesTheLayerCanTell()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, lines);
        QFETCH(QStringList, expected);

        m_loadedUrls.clear();
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        const bool fromEngine = lines == QLatin1String("engine");
        const auto observer = fromEngine
            ? std::make_unique<CookieChangeObserver>(static_cast<QObject *>(&profile))
            : std::make_unique<CookieChangeObserver>(profile.cookieStore());
        if (fromEngine)
            QVERIFY(observeFromNow(page, profile));
        // The engine's Set-Cookie lines come over the DevTools connection, which lags
        // the store's signals on a loaded machine.
        const int settleMs = fromEngine ? 2000 : 600;
        observer->setSettleInterval(settleMs);
        // Lines the test hands over are timed on a clock held through the steps; the
        // engine's keep their own times.
        m_clock = std::make_unique<HeldClock>();
        StoreSignalCount storeSignals(profile.cookieStore());
        if (!fromEngine) {
            observer->setClock(m_clock->source());
            m_clock->hold();
        }
        QStringList changes;
        QStringList faults;
        connect(observer.get(), &CookieChangeObserver::cookieChanged, this,
                [&](const EngineCookie &cookie, CookieChangeObserver::CookieChangeCause cause,
                    const CookieChangeObserver::CauseEvidence &evidence) {
                    changes.append(describe(cookie, cause, evidence));
                    const QString fault = marksFault(cookie, evidence);
                    if (!fault.isEmpty())
                        faults.append(changes.last() + QStringLiteral(": ") + fault);
                    if (fromEngine && evidence.setCookieUrl.isValid()
                        && !m_loadedUrls.contains(evidence.setCookieUrl))
                        faults.append(changes.last() + QStringLiteral(": line of ")
                                      + evidence.setCookieUrl.toString());
                });

        for (const QString &step : steps)
            QVERIFY2(runStep(page, *observer, step, lines), qPrintable(step));
        if (!fromEngine) {
            QVERIFY(storeSignals.waitFor(expected.size()));
            m_clock->release();
        }
        SignalWait::until(observer.get(), &CookieChangeObserver::cookieChanged,
                          [&] { return changes.size() >= expected.size(); }, 10000);
        QCOMPARE(changes.size(), expected.size());
        // Nothing more may follow.
        SignalWait::until(observer.get(), &CookieChangeObserver::cookieChanged,
                          [&] { return changes.size() > expected.size(); }, settleMs + 200);
        QCOMPARE(changes, expected);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Before finalising, held signals are classified at once, in order; the store's last
    // signals are not lost when its profile goes.
    void flushEmitsHeldChanges()
    {
        auto profile = std::make_unique<QWebEngineProfile>();
        auto page = std::make_unique<QWebEnginePage>(profile.get());
        CookieChangeObserver observer(profile->cookieStore());
        observer.setSettleInterval(60000);
        QStringList changes;
        collectDescriptions(observer, this, changes);
        QVERIFY(runStep(*page, observer, QStringLiteral("header:f=1"), QStringLiteral("none")));
        QVERIFY(runStep(*page, observer, QStringLiteral("header:f=2"), QStringLiteral("none")));
        SignalWait::until(&observer, &CookieChangeObserver::cookieChanged,
                          [&] { return !changes.isEmpty(); }, 1000);
        QVERIFY(changes.isEmpty());
        observer.flush();
        QStringList expected{"INSERTED f=1 observed", "OVERWRITE f=1 inferred",
                             "INSERTED f=2 observed"};
        QCOMPARE(changes, expected);

        QVERIFY(runStep(*page, observer, QStringLiteral("header:f=3"), QStringLiteral("none")));
        SignalWait::until(&observer, &CookieChangeObserver::cookieChanged,
                          [&] { return changes.size() > expected.size(); }, 1000);
        QCOMPARE(changes, expected);
        page.reset();
        profile.reset();
        expected << "OVERWRITE f=2 inferred" << "INSERTED f=3 observed";
        QCOMPARE(changes, expected);
    }

    void evidenceNamesTheMatchedResponse()
    {
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        CookieChangeObserver observer(profile.cookieStore());
        m_clock = std::make_unique<HeldClock>();
        observer.setClock(m_clock->source());
        m_clock->hold();
        StoreSignalCount storeSignals(profile.cookieStore());
        QSignalSpy changes(&observer, &CookieChangeObserver::cookieChanged);
        QVERIFY(runStep(page, observer, QStringLiteral("header:k=1; Path=/; SameSite=Strict"),
                        QStringLiteral("before")));
        QVERIFY(storeSignals.waitFor(1));
        m_clock->release();
        QVERIFY(!changes.isEmpty() || changes.wait(10000));
        QCOMPARE(changes.size(), 1);
        const auto evidence = changes.first().at(2).value<CookieChangeObserver::CauseEvidence>();
        QCOMPARE(evidence.setCookieUrl, m_lastUrl);
        QVERIFY(evidence.observedAtUtc.isValid());
        QVERIFY(qAbs(evidence.observedAtUtc.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        const auto cookie = changes.first().at(0).value<EngineCookie>();
        QCOMPARE(cookie.domain(), QStringLiteral("a.localhost"));
        QVERIFY(cookie.isHostCookie());
        QCOMPARE(cookie.metadataSource(), EngineCookie::QtStoreSignal);
        // The store drops the SameSite attribute: the record must not claim "unspecified".
        QVERIFY(cookie.unavailableFields().contains(QStringLiteral("sameSite")));
        QVERIFY(cookie.unavailableFields().contains(QStringLiteral("creationDate")));
    }

    // A GUI thread that a loaded machine leaves unrun past the retention of lines and
    // requests holds the classification back: what arrived with the signal still explains it.
    void lateClassificationKeepsWhatCameWithTheSignal()
    {
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        CookieChangeObserver observer(profile.cookieStore());
        observer.setSettleInterval(0);
        HeldClock clock;
        observer.setClock(clock.source());
        clock.hold();
        QStringList changes;
        collectDescriptions(observer, this, changes);
        // Connected after the observer's: each runs right after it held the signal, and
        // holds the thread past the retention before the classification can run.
        QWebEngineCookieStore *store = profile.cookieStore();
        connect(store, &QWebEngineCookieStore::cookieAdded, this, [&] {
            observer.noteSetCookieLines(m_lastUrl, {"late=1"}, QDateTime::currentDateTimeUtc());
            clock.advance(PastRetentionMs);
        });
        connect(store, &QWebEngineCookieStore::cookieRemoved, this,
                [&clock] { clock.advance(PastRetentionMs); });

        QVERIFY(runStep(page, observer, QStringLiteral("header:late=1"), QStringLiteral("none")));
        SignalWait::until(&observer, &CookieChangeObserver::cookieChanged,
                          [&] { return !changes.isEmpty(); }, 10000);
        QCOMPARE(changes, QStringList{"INSERTED late=1 observed http"});
        QVERIFY(runStep(page, observer, QStringLiteral("delete:late"), QStringLiteral("none")));
        SignalWait::until(&observer, &CookieChangeObserver::cookieChanged,
                          [&] { return changes.size() > 1; }, 10000);
        QCOMPARE(changes,
                 QStringList({"INSERTED late=1 observed http", "EXPLICIT late=1 requested"}));
    }

    // Raw response headers name no URL: each joins its hop, in whatever order the engine
    // reports them, and nothing is joined to a guess.
    void feedJoinsLinesToTheirHops_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected"); // "URL LINE|LINE"

        QTest::newRow("a response")
            << QStringList{"send 1 http://h/a", "headers 1 x=1|y=2"}
            << QStringList{"http://h/a x=1|y=2"};
        QTest::newRow("a redirect's headers before the next hop")
            << QStringList{"send 1 http://h/a", "headers 1 x=1", "redirect 1 http://h/b extra",
                           "headers 1 y=1"}
            << QStringList{"http://h/a x=1", "http://h/b y=1"};
        QTest::newRow("a redirect's headers after the next hop")
            << QStringList{"send 1 http://h/a", "redirect 1 http://h/b extra", "headers 1 x=1",
                           "headers 1 y=1"}
            << QStringList{"http://h/a x=1", "http://h/b y=1"};
        QTest::newRow("a hop without raw headers")
            << QStringList{"send 1 http://h/a", "redirect 1 https://h/a none",
                           "redirect 1 https://h/b extra", "headers 1 x=1", "headers 1 y=1"}
            << QStringList{"https://h/a x=1", "https://h/b y=1"};
        QTest::newRow("blocked lines are left out")
            << QStringList{"send 1 http://h/a", "headers 1 k=1|j=1 blocked k=1",
                           "send 2 http://h/b", "headers 2 k=1 blocked k=1"}
            << QStringList{"http://h/a j=1"};
        QTest::newRow("a request first seen at a redirect")
            << QStringList{"redirect 1 http://h/b extra", "headers 1 x=1"} << QStringList{};
        QTest::newRow("a request never seen")
            << QStringList{"headers 9 x=1"} << QStringList{};
        QTest::newRow("the same id in another session")
            << QStringList{"send 1 http://h/a", "s2: headers 1 x=1", "s2: send 1 http://h/c",
                           "headers 1 y=1", "s2: headers 1 z=1"}
            << QStringList{"http://h/a y=1", "http://h/c z=1"};
    }

    void feedJoinsLinesToTheirHops()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);
        SetCookieLineFeed feed(nullptr); // fed here, not by the registry
        QStringList lines;
        connect(&feed, &SetCookieLineFeed::setCookieLinesReceived, this,
                [&lines](const QUrl &url, const QList<QByteArray> &received, const QDateTime &at) {
                    QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 60);
                    lines.append(url.toString() + QLatin1Char(' ') + received.join('|'));
                });
        for (const QString &text : events) {
            const auto event = feedEvent(text);
            feed.handleEvent(event.first, event.second.first, event.second.second);
        }
        QCOMPARE(lines, expected);
    }

private:
    // Longer than the observer keeps a line or a deletion request.
    static constexpr qint64 PastRetentionMs = 3500;

    bool runStep(QWebEnginePage &page, CookieChangeObserver &observer, const QString &step,
                 const QString &lines)
    {
        const QString action = step.section(QLatin1Char(':'), 0, 0);
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (action == QLatin1String("script"))
            return runScript(page, argument);
        if (action == QLatin1String("wait")) {
            QTest::qWait(argument.toInt());
            return true;
        }
        if (action == QLatin1String("delete")) {
            observer.deleteCookie(QNetworkCookie(argument.toUtf8()), pageUrl("/"));
            return true;
        }
        return loadSettingCookies(page, observer, argument, lines,
                                  action == QLatin1String("redirect"));
    }

    // Registers the page's view and waits until the registry observes it, so that the
    // responses of the next loads reach the observer.
    bool observeFromNow(QWebEnginePage &page, QWebEngineProfile &profile)
    {
        auto *registry = DevToolsSessionRegistry::instance();
        QSignalSpy known(registry, &DevToolsSessionRegistry::viewSessionKnown);
        registry->registerView(&page, &profile);
        m_server.setResponse("/plain", 200, "<html><body>plain</body></html>",
                             {{"Content-Type", "text/html"}});
        return EngineTestSupport::loadPage(page, pageUrl(QStringLiteral("/plain")))
            && (!registry->sessionForView(&page).isEmpty() || known.wait(15000));
    }

    // Loads a page of a.localhost whose response carries the Set-Cookie lines (split at "|"),
    // or, for a redirect, one that comes through /dir/redirectN whose 302 response carries them.
    bool loadSettingCookies(QWebEnginePage &page, CookieChangeObserver &observer,
                            const QString &setCookies, const QString &lines, bool redirect)
    {
        const QByteArray target = "/page" + QByteArray::number(++m_pages);
        LocalHttpServer::Response response;
        response.headers = {{"Content-Type", "text/html"}};
        QList<QByteArray> setCookieLines;
        for (const QString &line : setCookies.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            setCookieLines.append(line.toUtf8());
            response.headers.append(qMakePair(QByteArray("Set-Cookie"), line.toUtf8()));
        }
        response.body = "<html><body>cookies</body></html>";
        m_lastRedirect = QUrl();
        if (redirect) {
            const QByteArray from = "/dir/redirect" + QByteArray::number(m_pages);
            LocalHttpServer::Response moved = response;
            moved.status = 302;
            moved.headers.append(qMakePair(QByteArray("Location"), target));
            m_server.setResponse(from, moved);
            m_server.setResponse(target, 200, response.body, {{"Content-Type", "text/html"}});
            m_lastRedirect = pageUrl(QString::fromLatin1(from));
        } else {
            m_server.setResponse(target, response);
        }
        m_lastUrl = pageUrl(QString::fromLatin1(target));
        m_loadedUrls << m_lastUrl << m_lastRedirect;
        if (lines == QLatin1String("before") || lines == QLatin1String("stale"))
            observer.noteSetCookieLines(m_lastUrl, setCookieLines, QDateTime::currentDateTimeUtc());
        if (lines == QLatin1String("stale"))
            m_clock->advance(PastRetentionMs);
        const QUrl start = m_lastRedirect.isValid() ? m_lastRedirect : m_lastUrl;
        const bool loaded = EngineTestSupport::loadPage(page, start);
        if (lines == QLatin1String("after"))
            observer.noteSetCookieLines(m_lastUrl, setCookieLines, QDateTime::currentDateTimeUtc());
        return loaded;
    }

    QUrl pageUrl(const QString &path) const
    {
        return QUrl(QStringLiteral("http://a.localhost:%1%2").arg(m_server.port()).arg(path));
    }

    LocalHttpServer m_server;
    std::unique_ptr<HeldClock> m_clock; // of the current case
    QUrl m_lastUrl;
    QUrl m_lastRedirect; // the redirect of the last load, if it had one
    QList<QUrl> m_loadedUrls; // of the current case
    int m_pages = 0;
};

ENGINE_TEST_MAIN(TestCookieChangeObserver)

#include "tst_cookiechangeobserver.moc"
