/*
 * Runs review web views and the QML engine's network access inside a real Qt Quick application
 * whose home folders point at one temporary folder. Review mode is installed once on a QML engine
 * the tests share; host() then builds a window over a fresh profile, load() drives its view to an
 * end status, and engineEntries() lists what the engine left on disk. One test uses a second
 * engine without the mode, as the contrast. The environment has to be set before the application
 * exists, which is why main() is written out here.
 */
#include "review/reviewweb/reviewnetworkaccessmanager.h"
#include "review/reviewweb/reviewurlpolicy.h"
#include "review/reviewweb/reviewwebmode.h"
#include "review/reviewweb/reviewwebprofile.h"

#include "enginetestsupport.h"
#include "loopbacktrap.h"
#include "signalwait.h"
#include "testfiles.h"

#include <QDirIterator>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Where the engine would keep a profile's data: the test's own home.
QTemporaryDir *home()
{
    // Made at the first call, which main() makes before the application exists, and removed at
    // program exit, after the application and the test object are gone.
    static QTemporaryDir folder;
    return &folder;
}

// host() puts property bindings in place of PROFILE; the match is case-sensitive, so the type name
// ReviewWebProfile stays whole. loadStatus starts at -1, which no load report uses.
const char HostQml[] = R"(
import QtQuick
import QtWebEngine
import Sablonet.ReviewWeb
Window {
    width: 400
    height: 300
    visible: true
    property alias view: view
    WebEngineView {
        id: view
        anchors.fill: parent
        property int loadStatus: -1
        profile: ReviewWebProfile { PROFILE }
        onLoadingChanged: function(info) { loadStatus = info.status }
    }
}
)";

// Numbers of the web view's LoadStatus values as QML hands them over; 0 (started) and 1 (stopped)
// are not treated as an end by load().
constexpr int LoadSucceeded = 2;
constexpr int LoadFailed = 3;

} // namespace

// One review view's profile as QML makes it: its settings as every view of
// it sees them, off the record whatever QML asks, nothing on disk, no file
// outside review mode; and the QML engine's network access in review mode.
class TestReviewWebProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void viewsInheritTheLockedSettings_data();
    void viewsInheritTheLockedSettings();
    void staysOffTheRecord();
    // Qt Test runs the slots in the order declared, so earlier tests have already shown windows
    // when this one takes its first listing.
    void keepsNothingOnDisk();
    void outsideReviewModeShowsNoFile();
    void engineNetworkAccess_data();
    void engineNetworkAccess();

private:
    // Takes the engine as an argument so that a test can pass one without review mode. The engine
    // must outlive the window returned.
    std::unique_ptr<QQuickWindow> host(QQmlEngine &engine, const QByteArray &profile = {});
    static int load(QQuickWindow *window, const QUrl &url);
    QString acquisition(const QString &name) const;
    // What the engine keeps under the test's home, by path, once no write is
    // in flight: Chromium writes a file through a temporary beside it, so a
    // list taken meanwhile holds the temporary instead of the file.
    static QStringList engineEntries();

    // Declared before the engine, so the engine is destroyed first and the folder it reads from is
    // removed after it.
    QTemporaryDir m_root;
    QQmlEngine m_engine;
};

void TestReviewWebProfile::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(putFile(acquisition(QStringLiteral("page.html")), "<p>shown</p>"));
    ReviewWebMode::install(&m_engine,
                           ReviewUrlPolicy(acquisition(QString()), QString(), QString()));
}

// An empty name gives the folder itself with a trailing slash, which is how initTestCase() names
// it to the policy.
QString TestReviewWebProfile::acquisition(const QString &name) const
{
    return m_root.filePath(QStringLiteral("A/") + name);
}

