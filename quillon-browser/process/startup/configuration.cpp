#include "process/startup/configuration.h"
#include "process/startup/environmentsecret.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "foundation/timestamp.h"
#include "foundation/util.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const char SecureDownloadVariable[] = "NORVA_SECURE_DOWNLOAD";

ReportCustomization readCustomization(const QJsonObject &object)
{
    ReportCustomization customization;
    customization.enabled = object.value(QLatin1String("enabled")).toBool(false);
    customization.logo = object.value(QLatin1String("logo")).toString();
    customization.title = object.value(QLatin1String("title")).toString();
    customization.subtitle = object.value(QLatin1String("subtitle")).toString();
    return customization;
}

// The whole file as a JSON object; empty when it does not parse. False when
// the file cannot be opened.
bool readJsonObject(const QString &path, QJsonObject &object)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    object = QJsonDocument::fromJson(file.readAll()).object();
    return true;
}

} // namespace

Configuration::Configuration(QObject *parent)
    : QObject(parent)
{
    readSecureDownload();
    readMailSecrets();
    m_environment = QProcessEnvironment::systemEnvironment();
    readBatch();
    locateConfigFile();
    if (!readConfigFile())
        return;
    applyOverrides();
}

bool Configuration::ask4Comment() const { return m_ask4Comment; }
const QProcessEnvironment &Configuration::mailSecrets() const { return m_mailSecrets; }
QString Configuration::defaultAgent() const { return m_defaultAgent; }
QString Configuration::splitAgent() const { return m_splitAgent; }
QString Configuration::lastDefaultAgent() const { return m_lastDefaultAgent; }
QString Configuration::lastSplitAgent() const { return m_lastSplitAgent; }

bool Configuration::isWeb() const
{
    return !isMobile && !isMail && !isScreenCapture;
}

void Configuration::setAsk4Comment(bool value)
{
    if (value == m_ask4Comment)
        return;
    m_ask4Comment = value;
    saveAsk4Comment();
    emit ask4CommentChanged();
}

void Configuration::setDefaultAgent(const QString &agent)
{
    if (agent == m_defaultAgent)
        return;
    m_defaultAgent = agent;
    emit defaultAgentChanged();
}

void Configuration::setSplitAgent(const QString &agent)
{
    if (agent == m_splitAgent)
        return;
    m_splitAgent = agent;
    emit splitAgentChanged();
}

void Configuration::setLastDefaultAgent(const QString &agent)
{
    if (agent == m_lastDefaultAgent)
        return;
    m_lastDefaultAgent = agent;
    emit lastDefaultAgentChanged();
}

void Configuration::setLastSplitAgent(const QString &agent)
{
    if (agent == m_lastSplitAgent)
        return;
    m_lastSplitAgent = agent;
    emit lastSplitAgentChanged();
}

QString Configuration::formatDisplayTime(const QDateTime &time) const
{
    return TimeStamp::ForGUIClock(time);
}

// Read once; the password leaves the process's environment whatever the
// switch says, so that no child started later inherits it and no other
// process reads it in this one's initial environment.
void Configuration::readSecureDownload()
{
    secureDownload = qEnvironmentVariable(SecureDownloadVariable) == QLatin1String("1");
    if (secureDownload)
        secureDownloadPassword = qEnvironmentVariable(SecureDownloadPasswordVariable);
    if (!removeSecretVariable(SecureDownloadPasswordVariable))
        qWarning() << "The initial environment block could not be cleared of the secure"
                      " download password";
}

// Read once, like the secure download password: no child and no reader of
// this process's initial environment sees the mail password.
void Configuration::readMailSecrets()
{
    const QByteArray names[] = {
        QByteArray(MailPasswordOverrideVariable),
        SystemVars::GetInstance()->mailPasswordEnv.toLocal8Bit()};
    for (const QByteArray &name : names) {
        if (name.isEmpty())
            continue;
        if (qEnvironmentVariableIsSet(name.constData()))
            m_mailSecrets.insert(QString::fromLocal8Bit(name),
                                 qEnvironmentVariable(name.constData()));
        if (!removeSecretVariable(name.constData()))
            qWarning().noquote() << "The initial environment block could not be cleared of"
                                 << QString::fromLocal8Bit(name);
    }
}

void Configuration::readBatch()
{
    const SystemVars *vars = SystemVars::GetInstance();
    const QString batchUrl = m_environment.value(vars->batchUrlEnv);
    if (!batchUrl.isEmpty()) {
        isBatch = true;
        InitialPage = batchUrl;
    }
    dumpImages = m_environment.value(vars->dumpImagesEnv, QStringLiteral("0")) == QLatin1String("1");
    dumpVideo = m_environment.value(vars->dumpVideoEnv, QStringLiteral("0")) == QLatin1String("1");
    screenIndex = 0;
    Width = 1000;
    Height = 800;
}

