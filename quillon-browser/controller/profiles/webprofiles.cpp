/*
 * Creates and configures the main and split browser profiles and gives each view the one of its
 * side. createTimelines runs first, because a profile is attached to the cookie timeline only
 * while it is being created. attach then makes the side's profile on demand, sets it on the view
 * and starts the TLS watch. From there the work is driven by signals: agent changes rebuild the
 * user-agent policy, download requests go to the context, and finished loads become TLS
 * observations once the bridge's map matches them.
 */
#include "controller/profiles/webprofiles.h"

#include "controller/base/browserneighbours.h"
#include "controller/base/controllerlog.h"
#include "controller/profiles/tlsobservationbuilder.h"
#include "controller/profiles/useragentpolicybuilder.h"
#include "controller/profiles/webprofilescontext.h"
#include "controller/profiles/viewstartupdiagnostics.h"
#include "evidence/recorder/evidencecontroller.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "process/startup/configuration.h"
#include "traffic/timelines/cookietimeline.h"
#include "traffic/timelines/tlscertificatetimeline.h"

#include "capture/vevovovir.h"
#include "enginebridge/engineuseragentpolicy.h"
#include "enginebridge/frametree.h"
#include "enginebridge/isolatedproxy.h"
#include "enginebridge/loadtlsinfo.h"
#include "enginebridge/memorydownloads.h"
#include "enginebridge/webviewadapter.h"
#include "video/cookieexporter.h"

#include "session/storage.h"

#include <QNetworkProxy>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>
#include <QWebEngineLoadingInfo>

#include <memory>

namespace {

// Downloads larger than this are never held in memory.
constexpr quint64 MemoryDownloadLimitBytes = 536870912;

// Dynamic property names: the first marks a profile as split or main, the second marks a view
// whose TLS signals are already connected.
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
    // An off-the-record profile would keep cookies and cache in memory only, whatever paths are
    // set above.
    profile->setOffTheRecord(false);
    // Forces session cookies to disk too, which the engine would otherwise drop at exit.
    profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::ForcePersistentCookies);
    // 0 does not turn the cache off: it leaves the size to the engine.
    profile->setHttpCacheMaximumSize(0);
}

// Without an engine there are no web-application agents. An empty agent may enter the map here;
// the policy builder skips it.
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

// The engine and the interceptor must get the same policy, or the two would work from different
// agents. The interceptor tells the profiles apart by index: 0 is main, 1 is split.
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
    // The filter answers true for a download to be held in memory, up to 536870912 bytes (512
    // MiB). It can run after the controller or the engine has gone, hence the guarded pointers;
    // with either gone, a download counts as an ordinary one.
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

// The map describes this load when it was made from the load's own response.
bool describes(const QVariantMap &info, const QWebEngineLoadingInfo &load)
{
    // The bridge's map may still belong to the previous page, so the addresses are compared. The
    // empty test comes first because a missing url reads as an empty QUrl, which would equal the
    // address of a load without one.
    return !info.isEmpty() && QUrl(info.value(QStringLiteral("url")).toString()) == load.url();
}

} // namespace

// The session, context and neighbours are kept as references and must outlive this object.
WebProfiles::WebProfiles(EvidenceController &session, WebProfilesContext &context,
                         WebUrlRequestInterceptor *interceptor,
                         const BrowserNeighbours &neighbours)
    : m_session(session)
    , m_context(context)
    , m_interceptor(interceptor)
    , m_neighbours(neighbours)
{
}

// Null until a main view has been attached and its profile could be created.
QQuickWebEngineProfile *WebProfiles::mainProfile() const
{
    return m_mainProfile;
}

// Made together with the main profile, so it is null as long as that is; a split view alone does
// not create it.
CookieExporter *WebProfiles::cookieExporter() const
{
    return m_cookieExporter;
}

CookieTimeline *WebProfiles::cookieTimeline() const
{
    return m_cookieTimeline;
}

TlsCertificateTimeline *WebProfiles::tlsTimeline() const
{
    return m_tlsTimeline;
}

// A timeline stays null when its collection is switched off, and the rest of the class takes null
// as "do not record". A cookie timeline made after a profile would never be attached to that
// profile.
void WebProfiles::createTimelines()
{
    const Configuration &configuration = *m_session.configuration();
    const Storage &storage = *m_session.storage();
    QObject *parent = m_session.controllerObject();
    if (configuration.deepCookiesCollectionEnabled)
        m_cookieTimeline =
            m_neighbours.cookieTimeline(storage.AcquisitionCookiesDbFileOfRun(), parent, 2000);
    if (configuration.certificatesCollectionEnabled)
        m_tlsTimeline = m_neighbours.tlsCertificateTimeline(
            storage.AcquisitionCertificatesDbFileOfRun(), parent, 2000);
}

