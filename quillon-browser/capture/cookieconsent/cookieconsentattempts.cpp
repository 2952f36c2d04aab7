// One consent search per host: starting it, its 200 ms steps and its end.
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include "capture/cookieconsent/consentscript.h"
#include "process/startup/startuplog.h"

#include "enginebridge/frametree.h"
#include "enginebridge/webviewadapter.h"

#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QDebug>
#include <QJsonObject>

// Picks the view's host, decides whether it may still be searched, and runs the search as a
// timer-driven loop over the page's frames. startHostSearch registers an attempt in m_attempts,
// and tick then injects or queries the page script through pollFrame until finishAttempt ends it.
// Selecting a frame turns a search into handling, which has its own time limit and watches that
// one frame. finishAttempt is the single exit: it stops the timer, cleans the frames, updates the
// per-host records that gate later searches, and emits hostFinished last.
void CookieConsentController::startHostSearch(QQuickWebEngineView *view)
{
    if (m_action == 0 || m_shutDown || !view)
        return;
    const QString host = consentHostOf(view->url());
    if (host.isEmpty() || m_doneHosts.contains(host) || m_attempts.contains(host))
        return;
    // The engine's main frame may still describe the previous document here. Nothing is recorded
    // against the host in that case, so a later call for the same view can still start the search.
    const EngineFrame main = WebViewAdapter::forView(view)->mainFrame();
    if (!main.isValid() || main.url() != view->url()) {
        m_uncommittedViews.insert(view);
        return;
    }
    m_uncommittedViews.remove(view);
    // With limits on, m_doneHosts is what stops repeats on ordinary hosts. Without limits, and for
    // Facebook, a host may be searched again, so each view instead searches a host once for as
    // long as its m_searchedHostsByView entry stands.
    const bool deduplicate = !m_hostAttemptLimitsEnabled || isFacebookHost(host);
    if (deduplicate
        && (m_loadingViews.contains(view) || m_searchedHostsByView.value(view).contains(host)))
        return;
    if (m_consentScript.isEmpty()) {
        refuseWithoutPackage(host);
        return;
    }
    const AttemptPointer attempt = createAttempt(view, host);
    // Zero is reached when earlier interrupted searches used up the host's budget. A Facebook host
    // goes on regardless: its first tick ends as an empty search, which clears the stored
    // remainder.
    if (attempt->searchDeadlineMs <= 0 && !isFacebookHost(host)) {
        m_doneHosts.insert(host);
        qInfo() << "Cookie consent: domain search budget exhausted; all watchers disabled" << host;
        return;
    }
    if (deduplicate) {
        m_searchedHostsByView[view].insert(host);
        // A new search replaces the earlier verdict, so an old failure must not outlive it.
        if (!m_hostAttemptLimitsEnabled || m_terminalAttemptCount.value(host) == 1)
            m_failedHosts.remove(host);
    }
    m_attempts.insert(host, attempt);
    // finishAttempt leaves this entry in place, so a click report that arrives after the attempt
    // has ended can still be matched by its token. Reports are ignored while detected is false.
    m_clickContexts.insert(attempt->token,
                           ClickContext{host, attempt->url, view, false, 0, userAgentOf(view)});
    qInfo() << "Cookie consent: searching" << host << "remainingSearchMs"
            << attempt->searchDeadlineMs;
    // The timer starts before the first tick because that tick may already finish the attempt and
    // stop it; in the reverse order, a finished attempt would be left with a running timer.
    attempt->timer->start();
    tick(attempt);
}

// Marking the host done limits the warning to once per host, and marking it failed keeps the
// result from passing as a successful search.
void CookieConsentController::refuseWithoutPackage(const QString &host)
{
    m_doneHosts.insert(host);
    m_failedHosts.insert(host);
    qCWarning(lcStartup).noquote()
        << QStringLiteral("Cookie consent cannot run for %1: no valid external rule package. "
                          "Restore cookie-consent/latest.json and its ZIP; review consent "
                          "manually.")
               .arg(host);
    emit hostFinished(host, false);
}

CookieConsentController::AttemptPointer
CookieConsentController::createAttempt(QQuickWebEngineView *view, const QString &host)
{
    const auto attempt = AttemptPointer::create();
    attempt->host = host;
    attempt->token = newToken();
    attempt->searchDeadlineMs = isTikTokHost(host) ? TikTokSearchBudgetMs : SearchBudgetMs;
    // A search cut short by a page change resumes with what was left. If 1800 of 5000 ms had
    // passed, the next attempt on that host gets 3200 ms.
    if (m_hostAttemptLimitsEnabled && m_remainingSearchMs.contains(host))
        attempt->searchDeadlineMs = m_remainingSearchMs.value(host);
    attempt->key = QStringLiteral("__zkqConsent_") + attempt->token;
    attempt->view = view;
    attempt->url = view->url();
    attempt->viewGeneration = generationOf(view);
    attempt->elapsed.start();
    attempt->timer = new QTimer(this);
    attempt->timer->setInterval(TickMs);
    // The weak reference avoids a cycle: the timer is deleted by the attempt's destructor, which
    // could never run if the timer's own connection held the attempt.
    connect(attempt->timer, &QTimer::timeout, this, [this, weak = attempt.toWeakRef()] {
        if (const AttemptPointer strong = weak.toStrongRef())
            tick(strong);
    });
    return attempt;
}

