/*
 * Checks the adapter against a live engine view: script results, scrolling, the renderer's process
 * id and death, saving a page, and the main frame. Each case gets a new server and view from
 * `init()`, so it starts with no page loaded and no renderer, and most begin with
 * `loadTallPage()`. The engine answers asynchronously, so a case sets up its signal spies before
 * the action, waits for the state it expects, and then asserts that state together with the
 * signal's arguments. The process checks read /proc and send signals, which ties them to Linux.
 */
#include "enginebridge/webviewadapter.h"

#include "enginebridge/frametree.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"

#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

#include <QFile>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// The fixed height without a margin makes the contents at least 5000 pixels tall, so a scroll to
// 1200 is reachable in any viewport up to 3800 pixels high. `pageValue` is a global of the page's
// own world, there to be looked for from another one.
const QByteArray TallPage = "<!DOCTYPE html><html><head><title>Tall</title></head>"
                            "<body style=\"margin:0\"><div style=\"height:5000px;"
                            "background:linear-gradient(#08f,#f80)\">Evidence page</div>"
                            "<script>var pageValue = 'main world';</script></body></html>";

// Runs the script through the adapter and waits for its callback; false when
// the callback never came.
bool runScript(WebViewAdapter *adapter, const QString &script, quint32 world,
               QVariant *value = nullptr)
{
    // Shared with the callback, which may still run after the wait has timed out and this function
    // has returned.
    const auto answer = std::make_shared<QVariant>();
    const bool answered = SignalWait::forCallback(
        [&](const std::function<void()> &done) {
            adapter->runJavaScript(script, world, [answer, done](const QVariant &result) {
                *answer = result;
                // Called after the value is stored, because the waiting side reads it as soon as
                // the wait ends.
                done();
            });
        },
        10000);
    // Without an answer the caller's variable keeps its old value.
    if (answered && value)
        *value = *answer;
    return answered;
}

// The parent process id from /proc/PID/stat ("pid (name) state ppid ...").
qint64 parentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that has gone has no such file; the 0 returned ends the walk in
    // `descendsFromThisProcess()`.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The name may itself hold spaces and parentheses, so the split starts after the last ")". For
    // "4321 (a b) S 4300 1" what remains is "S 4300 1": field 0 is the state and field 1 the
    // parent, 4300.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

bool descendsFromThisProcess(qint64 pid)
{
    // Climbs parent by parent and stops at process 1, or at 0 when a process cannot be read. The
    // walk begins with the parent, so this process's own id gives false.
    for (qint64 ancestor = parentOf(pid); ancestor > 1; ancestor = parentOf(ancestor)) {
        if (ancestor == QCoreApplication::applicationPid())
            return true;
    }
    return false;
}

} // namespace

class TestWebViewAdapter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls `init()` and `cleanup()` around each case, and around each row of a case with
    // data, so a renderer killed in one row does not affect the next.
    void init();
    void cleanup();

    void scriptResultsComeFromTheirWorld_data();
    void scriptResultsComeFromTheirWorld();
    void scrollMovesPositionWithinContents();
    void renderProcessPidIsTheRenderer();
    void rendererDeathReportsItsStatus_data();
    void rendererDeathReportsItsStatus();
    void saveWritesMhtmlToThePath();
    void saveTakenByAnEarlierHandlerIsReportedFailed();
    void mainFrameIsTheViewsFrame();

private:
    void loadTallPage();

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<EngineTestSupport::View> m_host;
};

void TestWebViewAdapter::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    m_server->setResponse("/tall", 200, TallPage, {{"Content-Type", "text/html; charset=utf-8"}});
    m_host = std::make_unique<EngineTestSupport::View>();
}

void TestWebViewAdapter::cleanup()
{
    // The view goes first, so that no page is left running when its server stops.
    m_host.reset();
    m_server.reset();
}

void TestWebViewAdapter::loadTallPage()
{
    QVERIFY(m_host->load(QUrl(m_server->url(QStringLiteral("/tall")))));
}

