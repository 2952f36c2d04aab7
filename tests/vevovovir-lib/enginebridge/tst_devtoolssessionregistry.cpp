/*
 * Runs real engine pages against a local HTTP server and checks what DevToolsSessionRegistry
 * reports about them. Tests register a profile and a view, load a page, then compare the
 * registry's signals and lookups with the engine's own target list, asked for through
 * DevToolsClient. Signal spies record from their creation, so they are set up before the step they
 * watch. The tests share one client, one registry and one Quick profile, and they run in the order
 * of declaration. The last one makes the client give up for good, so tests that need a connection
 * have to stand before it.
 */
#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/devtoolstransport.h"
#include "enginebridge/profilecontextprobe.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"
#include "webengine/htmltextextractor.h"

#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// Generous: the suite runs engine tests side by side.
constexpr int SlowMs = 15000;

// The sessions whose Network.requestWillBeSent named the URL, from a spy on the
// registry's eventReceived.
QStringList sessionsRequesting(const QSignalSpy &events, const QString &url)
{
    // The three arguments are the session, the method and its parameters. Each matching event adds
    // an entry, even for a session already listed, so a caller that expects a list of one also
    // proves that the request was not reported twice.
    QStringList sessions;
    for (const QVariantList &event : events) {
        if (event.at(1).toString() == "Network.requestWillBeSent"
            && event.at(2).toJsonObject().value("request").toObject().value("url") == url)
            sessions.append(event.at(0).toString());
    }
    return sessions;
}

// The target info showing the probe page of the browser context, from a spy on
// DevToolsClient::eventReceived; empty until its URL is shown.
QJsonObject probeTargetInfo(const QSignalSpy &raw, const QString &contextId)
{
    // The method is not checked: any event that carries a targetInfo will do. A target can be
    // announced before its URL is known, and such events are passed over until a later one shows
    // the probe's URL.
    for (const QVariantList &event : raw) {
        const QJsonObject info = event.at(2).toJsonObject().value("targetInfo").toObject();
        if (info.value("browserContextId") == contextId
            && ProfileContextProbe::isProbeUrl(QUrl(info.value("url").toString())))
            return info;
    }
    return {};
}

// Searches the whole parameters as JSON text, so a URL is found in whatever field it stands. The
// JSON writer leaves slashes unescaped, which lets a path such as "/hidden" match as it is
// written.
bool mentions(const QSignalSpy &events, const QString &text)
{
    for (const QVariantList &event : events) {
        if (QJsonDocument(event.at(2).toJsonObject()).toJson().contains(text.toUtf8()))
            return true;
    }
    return false;
}

// The engine's own view of a target: attached when any DevTools client holds it.
QJsonObject targetInfoFor(const QString &url)
{
    // Shared with the reply callback, which may run after the wait has timed out and this function
    // has returned; a reference to a local would then dangle.
    const auto found = std::make_shared<QJsonObject>();
    const bool answered = SignalWait::forCallback(
        [&](const std::function<void()> &done) {
            DevToolsClient::instance()->send(
                "Target.getTargets", {}, {},
                [found, url, done](const QJsonObject &result, const QString &) {
                    // If several targets show the URL, the last one listed wins. A caller that
                    // cares which page it gets has to load a URL that no other open page shows.
                    for (const auto &value : result.value("targetInfos").toArray()) {
                        if (value.toObject().value("url") == url)
                            *found = value.toObject();
                    }
                    done();
                });
        },
        10000);
    // Empty stands both for no answer in time and for no target with that URL.
    return answered ? *found : QJsonObject();
}

// Until the condition holds, checked whenever the registry emits the signal; the caller
// asserts the condition after it.
template <typename Signal, typename Condition>
void awaitRegistry(Signal signal, Condition condition)
{
    SignalWait::until(DevToolsSessionRegistry::instance(), signal, condition, SlowMs);
}

