#include "controller/quillon.h"

#include "controller/useragentpolicybuilder.h"
#include "controller/viewstartupdiagnostics.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "process/startup/configuration.h"
#include "traffic/timelines/cookietimelinerecorder.h"
#include "traffic/timelines/tlscertificatetimelinerecorder.h"

#include "capture/vevovovir.h"
#include "enginebridge/engineuseragentpolicy.h"
#include "enginebridge/frametree.h"
#include "enginebridge/isolatedproxy.h"
#include "enginebridge/memorydownloads.h"
#include "enginebridge/webviewadapter.h"
#include "video/cookieexporter.h"

#include "database/event.h"
#include "session/storage.h"

#include <QJsonObject>
#include <QNetworkProxy>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>
#include <QWebEngineLoadingInfo>

namespace {

// Downloads larger than this are never held in memory.
constexpr quint64 MemoryDownloadLimitBytes = 536870912;

const char SplitProfileProperty[] = "sablonetSplitProfile";
const char TlsConnectedProperty[] = "_sablonetTlsTimelineConnected";

QString sideName(bool isSplit)
{
    return isSplit ? QStringLiteral("split") : QStringLiteral("main");
}

// The engine keeps everything of a profile in one folder of the acquisition.
void keepProfileIn(QQuickWebEngineProfile *profile, const QString &folder)
{
    profile->setHttpCacheType(QQuickWebEngineProfile::DiskHttpCache);
    profile->setCachePath(folder);
    profile->setDownloadPath(folder);
    profile->setPersistentStoragePath(folder);
    profile->setOffTheRecord(false);
    profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::ForcePersistentCookies);
    profile->setHttpCacheMaximumSize(0);
}

QMap<QString, QString> webApplicationAgents(Vevovovir *engine)
{
    QMap<QString, QString> agents;
    if (!engine)
        return agents;
    const QStringList domains = engine->webApps();
    for (const QString &domain : domains)
        agents.insert(domain, engine->getWebAppUAByDomain(domain));
    return agents;
}

void applyUserAgentPolicy(QQuickWebEngineProfile *profile, int profileIndex,
                          WebUrlRequestInterceptor *interceptor, const UserAgentPolicy &policy)
{
    EngineUserAgentPolicy::setHttpUserAgentPolicy(profile, policy.userAgent,
                                                  policy.hostUserAgents);
    if (interceptor)
        interceptor->setUserAgentPolicy(profileIndex, policy);
}

// Downloads go to memory except the engine's own: the one it triggers during
// an autoscroll and the page saves of a capture.
void holdDownloadsInMemory(QQuickWebEngineProfile *profile, const QPointer<QObject> &controller,
                           const QPointer<Vevovovir> &engine)
{
    MemoryDownloads::setMemoryDownloadFilter(
        profile,
        [controller, engine](const QUrl &) {
            if (!controller || !engine)
                return true;
            if (engine->IsWaitingForDownload())
                return false;
            return engine->_mshtmlRequestType == Enums::MSHTMLRequestTypes::None;
        },
        MemoryDownloadLimitBytes);
}

} // namespace

void Quillon::initBrowser(QVariant view, QVariant window, bool isSplit)
{
    auto *webView = qobject_cast<QQuickWebEngineView *>(view.value<QObject *>());
    if (!webView)
        return;
    const QSharedPointer<ViewStartupDiagnostics> diagnostics = startupDiagnosticsFor(webView);
    diagnostics->profile = sideName(isSplit);
    QQuickWebEngineProfile *&profile = isSplit ? m_splitProfile : m_mainProfile;
    diagnostics->logStage(webView, QStringLiteral("profile-before"),
                          {{QStringLiteral("reusing_profile"), profile != nullptr}});
    if (!profile)
        profile = createProfile(view, window, isSplit);
    if (!profile)
        return;
    webView->setProfile(profile);
    // The frame tree from the start: one made later does not learn the shown
    // page's document until the next load, and the capture zoom preparation
    // refuses a page whose document it cannot name.
    FrameTree::forView(webView);
    if (m_tlsTimeline && !webView->property(TlsConnectedProperty).toBool()) {
        webView->setProperty(TlsConnectedProperty, true);
        watchTlsOf(webView, isSplit);
    }
    if (m_cookieConsent)
        m_cookieConsent->attachView(webView);
    diagnostics->logStage(webView, QStringLiteral("profile-ready"),
                          {{QStringLiteral("interceptor_configured"), m_interceptor != nullptr},
                           {QStringLiteral("cookie_timeline_present"), m_cookieTimeline != nullptr},
                           {QStringLiteral("tls_timeline_present"), m_tlsTimeline != nullptr}});
}

