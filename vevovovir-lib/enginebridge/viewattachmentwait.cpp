#include "viewattachmentwait.h"

#include "devtoolsclient.h"
#include "devtoolssessionregistry.h"
#include "extendedurlrequestinterceptor.h"
#include "observedprofile.h"

#include <QtWebEngineQuick/private/qquickwebengineview_p.h>
#include <QTimer>
#include <QWebEnginePage>

#include <utility>

ViewAttachmentWait::ViewAttachmentWait(QObject *view,
                                       const ExtendedUrlRequestInterceptor *interceptor,
                                       int boundMs, QObject *parent)
    : QObject(parent), m_view(view), m_interceptor(interceptor), m_bound(new QTimer(this))
{
    m_bound->setSingleShot(true);
    m_bound->setInterval(boundMs);
    connect(m_bound, &QTimer::timeout, this, [this] { finish(false, missing()); });
}

void ViewAttachmentWait::start()
{
    if (!m_view) {
        QTimer::singleShot(0, this, [this] { finish(false, missing()); });
        return;
    }
    auto *registry = DevToolsSessionRegistry::instance();
    // Touching the client starts its connection when nothing has yet.
    DevToolsClient::instance();
    const auto recheck = [this] { check(); };
    connect(registry, &DevToolsSessionRegistry::viewSessionKnown, this, recheck);
    connect(registry, &DevToolsSessionRegistry::sessionAttached, this, recheck);
    connect(registry, &DevToolsSessionRegistry::captureAnswered, this, recheck);
    connect(m_view, &QObject::destroyed, this, [this] { finish(false, missing()); });
    registry->registerView(m_view, ObservedProfile::ofView(m_view));
    giveRenderer();
    m_bound->start();
    QTimer::singleShot(0, this, recheck);
}

void ViewAttachmentWait::giveRenderer()
{
    // Without a first navigation the page's renderer answers none of the registry's
    // set-up and never holds the token that names the view.
    const QUrl blank(QStringLiteral("about:blank"));
    if (auto *page = qobject_cast<QWebEnginePage *>(m_view)) {
        if (page->url().isEmpty())
            page->setUrl(blank);
    } else if (auto *quick = qobject_cast<QQuickWebEngineView *>(m_view)) {
        if (quick->url().isEmpty())
            quick->setUrl(blank);
    }
}

void ViewAttachmentWait::check()
{
    auto *registry = DevToolsSessionRegistry::instance();
    const QString refusal = m_view ? registry->captureRefusal(registry->sessionForView(m_view))
                                   : QString();
    // A set-up the engine refused will not be taken later: no need to wait longer.
    if (!refusal.isEmpty())
        finish(false, QStringLiteral("the engine did not take the capture of the view's page (%1)")
                          .arg(refusal));
    else if (missing().isEmpty())
        finish(true);
}

QString ViewAttachmentWait::missing() const
{
    if (!m_view)
        return QStringLiteral("the view was closed");
    auto *registry = DevToolsSessionRegistry::instance();
    if (!registry->isReady())
        return QStringLiteral("the engine's DevTools connection is not ready");
    const QString sessionId = registry->sessionForView(m_view);
    if (sessionId.isEmpty() || !registry->profileForSession(sessionId))
        return QStringLiteral("the view's page is not attached");
    if (!m_interceptor || !m_interceptor->observes(sessionId))
        return QStringLiteral("the request interceptor is not bound to the view's page");
    if (!registry->isCaptureAcknowledged(sessionId))
        return QStringLiteral("the engine has not acknowledged Network.enable and Fetch.enable "
                              "for the view's page");
    return {};
}

void ViewAttachmentWait::finish(bool ok, const QString &reason)
{
    if (std::exchange(m_done, true))
        return;
    m_bound->stop();
    disconnect(DevToolsSessionRegistry::instance(), nullptr, this, nullptr);
    if (ok)
        emit attached();
    else
        emit failed(reason);
}
