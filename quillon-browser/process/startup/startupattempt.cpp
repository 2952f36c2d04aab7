#include "startupattempt.h"

#include "process/startup/handedstartupdocument.h"

#include "process/i2p/i2psession.h"

#include "enginebridge/isolatedproxy.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "foundation/util.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QQuickWebEngineProfile>
#include <QVariant>
#include <QWebEngineProfile>

StartupAttempt::StartupAttempt(QObject *window,
                               StartupEndpointCheck::Cancellation *cancellation,
                               const QString &domain, Enums::AppTypes appType,
                               I2pSession *i2pSession, const HandedStartupDocument *handed)
    : m_window(window)
    , m_cancellation(cancellation)
    , m_domain(domain)
    , m_appType(appType)
    , m_i2p(i2pSession)
    , m_handed(handed && handed->handed ? handed : nullptr)
{
}

StartupEndpointCheck::Result StartupAttempt::operator()() const
{
    using namespace StartupEndpointCheck;
    if (m_window)
        m_window->setProperty("errorMessage", QString());
    const bool i2p = !m_i2p.isNull();
    if (i2p && !startI2p()) {
        Result stopped;
        stopped.error = m_i2p->statusText;
        return stopped;
    }
    const QNetworkProxy route = i2p ? m_i2p->proxy() : QNetworkProxy::applicationProxy();
    const int timeoutMs = i2p ? I2pTotalTimeoutMs : TotalTimeoutMs;
    // Without a window nothing can cancel a request in flight.
    Cancellation *cancellation = m_window ? m_cancellation.data() : nullptr;
    Result result = m_handed ? checkHandedDocument(*m_handed, route, timeoutMs, i2p, cancellation)
                             : checkEndpoints(configurationUrl(m_domain), route, timeoutMs, i2p,
                                              cancellation);
    if (!result.succeeded() || isCancelled())
        return result;
    if (i2p)
        result.error = isolateI2pProfiles();
    if (result.error.isEmpty())
        result.error = adoptConfiguration(result.configuration, m_domain, m_appType);
    return result;
}

bool StartupAttempt::isCancelled() const
{
    return m_cancellation && m_cancellation->isCancelled();
}

bool StartupAttempt::startI2p() const
{
    if (!m_i2p->ready) {
        QEventLoop loop;
        if (m_cancellation)
            QObject::connect(m_cancellation.data(),
                             &StartupEndpointCheck::Cancellation::cancelled, &loop,
                             &QEventLoop::quit);
        I2pSession *session = m_i2p.data();
        QObject::connect(session, &I2pSession::changed, &loop, [session, &loop] {
            if (session->ready || session->failed)
                loop.quit();
        });
        session->start();
        if (!isCancelled() && !session->ready && !session->failed)
            loop.exec();
    }
    return !isCancelled() && m_i2p->ready;
}

QString StartupAttempt::isolateI2pProfiles() const
{
    if (!m_i2p->ready)
        return m_i2p->statusText;
    const QNetworkProxy gate = m_i2p->proxy();
    if (IsolatedProxy::setIsolatedProxy(QWebEngineProfile::defaultProfile(), gate)
        && IsolatedProxy::setIsolatedProxy(QQuickWebEngineProfile::defaultProfile(), gate))
        return {};
    return QCoreApplication::translate("Browser", "Cannot isolate the I2P browser profile.");
}

QString StartupAttempt::adoptConfiguration(const QJsonDocument &document, const QString &domain,
                                           Enums::AppTypes appType)
{
    QDir().mkpath(FileSystemUtil::UserDataDir);
    const QString path =
        QDir(FileSystemUtil::UserDataDir).filePath(FileSystemUtil::DomainInfoFileName);
    if (!Util::saveJson(path, document))
        return QCoreApplication::translate("Browser",
                                           "Unable to save the Sablonet startup configuration.");
    SystemVars *vars = SystemVars::GetInstance();
    // Load appends the document's IP services: a retry must not grow the list.
    vars->ipServices.clear();
    if (!vars->Load(domain, appType, true))
        return vars->lastError;
    return {};
}
