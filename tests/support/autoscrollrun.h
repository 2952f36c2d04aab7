#pragma once

#include "capturesession.h"
#include "logcapture.h"

#include <QList>
#include <QString>
#include <QStringList>

class Quillon;

// One engine autoscroll in a capture session of one view, started as the
// acquisition window starts one: the engine's pre-capture notice gives the
// evidence id, its start gate the baseline, and its finishing text reaches
// the controller's finishing step. The view shows a page taller than the
// view and shorter than one engine image. Records the process's log from its
// construction on (one LogCapture: one run at a time). Main thread only.
class AutoscrollRun
{
public:
    AutoscrollRun();

    // The session is set up and the view shows the page.
    bool isValid() const;
    CaptureSession &session();
    Quillon *quillon() const;

    // Starts a run that produces evidence; returns the evidence id it
    // captures under.
    QString start(bool screenshots, bool source);
    // Starts a scroll-only run: no evidence id, no baseline.
    void startScrollOnly(bool expand);
    // The gate let the engine start: the run's baseline is stored.
    bool waitUntilScrolling();
    // The finishing step has run and left no nested event loop behind.
    bool waitUntilFinished(int timeoutMs = 180000);

    // The evidence was finalised: its sealed package exists.
    bool isFinalised(const QString &evidenceId) const;

    const LogCapture &log() const;
    // The finishing step's trace stages ("native-finalize..." and
    // "native-just-scroll..."), in order.
    QStringList finishingStages() const;
    // The end reasons the controller was asked for, in order.
    QList<int> endReasons() const;

private:
    Q_DISABLE_COPY_MOVE(AutoscrollRun)

    CaptureSession m_session;
    LogCapture m_log;
    bool m_valid = false;
};
