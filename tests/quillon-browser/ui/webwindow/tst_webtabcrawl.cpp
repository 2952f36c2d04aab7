#include "controller/quillon.h"

#include "capturesession.h"
#include "enginetestsupport.h"
#include "sqlite3program.h"
#include "xvfbtestmain.h"

#include "capture/crawler.h"
#include "enginebridge/webviewadapter.h"
#include "video/video.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWebEngineLoadingInfo>

#include <memory>

namespace {

constexpr int EnginePageshot = 2;

// The content as far as a crawl relies on it: the capture area holding the main browser's
// one tab, and go2Url sending that tab to the crawler's next address.
const QByteArray CrawlHost = R"(
import QtQuick
import QtQuick.Window

Window {
    width: 640
    height: 480
    visible: true
    color: "#071426"

    function go2Url(url) { mainTab.url = url }

    Item {
        id: window
        objectName: "content"
        anchors.fill: parent
        function changeURL(view, split) {}
        function changeUserAgent(split) {}

        Rectangle {
            id: grid
            objectName: "grid"
            anchors.fill: parent
            color: quillon.isScreenshot ? "white" : "transparent"
            Item {
                id: browser
                anchors.fill: parent
                WebTab {
                    id: mainTab
                    objectName: "mainTab"
                    property bool isSplit: false
                    anchors.fill: parent
                }
            }
        }
    }
}
)";

QByteArray page(const QByteArray &title)
{
    return "<html><head><title>" + title + "</title></head><body><div style='height:900px;"
           "background:linear-gradient(white, teal)'>" + title + "</div></body></html>";
}

// The address set on the view; true once its load has succeeded.
bool loadIn(QQuickWebEngineView *view, const QUrl &url)
{
    bool loaded = false;
    const QMetaObject::Connection watch = QObject::connect(
        view, &QQuickWebEngineView::loadingChanged, view,
        [&loaded, url](const QWebEngineLoadingInfo &info) {
            loaded = loaded
                     || (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
                         && info.url() == url);
        });
    view->setUrl(url);
    const bool succeeded = CaptureSession::waitFor([&loaded] { return loaded; }, 30000);
    QObject::disconnect(watch);
    return succeeded;
}

QVariant variantOf(QObject *object)
{
    return object ? QVariant::fromValue(object) : QVariant();
}

} // namespace

// A crawl through the crawler's own interface over pages of the test's own, the web tab in
// a content of the test's own moving it on, with the real controller and evidence recorder.
class TestWebTabCrawl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void crawlTakesOnePageshotAPage_data();
    void crawlTakesOnePageshotAPage();

public slots:
    // The calls the controller made on the program's root document reach the host.
    void forwardRootCalls();

private:
    QQuickItem *child(const char *objectName) const;
    // "evidence id|address" of every page shot in the index, oldest first (sqlite3).
    QStringList pageshots() const;

    std::unique_ptr<CaptureSession> m_session;
    std::unique_ptr<QQuickWindow> m_host;
    QObject *m_root = nullptr;
    int m_forwarded = 0;
};

