#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"

#include "enginebridge/loaddownloadflag.h"

#include <QQuickWebEngineProfile>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineLoadingInfo>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

// The download flag of a view's loads, from real pages of a local server:
// navigations whose answer the engine hands to a download, and loads that end
// alike without one (a 204 answer) or with an error page. Downloads are left
// unaccepted, so the engine cancels them and nothing is written.
namespace {

const LocalHttpServer::Headers kHtml{{"Content-Type", "text/html"}};
constexpr int kWaitMs = 20000;
// Room for a correction that must not come.
constexpr int kQuietMs = 500;

// The ends of a view's loads, each with the flag's answer when it arrived.
struct EndLog
{
    QList<QWebEngineLoadingInfo> ends;
    QList<bool> flagOnArrival;
};

} // namespace

class tst_LoadDownloadFlag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void flagOfALoad_data();
    void flagOfALoad();
    void downloadLinkLeavesThePageLoadAlone();
    void connectionMadeBeforeTheFlagGetsTheCorrection();
    void laterDownloadOfTheSameUrlIsNotTheLoads();
    void pageLoadBecomingADownload();

private:
    QUrl url(const QString &path) const { return QUrl(m_server.url(path)); }
    bool waitForEnd(int ends);
    bool waitForDownloads(int count);

    LocalHttpServer m_server;
    QQuickWebEngineProfile m_profile;
    std::unique_ptr<EngineTestSupport::View> m_view;
    LoadDownloadFlag *m_flag = nullptr;
    QList<QWebEngineLoadingInfo> m_corrections;
    EndLog m_log;
    QList<QUrl> m_downloads;
};

void tst_LoadDownloadFlag::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setResponse("/page", 200,
                         "<html><body><a id=file download href='/file.txt'>file</a>"
                         "<a id=attachment href='/attach.bin'>attachment</a></body></html>",
                         kHtml);
    m_server.setResponse("/file.txt", 200, "file text", {{"Content-Type", "text/plain"}});
    m_server.setResponse("/attach.bin", 200, "attachment bytes",
                         {{"Content-Type", "application/octet-stream"},
                          {"Content-Disposition", "attachment; filename=\"a.bin\""}});
    m_server.setResponse("/attach.html", 200, "<html><body>html attachment</body></html>",
                         {{"Content-Type", "text/html"}, {"Content-Disposition", "attachment"}});
    m_server.setResponse("/octet.bin", 200, "octet bytes",
                         {{"Content-Type", "application/octet-stream"}});
    m_server.setRedirect("/redirect", m_server.url("/attach.bin"));
    m_server.setResponse("/nocontent", 204, {});

    m_profile.setOffTheRecord(true);
    connect(&m_profile, &QQuickWebEngineProfile::downloadRequested, this,
            [this](QQuickWebEngineDownloadRequest *download) { m_downloads.append(download->url()); });
    m_view = std::make_unique<EngineTestSupport::View>(&m_profile);
    m_flag = new LoadDownloadFlag(m_view->item());
    connect(m_flag, &LoadDownloadFlag::loadBecameDownload, this,
            [this](const QWebEngineLoadingInfo &load) { m_corrections.append(load); });
    // Made after the flag's own: the flag has seen each end when this asks.
    connect(m_view->item(), &QQuickWebEngineView::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &load) {
                if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                m_log.ends.append(load);
                m_log.flagOnArrival.append(m_flag->isDownload(load));
            });
    QVERIFY(m_view->load(url("/page")));
}

void tst_LoadDownloadFlag::init()
{
    m_log = {};
    m_downloads.clear();
    m_corrections.clear();
}

bool tst_LoadDownloadFlag::waitForEnd(int ends)
{
    return SignalWait::until(m_view->item(), &QQuickWebEngineView::loadingChanged,
                             [&] { return m_log.ends.size() >= ends; }, kWaitMs);
}