void CookieConsentController::tick(const AttemptPointer &attempt)
{
    if (attempt->finished)
        return;
    const bool handling = attempt->selectedFrame >= 0;
    // Leaving the host while still searching is not terminal, so the unused budget is kept for a
    // return. Once a dialog was selected, it counts as a used attempt.
    if (!attempt->view || consentHostOf(attempt->view->url()) != attempt->host) {
        finishAttempt(attempt, false, QStringLiteral("page-changed"), handling);
        return;
    }
    const qint64 t = attempt->elapsed.elapsed();
    // The limit runs from detection, not from the start: a dialog found at 3000 ms may be handled
    // until 14000 ms. It is one second longer than the handlingMs given to the page script, which
    // can therefore report its own end first.
    if (handling && t - attempt->detectedAtMs >= HandlingTimeoutMs) {
        finishAttempt(attempt, false, QStringLiteral("handling-timeout"), true);
        return;
    }
    // Finding no dialog counts as success. finishAttempt compares this reason text to recognise an
    // empty search, so both literals must stay identical.
    if (!handling && t >= attempt->searchDeadlineMs) {
        finishAttempt(attempt, true, QStringLiteral("no-recognized-dialog-within-search-deadline"),
                      true);
        return;
    }
    // The frame list is frozen during handling. Refreshing it would overwrite the stored URL of
    // the selected frame and hide the navigation that pollFrame has to detect.
    if (!handling)
        refreshFrames(attempt);
    // The finished check is repeated for each frame because pollFrame can end the attempt in the
    // middle of the loop.
    for (int i = 0; i < attempt->frames.size() && !attempt->finished; ++i) {
        const FrameState &state = attempt->frames.at(i);
        if (state.pending || state.unavailable || (handling && i != attempt->selectedFrame))
            continue;
        pollFrame(attempt, i, t);
    }
}

// Merges the current frames into the list without removing or reordering entries, since
// selectedFrame and the callbacks in flight refer to frames by index. A frame with a new URL loses
// its flags, so the script is injected again, and its higher generation sets it apart from answers
// requested for the old document.
void CookieConsentController::refreshFrames(const AttemptPointer &attempt)
{
    const EngineFrame main = WebViewAdapter::forView(attempt->view)->mainFrame();
    if (consentHostOf(main.url()) != attempt->host)
        return;
    // Pre-order: a frame, then each child's subtree in order.
    const QList<EngineFrame> frames = FrameTree::forView(attempt->view)->frames();
    for (const EngineFrame &frame : std::as_const(frames)) {
        auto known = std::find_if(attempt->frames.begin(), attempt->frames.end(),
                                  [&frame](const FrameState &state) { return state.frame == frame; });
        if (known == attempt->frames.end()) {
            attempt->frames.append(FrameState{frame, frame.url()});
        } else if (known->url != frame.url()) {
            known->url = frame.url();
            known->ready = known->pending = known->unavailable = false;
            ++known->generation;
        }
    }
}

bool CookieConsentController::frameChanged(const FrameState &state)
{
    return !state.frame.isValid() || state.frame.url() != state.url;
}

void CookieConsentController::pollFrame(const AttemptPointer &attempt, int index, qint64 elapsedMs)
{
    FrameState &state = attempt->frames[index];
    // A changed frame that is not the selected one is merely skipped; the next refreshFrames picks
    // up its new URL.
    if (frameChanged(state)) {
        if (index == attempt->selectedFrame)
            finishAttempt(attempt, false, QStringLiteral("consent-frame-changed"), true);
        return;
    }
    const QString script =
        state.ready ? ConsentScript::statusQuery(attempt->key)
                    : ConsentScript::injection(injectionConfig(attempt, elapsedMs), m_consentScript);
    // Set before the call, so that later ticks send no second script to this frame while an answer
    // is outstanding.
    state.pending = true;
    // The callback keeps the attempt alive until the answer comes, but holds the controller weakly
    // because it may be destroyed first.
    state.frame.runJavaScript(script, ScriptWorld,
                              [controller = QPointer<CookieConsentController>(this), attempt, index,
                               generation = state.generation](const QVariant &result) {
                                  if (controller)
                                      controller->handleStatus(attempt, index, generation, result);
                              });
}