void TestWebViewAdapter::scriptResultsComeFromTheirWorld_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<quint32>("world");
    QTest::addColumn<QVariant>("expected");

    // Script numbers arrive as doubles, hence 42.0 here and 1.0 in the list below.
    QTest::newRow("number, world 42") << "20 + 22" << 42u << QVariant(42.0);
    QTest::newRow("text, world 42") << "document.title" << 42u << QVariant(QStringLiteral("Tall"));
    QTest::newRow("object, world 42")
        << "({ a: [1, 'b'] })" << 42u
        << QVariant(QVariantMap{{QStringLiteral("a"), QVariantList{1.0, QStringLiteral("b")}}});
    QTest::newRow("page global, main world")
        << "window.pageValue" << 0u << QVariant(QStringLiteral("main world"));
    // An isolated world shares the page's document, so the title row above succeeds, but not its
    // script globals. An invalid QVariant as the expected value means "no value".
    QTest::newRow("page global, world 42") << "window.pageValue" << 42u << QVariant();
    // A script that throws must still call back, with an empty value; `runScript()` would
    // otherwise report that no answer came.
    QTest::newRow("script throws") << "throw new Error('x')" << 42u << QVariant();
}

void TestWebViewAdapter::scriptResultsComeFromTheirWorld()
{
    QFETCH(QString, script);
    QFETCH(quint32, world);
    QFETCH(QVariant, expected);
    loadTallPage();
    QVariant result;
    QVERIFY(runScript(WebViewAdapter::forView(m_host->item()), script, world, &result));
    // Compared as JSON, so that nested maps and lists are matched by content and not by the
    // variant types the engine chose.
    if (expected.isValid())
        QCOMPARE(result.toJsonValue(), expected.toJsonValue());
    else
        QVERIFY2(!result.isValid() || result.isNull(), qPrintable(result.toString()));
}

void TestWebViewAdapter::scrollMovesPositionWithinContents()
{
    loadTallPage();
    WebViewAdapter *adapter = WebViewAdapter::forView(m_host->item());
    // The contents size can arrive after the load has been reported. The result of the wait is
    // dropped; the check that follows decides.
    SignalWait::until(adapter, &WebViewAdapter::contentsSizeChanged,
                      [&] { return adapter->contentsSize().height() >= 5000; }, 10000);
    QVERIFY(adapter->contentsSize().height() >= 5000);
    QCOMPARE(adapter->scrollPosition(), QPointF(0, 0));

    // Created before the scroll, so that no change is missed.
    QSignalSpy scrolled(adapter, &WebViewAdapter::scrollPositionChanged);
    QVERIFY(runScript(adapter, QStringLiteral("window.scrollTo(0, 1200)"), 42));
    SignalWait::until(adapter, &WebViewAdapter::scrollPositionChanged,
                      [&] { return adapter->scrollPosition() == QPointF(0, 1200); }, 10000);
    QCOMPARE(adapter->scrollPosition(), QPointF(0, 1200));
    QVERIFY(!scrolled.isEmpty());
    // The last signal is the one compared, since positions on the way may be reported before it.
    QCOMPARE(scrolled.last().at(0).toPointF(), QPointF(0, 1200));

    // WEBVIEW_SHOT=file.png keeps the grab for a look by eye.
    const QImage image = m_host->window()->grabWindow();
    QVERIFY(!image.isNull());
    const QString shot = qEnvironmentVariable("WEBVIEW_SHOT");
    if (!shot.isEmpty())
        QVERIFY(image.save(shot));
}

