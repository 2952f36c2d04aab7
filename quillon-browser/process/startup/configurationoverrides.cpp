// The second stage of the configuration: the launcher's variables, or the
// settings document of an automated or hosted-workspace run.
#include "process/startup/configuration.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

const QString screenCaptureModeVariable = QStringLiteral("NORVA_SCREEN_CAPTURE_MODE");
const QString cookieConsentVariable = QStringLiteral("NORVA_COOKIE_CONSENT_ACTION");
const QString deepCookiesVariable = QStringLiteral("NORVA_DO_DEEP_COOKIES_COLLECTION");

enum class Logging { Value, NameOnly, Silent };

// Reads a variable that is present, logging it as the launcher's record.
bool readPresent(const QProcessEnvironment &environment, const QString &name, QString &value,
                 Logging logging = Logging::Value)
{
    if (!environment.contains(name))
        return false;
    value = environment.value(name);
    if (logging == Logging::Value)
        qDebug().noquote() << name << value;
    else if (logging == Logging::NameOnly)
        qDebug().noquote() << name;
    return true;
}

// Exactly "1" is on; a present variable with any other value is off.
void readFlag(const QProcessEnvironment &environment, const QString &name, bool &flag,
              Logging logging = Logging::Value)
{
    QString value;
    if (readPresent(environment, name, value, logging))
        flag = value == QLatin1String("1");
}

void readText(const QProcessEnvironment &environment, const QString &name, QString &text)
{
    readPresent(environment, name, text);
}

int decimalOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

int consentAction(int value)
{
    return value >= 0 && value <= 2 ? value : 0;
}

} // namespace

void Configuration::applyOverrides()
{
    const SystemVars *vars = SystemVars::GetInstance();
    automated = !m_environment.value(vars->automateEnv).isEmpty();
    if (automated) {
        automationFile = m_environment.value(vars->automateEnv);
        qDebug().noquote() << vars->automateEnv << automationFile;
    }
    if (automated) {
        applySettingsDocument(
            QJsonDocument::fromJson(FileSystemUtil::readFile(automationFile)).object());
    } else if (vars->cloudSession) {
        applySettingsDocument(SessionInfo::getKasmConfig());
    } else {
        applyEnvironment();
    }
}

void Configuration::applyEnvironment()
{
    const SystemVars *vars = SystemVars::GetInstance();
    QString value;
    if (readPresent(m_environment, vars->resolutionEnv, value, Logging::Silent)) {
        qDebug().noquote() << "Environament " + vars->resolutionEnv + " variable found " + value;
        isFullScreen = false;
        // "1280x1024x24"; a size that is missing or not positive keeps the
        // default, so that the window stays usable.
        const QStringList parts = value.split(QLatin1Char('x'));
        const int width = parts.size() >= 2 ? decimalOrZero(parts.at(0)) : 0;
        const int height = parts.size() >= 2 ? decimalOrZero(parts.at(1)) : 0;
        if (width > 0 && height > 0) {
            Width = width;
            Height = height;
        }
    }
    readText(m_environment, vars->contentLanguageEnv, contentLanguage);
    bool autoTest = isAutoTestEnabled;
    readFlag(m_environment, vars->doAutoTestEnv, autoTest);
    if (!isBatch)
        isAutoTestEnabled = autoTest;
    applyEnvironmentOptions();
    applyEnvironmentKinds();
    applyEnvironmentCaptures();
}

void Configuration::applyEnvironmentOptions()
{
    const SystemVars *vars = SystemVars::GetInstance();
    readFlag(m_environment, vars->doOnlineReportEnv, saveEachEvidenceReportOnline);
    readFlag(m_environment, vars->torEnabledEnv, torEnabled);
    readFlag(m_environment, vars->doWhoisEnv, fetchWhois);
    readFlag(m_environment, vars->doVideoEnv, isVideoEnabled);
    readFlag(m_environment, vars->doNetworkEnv, networkTraffic);
    QString value;
    // Outside input: a screen that is not a number or is negative is the first.
    if (readPresent(m_environment, vars->screenEnv, value))
        screenIndex = qMax(0, decimalOrZero(value));
}

void Configuration::applyEnvironmentKinds()
{
    const SystemVars *vars = SystemVars::GetInstance();
    isScreenCapture = m_environment.contains(screenCaptureModeVariable);
    if (readPresent(m_environment, vars->mobileEnv, mobileDevice))
        isMobile = true;
    if (readPresent(m_environment, vars->mailServerEnv, mailServer))
        isMail = true;
    QString port;
    if (readPresent(m_environment, vars->mailPortEnv, port))
        mailPort = decimalOrZero(port);
    readText(m_environment, vars->mailTypeEnv, mailType);
    readPresent(m_mailSecrets, vars->mailPasswordEnv, mailPassword, Logging::NameOnly);
    readText(m_environment, vars->mailUserEnv, mailUser);
}

