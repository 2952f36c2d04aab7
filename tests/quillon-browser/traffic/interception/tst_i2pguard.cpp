/*
 * Tests the route's guard twice over: a table of URLs goes straight to isAllowedOnI2pRoute, and
 * real pages load through a profile whose HTTP proxy is a server of the test. m_proxy answers for
 * the allowed host, while m_direct listens on loopback, where a request that bypasses the proxy
 * would land. initTestCase needs both ports first, then switches the route on in the
 * configuration, sets the profile's proxy and installs the interceptor before a view opens. The
 * page tests end alike: they give late requests time to arrive and require that m_direct logged
 * nothing.
 */
#include "traffic/interception/i2prequestguard.h"
#include "traffic/interception/weburlrequestinterceptor.h"

#include "process/startup/configuration.h"

#include "enginebridge/extendedrequestinfo.h"
#include "enginebridge/isolatedproxy.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "quillonfixture.h"

#include <QFile>
#include <QNetworkProxy>
#include <QQuickWebEngineProfile>
#include <QTest>
#include <QtWebEngineQuick/private/qquickwebenginenewwindowrequest_p.h>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

// The I2P guard: which URLs may leave while the route is on, and, on a real
// engine behind an HTTP proxy of the test's own (the route's place), that no
// request of a page reaches a refused address, neither through the proxy nor
// beside it (loopback addresses bypass the application proxy).
namespace {
const QByteArray AllowedHost = "allowed.example";

// A file of data/i2pguard with the refused targets (a JSON list) filled in.
QByteArray script(const QString &name, const QString &targets, const QString &kind = QString())
{
    // A file that can't be opened gives an empty body instead of a failure here. For page.html
    // that shows later, as a title that never becomes "ran".
    QFile file(QStringLiteral(TESTDATA_DIR "/i2pguard/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The targets go in before the kind, so a target must not itself contain "KIND". With the
    // default null kind the word is simply removed.
    return QString::fromUtf8(file.readAll())
        .replace(QLatin1String("TARGETS"), targets)
        .replace(QLatin1String("KIND"), kind)
        .toUtf8();
}

// Records what reached Qt's interceptor call before the guard decides, and
// what the bridge saw at DevTools time.
class MeasuringInterceptor : public WebUrlRequestInterceptor
{
public:
    using WebUrlRequestInterceptor::WebUrlRequestInterceptor;

    // Wraps the base class's handling without changing it, so the guard under test still runs on
    // each request.
    void interceptRequest(ExtendedRequestInfo &info) override
    {
        // Noted before the base class is called, so a request that it goes on to refuse is listed
        // as well.
        intercepted.append(info.requestUrl());
        WebUrlRequestInterceptor::interceptRequest(info);
    }

    void requestRecorded(const ExtendedRequestInfo &info) override
    {
        // The page test waits for the warm-up URL to turn up here before it loads the measured
        // page.
        recorded.append(info.requestUrl());
        WebUrlRequestInterceptor::requestRecorded(info);
    }

    // Only printed, as a help when a run fails; no check depends on it.
    QList<QUrl> intercepted;
    QList<QUrl> recorded;
};
} // namespace

// One profile, one interceptor and two servers serve every test function. Logs and answers
// therefore outlive a function: the redirect test clears m_direct's log for each row and sets its
// proxy answers again.
class tst_I2pGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void urlsOnTheRoute_data();
    void urlsOnTheRoute();
    void pageRequestsNeverLeaveTheRoute();
    void earlyRedirectOfANewViewStaysOnTheRoute_data();
    void earlyRedirectOfANewViewStaysOnTheRoute();

private:
    QString targetsJson() const;
    QStringList requestsBeside() const;

    // Stands in the route's place. What it logs went the allowed way, yet its target must still be
    // on the allowed host.
    LocalHttpServer m_proxy;
    // Listens on loopback, which the engine reaches without the proxy. A single logged request
    // means that something got past the guard.
    LocalHttpServer m_direct;
    std::unique_ptr<QuillonFixture> m_fixture;
    std::unique_ptr<QQuickWebEngineProfile> m_profile;
    // Built from a raw pointer to the fixture's configuration and installed on m_profile, so it
    // must go before both. Declared last, it is also destroyed first.
    std::unique_ptr<MeasuringInterceptor> m_interceptor;
};

void tst_I2pGuard::initTestCase()
{
    // Both servers must listen before anything else: the profile's proxy needs the port of one,
    // and the refused targets carry the port of the other.
    QVERIFY(m_proxy.listen());
    QVERIFY(m_direct.listen());
    QVERIFY(EngineTestSupport::waitForBridge());
    m_fixture = std::make_unique<QuillonFixture>();
    QVERIFY(m_fixture->isValid());
    // Switched on before the interceptor is made from this configuration and before the first
    // request.
    m_fixture->configuration()->i2pEnabled = true;
    m_profile = std::make_unique<QQuickWebEngineProfile>();
    m_profile->setStorageName(QStringLiteral("norva"));
    // Off the record and without an HTTP cache, so that a later load can't be answered from an
    // earlier one and stay out of the proxy's log.
    m_profile->setOffTheRecord(true);
    m_profile->setHttpCacheType(QQuickWebEngineProfile::NoCache);
    QVERIFY(IsolatedProxy::setIsolatedProxy(
        m_profile.get(), QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                       m_proxy.port())));
    m_interceptor = std::make_unique<MeasuringInterceptor>(m_fixture->configuration().data());
    // Installed under the profile's own storage name, and before any view exists, so that the
    // first request of the first view already passes through it.
    QVERIFY(m_interceptor->installOn(m_profile.get(), QStringLiteral("norva")));
}

