/*
 * Counts what the capture ticks delivered and turns the counts into log lines held back by time.
 * reportWindowUnavailable and updateCaptureStatus share m_lastStatusLogMs, so a line from one also
 * delays the next from the other, while Composite failures have a limit of their own. Counters
 * rise before a throttle can return, so a summary is complete however few lines came before it.
 * Times are milliseconds on one clock, and -1 in a time field means that the event has not
 * happened yet.
 */
#include "diagnostics/capturediagnostics.h"

#include "diagnostics/captureenvironment.h"

#include <QDateTime>
#include <QDebug>

namespace {

// Serves both the failure throttle and the status throttle. The text in recordFailure spells out
// 30 seconds, so change the two together.
constexpr qint64 reportIntervalMs = 30000;
constexpr qint64 sampleIntervalMs = 5000;
// 18 rows of 32 pixels of 4 bytes make 2304 bytes after the size prefix. Both numbers must stay
// above 1, because pixelSample divides by each of them less one.
constexpr int sampleRows = 18;
constexpr int sampleColumns = 32;

// A negative start gives -1, which keeps "has not happened" apart from "happened just now", an age
// of 0.
qint64 ageOf(qint64 ms, qint64 since)
{
    return since < 0 ? -1 : ms - since;
}

} // namespace

const QString CaptureDiagnostics::composite = QStringLiteral("XComposite");
const QString CaptureDiagnostics::rootRead = QStringLiteral("X11-Root");
const QString CaptureDiagnostics::windowRead = QStringLiteral("X11-Window");
const QString CaptureDiagnostics::none = QStringLiteral("none");

// The prefix is joined after the upper-casing, so its x stays small: 10 gives 0x0000000A.
QString CaptureDiagnostics::hexCode(quint32 code)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
}

// Message and item size are not part of the key, so failures that differ only in these count as
// identical.
QString CaptureDiagnostics::failureKey(const Failure &failure)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(failure.phase, failure.stage, hexCode(failure.code))
        .arg(failure.window);
}

void CaptureDiagnostics::countStartupAttempt(quint32 window)
{
    if (m_startupAttempts++ == 0)
        CaptureEnvironment::logWindow(window);
}

void CaptureDiagnostics::logStartupSucceeded(quint32 window, const QSize &itemSize) const
{
    qDebug() << "XComposite capture started for window" << window << "size" << itemSize.width()
             << itemSize.height() << "attempt" << m_startupAttempts;
    CaptureEnvironment::logAdapters();
}

void CaptureDiagnostics::recordFailure(const Failure &failure, qint64 nowMs)
{
    const QString key = failureKey(failure);
    ++m_compositeErrors;
    // A failure with another key is logged at once, as is the first one, whose last log time is
    // still -1. Only the latest key is kept, so two failures that take turns are logged each time.
    if (key == m_lastFailure && m_lastFailureLogMs >= 0
        && nowMs - m_lastFailureLogMs < reportIntervalMs)
        return;
    m_lastFailure = key;
    m_lastFailureLogMs = nowMs;
    qWarning() << "XComposite failure UTC"
               << QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) << "phase"
               << failure.phase << "stage" << failure.stage << "X error" << hexCode(failure.code)
               << "message" << failure.message << "attempt/failureCount" << m_startupAttempts
               << m_compositeErrors << "itemSize" << failure.itemSize.width()
               << failure.itemSize.height() << "pixelFormat" << "BGRA8"
               << "repeated identical failures summarized every 30 seconds";
    CaptureEnvironment::logWindow(failure.window);
    CaptureEnvironment::logAdapters();
}

// Log times therefore count from the first tick and not from the start of the process.
qint64 CaptureDiagnostics::tickStart()
{
    if (!m_clock.isValid())
        m_clock.start();
    return m_clock.elapsed();
}

// Leaves m_backend alone, so the summary written here still names the back end of the last
// updateCaptureStatus call.
void CaptureDiagnostics::reportWindowUnavailable(const QString &reason, quint32 code,
                                                 quint32 window, qint64 tickStartMs)
{
    ++m_emptyFrames;
    if (m_lastStatusLogMs >= 0 && tickStartMs - m_lastStatusLogMs < reportIntervalMs)
        return;
    m_lastStatusLogMs = tickStartMs;
    qWarning() << "Capture window unavailable" << reason << "X11 error" << code << "elapsedMs"
               << tickStartMs;
    CaptureEnvironment::logWindow(window);
    logSummary(tickStartMs, false);
}