void WebProfiles::attach(const QVariant &view, const QVariant &window, bool isSplit)
{
    auto *webView = qobject_cast<QQuickWebEngineView *>(view.value<QObject *>());
    if (!webView)
        return;
    const QSharedPointer<ViewStartupDiagnostics> diagnostics =
        m_context.startupDiagnosticsFor(webView);
    diagnostics->profile = sideName(isSplit);
    // A reference to the side's member, so the assignment below stores the new profile for the
    // side's later views. After a failed creation the member stays null, and the next view of the
    // side tries again.
    QQuickWebEngineProfile *&profile = isSplit ? m_splitProfile : m_mainProfile;
    diagnostics->logStage(webView, QStringLiteral("profile-before"),
                          {{QStringLiteral("reusing_profile"), profile != nullptr}});
    if (!profile)
        profile = create(window, isSplit);
    // The view keeps the profile it had, and its trace ends at "profile-before" without a
    // "profile-ready" record.
    if (!profile)
        return;
    // Must come before watchTlsOf: the TLS helper takes the view's profile when it is made and
    // would otherwise be bound to the one being replaced.
    webView->setProfile(profile);
    // The frame tree from the start: one made later does not learn the shown
    // page's document until the next load, and the capture zoom preparation
    // refuses a page whose document it cannot name.
    FrameTree::forView(webView);
    // attach may run more than once for a view. A second set of connections would record each
    // finished load twice, so the mark is kept on the view itself.
    if (m_tlsTimeline && !webView->property(TlsConnectedProperty).toBool()) {
        webView->setProperty(TlsConnectedProperty, true);
        watchTlsOf(webView, isSplit);
    }
    if (CookieConsentController *consent = m_context.cookieConsent())
        consent->attachView(webView);
    // These fields tell that the recorders exist, not that they accepted the profile: a failed
    // cookie timeline attachment is only logged as a warning.
    diagnostics->logStage(
        webView, QStringLiteral("profile-ready"),
        {{QStringLiteral("interceptor_configured"), m_interceptor != nullptr},
         {QStringLiteral("cookie_timeline_present"), m_cookieTimeline != nullptr},
         {QStringLiteral("tls_timeline_present"), m_tlsTimeline != nullptr}});
}

QQuickWebEngineProfile *WebProfiles::create(const QVariant &item, bool isSplit)
{
    // The suffix goes into the storage name, the folder and the interceptor's name for the
    // profile, for example "norva" and "norva-split". Without it both sides would share cookies
    // and cache.
    const QString suffix = isSplit ? QStringLiteral("-split") : QString();
    QObject *controller = m_session.controllerObject();
    auto *profile = new QQuickWebEngineProfile(controller);
    profile->setStorageName(QStringLiteral("norva") + suffix);
    // Done before the profile gets its folder, interceptor or recorders, so on failure deleting it
    // is all the clean-up needed. The null return keeps attach from giving the view a profile
    // without isolation.
    if (m_session.configuration()->i2pEnabled
        && !IsolatedProxy::setIsolatedProxy(profile, QNetworkProxy::applicationProxy())) {
        qCCritical(lcController) << "Refusing to open a browser profile without I2P isolation.";
        delete profile;
        return nullptr;
    }
    keepProfileIn(profile, m_session.storage()->BrowserProfileDirecotry() + suffix);
    installUserAgentRefresher(profile, isSplit);
    if (m_interceptor)
        m_interceptor->installOn(profile, QStringLiteral("norva") + suffix);
    // Only the main profile has an exporter. It reads the persistent storage path, so it has to
    // come after keepProfileIn has set that path.
    if (!isSplit) {
        m_cookieExporter = new CookieExporter(profile->persistentStoragePath(), controller);
        m_cookieExporter->attachCookieStore(profile->cookieStore());
    }
    // A failed attachment costs the cookie record of this side, not the browsing: the profile is
    // still returned.
    if (m_cookieTimeline && !m_cookieTimeline->attachProfile(profile, sideName(isSplit)))
        qCWarning(lcController) << "Cookie timeline profile attachment failed:"
                                << m_cookieTimeline->lastError();
    profile->setProperty(SplitProfileProperty, isSplit);
    if (m_session.configuration()->secureDownload)
        holdDownloadsInMemory(profile, controller, m_session.vevovovir());
    // The item that holds the browsers becomes the capture item of a download's evidence.
    const QPointer<QQuickItem> captureItem(qobject_cast<QQuickItem *>(item.value<QObject *>()));
    // The lambda takes the context's address instead of this, so routing does not depend on the
    // WebProfiles object. The context itself must live as long as the controller, whose end breaks
    // the connection. The capture item is null in the call if the item was no QQuickItem or has
    // since been deleted.
    WebProfilesContext *context = &m_context;
    QObject::connect(
        profile, &QQuickWebEngineProfile::downloadRequested, controller,
        [context, isSplit, profile, captureItem](QQuickWebEngineDownloadRequest *request) {
            context->routeDownloadRequest(request, isSplit, profile, captureItem);
        });
    return profile;
}

