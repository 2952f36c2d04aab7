// The expander: passes that have the page click the controls hiding comments and
// replies, each pass in three phases (the generic expander's two pre-passes, then
// the run that reports how many controls it clicked), until passes stop opening
// anything new.

#include "capture/vevovovir.h"

#include "capture/autoscrollguard.h"
#include "capture/capturelog.h"
#include "capture/capturestepguard.h"
#include "capture/domainsettings.h"
#include "capture/expandersettings.h"
#include "capture/jswaiter.h"
#include "enginebridge/webviewadapter.h"
#include "foundation/filesystemutil.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// Five minutes for a pre-pass script to return. Past it, runExpanderPhase stops the capture with
// "expander-unresponsive" instead of waiting on a hung page.
constexpr int PhaseBoundMs = 300000;
constexpr int PageReportBoundMs = 300000;
// Pause in advanceExpander before each following phase. A phase without a script takes it too, so
// a site without generic expansion still spends two of these before the counting run.
constexpr int AdvanceMs = 500;
constexpr int NextPassMs = 3000;

// Uses the page-side norvaGetExpanderElements when it is defined as a function, else falls back to
// the elements of one tag name. The names tag, regexPreBegin and expandElements must already exist
// in the script world the phase runs in.
const char PreBeginScript[] =
    "expandElements(typeof norvaGetExpanderElements === 'function' ? norvaGetExpanderElements()"
    " : document.getElementsByTagName(tag), regexPreBegin, false)";
const char PreEndScript[] =
    "expandElements(typeof norvaGetExpanderElements === 'function' ? norvaGetExpanderElements()"
    " : document.getElementsByTagName(tag), regexPreEnd, false)";

// One phase in flight, shared by its result, deadline, cancellation and
// view-closing handlers: whichever comes first finishes it.
struct ExpanderPhase
{
    // Set by the first handler to arrive. The others test it first and return, so the phase has
    // one outcome.
    bool finished = false;
    QElapsedTimer elapsed;
    // The timer is a child of the Vevovovir and can be destroyed while a late script callback
    // still holds this state, hence a guarded pointer.
    QPointer<QTimer> deadline;
    QString name;
    QString run;

    // The deadline timer is also the context object of the cancellation and view-closing
    // connections, so deleting it drops those as well. It goes through deleteLater because
    // finish() can run inside the timer's own timeout.
    void finish()
    {
        finished = true;
        if (deadline) {
            deadline->stop();
            deadline->deleteLater();
        }
    }
};

void logPhase(const char *what, const ExpanderPhase &phase)
{
    qCInfo(lcBrowserCapture).noquote()
        << what << "phase=" + phase.name << "run=" + phase.run
        << "elapsedMs=" + QString::number(phase.elapsed.elapsed());
}

} // namespace

QString Vevovovir::pageScript(const QString &resource)
{
    return QString::fromUtf8(FileSystemUtil::readFile(resource));
}

// True while the capture numbered epoch is still the current one, has not sent its finalize and
// has no stop reason. Cancellation is not part of it; callers test _pageShotCancelled separately
// because a cancelled capture still has to be closed.
bool Vevovovir::captureLive(quint64 epoch) const
{
    return _captureEpoch == epoch && !_finalizeSent && _captureStopReason.isEmpty();
}

// Runs one pass. The scripts are built up front and handed down through nested callbacks, so the
// limit and settings are those at the start of the pass. Every early way out past the guard goes
// to expanderFinished(), which keeps the capture loop moving.
void Vevovovir::expand()
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Capture | CaptureStepGuard::Page))
        return;
    qDebug() << "expand";
    if (_pageShotCancelled) {
        qDebug() << "Vevovovir::expand cancelled";
        expanderFinished();
        return;
    }
    const QUrl pageUrl = _currentSide == Enums::SideTypes::Right ? urlRight() : urlLeft();
    if (!canExpandComment(pageUrl.toString())) {
        expanderFinished();
        return;
    }
    const DomainSettings *settings =
        domainSettingsFor(_autoScrollWebView ? _autoScrollWebView->url().toString() : QString());
    const ExpanderSettings *expander = settings ? settings->expander() : nullptr;
    const bool isGeneric = expander && expander->isGenericOn();
    const bool isCustom = expander && expander->isCustom();
    // Room for the images already taken plus two more page steps.
    const double limit = double(_imagesTaken + 2) * _maxPageShotHeigth / _contentScale;
    const QString offsetsAllowed = isCustom ? QStringLiteral("true") : QStringLiteral("false");
    // The limit is written with six significant digits, so 1234567 reaches the script as
    // 1.23457e+06, still a valid number in JavaScript.
    const QString passScript = pageScript(QStringLiteral(":/expanderrun.js"))
                                   .arg(QString::number(limit, 'g', 6), offsetsAllowed);
    const QString preEnd = isGeneric ? QString::fromLatin1(PreEndScript) : QString();
    runExpanderPhase(QStringLiteral("preBegin"),
                     isGeneric ? QString::fromLatin1(PreBeginScript) : QString(),
                     [this, preEnd, passScript] {
                         runExpanderPhase(QStringLiteral("preEnd"), preEnd,
                                          [this, passScript] { runExpanderPass(passScript); });
                     });
}