QJsonObject CookieConsentController::injectionConfig(const AttemptPointer &attempt,
                                                     qint64 elapsedMs) const
{
    return QJsonObject{
        {QStringLiteral("key"), attempt->key},
        {QStringLiteral("token"), attempt->token},
        {QStringLiteral("host"), attempt->host},
        {QStringLiteral("action"), m_action},
        {QStringLiteral("searchMs"), qMax<qint64>(1, attempt->searchDeadlineMs - elapsedMs)},
        {QStringLiteral("handlingMs"), PageHandlingMs},
    };
}

// Set terminal when the attempt should count against the host, and leave it false when the search
// was only interrupted. A second call for the same attempt does nothing, because finished is set
// before any script runs or signal is emitted.
void CookieConsentController::finishAttempt(const AttemptPointer &attempt, bool success,
                                            const QString &reason, bool terminal)
{
    if (attempt->finished)
        return;
    attempt->finished = true;
    if (attempt->timer)
        attempt->timer->stop();
    // Only an interrupted search saves its remainder; a selected dialog ends the search phase for
    // good.
    if (m_hostAttemptLimitsEnabled && !terminal && attempt->selectedFrame < 0)
        m_remainingSearchMs.insert(
            attempt->host, qMax<qint64>(0, attempt->searchDeadlineMs - attempt->elapsed.elapsed()));
    for (const FrameState &state : std::as_const(attempt->frames)) {
        if (state.frame.isValid())
            state.frame.runJavaScript(ConsentScript::cleanup(attempt->key), ScriptWorld, {});
    }
    const bool emptySearch = attempt->selectedFrame < 0
                             && reason == QLatin1String("no-recognized-dialog-within-search-deadline");
    if (terminal)
        countTerminalAttempt(attempt, success, emptySearch);
    if (m_attempts.value(attempt->host) == attempt)
        m_attempts.remove(attempt->host);
    logFinished(attempt, success, reason, terminal && emptySearch);
    if (emptySearch && isTikTokHost(attempt->host))
        startLateDiagnostic(attempt);
    emit hostFinished(attempt->host, success);
}

// An ordinary host is done after one terminal attempt when limits are on. Facebook gets two, and
// empty searches are not counted. While it is not done, its saved remainder is dropped so that the
// next search has the full budget.
void CookieConsentController::countTerminalAttempt(const AttemptPointer &attempt, bool success,
                                                   bool emptySearch)
{
    const QString &host = attempt->host;
    if (isFacebookHost(host)) {
        if (!emptySearch) {
            const int count = ++m_terminalAttemptCount[host];
            if (m_hostAttemptLimitsEnabled && count > 1)
                m_doneHosts.insert(host);
        }
        if (!m_doneHosts.contains(host))
            m_remainingSearchMs.remove(host);
    } else {
        ++m_terminalAttemptCount[host];
        if (m_hostAttemptLimitsEnabled)
            m_doneHosts.insert(host);
    }
    if (!success)
        m_failedHosts.insert(host);
}

void CookieConsentController::logFinished(const AttemptPointer &attempt, bool success,
                                          const QString &reason, bool terminalEmptySearch) const
{
    const QString &host = attempt->host;
    const bool facebook = isFacebookHost(host);
    const int limit = !m_hostAttemptLimitsEnabled ? 0 : facebook ? 2 : 1;
    qInfo() << "Cookie consent: finished" << host << "result" << reason << "success" << success
            << "clicks" << attempt->clicks << "elapsedMs" << attempt->elapsed.elapsed()
            << "searchDeadlineMs" << attempt->searchDeadlineMs << "terminalAttemptCount"
            << m_terminalAttemptCount.value(host) << "hostAttemptLimitsEnabled"
            << m_hostAttemptLimitsEnabled << "terminalAttemptLimit" << limit
            << "emptySearchDidNotConsumeAttempt" << (facebook && terminalEmptySearch)
            << "all consent observers/timers disconnected; host disabled"
            << m_doneHosts.contains(host);
}

void CookieConsentController::finishAttemptsOfView(const QObject *view, const QString &reason,
                                                   bool alwaysTerminal)
{
    // Works on a copy, because finishAttempt removes entries from m_attempts and hostFinished may
    // lead to new ones.
    const QList<AttemptPointer> active = m_attempts.values();
    for (const AttemptPointer &attempt : active) {
        // Attempts whose view has already been destroyed are ended too, whichever view was passed
        // in.
        if (!attempt->view || attempt->view.data() == view)
            finishAttempt(attempt, false, reason, alwaysTerminal || attempt->selectedFrame >= 0);
    }
}
