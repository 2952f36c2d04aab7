/*
 * Checks the configuration endpoint through the application proxy, then saves the received
 * document and loads SystemVars from it. The last part is static because the I2P attempt ends with
 * it too. Errors come back as text, empty meaning success.
 */
#include "startupattempt.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "foundation/util.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariant>

StartupAttempt::StartupAttempt(QObject *window,
                               StartupEndpointCheck::Cancellation *cancellation,
                               const QString &domain, Enums::AppTypes appType)
    : m_window(window), m_cancellation(cancellation), m_domain(domain), m_appType(appType)
{
}

StartupEndpointCheck::Result StartupAttempt::operator()() const
{
    // Clears the message of an earlier run before a new one starts.
    if (m_window)
        m_window->setProperty("errorMessage", QString());
    // Without a window nothing can cancel a request in flight.
    StartupEndpointCheck::Result result = StartupEndpointCheck::checkEndpoints(
        StartupEndpointCheck::configurationUrl(m_domain), QNetworkProxy::applicationProxy(),
        StartupEndpointCheck::TotalTimeoutMs, false,
        m_window ? m_cancellation.data() : nullptr);
    // A cancellation can arrive when the answer is already there; the result is then returned as
    // it stands, with nothing saved or loaded.
    const bool cancelled = m_cancellation && m_cancellation->isCancelled();
    if (result.succeeded() && !cancelled)
        result.error = adoptConfiguration(result.configuration, m_domain, m_appType);
    return result;
}

QString StartupAttempt::adoptConfiguration(const QJsonDocument &document, const QString &domain,
                                           Enums::AppTypes appType)
{
    QDir().mkpath(FileSystemUtil::UserDataDir);
    const QString path =
        QDir(FileSystemUtil::UserDataDir).filePath(FileSystemUtil::DomainInfoFileName);
    // Saving comes first because Load works from the local copy; when it fails, SystemVars is left
    // as it was.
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
