/*
 * Runs the I2P start-up check as a chain in which a failed step stops the later ones: wait for the
 * router, check the endpoints through its proxy, isolate both profiles, adopt the configuration.
 * The outcome travels in result.error, where an empty text means go on. The session, window and
 * cancellation are watched through QPointers, not owned.
 */
#include "startup/i2pstartupattempt.h"

#include "startup/startupattempt.h"

#include "i2p/i2psession.h"

#include "enginebridge/isolatedproxy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QQuickWebEngineProfile>
#include <QVariant>
#include <QWebEngineProfile>

I2pStartupAttempt::I2pStartupAttempt(I2pSession *session, QObject *window,
                                     StartupEndpointCheck::Cancellation *cancellation,
                                     const QString &domain, Enums::AppTypes appType)
    : m_session(session),
      m_window(window),
      m_cancellation(cancellation),
      m_domain(domain),
      m_appType(appType)
{
}

StartupEndpointCheck::Result I2pStartupAttempt::operator()() const
{
    StartupEndpointCheck::Result result;
    if (m_window)
        m_window->setProperty("errorMessage", QString());
    waitForRouter();
    // The wait also ends on failure or cancellation, so readiness is tested again; the session's
    // status text then becomes the error.
    if (isCancelled() || !m_session || !m_session->ready) {
        result.error = m_session ? m_session->statusText : QString();
        return result;
    }
    result = StartupEndpointCheck::checkEndpoints(
        StartupEndpointCheck::configurationUrl(m_domain), m_session->proxy(),
        StartupEndpointCheck::I2pTotalTimeoutMs, true, m_window ? m_cancellation.data() : nullptr);
    if (!result.succeeded() || isCancelled())
        return result;
    // The router can stop being ready while the check runs, so its state is read again before the
    // profiles are bound to its proxy.
    if (!m_session->ready)
        result.error = m_session->statusText;
    else
        result.error = isolateProfiles();
    if (result.error.isEmpty())
        result.error = StartupAttempt::adoptConfiguration(result.configuration, m_domain, m_appType);
    return result;
}

bool I2pStartupAttempt::isCancelled() const
{
    return m_cancellation && m_cancellation->isCancelled();
}

void I2pStartupAttempt::waitForRouter() const
{
    // A cancelled start-up launches no router.
    if (!m_session || m_session->ready || isCancelled())
        return;
    QEventLoop loop;
    if (m_cancellation)
        QObject::connect(m_cancellation, &StartupEndpointCheck::Cancellation::cancelled, &loop,
                         &QEventLoop::quit);
    QObject::connect(m_session, &I2pSession::changed, &loop, [this, &loop] {
        if (m_session->ready || m_session->failed)
            loop.quit();
    });
    m_session->start();
    // start() may settle the state at once. A quit() sent before exec() has no effect on it, so
    // entering the loop then could wait for a signal that has already passed.
    if (!isCancelled() && !m_session->ready && !m_session->failed)
        loop.exec();
}

QString I2pStartupAttempt::isolateProfiles() const
{
    const QNetworkProxy gate = m_session->proxy();
    // The second profile is tried only once the first has accepted the proxy.
    if (IsolatedProxy::setIsolatedProxy(QWebEngineProfile::defaultProfile(), gate)
        && IsolatedProxy::setIsolatedProxy(QQuickWebEngineProfile::defaultProfile(), gate))
        return {};
    return QCoreApplication::translate("StartupEndpointCheck",
                                       "Cannot isolate the I2P browser profile.");
}
