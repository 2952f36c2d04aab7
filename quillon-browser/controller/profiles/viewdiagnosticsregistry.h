#pragma once

#include "controller/profiles/renderermemorymonitor.h"

#include <QHash>
#include <QObject>
#include <QSharedPointer>

class QQuickWebEngineView;
class SessionInfo;
class ViewStartupDiagnostics;

// The start-up diagnostics of the session's web views, one per view, made on
// its first use and numbered in that order; an acquisition's views get their
// renderer supervised as well. An entry goes with its view. GUI thread.
class ViewDiagnosticsRegistry : public QObject
{
    Q_OBJECT

public:
    explicit ViewDiagnosticsRegistry(QSharedPointer<SessionInfo> session,
                                     QObject *parent = nullptr);

    // The view's diagnostics, made on first use; null for what is no web view.
    QSharedPointer<ViewStartupDiagnostics> diagnosticsFor(QObject *view);
    // The view's diagnostics if made; null otherwise.
    QSharedPointer<ViewStartupDiagnostics> existing(QObject *view) const;

signals:
    // The view's renderer ended, after its records were written.
    void rendererTerminated(QQuickWebEngineView *view, int status);

private:
    void connectStartupRecords(QQuickWebEngineView *view,
                               const QSharedPointer<ViewStartupDiagnostics> &context);

    QSharedPointer<SessionInfo> m_session;
    RendererMemoryMonitor m_memoryMonitor;
    QHash<QObject *, QSharedPointer<ViewStartupDiagnostics>> m_views;
    int m_viewCounter = 0;
};