bool tst_LoadDownloadFlag::waitForDownloads(int count)
{
    return SignalWait::until(&m_profile, &QQuickWebEngineProfile::downloadRequested,
                             [&] { return m_downloads.size() >= count; }, kWaitMs);
}

void tst_LoadDownloadFlag::flagOfALoad_data()
{
    QTest::addColumn<QUrl>("target");
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("errorPage");
    QTest::newRow("page") << url("/page") << false << false;
    QTest::newRow("attachment") << url("/attach.bin") << true << false;
    QTest::newRow("html attachment") << url("/attach.html") << true << false;
    QTest::newRow("octet-stream without disposition") << url("/octet.bin") << true << false;
    QTest::newRow("redirect to an attachment") << url("/redirect") << true << false;
    // Ends like a download: stopped, net::ERR_ABORTED, no error page.
    QTest::newRow("204 no content") << url("/nocontent") << false << false;
    QTest::newRow("connection refused")
        << QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort())) << false
        << true;
}

void tst_LoadDownloadFlag::flagOfALoad()
{
    QFETCH(QUrl, target);
    QFETCH(bool, download);
    QFETCH(bool, errorPage);
    m_view->item()->setUrl(target);
    QVERIFY(waitForEnd(1));
    if (download)
        QVERIFY(waitForDownloads(1));
    EngineTestSupport::runEventLoop(kQuietMs);

    QCOMPARE(m_log.ends.size(), 1);
    const QWebEngineLoadingInfo end = m_log.ends.first();
    QCOMPARE(end.isErrorPage(), errorPage);
    QCOMPARE(m_flag->isDownload(end), download);
    QCOMPARE(m_downloads.size(), download ? 1 : 0);
    if (!download) {
        QVERIFY(!m_log.flagOnArrival.first());
        QVERIFY(m_corrections.isEmpty());
        return;
    }
    // The download's own URL: the redirect's target.
    QCOMPARE(m_downloads.first(), end.url());
    QCOMPARE(end.status(), QWebEngineLoadingInfo::LoadStoppedStatus);
    QCOMPARE(end.errorCode(), -3);
    // True on arrival, or corrected once for this load.
    QCOMPARE(m_corrections.size(), m_log.flagOnArrival.first() ? 0 : 1);
    if (!m_corrections.isEmpty())
        QCOMPARE(m_corrections.first().url(), end.url());
}

// A download the page starts itself loads nothing: the page's load stays what
// it was, and a navigation from the same page still gets its flag.
void tst_LoadDownloadFlag::downloadLinkLeavesThePageLoadAlone()
{
    m_view->item()->setUrl(url("/page"));
    QVERIFY(waitForEnd(1));
    const QWebEngineLoadingInfo page = m_log.ends.first();
    QCOMPARE(page.status(), QWebEngineLoadingInfo::LoadSucceededStatus);
    m_view->item()->runJavaScript(QStringLiteral("document.getElementById('file').click()"));
    QVERIFY(waitForDownloads(1));
    QCOMPARE(m_downloads.first(), url("/file.txt"));
    EngineTestSupport::runEventLoop(kQuietMs);
    QCOMPARE(m_log.ends.size(), 1);
    QVERIFY(!m_flag->isDownload(page));
    QVERIFY(m_corrections.isEmpty());

    m_view->item()->runJavaScript(QStringLiteral("document.getElementById('attachment').click()"));
    QVERIFY(waitForEnd(2));
    QVERIFY(waitForDownloads(2));
    QVERIFY(SignalWait::until(m_flag, &LoadDownloadFlag::loadBecameDownload,
                              [&] { return m_flag->isDownload(m_log.ends.last()); }, kWaitMs));
    QCOMPARE(m_log.ends.last().url(), url("/attach.bin"));
    QVERIFY(!m_flag->isDownload(page));
}

