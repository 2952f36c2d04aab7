#include "controller/quillon.h"

#include "controller/renderermemory.h"
#include "controller/renderermonitorstate.h"
#include "controller/viewstartupdiagnostics.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"

#include "capture/capturelog.h"
#include "enginebridge/webviewadapter.h"

#include "session/sessioninfo.h"

#include <QJsonDocument>
#include <QCoreApplication>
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
    fields.insert(QStringLiteral("working_set_bytes"), qint64(sample.workingSetBytes));
    fields.insert(QStringLiteral("peak_working_set_bytes"), qint64(sample.peakWorkingSetBytes));
    fields.insert(QStringLiteral("private_bytes"), qint64(sample.privateBytes));
    fields.insert(QStringLiteral("peak_commit_bytes"), qint64(sample.peakCommitBytes));
    const RendererMemorySample &previous = state.previousSample;
    if (!state.hasPreviousSample || previous.pid != sample.pid
        || state.previousElapsedMs >= elapsedMs) {
        return;
    }
    const qint64 interval = elapsedMs - state.previousElapsedMs;
    const qint64 privateDelta = qint64(sample.privateBytes) - qint64(previous.privateBytes);
    fields.insert(QStringLiteral("interval_ms"), interval);
    fields.insert(QStringLiteral("private_delta_bytes"), privateDelta);
    fields.insert(QStringLiteral("private_growth_bytes_per_second"),
                  double(privateDelta) * 1000.0 / double(interval));
    fields.insert(QStringLiteral("working_set_delta_bytes"),
                  qint64(sample.workingSetBytes) - qint64(previous.workingSetBytes));
}