// parseText blocks its caller; the hidden page answers on the main thread.
QString parseOnWorker(HtmlTextExtractor &extractor, const QByteArray &html)
{
    QString text;
    // A plain wait() here would never end: the worker waits for the page, and the page needs this
    // thread's event loop. Waiting 10 ms at a time and handling events in between lets both go on.
    // text is read only after wait() has returned true, when the worker has finished writing it,
    // and the finished thread can then be deleted.
    QThread *worker = QThread::create([&] { text = extractor.parseText(html); });
    worker->start();
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    delete worker;
    return text;
}

// Cuts the connection from below, so that the client sees a loss it did not ask for. The transport
// is looked up as a child object of the client and has to exist at the time of the call.
void abortConnection()
{
    DevToolsClient::instance()->findChild<DevToolsTransport *>()->abort();
}

} // namespace

// Which pages the layer observes and how it ties targets to profiles and views.
class TestDevToolsSessionRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        // Each page shows its own path, and the paths differ so that a test can tell one load from
        // another by the URL in the recorded events.
        for (const QByteArray path : {"/", "/a", "/b", "/same", "/hidden", "/other", "/after"})
            m_server.setResponse(path, 200, "<html><body><h1>" + path + "</h1></body></html>",
                                 {{"Content-Type", "text/html"}});
        m_quickProfile = std::make_unique<QQuickWebEngineProfile>();
        m_quickProfile->setStorageName(QStringLiteral("quickobserved"));
        m_quickProfile->setOffTheRecord(true);
        auto *registry = DevToolsSessionRegistry::instance();
        // This profile stays registered for the whole run. The Quick tests build their own views
        // on it, while the other tests register and unregister profiles of their own.
        registry->registerProfile(m_quickProfile.get(), QStringLiteral("quickobserved"));
        QVERIFY(EngineTestSupport::waitForBridge());
    }

    // Registered right before the load: the page attaches while the profile's probe
    // is still out, and its first request still reaches the consumers.
    void registeredPageIsObservedFromItsFirstRequest()
    {
        auto *registry = DevToolsSessionRegistry::instance();
        // Declared before the profile, so the directory is removed only after the profile that
        // keeps its files there is gone.
        QTemporaryDir storage;
        QWebEngineProfile profile(QStringLiteral("observed"));
        profile.setPersistentStoragePath(storage.path());
        profile.setCachePath(storage.path());
        QVERIFY(!profile.isOffTheRecord());
        // Spies hold nothing from before they were made. These exist before registerProfile(), so
        // an attachment or a request that comes during the registration or the load is recorded as
        // well.
        QSignalSpy raw(DevToolsClient::instance(), &DevToolsClient::eventReceived);
        QSignalSpy events(registry, &DevToolsSessionRegistry::eventReceived);
        QSignalSpy attached(registry, &DevToolsSessionRegistry::sessionAttached);
        QSignalSpy known(registry, &DevToolsSessionRegistry::viewSessionKnown);
        registry->registerProfile(&profile, QStringLiteral("observed"));
        QCOMPARE(registry->storageNameForProfile(&profile), QStringLiteral("observed"));
        QWebEnginePage page(&profile);
        registry->registerView(&page, &profile);
        QVERIFY(EngineTestSupport::loadPage(page, m_server.url("/")));

        awaitRegistry(&DevToolsSessionRegistry::eventReceived,
                      [&] { return !sessionsRequesting(events, m_server.url("/")).isEmpty(); });
        // More than one entry would mean that the request was delivered twice or came through two
        // sessions.
        QCOMPARE(sessionsRequesting(events, m_server.url("/")).size(), 1);
        const QString session = sessionsRequesting(events, m_server.url("/")).first();
        QCOMPARE(registry->profileForSession(session), &profile);
        // The signal carries the session, the target and the profile. Looking for the full pair,
        // and not just for any attachment, keeps an unrelated target from satisfying the wait.
        const auto attachedToProfile = [&] {
            return std::any_of(attached.cbegin(), attached.cend(), [&](const QVariantList &a) {
                return a.at(0).toString() == session && a.at(2).value<QObject *>() == &profile;
            });
        };
        awaitRegistry(&DevToolsSessionRegistry::sessionAttached, attachedToProfile);
        QVERIFY(attachedToProfile());
        awaitRegistry(&DevToolsSessionRegistry::viewSessionKnown, [&] { return !known.isEmpty(); });
        QCOMPARE(known.size(), 1);
        QCOMPARE(known.first().at(0).value<QObject *>(), &page);
        QCOMPARE(known.first().at(1).toString(), session);
        QCOMPARE(registry->sessionForView(&page), session);
        QCOMPARE(registry->viewForSession(session), &page);
        QVERIFY(!registry->targetForSession(session).isEmpty());
        // The view can name the profile's context before the probe page shows its URL:
        // the probe of this profile (not another's) is waited for, and its page was
        // never announced as one of the profile's.
        const QString context = targetInfoFor(m_server.url("/")).value("browserContextId").toString();
        // The context id is taken from the page's own entry in the target list and then used to
        // pick the probe page that belongs to this profile.
        QVERIFY(!context.isEmpty());
        SignalWait::until(DevToolsClient::instance(), &DevToolsClient::eventReceived,
                          [&] { return !probeTargetInfo(raw, context).isEmpty(); }, SlowMs);
        const QJsonObject probeInfo = probeTargetInfo(raw, context);
        QVERIFY(!probeInfo.isEmpty());
        QVERIFY(std::none_of(attached.cbegin(), attached.cend(), [&](const QVariantList &a) {
            return a.at(1).toString() == probeInfo.value("targetId").toString();
        }));
        // The probe page that named the profile's context left no visited link.
        const QUrl probeUrl(probeInfo.value("url").toString());
        QVERIFY(!profile.visitedLinksContainsUrl(probeUrl));
        // The counterpart to the line above: the profile does record visited links, so the missing
        // probe URL is not just the result of an empty history.
        QVERIFY(profile.visitedLinksContainsUrl(m_server.url("/")));
        // Made only now, so it counts just what unregistering causes.
        QSignalSpy detached(registry, &DevToolsSessionRegistry::sessionDetached);
        registry->unregisterProfile(&profile);
        // Nothing from here to the reason string waits for events, so unregisterProfile() has to
        // forget the session and emit sessionDetached before it returns.
        QVERIFY(registry->profileForSession(session) == nullptr);
        QVERIFY(registry->sessionForView(&page).isEmpty());
        QCOMPARE(detached.size(), 1);
        QCOMPARE(detached.first().at(0).toString(), session);
        QCOMPARE(detached.first().at(1).toString(), QStringLiteral("profile unregistered"));
        // The engine learns of the detachment through a command and takes its time. Each try asks
        // for the target list again, until the page is no longer marked as attached.
        QTRY_COMPARE_WITH_TIMEOUT(targetInfoFor(m_server.url("/")).value("attached").toBool(), false, SlowMs);
    }

    // The default profile (the hidden helper page's) and any unregistered profile:
    // their pages load, nothing of them reaches consumers, no session stays on them.
    void otherProfilesAreNeverObserved()
    {
        auto *registry = DevToolsSessionRegistry::instance();
        QSignalSpy events(registry, &DevToolsSessionRegistry::eventReceived);
        QSignalSpy attached(registry, &DevToolsSessionRegistry::sessionAttached);
        // The library's own hidden text-extraction page.
        HtmlTextExtractor extractor;
        QCOMPARE(parseOnWorker(extractor, "<body>extracted text</body>").trimmed(),
                 QStringLiteral("extracted text"));
        // No signal tells that nothing happened, so the test gives a wrong attachment a fixed time
        // to show up before it checks that there was none.
        QTest::qWait(300);
        QVERIFY(attached.isEmpty());
        QWebEnginePage hidden; // default profile
        QWebEngineProfile otherProfile; // off the record
        QWebEnginePage other(&otherProfile);
        QVERIFY(EngineTestSupport::loadPage(hidden, m_server.url("/hidden")));
        QVERIFY(EngineTestSupport::loadPage(other, m_server.url("/other")));
        QTest::qWait(500);
        // Both the events and the attachments are checked: a page could be attached without
        // sending anything yet, or be named in an event of another session.
        QVERIFY(!mentions(events, "/hidden"));
        QVERIFY(!mentions(events, "/other"));
        QVERIFY(attached.isEmpty());
        for (const QString path : {"/hidden", "/other"}) {
            const QJsonObject info = targetInfoFor(m_server.url(path));
            // A missing target would also read as not attached. This check makes sure that the
            // page really is in the engine's list before its flag counts.
            QVERIFY2(!info.isEmpty(), qPrintable(path));
            QCOMPARE(info.value("attached").toBool(), false);
        }
    }

    // A page that loaded before its profile was registered was let go; once the
    // profile is registered (and again after it was unregistered and registered anew)
    // the page is attached and observed, and its view found.
    void pageOfAProfileRegisteredLaterIsObserved()
    {
        auto *registry = DevToolsSessionRegistry::instance();
        QWebEngineProfile profile; // off the record
        QWebEnginePage page(&profile);
        // Loaded while the registry does not know the profile. The checks below make sure that the
        // engine lists the page and that no session is left on it.
        QVERIFY(EngineTestSupport::loadPage(page, m_server.url("/a")));
        QTest::qWait(300);
        QCOMPARE(targetInfoFor(m_server.url("/a")).value("attached").toBool(), false);
        // Kept for both rounds: the registry has to come back to this very target, since the page
        // is neither reloaded nor replaced before it is attached.
        const QString targetId = targetInfoFor(m_server.url("/a")).value("targetId").toString();
        QVERIFY(!targetId.isEmpty());

        // The first round finds the page on /a and moves it to /after, the second finds it there
        // and moves it to /b. The spies are made anew in each round, so the count of one
        // attachment holds for that round alone.
        for (int round = 0; round < 2; ++round) {
            QSignalSpy attached(registry, &DevToolsSessionRegistry::sessionAttached);
            QSignalSpy events(registry, &DevToolsSessionRegistry::eventReceived);
            registry->registerProfile(&profile, QStringLiteral("late"));
            registry->registerView(&page, &profile);
            awaitRegistry(&DevToolsSessionRegistry::viewSessionKnown,
                          [&] { return !registry->sessionForView(&page).isEmpty(); });
            QVERIFY(!registry->sessionForView(&page).isEmpty());
            const QString session = registry->sessionForView(&page);
            QCOMPARE(registry->targetForSession(session), targetId);
            QCOMPARE(registry->profileForSession(session), &profile);
            QCOMPARE(attached.size(), 1);
            QCOMPARE(attached.first().at(0).toString(), session);
            QCOMPARE(attached.first().at(1).toString(), targetId);
            const QString path = round ? "/b" : "/after";
            QVERIFY(EngineTestSupport::loadPage(page, m_server.url(path)));
            awaitRegistry(&DevToolsSessionRegistry::eventReceived, [&] {
                return !sessionsRequesting(events, m_server.url(path)).isEmpty();
            });
            // Comparing with a list of one checks two things at once: the request came once, and
            // it came on the session that the registry names for the view.
            QCOMPARE(sessionsRequesting(events, m_server.url(path)), QStringList{session});
            registry->unregisterProfile(&profile);
            // The next round has to start from a page that nobody holds; going on earlier could
            // mix the old session with the new one.
            QTRY_COMPARE_WITH_TIMEOUT(targetInfoFor(m_server.url(path)).value("attached").toBool(),
                                      false, SlowMs);
        }
    }

    void quickViewGetsItsSession()
    {
        // The same ties as for a QWebEnginePage, here with a Quick profile and a Quick item as the
        // view. The registry takes and returns both kinds.
        auto *registry = DevToolsSessionRegistry::instance();
        QSignalSpy known(registry, &DevToolsSessionRegistry::viewSessionKnown);
        EngineTestSupport::View view(m_quickProfile.get());
        registry->registerView(view.item(), m_quickProfile.get());
        QVERIFY(view.load(m_server.url("/")));
        awaitRegistry(&DevToolsSessionRegistry::viewSessionKnown, [&] { return !known.isEmpty(); });
        QCOMPARE(known.size(), 1);
        const QString session = known.first().at(1).toString();
        QCOMPARE(known.first().at(0).value<QObject *>(), view.item());
        QCOMPARE(registry->sessionForView(view.item()), session);
        QCOMPARE(registry->profileForSession(session), m_quickProfile.get());
        // Grabbing the window checks that the observed view can still be rendered. The picture is
        // written to disk only when ENGINE_TEST_SHOTS names a directory.
        const QImage shot = view.window()->grabWindow();
        QVERIFY(!shot.isNull());
        if (qEnvironmentVariableIsSet("ENGINE_TEST_SHOTS"))
            shot.save(qEnvironmentVariable("ENGINE_TEST_SHOTS") + "/quickview.png");
    }

    // One session per target: a second attachment to an observed target is let go,
    // and the first stays.
    void secondSessionOfATargetIsLetGo()
    {
        auto *registry = DevToolsSessionRegistry::instance();
        EngineTestSupport::View view(m_quickProfile.get());
        const QString session = openObservedView(view, "/");
        QVERIFY(!session.isEmpty());

        // Made after the view has its session, so the first attachment is not among the recorded
        // ones and any entry in attached would belong to the second.
        QSignalSpy raw(DevToolsClient::instance(), &DevToolsClient::eventReceived);
        QSignalSpy attached(registry, &DevToolsSessionRegistry::sessionAttached);
        const auto reply = std::make_shared<QString>();
        SignalWait::forCallback(
            [&](const std::function<void()> &done) {
                // Goes straight to the client, past the registry, and asks the engine for another
                // session on the target that is already observed. With flatten the new session
                // shares the client's connection.
                DevToolsClient::instance()->send(
                    "Target.attachToTarget",
                    {{"targetId", registry->targetForSession(session)}, {"flatten", true}}, {},
                    [reply, done](const QJsonObject &result, const QString &) {
                        *reply = result.value("sessionId").toString();
                        done();
                    });
            },
            SlowMs);
        const QString second = *reply;
        QVERIFY(!second.isEmpty());
        // Watched on the client's raw events, because the registry must not announce this session
        // to its consumers at all.
        const auto secondDetached = [&] {
            return std::any_of(raw.cbegin(), raw.cend(), [&](const QVariantList &e) {
                return e.at(1).toString() == "Target.detachedFromTarget"
                    && e.at(2).toJsonObject().value("sessionId").toString() == second;
            });
        };
        SignalWait::until(DevToolsClient::instance(), &DevToolsClient::eventReceived,
                          secondDetached, SlowMs);
        QVERIFY(secondDetached());
        QVERIFY(attached.isEmpty());
        QCOMPARE(registry->sessionForView(view.item()), session);
        QCOMPARE(registry->profileForSession(session), m_quickProfile.get());
        // The rejected session must leave no trace in the lookups, while the two checks before
        // this one show that the first is untouched.
        QVERIFY(registry->profileForSession(second) == nullptr);
    }

    // Two views on one URL of one profile: each is tied to its own target.
    void viewsWithTheSameUrlAreToldApart()
    {
        auto *registry = DevToolsSessionRegistry::instance();
        QSignalSpy events(registry, &DevToolsSessionRegistry::eventReceived);
        EngineTestSupport::View first(m_quickProfile.get());
        EngineTestSupport::View second(m_quickProfile.get());
        registry->registerView(first.item(), m_quickProfile.get());
        registry->registerView(second.item(), m_quickProfile.get());
        // Both views show the same URL before either is matched, so the URL alone cannot decide
        // which target belongs to which view.
        QVERIFY(first.load(m_server.url("/same")));
        QVERIFY(second.load(m_server.url("/same")));
        awaitRegistry(&DevToolsSessionRegistry::viewSessionKnown, [&] {
            return !registry->sessionForView(first.item()).isEmpty()
                && !registry->sessionForView(second.item()).isEmpty();
        });
        QVERIFY(!registry->sessionForView(first.item()).isEmpty());
        QVERIFY(!registry->sessionForView(second.item()).isEmpty());
        QVERIFY(registry->sessionForView(first.item()) != registry->sessionForView(second.item()));

        // Two different ids could still be assigned the wrong way round. Sending the views to
        // different pages settles it: the request for /a has to come on the session of the first
        // view and the one for /b on that of the second.
        QVERIFY(first.load(m_server.url("/a")));
        QVERIFY(second.load(m_server.url("/b")));
        awaitRegistry(&DevToolsSessionRegistry::eventReceived, [&] {
            return !sessionsRequesting(events, m_server.url("/a")).isEmpty()
                && !sessionsRequesting(events, m_server.url("/b")).isEmpty();
        });
        QCOMPARE(sessionsRequesting(events, m_server.url("/a")),
                 QStringList{registry->sessionForView(first.item())});
        QCOMPARE(sessionsRequesting(events, m_server.url("/b")),
                 QStringList{registry->sessionForView(second.item())});
    }

    // A frame of another site is observed with its page. (This engine keeps such a
    // frame in the page's process; one in a process of its own would come as a child
    // session of the page, set up and decided like the page.)
    void framesOfAnotherSiteAreObserved()
    {
        auto *registry = DevToolsSessionRegistry::instance();
        // Names under localhost lead to this machine, so the same server answers for a second
        // host, and the engine sees the frame as belonging to another site than the page around
        // it.
        const QString frameUrl = QStringLiteral("http://frames.localhost:%1/frame")
                                     .arg(m_server.port());
        m_server.setResponse("/frame", 200, "<html><body><img src='/pixel'></body></html>",
                             {{"Content-Type", "text/html"}});
        // The image's address is relative to the frame, so it is requested from frames.localhost
        // too. That request can only come from inside the frame, and since the test waits for the
        // request and not for its answer, /pixel needs no prepared response.
        m_server.setResponse("/framed", 200,
                             "<html><body><iframe src='" + frameUrl.toUtf8() + "'></iframe>"
                             "</body></html>",
                             {{"Content-Type", "text/html"}});
        QSignalSpy events(registry, &DevToolsSessionRegistry::eventReceived);
        EngineTestSupport::View view(m_quickProfile.get());
        QVERIFY(view.load(m_server.url("/framed")));
        const QString pixelUrl = QStringLiteral("http://frames.localhost:%1/pixel")
                                     .arg(m_server.port());
        awaitRegistry(&DevToolsSessionRegistry::eventReceived, [&] {
            return !sessionsRequesting(events, frameUrl).isEmpty()
                && !sessionsRequesting(events, pixelUrl).isEmpty();
        });
        // The frame's document and its image must each be reported once, even though a frame could
        // be seen both through its page and on its own.
        QCOMPARE(sessionsRequesting(events, frameUrl).size(), 1);
        QCOMPARE(sessionsRequesting(events, pixelUrl).size(), 1);
        const QString frameSession = sessionsRequesting(events, pixelUrl).first();
        QCOMPARE(registry->profileForSession(frameSession), m_quickProfile.get());
    }

    // A renderer crash of an observed page reaches the consumers on its session.
    void crashOfAnObservedPageComesOnItsSession()
    {
        auto *registry = DevToolsSessionRegistry::instance();
        EngineTestSupport::View view(m_quickProfile.get());
        const QString session = openObservedView(view, "/");
        QVERIFY(!session.isEmpty());
        QSignalSpy events(registry, &DevToolsSessionRegistry::eventReceived);
        // This address makes Chromium crash the page's renderer on purpose.
        view.item()->setProperty("url", QUrl("chrome://crash"));
        const auto crashed = [&] {
            return std::any_of(events.cbegin(), events.cend(), [&](const QVariantList &e) {
                // The session has to match as well: a crash reported on another session would not
                // tell a consumer which page is gone.
                return e.at(0).toString() == session
                    && e.at(1).toString() == "Target.targetCrashed";
            });
        };
        SignalWait::until(registry, &DevToolsSessionRegistry::eventReceived, crashed, 10000);
        QVERIFY(crashed());
    }

    // A dropped connection ends the sessions with its reason; after reconnection
    // every target is attached once again and the view is found again.
    void lostConnectionDetachesAndReattaches()
    {
        auto *registry = DevToolsSessionRegistry::instance();
        EngineTestSupport::View view(m_quickProfile.get());
        const QString before = openObservedView(view, "/");
        QVERIFY(!before.isEmpty());

        // Set up before the connection is cut, because the sessions may be reported as ended while
        // abort() is still running.
        QSignalSpy detached(registry, &DevToolsSessionRegistry::sessionDetached);
        QSignalSpy attached(registry, &DevToolsSessionRegistry::sessionAttached);
        QSignalSpy known(registry, &DevToolsSessionRegistry::viewSessionKnown);
        QSignalSpy events(registry, &DevToolsSessionRegistry::eventReceived);
        abortConnection();
        const auto lost = [&] {
            return std::any_of(detached.cbegin(), detached.cend(), [&](const QVariantList &d) {
                return d.at(0).toString() == before
                    && d.at(1).toString() == "devtools connection lost";
            });
        };
        awaitRegistry(&DevToolsSessionRegistry::sessionDetached, lost);
        QVERIFY(lost());
        // The old session must be gone from both lookups before the new connection brings another
        // one, so that no consumer can still reach a dead id.
        QVERIFY(registry->sessionForView(view.item()).isEmpty());
        QVERIFY(registry->profileForSession(before) == nullptr);
        QVERIFY(EngineTestSupport::waitForBridge());
        SignalWait::until(registry, &DevToolsSessionRegistry::viewSessionKnown,
                          [&] { return !registry->sessionForView(view.item()).isEmpty(); }, 10000);
        QVERIFY(!registry->sessionForView(view.item()).isEmpty());
        const QString after = registry->sessionForView(view.item());
        // Sessions belong to a connection, so the view must not get its old id back, although its
        // page is the same.
        QVERIFY(after != before);
        QCOMPARE(known.last().at(1).toString(), after);

        QSet<QString> targets;
        // exchange() stores the set with this target added and returns the set from before, so
        // contains() tells whether the target had been seen earlier. For T1, T2, T1 the third step
        // asks {T1, T2} about T1 and fails. The inserts and the check are one step, so no target
        // is added without being checked.
        for (const QVariantList &a : attached)
            QVERIFY2(!std::exchange(targets, targets + QSet<QString>{a.at(1).toString()})
                          .contains(a.at(1).toString()),
                     "a target attached twice");
        // A load after the reconnection shows that the new session really delivers events, and
        // that the request comes on it alone.
        QVERIFY(view.load(m_server.url("/after")));
        awaitRegistry(&DevToolsSessionRegistry::eventReceived, [&] {
            return !sessionsRequesting(events, m_server.url("/after")).isEmpty();
        });
        QCOMPARE(sessionsRequesting(events, m_server.url("/after")), QStringList{after});
    }

    // The connection drops after a new page attached waiting for the debugger and
    // before the command that resumes it left: the engine lets the page go.
    void waitingPageIsReleasedWhenTheConnectionDrops()
    {
        auto *client = DevToolsClient::instance();
        QVERIFY(EngineTestSupport::waitForBridge());
        bool dropped = false;
        // Connected after the registry: runs once its resume command is only queued.
        const auto connection = connect(client, &DevToolsClient::eventReceived, this,
                                        [&](const QString &, const QString &method,
                                            const QJsonObject &params) {
                                            // Waits for a new page that the engine holds back
                                            // until it is told to go on. Other events pass, and so
                                            // does everything after the first cut.
                                            if (dropped || method != "Target.attachedToTarget"
                                                || !params.value("waitingForDebugger").toBool())
                                                return;
                                            // Set before the cut, so that events handled during
                                            // it, or attachments after the reconnection, cannot
                                            // cut the connection again.
                                            dropped = true;
                                            abortConnection();
                                        });
        EngineTestSupport::View view(m_quickProfile.get());
        // The load can finish only if the page was let go; a page still held for the debugger
        // would run into the 10 seconds.
        const bool loaded = view.load(m_server.url("/after"), 10000);
        // The lambda refers to dropped, a local of this test. It is disconnected before the first
        // QVERIFY that could leave the function, so that no later event reaches it with the
        // variable gone.
        disconnect(connection);
        QVERIFY(dropped);
        QVERIFY(loaded);
        // The tests that follow share the client, so the connection is up again before this one
        // ends.
        QVERIFY(EngineTestSupport::waitForBridge());
    }

    // With the client gone for good, waiting for the debugger must hold no page.
    void pageNeverStallsWithoutTheClient()
    {
        auto *client = DevToolsClient::instance();
        // Without any attempt left, the next loss is final and isGivenUp() becomes true. Nothing
        // in this class brings the client back afterwards.
        client->setReconnectAttempts(0);
        abortConnection();
        QTRY_VERIFY_WITH_TIMEOUT(client->isGivenUp(), SlowMs);
        QVERIFY(!DevToolsSessionRegistry::instance()->isReady());
        EngineTestSupport::View view(m_quickProfile.get());
        QElapsedTimer timer;
        timer.start();
        // The view's profile is still registered, so this is a page the registry would normally
        // attach to. It has to load without anyone there to resume it.
        QVERIFY(view.load(m_server.url("/after"), 10000));
        QVERIFY(timer.elapsed() < 10000);

        const auto error = std::make_shared<QString>();
        const bool replied = SignalWait::forCallback(
            [&](const std::function<void()> &done) {
                // Sending without a connection must still call back, with an error; a callback
                // that never came would leave callers waiting until their own timeouts.
                client->send("Browser.getVersion", {}, {},
                             [error, done](const QJsonObject &, const QString &e) {
                                 *error = e;
                                 done();
                             });
            },
            SlowMs);
        QVERIFY(replied);
        QCOMPARE(*error, QStringLiteral("devtools unavailable"));
    }

    void cleanupTestCase()
    {
        // Destroys the profile while the test run is still going on, and not later with the test
        // object.
        m_quickProfile.reset();
    }

private:
    // Registers the view with the observed Quick profile, loads the path and waits until
    // the registry knows the view's session; empty when the load or the wait failed.
    QString openObservedView(EngineTestSupport::View &view, const QString &path)
    {
        // Registration comes before the load, so the page is already expected when its target
        // appears. After a timeout the last lookup simply returns an empty id, which callers check
        // before they go on.
        auto *registry = DevToolsSessionRegistry::instance();
        registry->registerView(view.item(), m_quickProfile.get());
        if (!view.load(m_server.url(path)))
            return {};
        SignalWait::until(registry, &DevToolsSessionRegistry::viewSessionKnown,
                          [&] { return !registry->sessionForView(view.item()).isEmpty(); },
                          SlowMs);
        return registry->sessionForView(view.item());
    }

    LocalHttpServer m_server;
    std::unique_ptr<QQuickWebEngineProfile> m_quickProfile;
};

ENGINE_TEST_MAIN(TestDevToolsSessionRegistry)
#include "tst_devtoolssessionregistry.moc"
