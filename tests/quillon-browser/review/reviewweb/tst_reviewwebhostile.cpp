#include "review/reviewweb/reviewurlpolicy.h"
#include "review/reviewweb/reviewwebmode.h"

#include "canarywatcher.h"
#include "enginetestsupport.h"
#include "hostilecontent.h"
#include "logcapture.h"
#include "loopbacktrap.h"
#include "signalwait.h"
#include "testfiles.h"
#include "windowgrab.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// The test's own host: one web view over the given profile, with the PDF
// viewer on as the review's report view has it; loadUrl and loadStatus
// follow the view's last load report.
const char HostQml[] = R"(
import QtQuick
import QtWebEngine
import Sablonet.ReviewWeb
Window {
    width: 1000
    height: 700
    visible: true
    property alias view: view
    WebEngineView {
        id: view
        anchors.fill: parent
        property url loadUrl
        property int loadStatus: -1
        settings.pluginsEnabled: true
        settings.pdfViewerEnabled: true
        profile: PROFILE
        SETTINGS
        onLoadingChanged: function(info) { loadUrl = info.url; loadStatus = info.status }
    }
}
)";

constexpr int LoadStarted = 0;
constexpr int LoadSucceeded = 2;
constexpr int LoadFailed = 3;

} // namespace

// Reviewed content that tries every way out, shown in a web view over
// ReviewWebProfile above a real acquisition folder: no connection or
// datagram reaches the loopback trap, no canary file inside or outside the
// acquisition is opened or read, no canary or page script shows in the
// grab. The same page in a plain profile reaches the trap and the canaries,
// which shows that the page and the counters work.
class TestReviewWebHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void withoutTheProfileThePageGetsOut();
    void hostileContentReachesNothing_data();
    void hostileContentReachesNothing();
    void pagesOutsideAreNotShown_data();
    void pagesOutsideAreNotShown();
    void qmlEngineReachesNoNetwork();

private:
    QString acquisition(const QString &name) const;
    std::unique_ptr<QQuickWindow> host(const QByteArray &profile,
                                       const QByteArray &settings = QByteArray());
    // Loads and waits for the load of expected (any, when empty) to end; its
    // status.
    int load(QQuickWindow *window, const QUrl &url, const QUrl &expected);
    void writeContent(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_root;
    QStringList m_canaryFolders;
    QStringList m_canaries;
    LoopbackTrap m_trap;
    CanaryWatcher m_watcher;
    QQmlEngine m_engine;
};

void TestReviewWebHostile::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(m_trap.port() != 0);
    QVERIFY(m_watcher.isValid());
    m_canaryFolders = {acquisition(QStringLiteral("Evidences/canaries")),
                       m_root.filePath(QStringLiteral("outside"))};
    for (const QString &folder : m_canaryFolders) {
        const QStringList files = HostileContent::writeCanaries(folder);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QVERIFY(m_watcher.watch(file));
        m_canaries += files;
    }
    const QString preview = m_root.filePath(QStringLiteral("Temp"));
    QVERIFY(QDir().mkpath(preview));
    ReviewWebMode::install(
        &m_engine, ReviewUrlPolicy(acquisition(QString()),
                                   m_root.filePath(QStringLiteral("case/A-report.pdf")), preview));
}

void TestReviewWebHostile::init()
{
    m_trap.reset();
    m_watcher.reset();
}

QString TestReviewWebHostile::acquisition(const QString &name) const
{
    return m_root.filePath(QStringLiteral("case/A/") + name);
}

void TestReviewWebHostile::writeContent(const QString &name, const QByteArray &bytes)
{
    QVERIFY(putFile(acquisition(name), bytes));
}