// The profile's agents follow the side's configured agent for the life of the
// profile; the engine's inputs are taken once, now.
void WebProfiles::installUserAgentRefresher(QQuickWebEngineProfile *profile,
                                                     bool isSplit)
{
    // The builder is captured by value below, so the agents and domains read here stay fixed, and
    // only the configured agent is read anew on each refresh.
    Vevovovir *engine = m_session.vevovovir();
    const UserAgentPolicyBuilder builder(QQuickWebEngineProfile::defaultProfile()->httpUserAgent(),
                                         engine ? engine->fullUserAgentDomains() : QStringList(),
                                         webApplicationAgents(engine));
    const QPointer<WebUrlRequestInterceptor> interceptor(m_interceptor);
    Configuration *configuration = m_session.configuration().data();
    const auto refresh = [profile, isSplit, interceptor, configuration, builder] {
        const QString agent = isSplit ? configuration->splitAgent() : configuration->defaultAgent();
        applyUserAgentPolicy(profile, isSplit ? 1 : 0, interceptor, builder.build(agent));
    };
    // The signal reports changes only, so the first policy has to be applied by hand, before the
    // profile loads anything.
    refresh();
    // The profile is the connection's context and the configuration its sender, so the raw
    // pointers in the lambda are not used after either is destroyed.
    QObject::connect(configuration,
                     isSplit ? &Configuration::splitAgentChanged
                             : &Configuration::defaultAgentChanged,
                     profile, refresh);
}

void WebProfiles::watchTlsOf(QQuickWebEngineView *view, bool isSplit)
{
    LoadTlsInfo *tls = m_context.startupDiagnosticsFor(view)->loadTlsInfo(view);
    // The chain arrives shortly after the load may have ended: a finished load
    // whose facts are not in yet waits for them until the view's next load.
    auto pending = std::make_shared<QMetaObject::Connection>();
    // The connection handle is shared because both lambdas need it: the outer one drops an old
    // wait, and the inner one ends its own. m_connections is the context of both, so neither runs
    // once this object is destroyed.
    const QPointer<QQuickWebEngineView> target(view);
    QObject::connect(
        view, &QQuickWebEngineView::loadingChanged, &m_connections,
        [this, target, tls, isSplit, pending](const QWebEngineLoadingInfo &load) {
            // Any new load signal ends the wait for the earlier load; on the very first signal
            // there is nothing to disconnect, which does no harm. Say page A finishes while the
            // map still describes page B: A waits. If the map changes to A, A is recorded once; if
            // another load starts first, A goes unrecorded.
            QObject::disconnect(*pending);
            if (!target || load.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                return;
            if (describes(tls->tlsInfo(), load)) {
                observeTls(target, load, isSplit);
                return;
            }
            *pending = QObject::connect(tls, &LoadTlsInfo::tlsInfoChanged, &m_connections,
                                        [this, target, tls, isSplit, pending, load] {
                                            // The map can change for another address. The wait
                                            // then goes on rather than recording facts under the
                                            // wrong load.
                                            if (!target || !describes(tls->tlsInfo(), load))
                                                return;
                                            // Disconnected before recording, so further changes of
                                            // the map for the same load add no second observation.
                                            QObject::disconnect(*pending);
                                            observeTls(target, load, isSplit);
                                        });
        });
}

void WebProfiles::observeTls(QQuickWebEngineView *view,
                                      const QWebEngineLoadingInfo &load, bool isSplit)
{
    // Read again from the same helper the watch uses: the diagnostics make it once for each view.
    const QVariantMap info = m_context.startupDiagnosticsFor(view)->loadTlsInfo(view)->tlsInfo();
    if (!m_tlsTimeline || load.status() == QWebEngineLoadingInfo::LoadStartedStatus
        || info.isEmpty()) {
        return;
    }
    // The error code is filtered first: a page answered with 404 has 404 in errorCode, yet reaches
    // the observation as network error 0.
    const TlsCertificateObservation observation = TlsObservationBuilder::build(
        info,
        {load.url(), load.status(),
         TlsObservationBuilder::networkErrorCode(load.errorDomain(), load.errorCode()),
         load.isErrorPage()},
        isSplit);
    // A rejected observation is logged and dropped; nothing here tries it again.
    if (!m_tlsTimeline->recordObservation(observation))
        qCWarning(lcController) << "TLS certificate timeline observation rejected:"
                                << m_tlsTimeline->lastError();
}