void Configuration::applyEnvironmentCaptures()
{
    const SystemVars *vars = SystemVars::GetInstance();
    readFlag(m_environment, vars->doSysInfoEnv, saveSysInfo);
    readFlag(m_environment, vars->doCertificatesEnv, certificatesCollectionEnabled);
    readFlag(m_environment, vars->doRrEnv, deepCollection);
    readFlag(m_environment, vars->doApplicationNetworkHarEnv, applicationNetworkHar);
    readFlag(m_environment, vars->doRealtimeEvidenceTimestampEnv, realtimeEvidenceTimestamp);
    readFlag(m_environment, vars->doChromiumNetLogEnv, chromiumNetLog, Logging::Silent);
    QString value;
    if (readPresent(m_environment, cookieConsentVariable, value, Logging::Silent))
        cookieConsentAction = consentAction(decimalOrZero(value));
    readFlag(m_environment, deepCookiesVariable, deepCookiesCollectionEnabled);
    readFlag(m_environment, vars->doSendReportByMailEnv, sendReportByMail);
}

void Configuration::applySettingsDocument(const QJsonObject &settings)
{
    const SystemVars *vars = SystemVars::GetInstance();
    if (m_environment.value(vars->isReviewEnv) != QLatin1String("1"))
        m_ask4Comment = settings.value(QLatin1String("ask4comment")).toBool(m_ask4Comment);
    saveEachEvidenceReportOnline =
        settings.value(QLatin1String("saveEachEvidenceReportOnline")).toBool(false);
    isVideoEnabled = settings.value(QLatin1String("videoRecording")).toBool(false);
    networkTraffic = settings.value(QLatin1String("networkTraffic")).toBool(false);
    m_defaultAgent = settings.value(QLatin1String("browserUserAgent")).toString();
    m_splitAgent = m_defaultAgent;
    SystemVars::GetInstance()->setLocale(settings.value(QLatin1String("language")).toString());
    if (!automated) {
        audioDevice = settings.value(QLatin1String("audio_device")).toString();
        maxAcquisitionTimeMinutes =
            settings.value(QLatin1String("max_acquisition_time_minutes")).toInt(0);
    }
    dumpImages = settings.value(QLatin1String("dumpImages")).toBool(false);
    isBatch = settings.value(QLatin1String("autoAcquisition")).toBool(false);
    if (isBatch) {
        InitialPage = settings.value(QLatin1String("autoAcquisitionURL")).toString();
        isAutoTestEnabled = true;
        autoTestUrls = {InitialPage};
    } else {
        isAutoTestEnabled = settings.value(QLatin1String("automaticTests")).toBool(false);
    }
    fetchWhois = settings.value(QLatin1String("fetch_whois")).toBool(false);
    deepCollection = settings.value(QLatin1String("deep_collection")).toBool(false);
    applySettingsCaptures(settings);
    contentLanguage = settings.value(QLatin1String("content_language")).toString();
}

// Three capture switches of the document yield to the launcher's variables.
void Configuration::applySettingsCaptures(const QJsonObject &settings)
{
    const SystemVars *vars = SystemVars::GetInstance();
    applicationNetworkHar = settings.value(QLatin1String("applicationNetworkHar")).toBool(false);
    readFlag(m_environment, vars->doApplicationNetworkHarEnv, applicationNetworkHar);
    chromiumNetLog = settings.value(QLatin1String("chromiumNetLog")).toBool(false);
    readFlag(m_environment, vars->doChromiumNetLogEnv, chromiumNetLog, Logging::Silent);
    realtimeEvidenceTimestamp =
        settings.value(QLatin1String("realtimeEvidenceTimestamp")).toBool(true);
    readFlag(m_environment, vars->doRealtimeEvidenceTimestampEnv, realtimeEvidenceTimestamp);
    deepCookiesCollectionEnabled =
        settings.value(QLatin1String("deep_cookies_collection")).toBool(false);
    cookieConsentAction =
        consentAction(settings.value(QLatin1String("cookie_consent_action")).toInt(0));
    saveSysInfo = settings.value(QLatin1String("save_sysinfo")).toBool(false);
    certificatesCollectionEnabled =
        settings.value(QLatin1String("save_certificates")).toBool(false);
}
