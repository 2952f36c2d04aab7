// Scroller: construction, measuring the page, resizing and scrolling the view.

#include "capture/scroller.h"

#include "capture/barcover.h"
#include "capture/capturelog.h"
#include "enginebridge/webviewadapter.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// An explicit folder wins over the storage's evidence directory. With neither, the result is empty
// and the constructor leaves the PDF path unset.
QString pdfFolder(Storage *storage, const QString &folder)
{
    if (!folder.isEmpty())
        return folder + QStringLiteral("/PDF");
    return storage ? storage->EvidenceDirectory() + QStringLiteral("/PDF") : QString();
}

// A page wait's bound: precise, once.
void setUpDeadline(QTimer &deadline, const QString &name, int ms)
{
    deadline.setObjectName(name);
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setInterval(ms);
}

} // namespace

// The parent is set only after the first measuring: its nested event loop may
// see the parent (often the view) destroyed, which must not take a half-made
// Scroller with it.
Scroller::Scroller(Storage *storage, SessionInfo *sessionInfo, QQuickWebEngineView *view,
                   QObject *parent, const QString &folder, bool measure)
    : m_sessionInfo(sessionInfo)
    , m_view(view)
{
    // Becomes null if the parent dies during probeContentSize() below, so that setParent() never
    // gets a dangling pointer.
    const QPointer<QObject> parentGuard(parent);
    const QString pdfDir = pdfFolder(storage, folder);
    if (!pdfDir.isEmpty()) {
        // mkdir creates just the last level, so the folder above "PDF" has to exist already. When
        // "PDF" is there from an earlier shot the call changes nothing.
        QDir().mkdir(pdfDir);
        m_pdfPath = pdfDir + QLatin1Char('/') + evidenceId()
                    + QStringLiteral("-Pageshots-A4.pdf");
    }
    // Without a view the object starts out as timed out, which makes initialize(), scroll(),
    // setHeight() and measureCover() return at their first check.
    if (!m_view) {
        m_timedOut = true;
    } else {
        // The view can go while one of the nested event loops below is running; cancel() then
        // emits the signals those loops quit on.
        connect(m_view, &QObject::destroyed, this, &Scroller::cancel);
        startPdfWriter();
        if (measure) {
            // Gives a height to fall back on first, since the probe keeps the current value when
            // the page's answer is unusable or does not come.
            measureView();
            probeContentSize(10);
        }
    }
    if (parentGuard)
        setParent(parentGuard);
}

Scroller::Scroller(Storage *storage, SessionInfo *sessionInfo, QObject *view)
    : Scroller(storage, sessionInfo, qobject_cast<QQuickWebEngineView *>(view), view, QString(),
               true)
{
}

Scroller::~Scroller()
{
    // The writer works on this object's queue from another thread, so it has to be done before the
    // members go.
    waitForFinished();
}

void Scroller::initialize()
{
    if (!m_view || m_timedOut)
        return;
    measureView();
    probeContentSize(10);
}

void Scroller::measureView()
{
    // The height is never less than the view's own: a view of 900 with contents of 640 gives 900.
    // Fractions are cut off.
    m_contentHeight = qMax(int(m_view->height()),
                           int(WebViewAdapter::forView(m_view)->contentsSize().height()));
}

// Asks the page for its scroll height through a marked console line. A line
// that does not parse to a positive number ends the wait but keeps the height.
void Scroller::probeContentSize(int delayMs)
{
    if (m_timedOut || !m_view)
        return;
    QEventLoop loop;
    QTimer deadline;
    setUpDeadline(deadline, QStringLiteral("pageshotContentSizeDeadline"), ContentSizeDeadlineMs);
    connect(&deadline, &QTimer::timeout, &loop, [this, &loop] {
        m_timedOut = true;
        qCWarning(lcBrowserCapture) << "Scroller content-size timeout after"
                                    << ContentSizeDeadlineMs
                                    << "ms; treating as end of pageshot" << evidenceId()
                                    << "content" << m_contentHeight;
        loop.quit();
    });
    connect(m_view, &QQuickWebEngineView::javaScriptConsoleMessage, &loop,
            [this](auto, const QString &message, int, const QString &) {
                onConsoleMessage(message);
            });
    // Quits on the Scroller's own signal, not the view's signal of the same name: that one fires
    // for every console line, this one for a marked line or from cancel().
    connect(this, &Scroller::javaScriptConsoleMessage, &loop, &QEventLoop::quit);
    qDebug() << "timut" << delayMs;
    // The script starts from inside the running loop, after the delay. The view and the flag are
    // checked again because either may have changed in the meantime.
    QTimer::singleShot(delayMs, &loop, [this, &loop] {
        if (!m_view || m_timedOut) {
            loop.quit();
            return;
        }
        const QString script =
            QStringLiteral("console.log('%1' + document.documentElement?.scrollHeight ?? -1)")
                .arg(m_prefix);
        // No callback is passed: the answer comes back as a console line and reaches
        // onConsoleMessage() through the connection above.
        WebViewAdapter::forView(m_view)->runJavaScript(script, 0, nullptr);
    });
    deadline.start();
    loop.exec();
}

