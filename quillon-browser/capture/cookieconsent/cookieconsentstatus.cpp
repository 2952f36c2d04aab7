// What the page script answers from a frame: readiness, a recognised dialog
// and the end of its handling.
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include "capture/cookieconsent/consentscript.h"

#include <QDebug>

// Takes one frame's answer. The generation given with the question must still be that of the frame
// entry, otherwise the answer belongs to an earlier document and is dropped.
void CookieConsentController::handleStatus(const AttemptPointer &attempt, int index,
                                           qint64 generation, const QVariant &result)
{
    if (attempt->finished || index >= attempt->frames.size()
        || attempt->frames.at(index).generation != generation)
        return;
    FrameState &state = attempt->frames[index];
    state.pending = false;
    // Losing the frame being handled ends the attempt; a change in another frame only discards
    // this answer.
    if (frameChanged(state)) {
        if (index == attempt->selectedFrame)
            finishAttempt(attempt, false, QStringLiteral("consent-frame-changed"), true);
        return;
    }
    const QVariantMap status = result.toMap();
    // Done before the frames are filtered, so matcher errors are reported even from frames whose
    // phase is ignored.
    reportMatchErrors(attempt, state, status);
    const bool handling = attempt->selectedFrame >= 0;
    if (handling && index != attempt->selectedFrame)
        return;
    const QString phase = status.value(QStringLiteral("phase")).toString();
    // Leaves state.ready as it is, unlike an answer without a phase.
    if (phase == QLatin1String("not-ready"))
        return;
    if (phase.isEmpty()) {
        handleMissingReactor(attempt, index);
        return;
    }
    state.ready = true;
    // The maximum keeps the count from falling when a later answer carries a lower number or none,
    // which reads as 0.
    if (index == attempt->selectedFrame)
        attempt->clicks = qMax(attempt->clicks, status.value(QStringLiteral("clicks")).toInt());
    if (!handling && phase == QLatin1String("candidate"))
        selectFrame(attempt, index, status);
    else if (handling)
        handleSelectedPhase(attempt, phase, status);
}

void CookieConsentController::reportMatchErrors(const AttemptPointer &attempt,
                                                const FrameState &state, const QVariantMap &status)
{
    const QVariantList errors = status.value(QStringLiteral("matchErrors")).toList();
    for (const QVariant &error : errors) {
        const QString text = error.toString();
        // Compared by text over the whole attempt: the same error from a second frame is not
        // logged again, so the URL shown is that of the first frame.
        if (attempt->reportedMatchErrors.contains(text))
            continue;
        attempt->reportedMatchErrors.insert(text);
        qWarning() << "Cookie consent: rule matcher failed" << attempt->host << state.url << text;
    }
}

// A child frame in which the script does not run is skipped; the page itself
// or the frame being handled cannot be.
void CookieConsentController::handleMissingReactor(const AttemptPointer &attempt, int index)
{
    FrameState &state = attempt->frames[index];
    if (state.frame.isMainFrame() || index == attempt->selectedFrame) {
        finishAttempt(attempt, false, QStringLiteral("reactor-unavailable"), true);
        return;
    }
    // A child that had been ready gets one more chance. The first empty answer only clears ready,
    // and a second one without a usable answer in between marks the frame unavailable; a child
    // that was never ready is marked at once.
    if (state.ready) {
        state.ready = false;
        return;
    }
    state.unavailable = true;
    qWarning() << "Cookie consent: skipping unavailable child frame" << state.url;
}

// Commits the attempt to the first frame that offers a candidate. From then on handleStatus
// ignores the phases of the other frames.
void CookieConsentController::selectFrame(const AttemptPointer &attempt, int index,
                                          const QVariantMap &status)
{
    // The deadline itself is already too late: with 20000 ms, a dialog reported at 19999 is taken
    // and one at 20000 is not.
    if (attempt->elapsed.elapsed() >= attempt->searchDeadlineMs) {
        finishAttempt(attempt, false, QStringLiteral("dialog-detected-after-search-deadline"),
                      true);
        return;
    }
    attempt->selectedFrame = index;
    m_clickContexts[attempt->token].detected = true;
    attempt->detectedAtMs = attempt->elapsed.elapsed();
    const FrameState &selected = attempt->frames.at(index);
    qInfo() << "Cookie consent: detected" << attempt->host
            << status.value(QStringLiteral("rule")).toString() << "frame" << selected.url;
    for (int i = 0; i < attempt->frames.size(); ++i) {
        const FrameState &other = attempt->frames.at(i);
        // Two entries may stand for the same frame, so the frames are compared as well as the
        // indexes; otherwise the stop script could reach the frame that is about to be handled.
        if (i != index && other.frame.isValid() && other.frame != selected.frame)
            other.frame.runJavaScript(ConsentScript::stopOtherFrame(attempt->key), ScriptWorld, {});
    }
    // Sent after the stop scripts, so the other frames have been told to stop before this one is
    // told to act.
    selected.frame.runJavaScript(ConsentScript::run(attempt->key), ScriptWorld, {});
}

// Only final phases end the attempt. With any other phase it stays open and waits for the next
// answer.
void CookieConsentController::handleSelectedPhase(const AttemptPointer &attempt,
                                                  const QString &phase, const QVariantMap &status)
{
    if (phase == QLatin1String("handled")) {
        finishAttempt(attempt, true, QStringLiteral("dialog-closed"), true);
    } else if (phase == QLatin1String("failed") || phase == QLatin1String("stopped")
               || phase == QLatin1String("timeout")) {
        finishAttempt(attempt, false, status.value(QStringLiteral("reason")).toString(), true);
    }
}