// Sends one pre-pass script and arms four ways for it to end: the result, the deadline, a
// cancellation and the closing of the view. Only a result in a live, uncancelled capture leads on
// to next; the script's return value is ignored.
void Vevovovir::runExpanderPhase(const QString &phase, const QString &script,
                                 std::function<void()> next)
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Capture | CaptureStepGuard::View)
        || _pageShotCancelled)
        return;
    const QString run = _guard ? _guard->runId : QString();
    if (script.isEmpty()) {
        advanceExpander(next);
        return;
    }
    // The epoch is kept by value so that handlers firing later can tell whether the capture they
    // belong to has been replaced.
    const quint64 epoch = _captureEpoch;
    QPointer<Vevovovir> self(this);
    // self is tested before captureLive is called: the script callback is not tied to this
    // object's lifetime and can arrive after it is gone.
    const auto live = [this, self, epoch] { return self && captureLive(epoch); };
    auto state = std::make_shared<ExpanderPhase>();
    state->name = phase;
    state->run = run;
    state->elapsed.start();
    auto *deadline = new QTimer(this);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    state->deadline = deadline;

    connect(deadline, &QTimer::timeout, deadline, [this, state, live] {
        if (state->finished)
            return;
        state->finish();
        if (!live() || _pageShotCancelled)
            return;
        qCWarning(lcBrowserCapture).noquote()
            << "Autoscroll phase deadline" << "phase=" + state->name << "run=" + state->run
            << "elapsedMs=" + QString::number(state->elapsed.elapsed());
        stopChangedCapture(QStringLiteral("expander-unresponsive"));
    });
    connect(this, &Vevovovir::pageShotCancelledChanged, deadline, [this, self, state, epoch] {
        if (state->finished || !self)
            return;
        // The signal also fires when the flag is reset to false. Within the same capture that is
        // no reason to end the phase.
        if (_captureEpoch == epoch && !_pageShotCancelled)
            return;
        state->finish();
        // The closing step is scheduled only for this capture, cancelled and not yet finalized or
        // stopped. A close that is already pending would otherwise be doubled.
        if (_captureEpoch != epoch || !_pageShotCancelled || _finalizeSent
            || !_captureStopReason.isEmpty() || _cancelClosePending)
            return;
        scheduleCapture(0, [this, epoch] {
            if (captureLive(epoch) && _pageShotCancelled)
                expanderFinished();
        });
    });
    // A closed view never answers: end the phase now rather than at its bound.
    connect(_autoScrollWebView, &QObject::destroyed, deadline, [this, state, live] {
        if (state->finished)
            return;
        state->finish();
        if (live())
            stopChangedCapture(QStringLiteral("view-destroyed"));
    });

    logPhase("Autoscroll phase begin", *state);
    deadline->start(PhaseBoundMs);
    WebViewAdapter::forView(_autoScrollWebView)
        ->runJavaScript(script, quint32(_scriptWorldId),
                        [this, state, live, next](const QVariant &) {
                            if (state->finished)
                                return;
                            state->finish();
                            if (!live() || _pageShotCancelled)
                                return;
                            logPhase("Autoscroll phase complete", *state);
                            advanceExpander(next);
                        });
}

// Goes on to next after a pause. The epoch is taken now and checked when the timer fires, so a
// step scheduled by an old capture does not continue in a new one.
void Vevovovir::advanceExpander(const std::function<void()> &next)
{
    const quint64 epoch = _captureEpoch;
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Capture))
        return;
    scheduleCapture(AdvanceMs, [this, epoch, next] {
        const CaptureStepGuard step(this, epoch);
        if (!step.holds(CaptureStepGuard::Capture))
            return;
        if (_pageShotCancelled) {
            expanderFinished();
            return;
        }
        if (!step.holds(CaptureStepGuard::Capture | CaptureStepGuard::Page))
            return;
        // Cancelled while the page was asked: the closing step, when one is
        // pending, keeps expanderFinished from running twice.
        if (_pageShotCancelled) {
            expanderFinished();
            return;
        }
        next();
    });
}

