#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The notice of a crashed page renderer: what the investigator is told once
// the controller is idle again, with the outcome of the evidence that was
// being captured when the renderer crashed (incomplete, saved, or failed to
// finalise). Several crashes before the check make one notice. GUI thread.
class RendererCrashNotice : public QObject
{
    Q_OBJECT

public:
    // The checks are queued calls of the controller, which idle tells
    // whether the notice may show now.
    RendererCrashNotice(QObject *controller, std::function<bool()> idle);

    // A renderer crashed; evidenceId is the evidence it was showing, or empty.
    void noteCrash(const QString &evidenceId);
    // The evidence that was being captured during the crash ended.
    void recordOutcome(const QString &evidenceId, bool finalized);
    // Checks once the current call chain has returned; one check at a time.
    void scheduleCheck();

signals:
    void noticeRequested(QString message);

private:
    void check();

    QObject *m_controller = nullptr;
    std::function<bool()> m_idle;
    int m_outcome = 0;
    QString m_evidenceId;
    bool m_checkQueued = false;
};