// Returns null when the QML does not compile or its root is no window, with the component's errors
// in the log; callers verify the pointer before use.
std::unique_ptr<QQuickWindow> TestReviewWebProfile::host(QQmlEngine &engine,
                                                         const QByteArray &profile)
{
    QQmlComponent component(&engine);
    // With "storageName: 'kept'; offTheRecord: false" the line becomes "profile: ReviewWebProfile
    // { storageName: 'kept'; offTheRecord: false }". The bindings share one line, so they need
    // semicolons between them.
    component.setData(QByteArray(HostQml).replace("PROFILE", profile),
                      QUrl(QStringLiteral("qrc:/tst_reviewwebprofile/Host.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window)
        qWarning().noquote() << component.errorString();
    return window;
}

QStringList TestReviewWebProfile::engineEntries()
{
    QStringList entries;
    // Polled until it holds, and each poll starts from an empty list, so the result is one whole
    // scan and not a mix of several. With no entries it holds at once.
    const auto settled = [&entries] {
        entries.clear();
        QDirIterator found(home()->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString entry = found.next();
            if (entry.contains(QLatin1String("QtWebEngine")))
                entries.append(entry);
        }
        return std::none_of(entries.cbegin(), entries.cend(), [](const QString &entry) {
            return entry.contains(QLatin1String("/.org.chromium.Chromium."));
        });
    };
    if (!QTest::qWaitFor(settled))
        qWarning("a write of the engine stayed in flight");
    // The directory iterator promises no order, and callers compare two lists element by element.
    entries.sort();
    return entries;
}

int TestReviewWebProfile::load(QQuickWindow *window, const QUrl &url)
{
    auto *view = qvariant_cast<QQuickWebEngineView *>(window->property("view"));
    // Cleared first, or the status of an earlier load would end the wait before the new one has
    // begun.
    view->setProperty("loadStatus", -1);
    view->setUrl(url);
    const auto ended = [view] {
        const int status = view->property("loadStatus").toInt();
        return status == LoadSucceeded || status == LoadFailed;
    };
    // The result of the wait is not needed: if no end came, loadStatus still holds -1 or a value
    // such as 0, which equals neither constant, so the caller's comparison fails.
    SignalWait::until(view, &QQuickWebEngineView::loadingChanged, ended, 30000);
    return view->property("loadStatus").toInt();
}

void TestReviewWebProfile::viewsInheritTheLockedSettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("scripts") << "javascriptEnabled" << QVariant(false);
    QTest::newRow("windows") << "javascriptCanOpenWindows" << QVariant(false);
    QTest::newRow("clipboard") << "javascriptCanAccessClipboard" << QVariant(false);
    QTest::newRow("files") << "localContentCanAccessFileUrls" << QVariant(false);
    QTest::newRow("remote") << "localContentCanAccessRemoteUrls" << QVariant(false);
    QTest::newRow("local storage") << "localStorageEnabled" << QVariant(false);
    QTest::newRow("ping") << "hyperlinkAuditingEnabled" << QVariant(false);
    QTest::newRow("dns prefetch") << "dnsPrefetchEnabled" << QVariant(false);
    QTest::newRow("icons") << "autoLoadIconsForPage" << QVariant(false);
    // Here true is the restricting value, unlike the switches above.
    QTest::newRow("WebRTC") << "webRTCPublicInterfacesOnly" << QVariant(true);
    // An unknown scheme would start the desktop's program for it.
    QTest::newRow("unknown schemes") << "unknownUrlSchemePolicy" << QVariant(1);
}

void TestReviewWebProfile::viewsInheritTheLockedSettings()
{
    QFETCH(QString, setting);
    QFETCH(QVariant, value);
    const std::unique_ptr<QQuickWindow> window = host(m_engine);
    QVERIFY(window);
    auto *view = qvariant_cast<QObject *>(window->property("view"));
    auto *settings = qvariant_cast<QObject *>(view->property("settings"));
    QVERIFY(settings);
    const QVariant actual = settings->property(setting.toLatin1().constData());
    // A misspelt or missing property reads as an invalid variant, whose toInt() is 0 and would
    // pass for the expected false.
    QVERIFY(actual.isValid());
    // Compared as integers so that one table serves switches and the enumeration: false is 0, true
    // is 1, the scheme policy is its number.
    QCOMPARE(actual.toInt(), value.toInt());
}

// What QML asks for is taken back, so that the profile keeps nothing later;
// the engine has written its preferences once by then (the window's QML
// sets neither).
void TestReviewWebProfile::staysOffTheRecord()
{
    const std::unique_ptr<QQuickWindow> window =
        host(m_engine, "storageName: 'kept'; offTheRecord: false");
    QVERIFY(window);
    auto *view = qvariant_cast<QQuickWebEngineView *>(window->property("view"));
    QQuickWebEngineProfile *profile = view->profile();
    // Shows that the view runs on the review profile and not on a default one, which could also be
    // off the record.
    QVERIFY(qobject_cast<ReviewWebProfile *>(profile));
    QVERIFY(profile->isOffTheRecord());
    QVERIFY(profile->storageName().isEmpty());
    // The bindings above were applied while the object was created; this asks again on a finished
    // profile, which must take it back as well.
    profile->setStorageName(QStringLiteral("later"));
    QVERIFY(profile->isOffTheRecord());
    QVERIFY(profile->storageName().isEmpty());
    QCOMPARE(load(window.get(), QUrl::fromLocalFile(acquisition(QStringLiteral("page.html")))),
             LoadSucceeded);
}

// Measured: after a page is shown, the engine has made no folder of its own
// in the home, data, cache or configuration folders.
void TestReviewWebProfile::keepsNothingOnDisk()
{
    const QStringList before = engineEntries();
    {
        // The inner scope destroys the window and its profile before the second listing, so files
        // written during teardown count too.
        const std::unique_ptr<QQuickWindow> window = host(m_engine);
        QVERIFY(window);
        QCOMPARE(load(window.get(), QUrl::fromLocalFile(acquisition(QStringLiteral("page.html")))),
                 LoadSucceeded);
    }
    QCOMPARE(engineEntries(), before);
}

void TestReviewWebProfile::outsideReviewModeShowsNoFile()
{
    // Declared before the window, so it outlives it. The type is registered by hand because review
    // mode is not installed on this engine.
    QQmlEngine plain;
    ReviewWebProfile::registerQmlType();
    // Must come before the window is made. It also acts as a check: Qt Test fails the test if the
    // announced warning never appears.
    QTest::ignoreMessage(QtWarningMsg, "Review web profile outside review mode: it shows no file");
    const std::unique_ptr<QQuickWindow> window = host(plain);
    QVERIFY(window);
    QCOMPARE(load(window.get(), QUrl::fromLocalFile(acquisition(QStringLiteral("page.html")))),
             LoadFailed);
}

// The addresses hold placeholders because each row opens its own trap, whose port is known only
// when the row runs. The refused rows all point at that trap, so a request let through would be
// counted there.
void TestReviewWebProfile::engineNetworkAccess_data()
{
    QTest::addColumn<QString>("url"); // {trap}: the loopback trap's port, {page}: a local file
    QTest::addColumn<bool>("answered");
    QTest::newRow("http") << "http://qml.localhost:{trap}/x.png" << false;
    QTest::newRow("https") << "https://127.0.0.1:{trap}/x.png" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1:{trap}/x" << false;
    QTest::newRow("no scheme host") << "//127.0.0.1:{trap}/x" << false;
    QTest::newRow("data") << "data:text/plain,inline" << true;
    QTest::newRow("file") << "{page}" << true;
}

void TestReviewWebProfile::engineNetworkAccess()
{
    QFETCH(QString, url);
    QFETCH(bool, answered);
    LoopbackTrap trap;
    QVERIFY(trap.port() != 0);
    url.replace("{trap}", QString::number(trap.port()));
    url.replace("{page}",
                QUrl::fromLocalFile(acquisition(QStringLiteral("page.html"))).toString());
    QNetworkAccessManager *access = m_engine.networkAccessManager();
    QVERIFY(qobject_cast<ReviewNetworkAccessManager *>(access));
    // The caller owns a reply from get(); declared after the trap, it is deleted before the trap
    // closes.
    const std::unique_ptr<QNetworkReply> reply(access->get(QNetworkRequest(QUrl(url))));
    QVERIFY(SignalWait::until(
        reply.get(), &QNetworkReply::finished, [&reply] { return reply->isFinished(); }, 10000));
    QCOMPARE(reply->error() == QNetworkReply::NoError, answered);
    // The exact error matters: a refused connection or an unknown host would also be an error, but
    // would mean that the request had been tried.
    if (!answered)
        QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);
    QCOMPARE(trap.connections(), 0);
}

int main(int argc, char *argv[])
{
    // The engine's folders would be made below these.
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(variable, QFile::encodeName(home()->path()));
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    // Built after the application, which its QML engine member needs, and destroyed before it.
    TestReviewWebProfile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reviewwebprofile.moc"
