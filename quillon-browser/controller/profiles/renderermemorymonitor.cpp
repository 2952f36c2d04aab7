/*
 * Samples a view's renderer on a timer and on engine signals, and writes what it finds as compact
 * JSON log lines. watch() wires the view's timer and adapter to sample(), which confirms the pid,
 * reads the memory, computes growth against the stored previous sample and then replaces it.
 * recordTermination() stops the timer and reports the stored sample once more with its age. The
 * state shared by these steps lives in the view's context, so the monitor itself holds nothing per
 * view.
 */
#include "controller/profiles/renderermemorymonitor.h"

#include "controller/profiles/renderermemory.h"
#include "controller/profiles/renderermonitorstate.h"
#include "controller/profiles/viewstartupdiagnostics.h"

#include "capture/capturelog.h"
#include "enginebridge/webviewadapter.h"

#include "session/sessioninfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>

namespace {

constexpr int SampleIntervalMs = 5000;

// Process figures of a sample, with the growth since the previous sample of
// the same process.
void addProcessFields(QJsonObject &fields, const RendererMemorySample &sample,
                      qint64 elapsedMs, const RendererMonitorState &state)
{
    // The figures are cast because QJsonValue takes signed 64-bit integers, not unsigned ones.
    fields.insert(QStringLiteral("working_set_bytes"), qint64(sample.workingSetBytes));
    fields.insert(QStringLiteral("peak_working_set_bytes"), qint64(sample.peakWorkingSetBytes));
    fields.insert(QStringLiteral("private_bytes"), qint64(sample.privateBytes));
    fields.insert(QStringLiteral("peak_commit_bytes"), qint64(sample.peakCommitBytes));
    const RendererMemorySample &previous = state.previousSample;
    // Growth is only meaningful within one process, and the strict time order keeps the interval
    // above 0 for the division below.
    if (!state.hasPreviousSample || previous.pid != sample.pid
        || state.previousElapsedMs >= elapsedMs) {
        return;
    }
    const qint64 interval = elapsedMs - state.previousElapsedMs;
    // Both sides are made signed before subtracting, so shrinking memory gives a negative delta
    // instead of a wrapped one.
    const qint64 privateDelta = qint64(sample.privateBytes) - qint64(previous.privateBytes);
    fields.insert(QStringLiteral("interval_ms"), interval);
    fields.insert(QStringLiteral("private_delta_bytes"), privateDelta);
    // For example, 10485760 bytes more after 5000 ms gives 2097152 bytes per second.
    fields.insert(QStringLiteral("private_growth_bytes_per_second"),
                  double(privateDelta) * 1000.0 / double(interval));
    fields.insert(QStringLiteral("working_set_delta_bytes"),
                  qint64(sample.workingSetBytes) - qint64(previous.workingSetBytes));
}

QJsonObject memoryFields(const RendererMemorySample &sample, qint64 elapsedMs,
                         const RendererMonitorState &state)
{
    // The "available" field speaks for the process figures only: when it is false the record has
    // "read_error" in their place, while the system figures may still be present.
    QJsonObject fields{{QStringLiteral("renderer_pid"), sample.pid},
                       {QStringLiteral("sample_elapsed_ms"), elapsedMs},
                       {QStringLiteral("available"), sample.ok}};
    if (sample.systemAvailable) {
        fields.insert(QStringLiteral("system_total_physical_bytes"),
                      qint64(sample.systemTotalPhysicalBytes));
        fields.insert(QStringLiteral("system_available_physical_bytes"),
                      qint64(sample.systemAvailablePhysicalBytes));
        fields.insert(QStringLiteral("system_commit_limit_bytes"),
                      qint64(sample.systemCommitLimitBytes));
        fields.insert(QStringLiteral("system_available_commit_bytes"),
                      qint64(sample.systemAvailableCommitBytes));
    }
    if (sample.ok)
        addProcessFields(fields, sample, elapsedMs, state);
    else
        fields.insert(QStringLiteral("read_error"), qint64(sample.errorCode));
    return fields;
}

// noquote() keeps QDebug from wrapping the JSON in quotes and escaping those inside it.
void writeRendererRecord(const QJsonObject &record)
{
    if (lcBrowserCapture().isInfoEnabled())
        qCInfo(lcBrowserCapture).noquote()
            << QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

} // namespace

RendererMemoryMonitor::RendererMemoryMonitor(QSharedPointer<SessionInfo> session,
                                             QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
{
}

void RendererMemoryMonitor::watch(QQuickWebEngineView *view,
                                  const QSharedPointer<ViewStartupDiagnostics> &context)
{
    RendererMonitorState &state = context->rendererMonitor;
    // The view owns the timer. The raw pointer captured further down is therefore used only after
    // the check that the view still exists.
    auto *timer = new QTimer(view);
    timer->setInterval(SampleIntervalMs);
    state.timer = timer;
    const QPointer<QQuickWebEngineView> target(view);
    // A strong pointer in the connections would keep the context alive for as long as they exist;
    // the weak one lets it end, and later signals then do nothing.
    const QWeakPointer<ViewStartupDiagnostics> weakContext = context;
    connect(timer, &QTimer::timeout, this, [this, target, weakContext] {
        if (const auto context = weakContext.toStrongRef(); target && context)
            sample(target, *context, QStringLiteral("sample"));
    });
    WebViewAdapter *adapter = WebViewAdapter::forView(view);
    connect(adapter, &WebViewAdapter::renderProcessPidChanged, this,
            [this, target, weakContext, timer](qint64 rendererId) {
                const auto context = weakContext.toStrongRef();
                if (!target || !context)
                    return;
                // A reported change invalidates the earlier confirmation, so the next resolve()
                // checks the process afresh even if the pid is the same number.
                context->rendererMonitor.resolver.reset();
                if (rendererId <= 0) {
                    timer->stop();
                    return;
                }
                sample(target, *context, QStringLiteral("renderer-changed"));
                // Starting a running timer restarts its interval, so the next periodic sample
                // comes a full interval after this one.
                timer->start();
            });
    connect(adapter, &WebViewAdapter::renderProcessTerminated, this,
            [this, target, weakContext](QQuickWebEngineView::RenderProcessTerminationStatus status,
                                        int exitCode) {
                if (const auto context = weakContext.toStrongRef(); target && context)
                    recordTermination(*context, int(status), exitCode);
            });
    // A renderer that already runs may not announce itself again, so it is sampled at once;
    // otherwise the timer waits for the pid signal.
    if (adapter->renderProcessPid() > 0) {
        sample(view, *context, QStringLiteral("attached"));
        timer->start();
    }
}

void RendererMemoryMonitor::sample(QQuickWebEngineView *view, ViewStartupDiagnostics &context,
                                   const QString &stage)
{
    const qint64 rendererId = WebViewAdapter::forView(view)->renderProcessPid();
    if (rendererId <= 0)
        return;
    RendererMonitorState &state = context.rendererMonitor;
    // An unconfirmed renderer gives 0, which read() answers with EINVAL plus the system figures. A
    // record is still written then, with "pid_resolved" and "available" false.
    const qint64 pid = state.resolver.resolve(rendererId);
    const RendererMemorySample sample = RendererMemorySample::read(pid);
    const qint64 elapsedMs = context.startTimer.elapsed();
    // This must come before the state is updated, or the sample would be compared with itself and
    // lose its growth fields.
    QJsonObject record = memoryFields(sample, elapsedMs, state);
    if (sample.ok) {
        state.previousSample = sample;
        state.previousElapsedMs = elapsedMs;
        state.hasPreviousSample = true;
        // Stored before the event, stage and view fields are added, so the termination record
        // nests the figures alone. A failed read leaves the last good sample in place.
        state.lastSample = record;
    }
    // This is the id the engine reported, whereas "renderer_pid" is the confirmed one and 0
    // without confirmation.
    record.insert(QStringLiteral("renderer_client_id"), rendererId);
    record.insert(QStringLiteral("pid_resolved"), pid > 0);
    record.insert(QStringLiteral("event"), QStringLiteral("renderer_memory"));
    record.insert(QStringLiteral("stage"), stage);
    record.insert(QStringLiteral("acquisition"), context.acquisitionId);
    record.insert(QStringLiteral("evidence"), m_session->evidenceId());
    record.insert(QStringLiteral("view"), context.viewIndex);
    writeRendererRecord(record);
}

void RendererMemoryMonitor::recordTermination(ViewStartupDiagnostics &context, int status,
                                              int exitCode)
{
    RendererMonitorState &state = context.rendererMonitor;
    if (state.timer)
        state.timer->stop();
    // The process has ended, so its cached confirmation must not answer for a later renderer.
    state.resolver.reset();
    QJsonObject lastSample;
    // Without a successful sample "last_sample" is an empty object. With one taken at 12000 ms and
    // the end at 14500 ms, the age is 2500 ms.
    if (state.hasPreviousSample) {
        lastSample = state.lastSample;
        lastSample.insert(QStringLiteral("sample_age_ms"),
                          qMax<qint64>(0, context.startTimer.elapsed() - state.previousElapsedMs));
    }
    // Status and exit code pass through quint32, so a negative code appears as its unsigned 32-bit
    // value: -1 is written as 4294967295.
    writeRendererRecord({{QStringLiteral("event"), QStringLiteral("renderer_memory")},
                         {QStringLiteral("stage"), QStringLiteral("renderer-terminated")},
                         {QStringLiteral("acquisition"), context.acquisitionId},
                         {QStringLiteral("evidence"), m_session->evidenceId()},
                         {QStringLiteral("view"), context.viewIndex},
                         {QStringLiteral("termination_status"), qint64(quint32(status))},
                         {QStringLiteral("exit_code"), qint64(quint32(exitCode))},
                         {QStringLiteral("last_sample"), lastSample}});
}
