/*
 * Surrounds one capture engine with what it needs to run in a test: a folder of settings files, a
 * session, a window with two web views, and static callbacks that append what the engine reports
 * to public lists. A test typically attaches a view, loads a page, starts a capture through
 * engine() and waits for the finishing callback before it reads the lists. The waiting methods run
 * a local event loop, so the engine, its callbacks and timers go on working meanwhile.
 */
#include "captureharness.h"

#include "enginetestsupport.h"

#include "enginebridge/webviewadapter.h"
#include "foundation/filesystemutil.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

// Two views side by side, as the browser shows them; loadStatus mirrors the
// last load's status (-1 before any load).
const char *const GridQml = R"(
import QtQuick
import QtWebEngine
Item {
    property alias leftView: leftView
    property alias rightView: rightView
    anchors.fill: parent
    WebEngineView {
        id: leftView
        property int loadStatus: -1
        x: 0; y: 0; width: parent.width / 2; height: parent.height
        onLoadingChanged: function(info) { loadStatus = info.status }
    }
    WebEngineView {
        id: rightView
        property int loadStatus: -1
        x: parent.width / 2; y: 0; width: parent.width / 2; height: parent.height
        onLoadingChanged: function(info) { loadStatus = info.status }
    }
}
)";

// The WebEngineView load statuses that GridQml copies into loadStatus. The other two, 1 (stopped)
// and 3 (failed), end a load as well, without success.
constexpr int LoadStarted = 0;
constexpr int LoadSucceeded = 2;

} // namespace

// Session ids, settings files and views are all in place before the engine is built. An empty
// array that is not null still writes its file, empty; only a null one leaves it out.
CaptureHarness::CaptureHarness(const Files &files, const QSize &viewSize)
    : m_session(new SessionInfo(QStringLiteral("6.4"), QStringLiteral("2026.11.21"), this))
{
    m_session->setAcquisitionId(QStringLiteral("A-20261217-100000000UTC"));
    m_session->setEvidenceId(QStringLiteral("E-20261217-100000000UTC"));
    if (!files.domainSettings.isNull())
        writeFile(FileSystemUtil::ZKQDomainFileName, files.domainSettings);
    if (!files.osintUser.isNull())
        writeFile(FileSystemUtil::ZKQOsintUserFileName, files.osintUser);
    createWindow(viewSize);
    // The callbacks are static, so the harness is passed along as the object through which they
    // find their way back to its lists.
    m_engine = new Vevovovir(m_dataFolder.path(), &CaptureHarness::onFinish,
                             &CaptureHarness::onPageSource, &CaptureHarness::onImage,
                             &CaptureHarness::onPreCapture, &CaptureHarness::onSourceUpdate,
                             m_session, this);
}

// The order is fixed by hand because member destruction would not give it. The session is a child
// of the harness and is deleted after this body, so it outlives the engine.
CaptureHarness::~CaptureHarness()
{
    // The engine first: it disposes its guard in the views it still knows.
    delete m_engine;
    // The views before their QML engine: a script result still on its way would
    // otherwise reach a view whose engine is gone.
    delete m_grid.data();
    m_window.reset();
    m_qmlEngine.reset();
}

