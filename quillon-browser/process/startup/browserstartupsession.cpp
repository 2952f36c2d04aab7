// The start-up's first steps: folders and log, settings, session and the
// checks that may end it before the engine exists.
#include "process/startup/browserstartup.h"

#include "process/startup/browserlog.h"
#include "process/startup/configuration.h"
#include "process/startup/startupattempt.h"
#include "process/startup/startuplog.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// The domain names a folder in the user's home: a host name, nothing that
// could lead elsewhere.
bool isDomainName(const QString &domain)
{
    static const QRegularExpression hostName(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*"
                       "[A-Za-z0-9])?)*$"));
    return domain.size() <= 253 && hostName.match(domain).hasMatch();
}

} // namespace

BrowserStartup::Stop BrowserStartup::openLog()
{
    if (!isDomainName(m_domain)) {
        qCritical().noquote() << "Invalid domain name in" << SystemVars::GetInstance()->domainNameEnv;
        return ExitFailure;
    }
    FileSystemUtil::UserDataDir = QDir::homePath();
    FileSystemUtil::AppDataDir = QDir::homePath() + QDir::separator() + m_domain;
    QCoreApplication::setOrganizationName(QStringLiteral("NORVA"));
    const QString logFolder = FileSystemUtil::AppDataDir + QDir::separator() + QStringLiteral("log");
    if (BrowserLog::open(logFolder))
        BrowserLog::install();
    else
        qWarning().noquote() << "Cannot open the browser log in" << logFolder;
    qCInfo(lcStartup).noquote()
        << QStringLiteral("Application startup: role=%1 version=%2 releaseDate=%3 qtVersion=%4")
               .arg(QString::fromLatin1(Role), QString::fromLatin1(Version),
                    QString::fromLatin1(ReleaseDate), QString::fromLatin1(qVersion()));
    qCInfo(lcStartup) << "Review media backend requested: ffmpeg; original-file playback";
    return std::nullopt;
}

void BrowserStartup::readSettings()
{
    m_config.reset(new Configuration());
    // The copy taken before the configuration removed the passwords keeps none.
    m_environment.remove(QString::fromLatin1(Configuration::SecureDownloadPasswordVariable));
    for (const QString &name : m_config->mailSecrets().keys())
        m_environment.remove(name);
    BrowserLog::setLoggingEnabled(m_config->logEnabled);
    m_session.reset(new SessionInfo(SessionInfo::versionText(QString::fromLatin1(Version)),
                                    QString::fromLatin1(ReleaseDate)));
    qDebug() << "IsKasm" << SystemVars::GetInstance()->cloudSession;
    m_session->readFromSession();
    m_review = m_session->isAcquisitionReview();
    m_config->i2pEnabled = m_environment.value(QStringLiteral("SABLONET_I2P")) == QLatin1String("1");
}

BrowserStartup::Stop BrowserStartup::checkI2pAllowed() const
{
    if (!m_config->i2pEnabled)
        return std::nullopt;
    if (m_review || !m_config->isWeb() || m_config->torEnabled || m_config->automated
        || SystemVars::GetInstance()->cloudSession) {
        qCritical() << "I2P is only available for a desktop web acquisition.";
        return ExitFailure;
    }
    return std::nullopt;
}

// A review checks no route: it takes the handed document, else fetches its own.
void BrowserStartup::loadReviewDocument()
{
    if (!m_handed.handed) {
        SystemVars::GetInstance()->Load(m_domain, Enums::AppTypes::Sablonet, false);
        return;
    }
    const QString error = m_handed.error.isEmpty()
                              ? StartupAttempt::adoptConfiguration(m_handed.document, m_domain,
                                                                   Enums::AppTypes::Sablonet)
                              : m_handed.error;
    if (!error.isEmpty())
        qCWarning(lcStartup).noquote() << "Review without the startup configuration:" << error;
}

// A missing config.json is a failed start-up, not a finished run: the case
// manager reads exit code 0 as the latter.
BrowserStartup::Stop BrowserStartup::readConfigDocument()
{
    QFile file(m_config->configFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical() << "Error config.json not found.";
        return ExitFailure;
    }
    m_configDocument = QJsonDocument::fromJson(file.readAll()).object();
    m_netLog = m_config->chromiumNetLog && !m_review;
    return std::nullopt;
}
