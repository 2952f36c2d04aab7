#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

class EvidenceController;
class SealedTimeline;
class SessionEndContext;

// The end of the session: once asked, the running work stops and a review
// closes, or an acquisition records its closing events, its artifacts'
// outcomes and the session's end before the browser shuts down. A running
// video evidence holds the end back until it has ended. The timelines are
// sealed on their writers' threads and the artifacts digested on the pool
// while the event loop goes on; each step waits for the report of the one
// before, so the records keep their order. GUI thread.
class SessionEnd
{
    // Its texts are the controller's.
    Q_DECLARE_TR_FUNCTIONS(Quillon)

public:
    // controller: the session's services; context: what the end asks of it.
    SessionEnd(EvidenceController &controller, SessionEndContext &context);
    Q_DISABLE_COPY_MOVE(SessionEnd)

    void request(int reason);
    // The Stop's end (reason 0); its record names the signal unless an end
    // was asked for before.
    void requestOnSignal(int signalNumber);
    // The end has begun; the session takes no new work.
    bool ending() const;
    // The reason an end waited with for the video evidence, once; -1 without one.
    int takeDeferredReason();

private:
    void defer(int reason);
    void stopRunningWork();
    void endReview();
    void endAcquisition(int reason);
    QString endDescription(int reason) const;
    void recordClose();
    void recordHarOutcome(const std::function<void()> &next);
    void sealCookieTimeline();
    void sealTlsTimeline();
    // Seals the timeline and records the outcome once the sealing reported,
    // then runs next; next at once without a timeline. failureText takes the
    // artifact's name and the timeline's error.
    void sealTimeline(SealedTimeline *timeline, const QString &finalizedText,
                      const QString &failureText, const std::function<QString()> &error,
                      const std::function<void()> &next);
    void recordSessionClosed();
    void recordArtifactOutcome(bool finalized, const QString &path, const QString &finalizedText,
                               const QString &failureText, const std::function<void()> &next);
    bool recordSystemEvent(const QString &description);

    EvidenceController &m_controller;
    SessionEndContext &m_context;
    bool m_ending = false;
    int m_deferredReason = -1;
    int m_signal = 0; // the termination signal the end was asked with; 0 for none
};
