/*
 * Fetches a profile's cookies with a single DevTools request sent through a temporary page. The
 * object owns itself: getAllCookies creates it, openHelperPage makes and registers the page,
 * requestCookies sends the command once a session id is known, and finish reports and schedules
 * deletion. The time-out, the profile's destruction, a failed step and the reply all end in
 * finish, where the first to arrive wins.
 */
#include "enginebridge/cookiesnapshot.h"

#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/observedprofile.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

const QUrl blankPage(QStringLiteral("about:blank"));

} // namespace

void CookieSnapshot::getAllCookies(QObject *profile, const Callback &callback, int timeoutMs)
{
    auto *snapshot = new CookieSnapshot(profile, callback, timeoutMs);
    // Deferring to the event loop keeps even an immediate failure from calling back inside
    // getAllCookies.
    QTimer::singleShot(0, snapshot, &CookieSnapshot::openHelperPage);
}

CookieSnapshot::CookieSnapshot(QObject *profile, const Callback &callback, int timeoutMs)
    : m_profile(profile)
    , m_callback(callback)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish({}, false); });
    m_timer.start(timeoutMs);
}

CookieSnapshot::~CookieSnapshot()
{
    // The page goes before the QML engine that made it.
    delete m_page;
}

void CookieSnapshot::openHelperPage()
{
    if (!m_profile || DevToolsClient::instance()->isGivenUp()) {
        finish({}, false);
        return;
    }
    connect(m_profile, &QObject::destroyed, this, [this] { finish({}, false); });
    ObservedProfile::ensureRegistered(m_profile);
    auto *registry = DevToolsSessionRegistry::instance();
    connect(registry, &DevToolsSessionRegistry::viewSessionKnown, this,
            [this](QObject *view, const QString &sessionId) {
                if (view == m_page)
                    requestCookies(sessionId);
            });
    if (auto *profile = qobject_cast<QWebEngineProfile *>(m_profile))
        m_page = new QWebEnginePage(profile);
    else
        m_page = makeQuickView();
    if (!m_page) {
        finish({}, false);
        return;
    }
    registry->registerView(m_page, m_profile);
    if (auto *page = qobject_cast<QWebEnginePage *>(m_page))
        page->load(blankPage);
    else
        m_page->setProperty("url", blankPage);
    // The session may be known already, in which case waiting for the signal alone could last
    // until the time-out. m_requested keeps the two routes from sending twice.
    const QString sessionId = registry->sessionForView(m_page);
    if (!sessionId.isEmpty())
        requestCookies(sessionId);
}

QObject *CookieSnapshot::makeQuickView()
{
    m_qmlEngine = new QQmlEngine(this);
    QQmlComponent component(m_qmlEngine);
    component.setData("import QtWebEngine\nWebEngineView {}\n", QUrl());
    // Creation is split in two so that the profile is set before completeCreate; otherwise the
    // view would complete with the default profile.
    QObject *view = component.beginCreate(m_qmlEngine->rootContext());
    if (!view)
        return nullptr;
    // The destructor deletes the view, so the QML engine's garbage collector must not.
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    QQmlProperty::write(view, QStringLiteral("profile"), QVariant::fromValue(m_profile.data()));
    component.completeCreate();
    return view;
}

void CookieSnapshot::requestCookies(const QString &sessionId)
{
    if (m_requested)
        return;
    m_requested = true;
    // The reply may come after a time-out has already deleted the snapshot.
    const QPointer<CookieSnapshot> alive(this);
    DevToolsClient::instance()->send(
        QStringLiteral("Network.getAllCookies"), {}, sessionId,
        [alive](const QJsonObject &result, const QString &error) {
            if (!alive)
                return;
            const QJsonValue list = result.value(QLatin1String("cookies"));
            // A missing list is a failure, but an empty array is not: it yields no cookies with
            // complete true.
            if (!error.isEmpty() || !list.isArray()) {
                alive->finish({}, false);
                return;
            }
            QList<EngineCookie> cookies;
            for (const QJsonValue &cookie : list.toArray())
                cookies.append(EngineCookie::fromDevTools(cookie.toObject()));
            alive->finish(cookies, true);
        });
}

void CookieSnapshot::finish(const QList<EngineCookie> &cookies, bool complete)
{
    if (!m_callback)
        return;
    // The member is emptied before the call, so a second finish, even one made from within the
    // callback, returns at once. Deletion is deferred because finish can run inside a handler of
    // this object's own timer.
    const Callback callback = std::move(m_callback);
    m_callback = nullptr;
    m_timer.stop();
    deleteLater();
    callback(cookies, complete);
}
