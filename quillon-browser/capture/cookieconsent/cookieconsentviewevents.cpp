// What the attached views report: loads, URL changes, renderer ends and
// their destruction. Each new document starts a generation of its own.
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include "enginebridge/frametree.h"

#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QWebEngineLoadingInfo>

// To be called once per view: connections to lambdas are not recognised as duplicates, so a second
// call would run each handler twice.
void CookieConsentController::connectView(QQuickWebEngineView *view)
{
    connect(view, &QQuickWebEngineView::urlChanged, this, [this, view] { handleUrlChanged(view); });
    connect(view, &QQuickWebEngineView::javaScriptConsoleMessage, this,
            [this, view](QQuickWebEngineView::JavaScriptConsoleMessageLevel,
                         const QString &message, int, const QString &) {
                handleConsoleMessage(view, message);
            });
    connect(view, &QQuickWebEngineView::loadingChanged, this,
            [this, view](const QWebEngineLoadingInfo &info) {
                // Stopped and failed loads have no handler here; isBusy takes such a view out of
                // m_loadingViews once it is no longer loading.
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    handleLoadStarted(view);
                else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                    handleLoadSucceeded(view);
            });
    connect(view, &QQuickWebEngineView::renderProcessTerminated, this,
            [this, view] { handleRendererTerminated(view); });
    // Passes a plain QObject, because the view part is already gone when destroyed is emitted. The
    // pointer may serve only as a key.
    connect(view, &QObject::destroyed, this, [this](QObject *object) { handleViewDestroyed(object); });
    connect(FrameTree::forView(view), &FrameTree::framesChanged, this,
            [this, view] { handleFramesChanged(view); });
}

// An unknown view gives 0 and is not added to the map.
qint64 CookieConsentController::generationOf(QObject *view) const
{
    return m_viewGenerations.value(view);
}

void CookieConsentController::handleLoadStarted(QQuickWebEngineView *view)
{
    m_loadingViews.insert(view);
    m_uncommittedViews.remove(view);
    m_searchedHostsByView.remove(view);
    // Raised before anything is ended, so answers still on their way from the old document no
    // longer match. One navigation can raise it twice, here and in handleUrlChanged; that does no
    // harm, since generations are only compared for equality.
    ++m_viewGenerations[view];
    endLateDiagnostic(view, QStringLiteral("navigation-or-reload"));
    finishAttemptsOfView(view, QStringLiteral("navigation"), false);
}

void CookieConsentController::handleLoadSucceeded(QQuickWebEngineView *view)
{
    m_loadingViews.remove(view);
    startHostSearch(view);
}

// Also reached when a page changes its address without loading. That ends the late diagnostic, but
// here, unlike at a load start, the attempts go on.
void CookieConsentController::handleUrlChanged(QQuickWebEngineView *view)
{
    ++m_viewGenerations[view];
    endLateDiagnostic(view, QStringLiteral("url-changed"));
}

void CookieConsentController::handleRendererTerminated(QQuickWebEngineView *view)
{
    ++m_viewGenerations[view];
    endLateDiagnostic(view, QStringLiteral("renderer-terminated"));
    finishAttemptsOfView(view, QStringLiteral("renderer-terminated"), true);
}

// Clears each container keyed by the view, because a later view can be created at the same address
// and would inherit what was left.
void CookieConsentController::handleViewDestroyed(QObject *view)
{
    m_loadingViews.remove(view);
    m_uncommittedViews.remove(view);
    m_searchedHostsByView.remove(view);
    m_viewGenerations.remove(view);
    m_attachedViews.remove(view);
    endLateDiagnostic(view, QStringLiteral("view-destroyed"));
    finishAttemptsOfView(view, QStringLiteral("view-destroyed"), false);
}

// The load's end or the ready marker came before the engine described the new
// document; the search starts once the frame tree has caught up.
void CookieConsentController::handleFramesChanged(QQuickWebEngineView *view)
{
    // The signal comes for any change of the frame tree, so only views still waiting for their
    // document start a search.
    if (m_uncommittedViews.contains(view))
        startHostSearch(view);
}
