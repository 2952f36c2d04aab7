#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

class QQuickWebEngineView;
class SessionInfo;
class ViewStartupDiagnostics;

// The renderer supervision of the acquisition's web views: every five seconds,
// and whenever the renderer changes, a "renderer_memory" record of the view's
// renderer process in the "sablonet.browser.capture" category; at its end a
// termination record with the last sample. The per-view state lives in the
// view's start-up diagnostics. GUI thread.
class RendererMemoryMonitor : public QObject
{
    Q_OBJECT

public:
    explicit RendererMemoryMonitor(QSharedPointer<SessionInfo> session,
                                   QObject *parent = nullptr);

    // Samples the view's renderer while the view and this monitor live.
    void watch(QQuickWebEngineView *view, const QSharedPointer<ViewStartupDiagnostics> &context);

private:
    void sample(QQuickWebEngineView *view, ViewStartupDiagnostics &context, const QString &stage);
    void recordTermination(ViewStartupDiagnostics &context, int status, int exitCode);

    QSharedPointer<SessionInfo> m_session;
};
