/*
 * Prepares a process for web-engine tests, then loads pages and waits for them. prepare() has to
 * run before either create function, because the environment it sets is read when the application
 * and the engine start. A View holds a QML web view in a window of its own, and its load() learns
 * the outcome from the loadStatus property that the QML handler keeps. Waits turn the event loop,
 * so other handlers on this thread can run, and can delete objects, before a wait returns.
 */
#include "enginetestsupport.h"

#include "enginebridge/devtoolsendpoint.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "signalwait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QtWebEngineQuick>

namespace {

// loadStatus mirrors the last load's status (QWebEngineLoadingInfo::LoadStatus):
// -1 before any load.
const char *const ViewQml = R"(
import QtQuick
import QtWebEngine
WebEngineView {
    property int loadStatus: -1
    anchors.fill: parent
    onLoadingChanged: function(info) { loadStatus = info.status }
}
)";

constexpr int LoadStarted = 0;
// The other end states, a stopped and a failed load, also end the wait in load() but make it
// return false.
constexpr int LoadSucceeded = 2;

} // namespace

EngineTestSupport::View::View(QObject *profile, const QSize &size)
    : m_engine(std::make_unique<QQmlEngine>())
    , m_window(std::make_unique<QQuickWindow>())
{
    m_window->resize(size);
    QQmlComponent component(m_engine.get());
    component.setData(ViewQml, QUrl(QStringLiteral("qrc:/enginetestsupport/View.qml")));
    // Creation is split so that the profile and the parent item are set before completeCreate();
    // the view then never completes on the default profile when another was given.
    QObject *object = component.beginCreate(m_engine->rootContext());
    if (!object) {
        qWarning().noquote() << "web view not created:" << component.errorString();
        return;
    }
    if (profile)
        object->setProperty("profile", QVariant::fromValue(profile));
    auto *item = qobject_cast<QQuickWebEngineView *>(object);
    item->setParentItem(m_window->contentItem());
    component.completeCreate();
    // Set only after creation has succeeded; until then item() is null and load() returns false at
    // once.
    m_item = item;
    m_window->show();
}

EngineTestSupport::View::~View()
{
    // Runs before the members are destroyed, so the view goes while its window and QML engine
    // still exist.
    destroyView();
}

QQuickWebEngineView *EngineTestSupport::View::item() const
{
    return m_item;
}

QQuickWindow *EngineTestSupport::View::window() const
{
    return m_window.get();
}

void EngineTestSupport::View::destroyView()
{
    // setParentItem() gives the window no ownership, so the view is deleted here. The QPointer
    // then turns null, which makes a second call harmless.
    delete m_item.data();
}

bool EngineTestSupport::View::load(const QUrl &url, int timeoutMs)
{
    if (!m_item)
        return false;
    // Cleared so that a 2 left by the previous load is not taken for the result of this one.
    m_item->setProperty("loadStatus", -1);
    m_item->setProperty("url", url);
    // A view gone during the wait ends it too.
    const auto finished = [this] {
        // A view that is gone reports success here merely to end the wait; the m_item check in the
        // return statement turns that into false.
        const int status = m_item ? m_item->property("loadStatus").toInt() : LoadSucceeded;
        return status != -1 && status != LoadStarted;
    };
    // An event loop rather than QTest::qWaitFor: its 10 ms sleeps between passes
    // would hold the engine's UI thread and the test's servers on this thread.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const auto quitWhenFinished = [&loop, finished] {
        if (finished())
            loop.quit();
    };
    // Queued, so the check runs after the QML handler of the same signal has stored the new
    // loadStatus.
    QObject::connect(m_item.data(), &QQuickWebEngineView::loadingChanged, &loop,
                     quitWhenFinished, Qt::QueuedConnection);
    QObject::connect(m_item.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    // If the load has already ended, no further signal would quit the loop and it would run until
    // the time-out.
    if (!finished())
        loop.exec();
    return m_item && finished() && m_item->property("loadStatus").toInt() == LoadSucceeded;
}

quint16 EngineTestSupport::prepare()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return DevToolsEndpoint::prepare();
}

std::unique_ptr<QGuiApplication> EngineTestSupport::createApplication(int &argc, char **argv)
{
    // Both calls must precede the construction of the application object, which is when Qt acts on
    // the sharing attribute.
    QtWebEngineQuick::initialize();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::unique_ptr<QGuiApplication> EngineTestSupport::createWidgetsApplication(int &argc,
                                                                            char **argv)
{
    QtWebEngineQuick::initialize();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return std::make_unique<QApplication>(argc, argv);
}

bool EngineTestSupport::loadPage(QWebEnginePage &page, const QUrl &url, int timeoutMs)
{
    // The spy exists before load() starts, so even a signal emitted at once is recorded; wait()
    // alone would miss it and run to the time-out.
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(url);
    return (!finished.isEmpty() || finished.wait(timeoutMs))
        && finished.constFirst().constFirst().toBool();
}

bool EngineTestSupport::waitForBridge(int timeoutMs)
{
    auto *registry = DevToolsSessionRegistry::instance();
    return SignalWait::until(registry, &DevToolsSessionRegistry::readyChanged,
                             [registry] { return registry->isReady(); }, timeoutMs);
}

void EngineTestSupport::runEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool EngineTestSupport::waitForPaint(QQuickItem *item,
                                     const std::function<bool(const QImage &)> &painted,
                                     int timeoutMs)
{
    // The item may be deleted while the loop turns below, so the pointer is checked again on each
    // pass.
    const QPointer<QQuickItem> guarded(item);
    QElapsedTimer clock;
    clock.start();
    while (guarded && clock.elapsed() < timeoutMs) {
        const QSharedPointer<QQuickItemGrabResult> grab = guarded->grabToImage();
        // A grab that cannot start or takes over 5 seconds ends the whole wait. The time limit is
        // checked only between grabs, so one begun just before it can overrun by about that much.
        if (!grab || !SignalWait::until(grab.data(), &QQuickItemGrabResult::ready,
                                        [&] { return !grab->image().isNull(); }, 5000))
            return false;
        if (painted(grab->image()))
            return true;
        runEventLoop(50);
    }
    return false;
}

std::vector<char *> EngineTestSupport::engineArguments(int argc, char **argv,
                                                       const QList<QByteArray> &switches)
{
    // Static because the returned pointers refer to these texts. Call this once per process:
    // another call replaces the list that earlier pointers rely on.
    static QList<QByteArray> kept;
    kept = QList<QByteArray>{"--webEngineArgs"} + switches;
    // With switches {--a} and the variable set to "--b  --c", the program's arguments are followed
    // by --webEngineArgs --a --b --c; the empty piece between the two spaces is skipped.
    for (const QByteArray &flag : qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ')) {
        if (!flag.isEmpty())
            kept.append(flag);
    }
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::vector<char *> arguments(argv, argv + argc);
    // Pointers are taken only now that the list has stopped growing.
    for (QByteArray &flag : kept)
        arguments.push_back(flag.data());
    return arguments;
}
