#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Counters and log lines of the capture: the failures of the Composite
// capture with the environment they happened in, which back end served each tick of
// the window-argument road, why the window was unavailable, pixel samples of
// the captured image and periodic and final summaries. Identical reports are
// logged at most every 30 s but always counted. Nothing here changes what is
// recorded. Worker thread only; every time is read from the diagnostics'
// own clock, started by the first capture tick.
class CaptureDiagnostics
{
public:
    // The back ends of the window-argument road.
    static const QString composite;  // "XComposite": the window's own redirected pixels
    static const QString rootRead;   // "X11-Root": the root over the window's rectangle
    static const QString windowRead; // "X11-Window": a read of the window itself
    static const QString none;       // "none"

    // A failure of the Composite capture; `stage` names the step that failed.
    struct Failure
    {
        QString phase; // "startup" or "frame"
        QString stage;
        quint32 code = 0; // the X error code
        QString message;
        quint32 window = 0;
        QSize itemSize;
    };

    // "phase:stage:0x%08X:window".
    static QString failureKey(const Failure &failure);
    // "0x" and eight upper-case hexadecimal digits.
    static QString hexCode(quint32 code);

    // Starts the clock on the first call; the clock's milliseconds.
    qint64 tickStart();
    bool isStarted() const { return m_clock.isValid(); }
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : -1; }

    // A Composite start-up begun on `window`; the environment is logged
    // before the first one.
    void countStartupAttempt(quint32 window);
    void logStartupSucceeded(quint32 window, const QSize &itemSize) const;
    // Counted always; logged with the environment and the adapters unless the
    // same failure was logged less than 30 s before.
    void recordFailure(const Failure &failure, qint64 nowMs);

    // The window of the command line could not be captured this tick.
    void reportWindowUnavailable(const QString &reason, quint32 code, quint32 window,
                                 qint64 tickStartMs);
    // The end of a window-argument tick: what served it (none: no image).
    void updateCaptureStatus(const QImage &image, const QString &backend, bool fresh,
                             const QRect &windowRect, qint64 tickStartMs, qint64 nowMs);
    void logSummary(qint64 ms, bool final) const;

    // 18 rows of 32 pixels spread over the image, after its size.
    static QByteArray pixelSample(const QImage &image);

    quint64 emptyFrames() const { return m_emptyFrames; }
    quint64 compositeErrors() const { return m_compositeErrors; }
    QString lastFailure() const { return m_lastFailure; }
    quint64 sampleChanges() const { return m_sampleChanges; }

private:
    void takeSample(const QImage &image, qint64 nowMs);
    void countBackend(const QString &backend, bool fresh, qint64 nowMs);

    QElapsedTimer m_clock;
    quint64 m_startupAttempts = 0;
    quint64 m_compositeErrors = 0;
    QString m_lastFailure;
    qint64 m_lastFailureLogMs = -1;
    quint64 m_compositeFresh = 0;
    quint64 m_compositeReused = 0;
    quint64 m_rootFrames = 0;
    quint64 m_windowFrames = 0;
    quint64 m_emptyFrames = 0;
    quint64 m_samples = 0;
    quint64 m_sampleChanges = 0;
    QString m_backend = none;
    qint64 m_lastStatusLogMs = -1;
    qint64 m_lastSampleMs = -1;
    qint64 m_lastSampleChangeMs = -1;
    qint64 m_lastFreshCompositeMs = -1;
    QByteArray m_lastSample;
};