void TestWebTabCrawl::initTestCase()
{
    m_session = std::make_unique<CaptureSession>();
    QVERIFY(m_session->isValid());
    QQmlApplicationEngine *engine = m_session->fixture().engine();
    // The controller invokes the content's functions on the first root document.
    m_root = engine->rootObjects().value(0);
    QVERIFY(m_root);
    const QMetaProperty calls =
        m_root->metaObject()->property(m_root->metaObject()->indexOfProperty("calls"));
    QVERIFY(calls.hasNotifySignal());
    connect(m_root, calls.notifySignal(), this,
            metaObject()->method(metaObject()->indexOfSlot("forwardRootCalls()")));

    QQmlComponent component(engine);
    component.setData(CrawlHost, QUrl(QStringLiteral("qrc:/CrawlHost.qml")));
    m_host.reset(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(m_host, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestWebTabCrawl::cleanupTestCase()
{
    m_host.reset();
    m_session.reset();
}

void TestWebTabCrawl::forwardRootCalls()
{
    const QVariantList calls = m_root->property("calls").toList();
    for (; m_forwarded < calls.size(); ++m_forwarded) {
        const QVariantList call = calls.at(m_forwarded).toList();
        if (call.value(0).toString() == QLatin1String("go2Url"))
            QMetaObject::invokeMethod(m_host.get(), "go2Url", Q_ARG(QVariant, call.value(1)));
    }
}

QQuickItem *TestWebTabCrawl::child(const char *objectName) const
{
    return m_host->findChild<QQuickItem *>(QString::fromLatin1(objectName));
}

QStringList TestWebTabCrawl::pageshots() const
{
    return runSqlite3(m_session->fixture().databasePath(),
                      QStringLiteral("SELECT Evidence_ID || '|' || URL FROM Evidence "
                                     "WHERE Type = 'Pageshot' GROUP BY Evidence_ID "
                                     "ORDER BY min(ID);"));
}

void TestWebTabCrawl::crawlTakesOnePageshotAPage_data()
{
    QTest::addColumn<QStringList>("paths"); // the first one is the page shown at the start
    QTest::addColumn<bool>("cancelled");    // cancelled once the crawler sends the tab on
    QTest::addColumn<QStringList>("shot");

    QTest::newRow("three pages, in order")
        << QStringList{"/one", "/two", "/three"} << false
        << QStringList{"/one", "/two", "/three"};
    QTest::newRow("cancelled after the first")
        << QStringList{"/first", "/skipped"} << true << QStringList{"/first"};
}

void TestWebTabCrawl::crawlTakesOnePageshotAPage()
{
    QFETCH(QStringList, paths);
    QFETCH(bool, cancelled);
    QFETCH(QStringList, shot);

    QStringList urls;
    for (const QString &path : paths)
        urls << m_session->servePage(path, page(path.mid(1).toUtf8())).toString();
    QObject *tab = child("mainTab");
    QVERIFY(tab);
    auto *view = tab->property("webEngineView").value<QQuickWebEngineView *>();
    QVERIFY(loadIn(view, QUrl(urls.first())));
    const QStringList earlier = pageshots();

    Quillon *quillon = m_session->quillon();
    Crawler *crawler = quillon->crawler();
    QMetaObject::Connection cancelling;
    if (cancelled)
        cancelling = connect(crawler, &Crawler::onNext, this,
                             [crawler] { crawler->setIsCanceled(true); });
    crawler->addUrls(urls.mid(1));
    crawler->crawl(urls.first());
    // The content takes the first page shot; the tab the others.
    quillon->pageshot(variantOf(view), QVariant(), variantOf(child("grid")), EnginePageshot,
                      true);
    const bool ended = CaptureSession::waitFor(
        [&] { return !crawler->isCrawling() && !quillon->isBusy(); }, 240000);
    disconnect(cancelling);
    // A crawl left running would hold the next case.
    crawler->setIsCrawling(false);
    QVERIFY(ended);
    QVERIFY(m_session->waitUntilIdle());

    QStringList taken = pageshots();
    taken.removeIf([&](const QString &row) { return earlier.contains(row); });
    QStringList addresses;
    for (const QString &row : taken) {
        const QString evidenceId = row.section(QLatin1Char('|'), 0, 0);
        QVERIFY2(QFileInfo::exists(m_session->evidenceDirectory() + QLatin1Char('/')
                                   + evidenceId + QStringLiteral(".zip")),
                 qPrintable(evidenceId));
        addresses << QUrl(row.section(QLatin1Char('|'), 1)).path();
    }
    QCOMPARE(addresses, shot);
    QVERIFY(!quillon->isScreenshot());
    QVERIFY(quillon->canNavigate());
    if (cancelled)
        QCOMPARE(view->property("url").toUrl(), QUrl(urls.last()));
}

int main(int argc, char **argv)
{
    XvfbServer server;
    if (!startOwnXvfb(server, QSize(1024, 768)))
        return 1;
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createWidgetsApplication(argc, argv);
    Video::registerQmlType();
    TestWebTabCrawl test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webtabcrawl.moc"