void CaptureHarness::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(QDir(m_dataFolder.path()).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

void CaptureHarness::createWindow(const QSize &viewSize)
{
    m_qmlEngine = std::make_unique<QQmlEngine>();
    m_window = std::make_unique<QQuickWindow>();
    // Each view takes half the width: a view size of 800 by 600 gives a window of 1600 by 600.
    m_window->resize(viewSize.width() * 2, viewSize.height());
    QQmlComponent component(m_qmlEngine.get());
    component.setData(GridQml, QUrl(QStringLiteral("qrc:/captureharness/Grid.qml")));
    // Creation is split so that the grid gets its parent item before its bindings are completed;
    // its anchors and the widths of the views depend on that parent.
    QObject *object = component.beginCreate(m_qmlEngine->rootContext());
    if (!object) {
        qWarning().noquote() << "capture grid not created:" << component.errorString();
        // The views stay null then, and load() returns false for them.
        return;
    }
    m_grid = qobject_cast<QQuickItem *>(object);
    // This sets the visual parent, which does not own the grid; the destructor deletes it.
    m_grid->setParentItem(m_window->contentItem());
    component.completeCreate();
    m_left = qobject_cast<QQuickWebEngineView *>(object->property("leftView").value<QObject *>());
    m_right = qobject_cast<QQuickWebEngineView *>(object->property("rightView").value<QObject *>());
    m_window->show();
}

Vevovovir *CaptureHarness::engine() const { return m_engine; }
SessionInfo *CaptureHarness::session() const { return m_session; }
QString CaptureHarness::dataFolder() const { return m_dataFolder.path(); }
QQuickWindow *CaptureHarness::window() const { return m_window.get(); }
QQuickItem *CaptureHarness::grid() const { return m_grid; }
QQuickWebEngineView *CaptureHarness::left() const { return m_left; }
QQuickWebEngineView *CaptureHarness::right() const { return m_right; }

bool CaptureHarness::load(QQuickWebEngineView *view, const QUrl &url, int timeoutMs)
{
    QPointer<QQuickWebEngineView> guarded(view);
    if (!guarded)
        return false;
    // Clears the status of an earlier load, which would otherwise count as the end of this one.
    guarded->setProperty("loadStatus", -1);
    guarded->setUrl(url);
    const auto finished = [guarded] {
        // A view that is gone counts as finished, to end the wait; the return below still reports
        // it as a failure.
        const int status = guarded ? guarded->property("loadStatus").toInt() : LoadSucceeded;
        return status != -1 && status != LoadStarted;
    };
    // An event loop, not QTest::qWaitFor: its sleeps would hold the engine's
    // UI thread and the test's servers.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Queued, so the check runs after the QML handler of the same signal has stored the new
    // status, whichever of the two was connected first.
    connect(guarded.data(), &QQuickWebEngineView::loadingChanged, &loop,
            [&loop, finished] {
                if (finished())
                    loop.quit();
            },
            Qt::QueuedConnection);
    connect(guarded.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    // The load may have ended inside setUrl(), before the connection was made; the loop would then
    // sit until the time-out.
    if (!finished())
        loop.exec();
    return guarded && finished() && guarded->property("loadStatus").toInt() == LoadSucceeded;
}

QVariant CaptureHarness::run(QQuickWebEngineView *view, const QString &script, quint32 worldId,
                             int timeoutMs)
{
    // Still invalid on return if the time ran out before the script answered.
    QVariant value;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    WebViewAdapter::forView(view)->runJavaScript(script, worldId,
                                                 [&value, &loop](const QVariant &result) {
                                                     value = result;
                                                     loop.quit();
                                                 });
    loop.exec();
    return value;
}

// The views are set first, since addWebChannel() is given none. The empty second value means there
// is no right view.
void CaptureHarness::attachLeft()
{
    m_engine->setWebViews(QVariant::fromValue<QObject *>(m_left.data()), QVariant());
    m_engine->addWebChannel();
}

void CaptureHarness::setGate(bool approve)
{
    // Answers inside the gate call itself, and counts refused starts along with approved ones.
    m_engine->setCaptureStartGate([this, approve](QQuickItem *, std::function<void(bool)> go) {
        ++gateCalls;
        go(approve);
    });
}

// The count is a total since the harness was built, as nothing here clears the list: to await a
// second capture, pass 2, not 1.
bool CaptureHarness::waitForFinishes(int count, int timeoutMs)
{
    if (finishes.size() >= count)
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QTimer poll;
    // The finishing callback emits no signal, so the list is looked at every 20 ms.
    connect(&poll, &QTimer::timeout, &loop, [this, count, &loop] {
        if (finishes.size() >= count)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    return finishes.size() >= count;
}

// Null for an object of another class. The callbacks use the result unchecked, so the engine's
// context has to be the harness.
CaptureHarness *CaptureHarness::harnessOf(QObject *context)
{
    return qobject_cast<CaptureHarness *>(context);
}

void CaptureHarness::onFinish(const QString &text, QObject *context)
{
    harnessOf(context)->finishes.append(text);
}

void CaptureHarness::onPageSource(const QString &html, const bool &isPageShot,
                                  const bool &isEvidence, const bool &isFullSource,
                                  QObject *context)
{
    harnessOf(context)->sources.append({html, isPageShot, isEvidence, isFullSource});
}

void CaptureHarness::onImage(QImage &image, const Enums::EvidenceType &type, const int &index,
                             const bool &last, QObject *context)
{
    CaptureHarness *harness = harnessOf(context);
    // Recorded before the hook runs, so the hook finds this image last in the list. The hook runs
    // within the engine's callback, which returns only when the hook does.
    harness->images.append({image, type, index, last});
    // Calling an empty std::function throws, so an unset hook is skipped.
    if (harness->afterImage)
        harness->afterImage();
}

void CaptureHarness::onPreCapture(QObject *context)
{
    ++harnessOf(context)->preCaptures;
}

void CaptureHarness::onSourceUpdate(const QString &html, QObject *context)
{
    harnessOf(context)->sourceUpdates.append(html);
}

std::vector<char *> CaptureHarness::argumentsMappingHosts(int argc, char **argv,
                                                          const QList<QByteArray> &hosts)
{
    QList<QByteArray> rules;
    for (const QByteArray &host : hosts)
        rules.append("MAP " + host + " 127.0.0.1");
    return EngineTestSupport::engineArguments(
        argc, argv, {"--ignore-certificate-errors", "--host-resolver-rules=" + rules.join(", ")});
}
