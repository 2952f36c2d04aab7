/*
 * Keeps one shared diagnostics object for each web view, keyed by the view's address. A first
 * request creates the object, stores it and connects it to the view's signals; later requests only
 * look it up. The connections share ownership of the object, so it can still write its last record
 * while its entry is being removed.
 */
#include "controller/profiles/viewdiagnosticsregistry.h"

#include "controller/profiles/viewstartupdiagnostics.h"

#include "enginebridge/webviewadapter.h"
#include "session/sessioninfo.h"

// m_session is declared before m_memoryMonitor and so is copied before the argument is moved from.
// Swapping the two members would leave m_session null.
ViewDiagnosticsRegistry::ViewDiagnosticsRegistry(QSharedPointer<SessionInfo> session,
                                                 QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_memoryMonitor(std::move(session))
{
}

QSharedPointer<ViewStartupDiagnostics> ViewDiagnosticsRegistry::diagnosticsFor(QObject *view)
{
    auto *webView = qobject_cast<QQuickWebEngineView *>(view);
    if (!webView)
        return {};
    if (const auto found = existing(view))
        return found;
    const auto context = QSharedPointer<ViewStartupDiagnostics>::create(
        m_session->acquisitionId(), ++m_viewCounter, m_session->isAcquisitionReview());
    m_views.insert(view, context);
    if (!context->review)
        m_memoryMonitor.watch(webView, context);
    connectStartupRecords(webView, context);
    return context;
}

QSharedPointer<ViewStartupDiagnostics> ViewDiagnosticsRegistry::existing(QObject *view) const
{
    return m_views.value(view);
}

// After the memory monitor's connections: a terminated renderer logs its
// memory record before its start-up record.
void ViewDiagnosticsRegistry::connectStartupRecords(
    QQuickWebEngineView *view, const QSharedPointer<ViewStartupDiagnostics> &context)
{
    ViewStartupDiagnostics::connectLoadRecords(context, view, this);
    connect(WebViewAdapter::forView(view), &WebViewAdapter::renderProcessTerminated, this,
            [this, context, view](QQuickWebEngineView::RenderProcessTerminationStatus status,
                                  int exitCode) {
                context->logRenderProcessTerminated(view, int(status), exitCode);
                emit rendererTerminated(view, int(status));
            });
    // At this signal the web view part of the object is already destroyed. The record is therefore
    // written without a view, and the pointer serves only as the key to remove.
    connect(view, &QObject::destroyed, this, [this, context](QObject *gone) {
        context->logStage(nullptr, QStringLiteral("view-destroyed"));
        m_views.remove(gone);
    });
}