QJsonObject memoryFields(const RendererMemorySample &sample, qint64 elapsedMs,
                         const RendererMonitorState &state)
{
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

void writeRendererRecord(const QJsonObject &record)
{
    if (lcBrowserCapture().isInfoEnabled())
        qCInfo(lcBrowserCapture).noquote()
            << QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

QString crashNoticeText(int outcome)
{
    switch (outcome) {
    case 1:
        return QCoreApplication::translate(
            "RendererCrashNotice", "The page renderer crashed. Reload the affected page to continue.");
    case 2:
        return QCoreApplication::translate(
            "RendererCrashNotice",
            "The page renderer crashed during evidence capture. Capture may be incomplete. Review "
            "the evidence before reloading the affected page.");
    case 3:
        return QCoreApplication::translate(
            "RendererCrashNotice",
            "The page renderer crashed. Evidence capture has ended and the data captured before "
            "the crash was saved. The capture is incomplete. Reload the affected page to "
            "continue.");
    case 4:
        return QCoreApplication::translate(
            "RendererCrashNotice",
            "The page renderer crashed. Evidence finalization failed. Existing files were "
            "retained, but the evidence package may be incomplete. Review the evidence before "
            "reloading the affected page.");
    default:
        return QString();
    }
}

} // namespace

void Quillon::wireRendererMonitor(QQuickWebEngineView *view,
                                  const QSharedPointer<ViewStartupDiagnostics> &context)
{
    RendererMonitorState &state = context->rendererMonitor;
    auto *timer = new QTimer(view);
    timer->setInterval(SampleIntervalMs);
    state.timer = timer;
    const QPointer<QQuickWebEngineView> target(view);
    const QWeakPointer<ViewStartupDiagnostics> weakContext = context;
    connect(timer, &QTimer::timeout, this, [this, target] {
        if (target)
            sampleRendererMemory(target, QStringLiteral("sample"));
    });
    WebViewAdapter *adapter = WebViewAdapter::forView(view);
    connect(adapter, &WebViewAdapter::renderProcessPidChanged, this,
            [this, target, weakContext, timer](qint64 rendererId) {
                const auto context = weakContext.toStrongRef();
                if (!target || !context)
                    return;
                context->rendererMonitor.resolver.reset();
                if (rendererId <= 0) {
                    timer->stop();
                    return;
                }
                sampleRendererMemory(target, QStringLiteral("renderer-changed"));
                timer->start();
            });
    connect(adapter, &WebViewAdapter::renderProcessTerminated, this,
            [this, target](QQuickWebEngineView::RenderProcessTerminationStatus status,
                           int exitCode) {
                if (target)
                    recordRendererTermination(target, int(status), exitCode);
            });
    if (adapter->renderProcessPid() > 0) {
        sampleRendererMemory(view, QStringLiteral("attached"));
        timer->start();
    }
}

void Quillon::sampleRendererMemory(QQuickWebEngineView *view, const QString &stage)
{
    const QSharedPointer<ViewStartupDiagnostics> context = m_viewDiagnostics.value(view);
    if (!view || !context)
        return;
    const qint64 rendererId = WebViewAdapter::forView(view)->renderProcessPid();
    if (rendererId <= 0)
        return;
    RendererMonitorState &state = context->rendererMonitor;
    const qint64 pid = state.resolver.resolve(rendererId);
    const RendererMemorySample sample = RendererMemorySample::read(pid);
    const qint64 elapsedMs = context->startTimer.elapsed();
    QJsonObject record = memoryFields(sample, elapsedMs, state);
    if (sample.ok) {
        state.previousSample = sample;
        state.previousElapsedMs = elapsedMs;
        state.hasPreviousSample = true;
        state.lastSample = record;
    }
    record.insert(QStringLiteral("renderer_client_id"), rendererId);
    record.insert(QStringLiteral("pid_resolved"), pid > 0);
    record.insert(QStringLiteral("event"), QStringLiteral("renderer_memory"));
    record.insert(QStringLiteral("stage"), stage);
    record.insert(QStringLiteral("acquisition"), context->acquisitionId);
    record.insert(QStringLiteral("evidence"), m_session->evidenceId());
    record.insert(QStringLiteral("view"), context->viewIndex);
    writeRendererRecord(record);
}

void Quillon::recordRendererTermination(QQuickWebEngineView *view, int status, int exitCode)
{
    const QSharedPointer<ViewStartupDiagnostics> context = m_viewDiagnostics.value(view);
    if (!context)
        return;
    RendererMonitorState &state = context->rendererMonitor;
    if (state.timer)
        state.timer->stop();
    state.resolver.reset();
    QJsonObject lastSample;
    if (state.hasPreviousSample) {
        lastSample = state.lastSample;
        lastSample.insert(QStringLiteral("sample_age_ms"),
                          qMax<qint64>(0, context->startTimer.elapsed() - state.previousElapsedMs));
    }
    writeRendererRecord({{QStringLiteral("event"), QStringLiteral("renderer_memory")},
                         {QStringLiteral("stage"), QStringLiteral("renderer-terminated")},
                         {QStringLiteral("acquisition"), context->acquisitionId},
                         {QStringLiteral("evidence"), m_session->evidenceId()},
                         {QStringLiteral("view"), context->viewIndex},
                         {QStringLiteral("termination_status"), qint64(quint32(status))},
                         {QStringLiteral("exit_code"), qint64(quint32(exitCode))},
                         {QStringLiteral("last_sample"), lastSample}});
}

void Quillon::noteRendererCrash(QQuickWebEngineView *view, int status)
{
    const QSharedPointer<ViewStartupDiagnostics> context = m_viewDiagnostics.value(view);
    if (status == 0 || !context || context->review || m_sessionEnding)
        return;
    const QString evidenceId = capturedEvidenceShowing(view);
    if (m_pendingCrashNotice.outcome == 0)
        m_pendingCrashNotice.outcome = 1;
    if (!evidenceId.isEmpty() && evidenceId != m_pendingCrashNotice.evidenceId) {
        m_pendingCrashNotice.evidenceId = evidenceId;
        m_pendingCrashNotice.outcome = 2;
    }
    scheduleIdleCheck();
}

// The evidence being captured when one of its sides is this view; empty
// otherwise.
QString Quillon::capturedEvidenceShowing(QQuickWebEngineView *view) const
{
    if (!m_isScreenshot || !m_acquisitionEvidence)
        return QString();
    const auto baseline = currentEvidenceBaseline();
    if (!baseline || !isBaselineCurrent(*baseline))
        return QString();
    for (const BaselineSide &side : baseline->sides) {
        if (side.view == view)
            return baseline->evidenceId;
    }
    return QString();
}

void Quillon::runIdleCheck()
{
    m_idleCheckQueued = false;
    if (m_isBusy || m_sessionEnding || m_finalizationsInProgress > 0)
        return;
    const int outcome = m_pendingCrashNotice.outcome;
    m_pendingCrashNotice = CrashNotice();
    if (outcome == 0)
        return;
    qCInfo(lcBrowserCapture).noquote() << "Renderer crash notice outcome" << outcome;
    emit rendererCrashMessageRequested(crashNoticeText(outcome));
}