// A successful report needs nothing more here: the page's answer arrives in expand(count), which
// has already chosen the next step. Only a wait without a good report is handled, by closing a
// cancelled capture or stopping a live one.
void Vevovovir::runExpanderPass(const QString &script)
{
    const CaptureStepGuard step(this);
    if (!step.holds(CaptureStepGuard::Capture | CaptureStepGuard::View))
        return;
    if (_pageShotCancelled) {
        expanderFinished();
        return;
    }
    const bool reported = waitForPageReport(script);
    if (!step.holds(CaptureStepGuard::Capture))
        return;
    qDebug() << "Vevovovir::expand waiter passtrough";
    if (reported)
        return;
    qCritical() << "JS FAIL on expand";
    if (_pageShotCancelled)
        expanderFinished();
    else
        stopChangedCapture(QStringLiteral("expander-unresponsive"));
}

// Runs a script that answers through the channel and waits for the answer. The
// outcome is the one of the first end of the wait: the answer's handler may go
// on with the capture, and its own waits, before this wait returns. A script
// that fails before its report ends the wait at once, and so does a closed view
// (recorded as the capture's stop reason).
bool Vevovovir::waitForPageReport(const QString &script)
{
    QPointer<Vevovovir> self(this);
    QPointer<QQuickWebEngineView> view = _autoScrollWebView;
    if (!view)
        return false;
    // Shared with the script callback, which may run after this function has returned. Once
    // cleared, a late failure result cannot end a wait that some later call has started.
    auto waiting = std::make_shared<bool>(true);
    bool answered = false;
    bool ok = false;
    {
        QEventLoop loop;
        // Only the first done counts. The loop is the context object, so this connection, with its
        // references to local variables, ends together with the loop.
        connect(_jsWaiter, &JsWaiter::done, &loop, [this, &loop, &answered, &ok] {
            if (!answered) {
                answered = true;
                ok = _jsWaiter->ok;
            }
            loop.quit();
        });
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
        // Started before the script is sent, so that a quick report finds the wait already
        // running.
        _jsWaiter->start(PageReportBoundMs);
        WebViewAdapter::forView(view)->runJavaScript(
            script, quint32(_scriptWorldId), [self, waiting](const QVariant &result) {
                // A true result means the script got through and the report is left to the
                // channel. Anything else, including the empty result of a script that threw, ends
                // the wait as failed.
                if (!self || !*waiting || result.toBool())
                    return;
                qWarning() << "Page script failed before its report";
                self->_jsWaiter->ok = false;
                self->_jsWaiter->end();
            });
        loop.exec();
    }
    *waiting = false;
    if (!self)
        return false;
    // Reached when the loop was quit by something other than the waiter, such as the view closing.
    // The waiter is ended here so that it does not stay running for the next call.
    if (!answered && _jsWaiter->isWaiting()) {
        _jsWaiter->ok = false;
        _jsWaiter->end();
    }
    if (!answered && !view) {
        stopChangedCapture(QStringLiteral("view-destroyed"));
        return false;
    }
    return answered && ok;
}

// Receives the page's click count. The wait is ended before the cancellation test, so that
// waitForPageReport can return on every path past the guard.
void Vevovovir::expand(const int &count)
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Capture))
        return;
    qInfo() << "Vevovovir::expand endWait ";
    _jsWaiter->end();
    qInfo() << "expander dispatched click count" << count;
    if (_pageShotCancelled) {
        qInfo() << "pageShotProgress.close if (quillon.vevovovir.pageShotCancelled)";
        expanderFinished();
        return;
    }
    // A count that is zero or equal to the last one uses up a retry. With _expanderRetriesMax at 2
    // and reports of 5, 5, 5, 5, the first is recorded, the next two raise the retries to 1 and 2,
    // and the fourth resets them and finishes.
    if (count > 0 && count != _expanderLastClickCount) {
        _expanderLastClickCount = count;
    } else if (_expanderRetries >= _expanderRetriesMax) {
        setExpanderRetries(0);
        expanderFinished();
        return;
    } else {
        setExpanderRetries(_expanderRetries + 1);
    }
    qDebug() << " _expanderRetries " << _expanderRetries << " " << _expanderRetriesMax;
    scheduleCapture(NextPassMs, [this] { expand(); });
}