void TestWebViewAdapter::renderProcessPidIsTheRenderer()
{
    WebViewAdapter *adapter = WebViewAdapter::forView(m_host->item());
    // Before its first load the view has no renderer, which the adapter reports as 0.
    QCOMPARE(adapter->renderProcessPid(), 0);
    QSignalSpy changed(adapter, &WebViewAdapter::renderProcessPidChanged);
    loadTallPage();
    const qint64 pid = adapter->renderProcessPid();
    QVERIFY(pid > 0);
    // A first load announces its renderer exactly once, with the same id that the getter returns.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toLongLong(), pid);
    // Renderers fork from the engine's zygote, which rewrites their command
    // line: the process is known by its program and its ancestry.
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    QVERIFY2(program.endsWith(QStringLiteral("/QtWebEngineProcess")), qPrintable(program));
    QVERIFY(descendsFromThisProcess(pid));

    // Another site gets a renderer of its own, which is announced too.
    QVERIFY(m_host->load(
        QUrl(QStringLiteral("http://other.localhost:%1/tall").arg(m_server->port()))));
    SignalWait::until(adapter, &WebViewAdapter::renderProcessPidChanged,
                      [&] { return changed.size() >= 2; }, 10000);
    // Exactly two signals in all: the change of renderer is announced as one step from the old id
    // to the new one, with no 0 in between.
    QCOMPARE(changed.size(), 2);
    const qint64 otherPid = changed.at(1).at(0).toLongLong();
    QVERIFY(otherPid > 0 && otherPid != pid);
    QCOMPARE(adapter->renderProcessPid(), otherPid);
}

void TestWebViewAdapter::rendererDeathReportsItsStatus_data()
{
    QTest::addColumn<int>("signalNumber");

    // The two signals end the renderer in different ways; neither may be reported as a normal
    // termination.
    QTest::newRow("killed") << SIGKILL;
    QTest::newRow("crashed") << SIGSEGV;
}

void TestWebViewAdapter::rendererDeathReportsItsStatus()
{
    QFETCH(int, signalNumber);
    loadTallPage();
    QQuickWebEngineView *view = m_host->item();
    WebViewAdapter *adapter = WebViewAdapter::forView(view);
    const qint64 pid = adapter->renderProcessPid();
    // Also guards the `kill()` below, which with 0 would signal the test's whole process group.
    QVERIFY(pid > 0);

    QSignalSpy terminated(adapter, &WebViewAdapter::renderProcessTerminated);
    QSignalSpy engineTerminated(view, &QQuickWebEngineView::renderProcessTerminated);
    QSignalSpy changed(adapter, &WebViewAdapter::renderProcessPidChanged);
    QCOMPARE(::kill(static_cast<pid_t>(pid), signalNumber), 0);
    // `wait()` sees only signals that are still to come, so one that has already been recorded is
    // checked for first.
    QVERIFY(!terminated.isEmpty() || terminated.wait(10000));
    QCOMPARE(terminated.size(), 1);
    QCOMPARE(engineTerminated.size(), 1);
    // The whole argument lists are compared: the adapter must pass on the engine's status and exit
    // code unchanged.
    QCOMPARE(terminated.at(0), engineTerminated.at(0));
    QVERIFY(terminated.at(0).at(0).toInt() != QQuickWebEngineView::NormalTerminationStatus);
    // The id may fall to 0 only after the termination has been reported, so it is awaited
    // separately.
    SignalWait::until(adapter, &WebViewAdapter::renderProcessPidChanged,
                      [&] { return adapter->renderProcessPid() == 0; }, 10000);
    QCOMPARE(adapter->renderProcessPid(), 0);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toLongLong(), 0);

    // A reload starts a renderer of its own.
    view->reload();
    // `last()` needs a recorded signal; the check above has made sure there is one. Its value is
    // still 0 here, so the wait lasts until the new renderer is announced.
    SignalWait::until(adapter, &WebViewAdapter::renderProcessPidChanged,
                      [&] { return changed.last().at(0).toLongLong() > 0; }, 30000);
    QVERIFY(changed.last().at(0).toLongLong() > 0);
    QCOMPARE(changed.last().at(0).toLongLong(), adapter->renderProcessPid());
    QVERIFY(adapter->renderProcessPid() != pid);
}