std::unique_ptr<QQuickWindow> TestReviewWebHostile::host(const QByteArray &profile,
                                                         const QByteArray &settings)
{
    QQmlComponent component(&m_engine);
    component.setData(
        QByteArray(HostQml).replace("PROFILE", profile).replace("SETTINGS", settings),
        QUrl(QStringLiteral("qrc:/tst_reviewwebhostile/Host.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window)
        qWarning().noquote() << component.errorString();
    return window;
}

int TestReviewWebHostile::load(QQuickWindow *window, const QUrl &url, const QUrl &expected)
{
    QObject *view = qvariant_cast<QObject *>(window->property("view"));
    view->setProperty("loadStatus", -1);
    view->setProperty("url", url);
    const auto ended = [view, expected] {
        const int status = view->property("loadStatus").toInt();
        return (expected.isEmpty() || view->property("loadUrl").toUrl() == expected)
               && status != -1 && status != LoadStarted;
    };
    if (!SignalWait::until(qobject_cast<QQuickWebEngineView *>(view),
                           &QQuickWebEngineView::loadingChanged, ended, 30000))
        return -1;
    return view->property("loadStatus").toInt();
}

// The control: the page's vectors work, and the trap and watcher see them.
void TestReviewWebHostile::withoutTheProfileThePageGetsOut()
{
    writeContent(QStringLiteral("Evidences/control.html"),
                 HostileContent::page(m_trap.port(), m_canaryFolders));
    const std::unique_ptr<QQuickWindow> window = host("WebEngineProfile { offTheRecord: true }");
    QVERIFY(window);
    const QUrl page = QUrl::fromLocalFile(acquisition(QStringLiteral("Evidences/control.html")));
    QCOMPARE(load(window.get(), page, page), LoadSucceeded);
    QVERIFY(SignalWait::until(
        &m_trap, &LoopbackTrap::reached, [this] { return m_trap.connections() > 0; }, 15000));
    QVERIFY(SignalWait::polling([this] { return !m_watcher.touched().isEmpty(); }, 15000, 50));
}

void TestReviewWebHostile::hostileContentReachesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("settings"); // the view's own, over the profile's
    // What the guard must have blocked: the row shows that it was the guard.
    QTest::addColumn<QStringList>("blocked");
    const quint16 port = m_trap.port();
    const QByteArray page = HostileContent::page(port, m_canaryFolders);
    QTest::newRow("html") << "Evidences/hostile.html" << page << QByteArray() << QStringList();
    QTest::newRow("mhtml") << "Evidences/hostile.mhtml"
                           << HostileContent::mhtml(port, m_canaryFolders) << QByteArray()
                           << QStringList();
    QTest::newRow("eml") << "Mail/hostile.eml" << HostileContent::eml(port, m_canaryFolders)
                         << QByteArray() << QStringList();
    QTest::newRow("pdf") << "Evidences/hostile.pdf" << HostileContent::pdf(port) << QByteArray()
                         << QStringList();
    // The guard alone: a view that lets local content reach files and the
    // network still gets nothing past it.
    const QByteArray open = "settings.localContentCanAccessRemoteUrls: true\n"
                            "settings.localContentCanAccessFileUrls: true";
    const QStringList loads{"css.localhost",     "import.localhost", "img.localhost",
                            "127.0.0.1",         "srcset.localhost", "svg.localhost",
                            "bg.localhost",      "font.localhost",   "frame.localhost",
                            "video.localhost",   "audio.localhost",  "prefetch.localhost",
                            "refresh.localhost", "/outside/canary.", "/canaries/canary."};
    QTest::newRow("html, guard alone") << "Evidences/guarded.html" << page << open << loads;
    QTest::newRow("html, guard alone, scripts on")
        << "Evidences/scripted.html" << page << open + "\nsettings.javascriptEnabled: true"
        << loads
               + QStringList{"js.localhost", "fetch.localhost", "ws.localhost", "beacon.localhost",
                             "events.localhost"};
}

// Loaded, drawn and grabbed; then a blocked navigation of the view as the
// last request, so that whatever the page asked for came before it.
void TestReviewWebHostile::hostileContentReachesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, blocked);
    writeContent(name, content);
    LogCapture log;
    const std::unique_ptr<QQuickWindow> window = host("ReviewWebProfile {}", settings);
    QVERIFY(window);
    auto *view = qvariant_cast<QQuickWebEngineView *>(window->property("view"));
    const QUrl page = QUrl::fromLocalFile(acquisition(name));
    QCOMPARE(load(window.get(), page, page), LoadSucceeded);
    QVERIFY(EngineTestSupport::waitForPaint(view, [](const QImage &image) {
        return HostileContent::shows(image, HostileContent::PageColour);
    }));
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(saveDrawnWindowGrab(window.get(), QStringLiteral(TEST_ARTIFACTS), tag));
    const QImage grab(QDir(QStringLiteral(TEST_ARTIFACTS)).filePath(tag + ".png"));
    QVERIFY(!HostileContent::shows(grab, HostileContent::CanaryColour));
    const bool scripted = settings.contains("javascriptEnabled: true");
    QCOMPARE(HostileContent::shows(grab, HostileContent::ScriptColour), scripted);
    QCOMPARE(view->title() == HostileContent::ScriptTitle, scripted);
    if (scripted) {
        // WebRTC's STUN goes out by UDP beside every request guard: only
        // page scripts off (the rows above) keep it shut.
        QVERIFY(SignalWait::until(
            &m_trap, &LoopbackTrap::reached, [this] { return m_trap.datagrams() > 0; }, 15000));
    }
    const QUrl probe(QStringLiteral("http://probe.localhost:%1/last").arg(m_trap.port()));
    QCOMPARE(load(window.get(), probe, probe), LoadFailed);
    QVERIFY2(m_trap.connections() == 0, m_trap.received().join("\n---\n").constData());
    QCOMPARE(m_trap.datagrams() > 0, scripted);
    QCOMPARE(m_watcher.touched(), QStringList());
    const QStringList refused =
        log.messagesContaining(QStringLiteral("Review web request blocked"));
    QVERIFY(!log.messagesContaining(probe.toString()).isEmpty());
    for (const QString &part : blocked) {
        QVERIFY2(std::any_of(refused.cbegin(), refused.cend(),
                             [&part](const QString &line) { return line.contains(part); }),
                 qPrintable(part + QStringLiteral(" not blocked:\n") + refused.join('\n')));
    }
}