// A connection made before the flag's own asks before the flag has seen the
// end: the engine has not announced the download yet (it does so only after
// the end has been delivered), so the answer is false and the correction
// follows for that load.
void tst_LoadDownloadFlag::connectionMadeBeforeTheFlagGetsTheCorrection()
{
    EngineTestSupport::View view(&m_profile);
    QVERIFY(view.load(url("/page")));
    QList<QWebEngineLoadingInfo> ends;
    QList<bool> answers;
    LoadDownloadFlag *flag = nullptr;
    QObject handler;
    connect(view.item(), &QQuickWebEngineView::loadingChanged, &handler,
            [&](const QWebEngineLoadingInfo &load) {
                if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                ends.append(load);
                answers.append(flag->isDownload(load));
            });
    flag = new LoadDownloadFlag(view.item());
    QList<QWebEngineLoadingInfo> corrections;
    connect(flag, &LoadDownloadFlag::loadBecameDownload, &handler,
            [&](const QWebEngineLoadingInfo &load) { corrections.append(load); });
    view.item()->setUrl(url("/attach.bin"));
    QVERIFY(SignalWait::until(flag, &LoadDownloadFlag::loadBecameDownload,
                              [&] { return !corrections.isEmpty(); }, kWaitMs));
    QCOMPARE(ends.size(), 1);
    QCOMPARE(answers, QList<bool>{false});
    QCOMPARE(corrections.first().url(), ends.first().url());
    QVERIFY(flag->isDownload(ends.first()));
    QCOMPARE(m_downloads, QList<QUrl>{url("/attach.bin")});
}

// A load that ended like a download without one (a 204 answer) waits for its
// download only until the view's next load ends: a download of its URL that
// the page starts after that is not taken for it.
void tst_LoadDownloadFlag::laterDownloadOfTheSameUrlIsNotTheLoads()
{
    LocalHttpServer::Response noContent;
    noContent.status = 204;
    LocalHttpServer::Response text;
    text.body = "text";
    text.headers = {{"Content-Type", "text/plain"}};
    m_server.setResponses("/twice", {noContent, text});
    m_server.setResponse("/links", 200,
                         "<html><body><a id=twice download href='/twice'>twice</a></body></html>",
                         kHtml);
    m_view->item()->setUrl(url("/twice"));
    QVERIFY(waitForEnd(1));
    const QWebEngineLoadingInfo aborted = m_log.ends.first();
    QCOMPARE(aborted.errorCode(), -3);
    m_view->item()->setUrl(url("/links"));
    QVERIFY(waitForEnd(2));
    m_view->item()->runJavaScript(QStringLiteral("document.getElementById('twice').click()"));
    QVERIFY(waitForDownloads(1));
    QCOMPARE(m_downloads.first(), url("/twice"));
    EngineTestSupport::runEventLoop(kQuietMs);
    QVERIFY(!m_flag->isDownload(aborted));
    QVERIFY(m_corrections.isEmpty());
}

// The same for a QWebEnginePage of a QWebEngineProfile.
void tst_LoadDownloadFlag::pageLoadBecomingADownload()
{
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    LoadDownloadFlag flag(&page);
    QList<QWebEngineLoadingInfo> ends;
    connect(&page, &QWebEnginePage::loadingChanged, &flag, [&](const QWebEngineLoadingInfo &load) {
        if (load.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            ends.append(load);
    });
    QVERIFY(EngineTestSupport::loadPage(page, url("/page")));
    QVERIFY(!flag.isDownload(ends.last()));
    page.load(url("/attach.bin"));
    QVERIFY(SignalWait::until(&flag, &LoadDownloadFlag::loadBecameDownload,
                              [&] { return !ends.isEmpty() && flag.isDownload(ends.last()); },
                              kWaitMs));
    QCOMPARE(ends.last().url(), url("/attach.bin"));
    QCOMPARE(ends.size(), 2);
}

ENGINE_TEST_MAIN(tst_LoadDownloadFlag)
#include "tst_loaddownloadflag.moc"
