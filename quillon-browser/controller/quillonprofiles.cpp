// The web profiles' attachment of each view (webprofiles.cpp), the wait for
// the capture of its page before its first load, and the navigation records
// of the pages they show.
#include "controller/quillon.h"
#include "controller/base/controllerlog.h"
#include "controller/profiles/webprofiles.h"
#include "controller/capture/webviewvariant.h"

#include "process/startup/configuration.h"
#include "traffic/interception/weburlrequestinterceptor.h"

#include "database/event.h"
#include "enginebridge/viewattachmentwait.h"
#include "enginebridge/webviewadapter.h"

namespace {

// How long a view waits for the capture of its page: the engine's DevTools endpoint,
// the connection's retries and the profile's probe all fit in it.
constexpr int AttachmentBoundMs = 30000;

} // namespace

#include <QTimer>

void Quillon::initBrowser(QVariant view, QVariant window, bool isSplit)
{
    m_webProfiles->attach(view, window, isSplit);
    QList<QPointer<QQuickWebEngineView>> &views = m_sideViews[isSplit ? 1 : 0];
    views.removeAll(nullptr);
    if (QQuickWebEngineView *webView = webViewOf(view); webView && !views.contains(webView))
        views.append(webView);
}

void Quillon::loadWhenObserved(QVariant view, QString url)
{
    QQuickWebEngineView *webView = webViewOf(view);
    if (!webView)
        return;
    auto *wait =
        new ViewAttachmentWait(webView, m_services.interceptor(), AttachmentBoundMs, webView);
    const QPointer<QQuickWebEngineView> target(webView);
    connect(wait, &ViewAttachmentWait::attached, this, [this, target, wait, url] {
        wait->deleteLater();
        if (!target)
            return;
        logBrowserStartup(variantOf(target), QStringLiteral("view-attached"), url);
        target->setUrl(QUrl(url));
    });
    connect(wait, &ViewAttachmentWait::failed, this,
            [this, target, wait, url](const QString &reason) {
                wait->deleteLater();
                qCWarning(lcController).noquote()
                    << "A view loads nothing: its page is not observed:" << reason;
                const QString message =
                    tr("Page not loaded: its traffic could not be captured (%1)").arg(reason);
                recordEvent(new Event(Enums::EventType::System, message, url, QString(),
                                      QString(), QString(), QString(), QString(),
                                      Enums::EvidenceType::Unknown));
                // The investigator sees why the page stays empty.
                if (target)
                    emit pageLoadRefused(variantOf(target), message);
            });
    wait->start();
}

void Quillon::navigationChanged(QString url, bool isSplit, QString pt, bool user)
{
    recordPageEvent(user ? Enums::EventType::User : Enums::EventType::Browser,
                    user ? tr("User navigated to page") : tr("Browser Navigation Requested"), url,
                    isSplit, pt);
}

void Quillon::loadSucceeded(QString url, bool isSplit, QString pt)
{
    loadSucceeded(url, isSplit, pt, variantOf(sideViewShowing(isSplit, QUrl(url))));
}

void Quillon::loadSucceeded(QString url, bool isSplit, QString pt, QVariant view)
{
    recordPageEvent(Enums::EventType::Browser, tr("Page load succeeded"), url, isSplit, pt);
    // Once the view's own load handlers are done: taking the source waits for it.
    const QPointer<QQuickWebEngineView> loaded(webViewOf(view));
    QTimer::singleShot(0, this, [this, loaded] { takeBackgroundSource(loaded); });
}

void Quillon::recordPageEvent(Enums::EventType type, const QString &description,
                              const QString &url, bool isSplit, const QString &title)
{
    const QString agent = isSplit ? m_services.configuration()->lastSplitAgent()
                                  : m_services.configuration()->lastDefaultAgent();
    recordEvent(new Event(type, description, url, QString(), agent, QString(), title, QString(),
                          Enums::EvidenceType::Unknown),
                true);
}