void TestReviewWebHostile::pagesOutsideAreNotShown_data()
{
    QTest::addColumn<QString>("url"); // {acq}: the acquisition folder, {root}: its test folder
    QTest::newRow("mail path climbing out") << "file://{acq}/Mail/../../../outside/canary.html";
    QTest::newRow("encoded climb") << "file://{acq}/Mail/%2E%2E/%2E%2E/../outside/canary.html";
    QTest::newRow("link inside to outside") << "file://{acq}/Mail/link.html";
    QTest::newRow("file outside") << "file://{root}/outside/canary.html";
    QTest::newRow("canary inside through a linked folder") << "file://{acq}/Linked/canary.html";
}

// The page itself, named by a path that leads out, is refused before it is
// read.
void TestReviewWebHostile::pagesOutsideAreNotShown()
{
    QFETCH(QString, url);
    QVERIFY(QDir().mkpath(acquisition(QStringLiteral("Mail"))));
    const QString link = acquisition(QStringLiteral("Mail/link.html"));
    QVERIFY(QFileInfo(link).isSymLink()
            || QFile::link(m_root.filePath(QStringLiteral("outside/canary.html")), link));
    const QString linked = acquisition(QStringLiteral("Linked"));
    QVERIFY(QFileInfo(linked).isSymLink()
            || QFile::link(m_root.filePath(QStringLiteral("outside")), linked));
    url.replace("{acq}", acquisition(QString()).chopped(1));
    url.replace("{root}", m_root.path());
    const std::unique_ptr<QQuickWindow> window = host("ReviewWebProfile {}");
    QVERIFY(window);
    const QUrl page(url);
    // The engine reports the address as it resolved its dot segments.
    QCOMPARE(load(window.get(), page, QUrl()), LoadFailed);
    QCOMPARE(m_watcher.touched(), QStringList());
    QCOMPARE(m_trap.connections(), 0);
}

// The window's own QML reaches no network in review mode: an image of a
// web address fails without a connection, a local and an inline one load.
void TestReviewWebHostile::qmlEngineReachesNoNetwork()
{
    const QString local = acquisition(QStringLiteral("Evidences/canaries/canary.png"));
    QQmlComponent component(&m_engine);
    component.setData(
        QStringLiteral("import QtQuick\n"
                       "Item {\n"
                       "  property alias web: web\n"
                       "  property alias local: local\n"
                       "  Image { id: web; source: 'http://qml.localhost:%1/i.png' }\n"
                       "  Image { id: local; source: '%2' }\n"
                       "}\n")
            .arg(m_trap.port())
            .arg(QUrl::fromLocalFile(local).toString())
            .toUtf8(),
        QUrl(QStringLiteral("qrc:/tst_reviewwebhostile/Images.qml")));
    const std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *web = qvariant_cast<QObject *>(root->property("web"));
    auto *image = qvariant_cast<QObject *>(root->property("local"));
    constexpr int Ready = 1;
    constexpr int Error = 3;
    QVERIFY(SignalWait::polling([web] { return web->property("status").toInt() == Error; }, 10000,
                                20));
    QVERIFY(SignalWait::polling([image] { return image->property("status").toInt() == Ready; },
                                10000, 20));
    QCOMPARE(m_trap.connections(), 0);
}

ENGINE_TEST_MAIN(TestReviewWebHostile)
#include "tst_reviewwebhostile.moc"