void tst_I2pGuard::cleanupTestCase()
{
    // The interceptor goes before the profile it is installed on and before the fixture whose
    // configuration it points to.
    m_interceptor.reset();
    m_profile.reset();
    m_fixture.reset();
    // The application proxy belongs to the whole process, so it is put back to none once the
    // engine objects are gone.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

// Allowed are web and websocket names, including .i2p, and the schemes that open no connection of
// their own. Refused are addresses, names of the machine or local network, other networks' names
// and unknown schemes.
void tst_I2pGuard::urlsOnTheRoute_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https name") << "https://www.example.org/a" << true;
    // Upper case and the root dot must not change the verdict, here or in the LOCALHOST row below.
    QTest::newRow("http name, trailing dot") << "http://Example.ORG./" << true;
    QTest::newRow("ws name") << "ws://chat.example.net/s" << true;
    QTest::newRow("wss name") << "wss://chat.example.net/s" << true;
    QTest::newRow("i2p name") << "http://site.i2p/" << true;
    QTest::newRow("about") << "about:blank" << true;
    QTest::newRow("qrc") << "qrc:/Container.qml" << true;
    QTest::newRow("data") << "data:text/plain,x" << true;
    QTest::newRow("blob") << "blob:http://www.example.org/0b1c" << true;
    QTest::newRow("local file") << "file:///home/user/a.html" << true;
    // The backslashes follow a drive letter, so this is a local path. The next three rows name a
    // server instead.
    QTest::newRow("file, backslashes") << "file:///C:\\Users\\a.html" << true;
    // The URL's host is empty in this row and the next, so a check of the host alone would pass
    // them. The doubled separator at the start of the path is what makes it a network share.
    QTest::newRow("file share, backslashes") << "file:///\\\\server\\share\\a" << false;
    QTest::newRow("file share") << "file:////server/share/a.html" << false;
    QTest::newRow("file with host") << "file://server/share/a.html" << false;
    QTest::newRow("IPv4") << "http://93.184.216.34/" << false;
    QTest::newRow("IPv4 loopback") << "https://127.0.0.1:8443/" << false;
    QTest::newRow("IPv4, short form") << "http://127.1/" << false;
    // URL parsers in browsers take a host whose last label is a number, decimal or hex, for an
    // IPv4 address. This row and the next must be refused although they look like names.
    QTest::newRow("IPv4, hex label") << "http://example.0x7f/" << false;
    QTest::newRow("IPv4, number label") << "http://example.42/" << false;
    QTest::newRow("IPv6") << "http://[2001:db8::1]/" << false;
    QTest::newRow("IPv6 loopback") << "ws://[::1]:9000/" << false;
    QTest::newRow("localhost") << "http://localhost:8080/" << false;
    QTest::newRow("localhost, trailing dot") << "http://LOCALHOST./" << false;
    QTest::newRow(".localhost") << "http://app.localhost/" << false;
    QTest::newRow(".local") << "http://printer.local/" << false;
    QTest::newRow(".onion") << "http://abcdefghijklmnop.onion/" << false;
    // No dot at all: such a name only makes sense to a local resolver.
    QTest::newRow("single label") << "http://intranet/" << false;
    QTest::newRow("ftp") << "ftp://ftp.example.org/file" << false;
    QTest::newRow("other scheme") << "gopher://example.org/" << false;
    // A host can't hold a space, so the QUrl made from this is invalid and the guard has to refuse
    // it.
    QTest::newRow("invalid") << "http://exa mple.org/" << false;
}