void Scroller::onConsoleMessage(const QString &message)
{
    qCInfo(lcBrowserCapture) << "Scroller javaScriptConsoleMessage " << message;
    // The page's own logging arrives here too and must not end the wait. With the prefix,
    // "zkq2400" sets the height to 2400.
    if (!message.startsWith(m_prefix))
        return;
    bool ok = false;
    const int height = message.mid(m_prefix.size()).toInt(&ok, 10);
    if (ok && height > 0)
        m_contentHeight = height;
    emit javaScriptConsoleMessage();
}

void Scroller::scroll(const int &y)
{
    if (m_timedOut || !m_view)
        return;
    WebViewAdapter *adapter = WebViewAdapter::forView(m_view);
    const int current = position();
    if (current == y)
        return;
    qCInfo(lcBrowserCapture) << "Scroller scroll to " << y << "scroll y" << current << "content"
                             << adapter->contentsSize() << "web heigth" << m_view->height();
    // The nested loop in runScroll() can see this object destroyed; no member may be touched
    // afterwards until the guard has been checked.
    const QPointer<Scroller> self(this);
    runScroll(y);
    // A page may load more content as it is scrolled, so its height can differ from the one
    // measured before.
    if (self && !m_timedOut)
        probeContentSize(10);
}

// Waits for the view to report a new scroll position. The script answers the
// page's position before and after the scroll: when they are the same the page
// cannot move there (its end, or no scrolling at all) and the wait ends at once.
// The scroll is instant so that a page with smooth scrolling reports its final
// position at once too.
void Scroller::runScroll(int y)
{
    QEventLoop loop;
    QTimer deadline;
    setUpDeadline(deadline, QStringLiteral("pageshotScrollDeadline"), ScrollDeadlineMs);
    connect(&deadline, &QTimer::timeout, &loop, [this, &loop, y] {
        // Set before the loop quits, so that scroll() sees it on return and skips the new
        // measurement.
        m_timedOut = true;
        const int actual =
            m_view ? int(WebViewAdapter::forView(m_view)->scrollPosition().y()) : -1;
        qCWarning(lcBrowserCapture) << "Scroller scroll timeout after" << ScrollDeadlineMs
                                    << "ms; treating as end of pageshot" << evidenceId()
                                    << "requested" << y << "actual" << actual << "content"
                                    << m_contentHeight;
        loop.quit();
    });
    WebViewAdapter *adapter = WebViewAdapter::forView(m_view);
    connect(adapter, &WebViewAdapter::scrollPositionChanged, &loop,
            [this](const QPointF &position) {
                qCInfo(lcBrowserCapture) << "Scroller scrollPositionChanged " << position;
                // A report from the engine outdates the page's own answer; -1 makes position()
                // read the engine again.
                m_pagePosition = -1;
                emit scrolled();
            });
    connect(this, &Scroller::scrolled, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so the script is not started once the wait is over.
    QTimer::singleShot(10, &loop, [this, &loop, y] { startScrollScript(loop, y); });
    deadline.start();
    loop.exec();
}

void Scroller::startScrollScript(QEventLoop &loop, int y)
{
    if (!m_view || m_timedOut) {
        loop.quit();
        return;
    }
    const QString script =
        QStringLiteral("console.log(window.scrollY);"
                       "(() => { const before = window.scrollY;"
                       " window.scrollTo({left: 0, top: %1, behavior: 'instant'});"
                       " return [before, window.scrollY]; })()")
            .arg(y);
    // The answer may arrive after runScroll() has returned and its loop, a local there, is gone.
    // Both guards are null-checked before use.
    const QPointer<QEventLoop> waiting(&loop);
    const QPointer<Scroller> self(this);
    WebViewAdapter::forView(m_view)->runJavaScript(
        script, 0, [self, waiting, y](const QVariant &result) {
            const QVariantList positions = result.toList();
            // An answer that is not the expected pair does not end the wait; the engine's report
            // or the deadline still can.
            if (!self || !waiting || positions.size() != 2)
                return;
            const double before = positions.at(0).toDouble();
            const double after = positions.at(1).toDouble();
            // Positions can be fractional, so whole pixels are compared. With 2400 as the lowest
            // position, a request for 3000 made there answers 2400 twice and ends the wait below;
            // coming from 1600 it answers 1600 and 2400 and waits for the report.
            if (std::lround(before) != std::lround(after)) {
                // On X11 the engine may never report a scroll of a view taller
                // than its window; the page's own answer then stands.
                QTimer::singleShot(ScrollReportGraceMs, waiting, [self, waiting, after] {
                    // Reached only if the loop outlives the grace period. An earlier report quits
                    // the loop, and its destruction drops this timer, so m_pagePosition stays at
                    // -1.
                    qCInfo(lcBrowserCapture)
                        << "Scroller scroll not reported by the engine; the page is at" << after;
                    if (self)
                        self->m_pagePosition = int(std::lround(after));
                    waiting->quit();
                });
                return;
            }
            qCInfo(lcBrowserCapture) << "Scroller scroll cannot move: requested" << y
                                     << "page stays at" << after;
            waiting->quit();
        });
}

void Scroller::setHeight(const int &h)
{
    if (m_timedOut || !m_view)
        return;
    qCInfo(lcBrowserCapture) << "Scroller setHeight to " << h << "web heigth"
                             << m_view->height();
    m_view->setHeight(h);
    const QPointer<Scroller> self(this);
    // The longer delay, a second instead of 10 ms, gives the page time to lay itself out at the
    // new height before it is measured.
    probeContentSize(1000);
    if (self)
        scroll(0);
}

// Bounded like every page wait: a page that does not answer ends the shot.
BarCover Scroller::measureCover()
{
    if (m_timedOut || !m_view)
        return {};
    QEventLoop loop;
    QTimer deadline;
    setUpDeadline(deadline, QStringLiteral("pageshotCoverDeadline"), CoverDeadlineMs);
    connect(&deadline, &QTimer::timeout, &loop, [this, &loop] {
        m_timedOut = true;
        qCWarning(lcBrowserCapture) << "Scroller bar cover timeout after" << CoverDeadlineMs
                                    << "ms; treating as end of pageshot" << evidenceId();
        loop.quit();
    });
    connect(this, &Scroller::coverMeasured, &loop, &QEventLoop::quit);
    // Shared with the callback, which may still run after the deadline has ended this method.
    // Until an answer is stored it holds the default, which is what a time-out or a cancellation
    // returns.
    const auto cover = std::make_shared<BarCover>();
    const QPointer<Scroller> self(this);
    WebViewAdapter::forView(m_view)->runJavaScript(
        BarCover::script(), 0, [self, cover](const QVariant &result) {
            *cover = BarCover::fromResult(result);
            if (self)
                emit self->coverMeasured();
        });
    deadline.start();
    loop.exec();
    return *cover;
}

void Scroller::cancel()
{
    // Both flags are set before any signal goes out, because the signals wake waiting loops whose
    // callers then check m_timedOut to stop.
    m_timedOut = true;
    m_cancelled = true;
    // The counters move on first; the sequence that was current is then announced under its old
    // number with a null image.
    const quint64 previous = m_sequence++;
    ++m_grabId;
    emit takeSequenceFinished(previous, QImage());
    // These three release the loops of probeContentSize(), runScroll() and measureCover(),
    // whichever is running; with none running they wake nothing here.
    emit javaScriptConsoleMessage();
    emit scrolled();
    emit coverMeasured();
}

bool Scroller::pdfSucceeded() const
{
    return m_pdfSucceeded;
}

bool Scroller::waitTimedOut() const
{
    // Also true after cancel() and for a Scroller built without a view, not just after an expired
    // deadline.
    return m_timedOut;
}

int Scroller::contentHeight() const
{
    return m_contentHeight;
}

int Scroller::position() const
{
    // A stored page answer takes precedence until the engine reports a scroll. With no answer and
    // no view left the result is -1, which callers must not take for a real position.
    if (m_pagePosition >= 0 || !m_view)
        return m_pagePosition;
    return int(WebViewAdapter::forView(m_view)->scrollPosition().y());
}

QString Scroller::pdfPath() const
{
    return m_pdfPath;
}

QString Scroller::evidenceId() const
{
    // Without a session the id is empty, and the PDF's name then starts with "-Pageshots".
    return m_sessionInfo ? m_sessionInfo->evidenceId() : QString();
}