// The case manager starts the browser in a folder that holds the seed copy.
void Configuration::locateConfigFile()
{
    // Without its data folder the session has no settings file: a path made
    // from the empty name would name a folder at the file system's root.
    if (FileSystemUtil::AppDataDir.isEmpty()) {
        configDir.clear();
        configFile.clear();
        return;
    }
    configDir = FileSystemUtil::AppDataDir + QDir::separator() + FileSystemUtil::ConfigDirName;
    QDir().mkpath(configDir);
    configFile = configDir + QDir::separator() + FileSystemUtil::ConfigFileName;
    if (!QFile::exists(configFile))
        QFile::copy(QDir::current().filePath(FileSystemUtil::ConfigFileName), configFile);
}

bool Configuration::readConfigFile()
{
    QJsonObject document;
    if (!readJsonObject(configFile, document)) {
        qCritical() << "Error config.json not found.";
        return false;
    }
    const QJsonObject configuration = document.value(QLatin1String("configuration")).toObject();
    readGeneral(configuration.value(QLatin1String("general")).toObject());
    readBrowser(configuration);
    const QJsonObject video = configuration.value(QLatin1String("video")).toObject();
    isVideoEnabled = video.value(QLatin1String("enabled")).toBool(false);
    torEnabled = false;
    windowCaptureCommand = QStringLiteral("ffmpeg-window-capture");
    readAutoTest(configuration);
    const QJsonObject tshark = configuration.value(QLatin1String("network"))
                                   .toObject()
                                   .value(QLatin1String("tshark"))
                                   .toObject();
    networkTraffic = tshark.value(QLatin1String("enabled")).toBool(false);
    tsharkWin32 = tshark.value(QLatin1String("win32")).toString();
    tsharkCommandLine = tshark.value(QLatin1String("commandline")).toString();
    return true;
}

void Configuration::readGeneral(const QJsonObject &general)
{
    evidenceReportCustomization =
        readCustomization(general.value(QLatin1String("evidenceReportCustomization")).toObject());
    copyAcquisition = general.value(QLatin1String("copy.acquisition")).toString();
    logEnabled = general.value(QLatin1String("logEnabled")).toBool(false);
    m_ask4Comment = general.value(QLatin1String("ask4comment")).toBool(true);
    SystemVars::GetInstance()->setLocale(
        general.value(QLatin1String("language")).toString(QStringLiteral("en")));
    TimeStamp::SetDisplayTimeZone(
        general.value(QLatin1String("displayTimeZone")).toString(QStringLiteral("UTC")));
    isFullScreen = false;
    dataFolder = general.value(QLatin1String("datafolder")).toString();
    if (dataFolder.isEmpty())
        dataFolder = FileSystemUtil::AppDataDir;
}

void Configuration::readBrowser(const QJsonObject &configuration)
{
    const QJsonObject browser = configuration.value(QLatin1String("browser"))
                                    .toObject()
                                    .value(QLatin1String("general"))
                                    .toObject();
    if (!isBatch)
        InitialPage = browser.value(QLatin1String("initialpage")).toString();
    m_defaultAgent = browser.value(QLatin1String("defaultagent")).toString();
    m_splitAgent = m_defaultAgent;
    qDebug() << "defaultAgent" << m_defaultAgent;
}

void Configuration::readAutoTest(const QJsonObject &configuration)
{
    if (isBatch) {
        isAutoTestEnabled = true;
        autoTestUrls.append(InitialPage);
        return;
    }
    const QJsonObject autoTest = configuration.value(QLatin1String("auto.test")).toObject();
    isAutoTestEnabled = autoTest.value(QLatin1String("enabled")).toBool(false);
    autoTestUrls = autoTest.value(QLatin1String("urls")).toArray().toVariantList();
}

// Rewritten whole or not at all; a file that no longer reads as settings is
// left alone rather than replaced by a document holding this one key.
void Configuration::saveAsk4Comment() const
{
    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical() << "Error config.json not found.";
        return;
    }
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCritical() << "Error config.json not readable:" << parseError.errorString();
        return;
    }
    QJsonObject root = document.object();
    QJsonObject configuration = root.value(QLatin1String("configuration")).toObject();
    QJsonObject general = configuration.value(QLatin1String("general")).toObject();
    general.insert(QLatin1String("ask4comment"), m_ask4Comment);
    configuration.insert(QLatin1String("general"), general);
    root.insert(QLatin1String("configuration"), configuration);
    if (!Util::saveJson(configFile, QJsonDocument(root)))
        qCritical() << "Error config.json not writable.";
}