void TestWebViewAdapter::saveWritesMhtmlToThePath()
{
    loadTallPage();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("page.mhtml"));
    WebViewAdapter *adapter = WebViewAdapter::forView(m_host->item());
    QSignalSpy saved(adapter, &WebViewAdapter::pageSaved);
    adapter->save(path);
    QVERIFY(!saved.isEmpty() || saved.wait(30000));
    QCOMPARE(saved.size(), 1);
    // The signal carries the path, whether the save succeeded, and the error text, in that order.
    QCOMPARE(saved.at(0).at(0).toString(), path);
    QVERIFY2(saved.at(0).at(1).toBool(), qPrintable(saved.at(0).at(2).toString()));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray mhtml = file.readAll();
    // These are the marks of an MHTML file: a MIME header, a multipart body, and the page's
    // address as the location of a part.
    QVERIFY(mhtml.contains("MIME-Version: 1.0"));
    QVERIFY(mhtml.contains("multipart/related"));
    QVERIFY(mhtml.contains("Content-Location: " + m_server->url(QStringLiteral("/tall")).toUtf8()));
    // Quoted-printable encoding would alter an "=", but this title has none and appears as it was
    // served.
    QVERIFY(mhtml.contains("<title>Tall</title>"));
}

void TestWebViewAdapter::saveTakenByAnEarlierHandlerIsReportedFailed()
{
    loadTallPage();
    QQuickWebEngineProfile *profile = m_host->item()->profile();
    QObject handler;
    // Qt calls slots in the order they were connected, and this one is connected before the case
    // asks for the adapter. With `handler` as its context, the connection ends when the case
    // returns and does not stay on the profile.
    connect(profile, &QQuickWebEngineProfile::downloadRequested, &handler,
            [](QQuickWebEngineDownloadRequest *download) { download->cancel(); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.mhtml"));
    WebViewAdapter *adapter = WebViewAdapter::forView(m_host->item());
    QSignalSpy saved(adapter, &WebViewAdapter::pageSaved);
    adapter->save(path);
    QVERIFY(!saved.isEmpty() || saved.wait(30000));
    QCOMPARE(saved.size(), 1);
    // A cancelled download must still be answered: one signal with false and a reason, and no file
    // at the path.
    QCOMPARE(saved.at(0).at(1).toBool(), false);
    QVERIFY(!saved.at(0).at(2).toString().isEmpty());
    QVERIFY(!QFile::exists(path));
}

// The view's main frame through the adapter: the frame tree's own handle, valid while
// the view lives, and usable for scripts once the engine has described the page.
void TestWebViewAdapter::mainFrameIsTheViewsFrame()
{
    loadTallPage();
    WebViewAdapter *adapter = WebViewAdapter::forView(m_host->item());
    const EngineFrame frame = adapter->mainFrame();
    QVERIFY(frame.isValid());
    QVERIFY(frame.isMainFrame());
    // Both ways to the main frame must give handles that compare equal.
    QVERIFY(frame == FrameTree::forView(m_host->item())->mainFrame());
    QCOMPARE(frame.url(), m_server->url(QStringLiteral("/tall")));

    const auto title = std::make_shared<QVariant>();
    const bool answered = SignalWait::forCallback(
        [&](const std::function<void()> &done) {
            // The wait around this call is 5 seconds longer than `MainFrameWaitMs`, so an answer
            // that takes the whole of that time is still received.
            frame.runJavaScript(QStringLiteral("document.title"), 43,
                                [title, done](const QVariant &value) {
                                    *title = value;
                                    // Called last, once the title is stored for the check below.
                                    done();
                                });
        },
        FrameTree::MainFrameWaitMs + 5000);
    QVERIFY(answered);
    QCOMPARE(title->toString(), QStringLiteral("Tall"));

    m_host->destroyView();
    // The handle is a value that outlives the view, and it must then report itself invalid.
    QVERIFY(!frame.isValid());
}

ENGINE_TEST_MAIN(TestWebViewAdapter)

#include "tst_webviewadapter.moc"