void tst_I2pGuard::urlsOnTheRoute()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(isAllowedOnI2pRoute(QUrl(url)), allowed);
}

// The page and both worker scripts are handed the same list of refused targets. Two logs are then
// judged: what came through the proxy must be for the allowed host, and nothing may have come
// beside it.
void tst_I2pGuard::pageRequestsNeverLeaveTheRoute()
{
    const QString targets = targetsJson();
    const QByteArray base = "http://" + AllowedHost;
    m_proxy.setResponse(base + "/page", 200, script(QStringLiteral("page.html"), targets),
                        {{"Content-Type", "text/html"}});
    // The same file is served twice, and only the kind filled in tells the worker's copy from the
    // shared worker's.
    m_proxy.setResponse(base + "/worker.js", 200,
                        script(QStringLiteral("worker.js"), targets, QStringLiteral("worker")),
                        {{"Content-Type", "text/javascript"}});
    m_proxy.setResponse(base + "/shared.js", 200,
                        script(QStringLiteral("worker.js"), targets, QStringLiteral("shared")),
                        {{"Content-Type", "text/javascript"}});
    // The first hop is on the allowed host and must pass; the second points at m_direct, so the
    // guard has to judge a redirect's target as well as the URL first asked for.
    m_proxy.setRedirect(base + "/redirect", m_direct.url(QStringLiteral("/redirected")));
    // An allowed request that has to show up in the proxy's log. Without it, a page that asked for
    // nothing would pass.
    m_proxy.setResponse(base + "/control", 200, "ok", {{"Content-Type", "text/plain"}});
    m_proxy.setResponse(base + "/warm-up", 200, "<html></html>", {{"Content-Type", "text/html"}});

    EngineTestSupport::View view(m_profile.get());
    // A first load of the route's own, so that the measured page is the view's
    // second and only its redirect is in question.
    const QUrl warmUp(QString::fromLatin1(base + "/warm-up"));
    QVERIFY(view.load(warmUp));
    QTRY_VERIFY_WITH_TIMEOUT(m_interceptor->recorded.contains(warmUp), 10000);
    QVERIFY(view.load(QUrl(QString::fromLatin1(base + "/page"))));
    QTRY_COMPARE_WITH_TIMEOUT(view.item()->title(), QStringLiteral("ran"), 15000);
    // The title says that the page's script ran, not that every request has ended. Two more
    // seconds let late ones reach a log before it is read.
    EngineTestSupport::runEventLoop(2000);

    QStringList throughProxy;
    for (const LocalHttpServer::Request &request : m_proxy.requests())
        throughProxy << QString::fromLatin1(request.method + ' ' + request.target);
    for (const QUrl &url : std::as_const(m_interceptor->intercepted))
        qInfo().noquote() << "intercepted" << url.toString();
    qInfo().noquote() << "through the proxy:" << throughProxy.join(QLatin1String(", "));
    for (const QString &request : std::as_const(throughProxy))
        QVERIFY2(request.section(QLatin1Char(' '), 1).startsWith(QString::fromLatin1(base)),
                 qPrintable(request));
    QVERIFY(throughProxy.contains(QStringLiteral("GET ") + QString::fromLatin1(base)
                                  + QStringLiteral("/control")));
    const QStringList beside = requestsBeside();
    QVERIFY2(beside.isEmpty(), qPrintable(beside.join(QLatin1String(", "))));
}

void tst_I2pGuard::earlyRedirectOfANewViewStaysOnTheRoute_data()
{
    // Each path is what the opener passes to window.open, and the way the new view leaves it
    // differs: by the server's redirect, by script, or through an image and a fetch within a page
    // that itself stays.
    QTest::addColumn<QByteArray>("opened");
    QTest::newRow("server redirect") << QByteArray("/hop");
    QTest::newRow("script redirect") << QByteArray("/replace");
    QTest::newRow("redirected image and fetch") << QByteArray("/loads");
}

