// Construction, attaching views and the end of the controller.
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include "capture/cookieconsent/consentscript.h"
#include "process/startup/startuplog.h"

#include "enginebridge/frametree.h"
#include "rulepackage/zipextraction.h"

#include <QtWebEngineQuick/private/qquickwebenginescriptcollection_p.h>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>
#include <QtWebEngineQuick/qquickwebengineprofile.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QUuid>
#include <QWebEngineScript>

namespace {

// Sets the controller up for a session, prepares each web view for it and takes everything down
// again. The constructor loads the rule package and builds the page script once, and all later
// attempts share that text. attachView plants a marker script whose console message, carrying
// m_readyToken, leads to the search for a loaded page. After shutdown neither attachView nor a new
// search has any effect, while the records of done and failed hosts are kept.
const QString FacebookDomain = QStringLiteral("facebook.com");
const QString TikTokDomain = QStringLiteral("tiktok.com");

bool isHostOf(const QString &host, const QString &domain)
{
    const QString lower = host.toLower();
    return lower == domain || lower.endsWith(QLatin1Char('.') + domain);
}

} // namespace

// Deletion is deferred because the last reference may be dropped inside the timer's own timeout
// handler. The pointer is null if the controller has already deleted the timer as its child.
CookieConsentController::Attempt::~Attempt()
{
    if (timer)
        timer->deleteLater();
}

CookieConsentController::CookieConsentController(int action, QObject *parent,
                                                 ConsentRulePackage::Locations directories,
                                                 int hostAttemptLimits)
    : QObject(parent),
      m_readyToken(newToken()),
      m_action(action == AcceptAll || action == RejectAll ? action : 0),
      m_hostAttemptLimitsEnabled(hostAttemptLimits == 1)
{
    if (m_action != 0)
        loadPackage(std::move(directories));
}

// No hostFinished while the controller is being destroyed.
CookieConsentController::~CookieConsentController()
{
    blockSignals(true);
    shutdown();
}

void CookieConsentController::loadPackage(ConsentRulePackage::Locations directories)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Only paths the caller left empty are filled in, relative to the program's own folder.
    if (directories.seedDirectory.isEmpty())
        directories.seedDirectory = QDir(programFolder).filePath(QStringLiteral("cookie-consent"));
    if (directories.sevenZipLibraryPath.isEmpty())
        directories.sevenZipLibraryPath = sevenZipLibraryPath(programFolder);
    const ConsentRulePackage::Result loaded = ConsentRulePackage::loadPreferred(directories);
    if (!loaded.message.isEmpty())
        qCWarning(lcStartup).noquote() << loaded.message;
    m_package = loaded.package;
    // m_consentScript then stays empty, and startHostSearch takes that as the sign to refuse each
    // host.
    if (!m_package)
        return;
    m_consentScript = ConsentScript::body(m_package->rules, m_package->overrides);
    qCInfo(lcStartup) << "Cookie consent: selected external package" << m_package->directory
                      << "version" << m_package->version << "SHA256" << m_package->sha256
                      << "upstream" << m_package->upstreamCommit << "rules"
                      << m_package->rules.size() << "action" << m_action
                      << "policy=direct-single-click; frozen for acquisition"
                      << "hostAttemptLimitsEnabled" << m_hostAttemptLimitsEnabled;
}

// 32 lower-case hexadecimal digits: tokens and keys stay plain identifiers.
QString CookieConsentController::newToken()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString CookieConsentController::userAgentOf(QQuickWebEngineView *view)
{
    QQuickWebEngineProfile *profile = view ? view->profile() : nullptr;
    return profile ? profile->httpUserAgent() : QString();
}

bool CookieConsentController::isFacebookHost(const QString &host)
{
    return isHostOf(host, FacebookDomain);
}

bool CookieConsentController::isTikTokHost(const QString &host)
{
    return isHostOf(host, TikTokDomain);
}

QString CookieConsentController::consentHostOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return QString();
    return url.host(QUrl::FullyDecoded).toLower();
}

void CookieConsentController::attachView(QObject *object)
{
    auto *view = qobject_cast<QQuickWebEngineView *>(object);
    if (m_action == 0 || m_shutDown || !view || m_attachedViews.contains(view))
        return;
    // Recorded before the script is inserted, so a repeated call cannot plant a second marker.
    m_attachedViews.insert(view);
    m_viewGenerations.insert(view, 0);
    QWebEngineScript ready;
    ready.setName(QStringLiteral("sablonet-cookie-consent-ready"));
    ready.setWorldId(ScriptWorld);
    ready.setInjectionPoint(QWebEngineScript::DocumentReady);
    // Limited to the main frame, so a loading subframe does not announce the page as ready.
    ready.setRunsOnSubFrames(false);
    ready.setSourceCode(QStringLiteral("console.info('ZKQ-CONSENT-READY:%1');").arg(m_readyToken));
    view->userScripts()->insert(ready);
    // The frame tree from the start, so that it sees frames of other sites
    // that attach before the first search.
    FrameTree::forView(view);
    connectView(view);
}

void CookieConsentController::shutdown()
{
    if (m_shutDown)
        return;
    // Set first, because finishing attempts emits hostFinished, and a receiver that reacts to it
    // must not be able to start another search.
    m_shutDown = true;
    const QList<QObject *> diagnosed = m_lateDiagnostics.keys();
    for (QObject *view : diagnosed)
        endLateDiagnostic(view, QStringLiteral("shutdown"));
    // Copied because finishAttempt removes each entry from m_attempts. These attempts end as
    // terminal failures, and their hostFinished signals still go out unless the destructor has
    // blocked them.
    const QList<AttemptPointer> active = m_attempts.values();
    for (const AttemptPointer &attempt : active)
        finishAttempt(attempt, false, QStringLiteral("acquisition-ended"), true);
    // Comes after the attempts have ended, since their cleanup scripts still need the frames. From
    // here on, the views and their frame trees no longer call into the controller.
    for (QObject *view : std::as_const(m_attachedViews)) {
        disconnect(view, nullptr, this, nullptr);
        disconnect(FrameTree::forView(view), nullptr, this, nullptr);
    }
    m_attachedViews.clear();
    m_uncommittedViews.clear();
    m_searchedHostsByView.clear();
    m_loadingViews.clear();
    m_viewGenerations.clear();
}