QQuickWebEngineProfile *Quillon::createProfile(const QVariant &view, const QVariant &item,
                                               const bool &isSplit)
{
    Q_UNUSED(view);
    const QString suffix = isSplit ? QStringLiteral("-split") : QString();
    auto *profile = new QQuickWebEngineProfile(this);
    profile->setStorageName(QStringLiteral("norva") + suffix);
    if (m_configuration->i2pEnabled
        && !IsolatedProxy::setIsolatedProxy(profile, QNetworkProxy::applicationProxy())) {
        qCritical() << "Refusing to open a browser profile without I2P isolation.";
        delete profile;
        return nullptr;
    }
    keepProfileIn(profile, m_storage->BrowserProfileDirecotry() + suffix);
    installUserAgentRefresher(profile, isSplit);
    if (m_interceptor)
        m_interceptor->installOn(profile, QStringLiteral("norva") + suffix);
    if (!isSplit) {
        m_cookieExporter = new CookieExporter(profile->persistentStoragePath(), this);
        m_cookieExporter->attachCookieStore(profile->cookieStore());
    }
    if (m_cookieTimeline && !m_cookieTimeline->attachProfile(profile, sideName(isSplit)))
        qWarning() << "Cookie timeline profile attachment failed:" << m_cookieTimeline->lastError();
    profile->setProperty(SplitProfileProperty, isSplit);
    if (m_configuration->secureDownload)
        holdDownloadsInMemory(profile, this, m_forensics);
    // The item that holds the browsers becomes the capture item of a download's evidence.
    const QPointer<QQuickItem> captureItem(qobject_cast<QQuickItem *>(item.value<QObject *>()));
    connect(profile, &QQuickWebEngineProfile::downloadRequested, this,
            [this, isSplit, profile, captureItem](QQuickWebEngineDownloadRequest *request) {
                routeDownloadRequest(request, isSplit, profile, captureItem);
            });
    return profile;
}

// The profile's agents follow the side's configured agent for the life of the
// profile; the engine's inputs are taken once, now.
void Quillon::installUserAgentRefresher(QQuickWebEngineProfile *profile, bool isSplit)
{
    const UserAgentPolicyBuilder builder(
        QQuickWebEngineProfile::defaultProfile()->httpUserAgent(),
        m_forensics ? m_forensics->fullUserAgentDomains() : QStringList(),
        webApplicationAgents(m_forensics));
    const QPointer<WebUrlRequestInterceptor> interceptor(m_interceptor);
    Configuration *configuration = m_configuration.data();
    const auto refresh = [profile, isSplit, interceptor, configuration, builder] {
        const QString agent = isSplit ? configuration->splitAgent() : configuration->defaultAgent();
        applyUserAgentPolicy(profile, isSplit ? 1 : 0, interceptor, builder.build(agent));
    };
    refresh();
    connect(configuration,
            isSplit ? &Configuration::splitAgentChanged : &Configuration::defaultAgentChanged,
            profile, refresh);
}

void Quillon::navigationChanged(QString url, bool isSplit, QString pt, bool user)
{
    recordPageEvent(user ? Enums::EventType::User : Enums::EventType::Browser,
                    user ? tr("User navigated to page") : tr("Browser Navigation Requested"), url,
                    isSplit, pt);
}

void Quillon::loadSucceeded(QString url, bool isSplit, QString pt)
{
    recordPageEvent(Enums::EventType::Browser, tr("Page load succeeded"), url, isSplit, pt);
}

void Quillon::recordPageEvent(Enums::EventType type, const QString &description,
                              const QString &url, bool isSplit, const QString &title)
{
    const QString agent =
        isSplit ? m_configuration->lastSplitAgent() : m_configuration->lastDefaultAgent();
    recordEvent(new Event(type, description, url, QString(), agent, QString(), title, QString(),
                          Enums::EvidenceType::Unknown),
                true);
}