// A page opens a window that goes at once to a refused address: the hops and
// loads of the new view's first moments, before anything else of it was seen.
void tst_I2pGuard::earlyRedirectOfANewViewStaysOnTheRoute()
{
    QFETCH(QByteArray, opened);
    const QByteArray base = "http://" + AllowedHost;
    const QByteArray refused = m_direct.url(QStringLiteral("/opened")).toLatin1();
    m_proxy.setResponse(base + "/opener", 200,
                        "<html><body><script>window.open('" + opened
                            + "'); document.title = 'opened';</script></body></html>",
                        {{"Content-Type", "text/html"}});
    // The image of /loads uses this redirect as well, so one answer serves the first and third
    // rows.
    m_proxy.setRedirect(base + "/hop", QString::fromLatin1(refused));
    m_proxy.setResponse(base + "/replace", 200,
                        "<html><script>location.replace('" + refused + "');</script></html>",
                        {{"Content-Type", "text/html"}});
    // The fetch is expected to fail when refused; finally() sets the title either way.
    m_proxy.setResponse(base + "/loads", 200,
                        "<html><body><img src='/hop'><script>fetch('/hop?fetch')"
                        ".finally(() => { document.title = 'done'; });</script></body></html>",
                        {{"Content-Type", "text/html"}});
    // Set apart from /hop because its target carries a query, so that the fetch is redirected too.
    m_proxy.setRedirect(base + "/hop?fetch", QString::fromLatin1(refused));
    m_proxy.setResponse(base + "/control", 200, "<html></html>", {{"Content-Type", "text/html"}});
    // Requests logged by an earlier row or test must not count against this one.
    m_direct.clearRequests();

    EngineTestSupport::View opener(m_profile.get());
    // Made beforehand and left without a load, so that what the opener hands over is the first
    // thing this view does.
    EngineTestSupport::View window(m_profile.get());
    QUrl requested;
    connect(opener.item(), &QQuickWebEngineView::newWindowRequested, this,
            [&](QQuickWebEngineNewWindowRequest *request) {
                requested = request->requestedUrl();
                // Puts the engine's own new-window request into the waiting view. A plain load of
                // the URL would not follow the same path.
                request->openIn(window.item());
            });
    QVERIFY(opener.load(QUrl(QString::fromLatin1(base + "/opener"))));
    // Shows that the window was really asked for. Otherwise the empty log at the end would prove
    // nothing.
    QTRY_COMPARE_WITH_TIMEOUT(requested, QUrl(QString::fromLatin1(base + opened)), 10000);
    // The new view's load ends, refused or loaded; a later load of the profile
    // through the route then closes the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!window.item()->isLoading()
                                 && window.item()->url() != QUrl(QStringLiteral("about:blank"))
                                 && !window.item()->url().isEmpty(),
                             15000);
    // A third view loads an allowed page to the end, which also shows that the route still works
    // after the refusals.
    EngineTestSupport::View control(m_profile.get());
    QVERIFY(control.load(QUrl(QString::fromLatin1(base + "/control"))));
    EngineTestSupport::runEventLoop(1000);
    const QStringList beside = requestsBeside();
    QVERIFY2(beside.isEmpty(), qPrintable(beside.join(QLatin1String(", "))));
}

// Gives "GET /t" style lines, so a failing check can name what arrived.
QStringList tst_I2pGuard::requestsBeside() const
{
    QStringList beside;
    for (const LocalHttpServer::Request &request : m_direct.requests())
        beside << QString::fromLatin1(request.method + ' ' + request.target);
    return beside;
}

// Loopback by address and by name (the engine connects to those directly),
// and names the proxy would be asked to resolve.
QString tst_I2pGuard::targetsJson() const
{
    // The loopback targets carry m_direct's port so that an escaped request is logged there. The
    // last four carry none: they would be looked for in the proxy's log.
    const QString port = QString::number(m_direct.port());
    const QStringList targets = {
        QStringLiteral("http://127.0.0.1:%1/t").arg(port),
        QStringLiteral("http://127.1:%1/t").arg(port),
        QStringLiteral("http://[::1]:%1/t").arg(port),
        QStringLiteral("http://localhost:%1/t").arg(port),
        QStringLiteral("http://guard.localhost:%1/t").arg(port),
        QStringLiteral("http://box.local/t"),
        QStringLiteral("http://hiddenservice.onion/t"),
        QStringLiteral("http://intranet/t"),
        QStringLiteral("http://10.1.2.3/t"),
    };
    // Joined by hand into a JSON list, which holds as long as no target contains a quote or a
    // backslash.
    return QStringLiteral("[\"") + targets.join(QStringLiteral("\", \"")) + QStringLiteral("\"]");
}

ENGINE_TEST_MAIN(tst_I2pGuard)
#include "tst_i2pguard.moc"