void CaptureDiagnostics::updateCaptureStatus(const QImage &image, const QString &backend,
                                             bool fresh, const QRect &windowRect,
                                             qint64 tickStartMs, qint64 nowMs)
{
    countBackend(backend, fresh, nowMs);
    if (!image.isNull() && (m_lastSampleMs < 0 || nowMs - m_lastSampleMs >= sampleIntervalMs))
        takeSample(image, nowMs);
    // Compared before m_backend is overwritten. A switch of back end is logged at once, even
    // within the 30 seconds.
    const bool changed = backend != m_backend;
    m_backend = backend;
    if (!changed && m_lastStatusLogMs >= 0 && nowMs - m_lastStatusLogMs < reportIntervalMs)
        return;
    m_lastStatusLogMs = nowMs;
    qInfo() << "Capture backend" << backend << "imageSize" << image.size() << "windowRect"
            << windowRect << "captureCallMs" << nowMs - tickStartMs
            << "pixel samples are diagnostic only; unchanged samples do not prove a frozen page";
    logSummary(nowMs, false);
}

void CaptureDiagnostics::countBackend(const QString &backend, bool fresh, qint64 nowMs)
{
    if (backend == composite) {
        if (fresh) {
            ++m_compositeFresh;
            m_lastFreshCompositeMs = nowMs;
        } else {
            // m_lastFreshCompositeMs is left as it is, so its age in the summary grows while
            // Composite only repeats an image.
            ++m_compositeReused;
        }
    } else if (backend == rootRead) {
        ++m_rootFrames;
    } else if (backend == windowRead) {
        ++m_windowFrames;
    } else {
        ++m_emptyFrames;
    }
}

void CaptureDiagnostics::takeSample(const QImage &image, qint64 nowMs)
{
    const QByteArray sample = pixelSample(image);
    // The first sample counts as a change too, which gives m_lastSampleChangeMs its starting
    // point.
    if (m_lastSampleMs < 0 || sample != m_lastSample) {
        m_lastSampleChangeMs = nowMs;
        ++m_sampleChanges;
    }
    m_lastSample = sample;
    m_lastSampleMs = nowMs;
    ++m_samples;
}

QByteArray CaptureDiagnostics::pixelSample(const QImage &source)
{
    // One fixed format makes samples comparable byte by byte, whatever format the back end
    // delivered. The image must not be null, as it would have no pixel to read.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QByteArray sample = QByteArray::number(image.width()) + 'x'
                        + QByteArray::number(image.height()) + ':';
    for (int r = 0; r < sampleRows; ++r) {
        for (int c = 0; c < sampleColumns; ++c) {
            // Spreads the grid from edge to edge: at a width of 1920, column 1 reads x = 1919 / 31
            // = 61 and column 31 reads x = 1919. An image narrower than 32 pixels has some columns
            // read twice or more.
            const int x = c * (image.width() - 1) / (sampleColumns - 1);
            const int y = r * (image.height() - 1) / (sampleRows - 1);
            const QRgb pixel = image.pixel(x, y);
            sample.append(reinterpret_cast<const char *>(&pixel), sizeof pixel);
        }
    }
    return sample;
}

void CaptureDiagnostics::logSummary(qint64 ms, bool final) const
{
    qInfo() << "Capture diagnostics" << (final ? "final" : "periodic") << "elapsedMs" << ms
            << "startupAttempts/compositeErrors" << m_startupAttempts << m_compositeErrors
            << "backend" << m_backend << "composite fresh/reused" << m_compositeFresh
            << m_compositeReused << "root/window/empty" << m_rootFrames << m_windowFrames
            << m_emptyFrames << "lastFreshCompositeAgeMs" << ageOf(ms, m_lastFreshCompositeMs)
            << "preOverlaySamples/changes" << m_samples << m_sampleChanges << "sampleUnchangedMs"
            << ageOf(ms, m_lastSampleChangeMs) << "lastFailure" << m_lastFailure;
}
