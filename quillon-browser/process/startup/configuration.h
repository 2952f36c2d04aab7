#pragma once

#include "report/reportcustomization.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantList>

// The acquisition browser's settings of one run: the hand-off variables of the
// case manager, then the shared config.json, then either the launcher's
// per-acquisition variables or the settings document of an automated or
// hosted-workspace run. Built once by main and shared with the controller,
// the interceptor and the recorder client; published to QML as `config`.
// Main thread only.
class Configuration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString InitialPage MEMBER InitialPage CONSTANT)
    Q_PROPERTY(bool isBatch MEMBER isBatch CONSTANT)
    Q_PROPERTY(QVariantList autoTestUrls MEMBER autoTestUrls CONSTANT)
    Q_PROPERTY(bool isAutoTestEnabled MEMBER isAutoTestEnabled CONSTANT)
    Q_PROPERTY(bool isFullScreen MEMBER isFullScreen CONSTANT)
    Q_PROPERTY(int Width MEMBER Width CONSTANT)
    Q_PROPERTY(int Height MEMBER Height CONSTANT)
    Q_PROPERTY(bool isMobile MEMBER isMobile CONSTANT)
    Q_PROPERTY(bool isWeb READ isWeb CONSTANT)
    Q_PROPERTY(bool i2pEnabled MEMBER i2pEnabled CONSTANT)
    Q_PROPERTY(bool isMail MEMBER isMail CONSTANT)
    Q_PROPERTY(bool isScreenCapture MEMBER isScreenCapture CONSTANT)
    Q_PROPERTY(bool logEnabled MEMBER logEnabled CONSTANT)
    Q_PROPERTY(bool isVideoEnabled MEMBER isVideoEnabled CONSTANT)
    Q_PROPERTY(bool deepCookiesCollectionEnabled MEMBER deepCookiesCollectionEnabled CONSTANT)
    Q_PROPERTY(int cookieConsentAction MEMBER cookieConsentAction CONSTANT)
    Q_PROPERTY(bool certificatesCollectionEnabled MEMBER certificatesCollectionEnabled CONSTANT)
    Q_PROPERTY(bool ask4Comment READ ask4Comment WRITE setAsk4Comment NOTIFY ask4CommentChanged)
    Q_PROPERTY(QString defaultAgent READ defaultAgent WRITE setDefaultAgent
                   NOTIFY defaultAgentChanged)
    Q_PROPERTY(QString splitAgent READ splitAgent WRITE setSplitAgent NOTIFY splitAgentChanged)
    Q_PROPERTY(QString lastDefaultAgent READ lastDefaultAgent WRITE setLastDefaultAgent
                   NOTIFY lastDefaultAgentChanged)
    Q_PROPERTY(QString lastSplitAgent READ lastSplitAgent WRITE setLastSplitAgent
                   NOTIFY lastSplitAgentChanged)

public:
    // Holds the secure download archive's password; removed from the process
    // (see environmentsecret.h) when the configuration is read.
    static constexpr char SecureDownloadPasswordVariable[] = "NORVA_SECURE_DOWNLOAD_PASSWORD";
    // Overrides the setting's mail password variable (NORVA_MAIL_PASSWORD);
    // both leave the process the same way.
    static constexpr char MailPasswordOverrideVariable[] = "MAIL_PASSWORD";

    // Reads everything (see the class comment); problems are logged, never thrown.
    Q_INVOKABLE explicit Configuration(QObject *parent = nullptr);

    bool ask4Comment() const;
    QString defaultAgent() const;
    QString splitAgent() const;
    QString lastDefaultAgent() const;
    QString lastSplitAgent() const;
    bool isWeb() const;
    // The mail password variables as the process was given them, kept here
    // alone once they have left the environment.
    const QProcessEnvironment &mailSecrets() const;

    // A changed value is also written into config.json for the case manager.
    void setAsk4Comment(bool value);
    // The agents live for this session only: nothing is written to disk.
    void setDefaultAgent(const QString &agent);
    void setSplitAgent(const QString &agent);
    void setLastDefaultAgent(const QString &agent);
    void setLastSplitAgent(const QString &agent);

    // The time in the display time zone and the interface language.
    Q_INVOKABLE QString formatDisplayTime(const QDateTime &time) const;

    int cookieConsentAction = 0;
    bool secureDownload = false;
    QString secureDownloadPassword;
    QString configDir;
    QString dataFolder;
    QString copyAcquisition;
    QString audioDevice;
    int maxAcquisitionTimeMinutes = -1;
    QString windowCaptureCommand;
    int screenIndex = 0;
    QString mailType;
    QString mailServer;
    int mailPort = 0;
    QString mailUser;
    QString mailPassword;
    // A PEM file of further trusted roots for the mail server, beside the
    // system's; empty for none (see mailsettings.h, as the next two).
    QString mailCaFile;
    // The server of a MAIL= switch that names none; empty unless deployed.
    QString mailDefaultImapServer;
    QString mailDefaultPop3Server;
    QString mobileDevice;
    bool saveEachEvidenceReportOnline = false;
    bool torEnabled = false;
    bool i2pEnabled = false;
    bool automated = false;
    QString automationFile;
    bool networkTraffic = false;
    QString contentLanguage;
    bool saveSysInfo = false;
    bool certificatesCollectionEnabled = false;
    bool deepCollection = true;
    bool applicationNetworkHar = false;
    bool chromiumNetLog = false;
    bool realtimeEvidenceTimestamp = true;
    bool sendReportByMail = false;
    bool logEnabled = false;
    QString tsharkCommandLine;
    QString tsharkWin32;
    ReportCustomization evidenceReportCustomization;
    bool isMail = false;
    bool isScreenCapture = false;
    bool isMobile = false;
    bool isBatch = false;
    bool dumpImages = false;
    bool dumpVideo = false;
    bool isVideoEnabled = false;
    bool isFullScreen = false;
    bool fetchWhois = false;
    bool isAutoTestEnabled = false;
    bool deepCookiesCollectionEnabled = false;
    QVariantList autoTestUrls;
    QString configFile;
    QString InitialPage;
    int Width = 1000;
    int Height = 800;

signals:
    void ask4CommentChanged();
    void defaultAgentChanged();
    void splitAgentChanged();
    void lastSplitAgentChanged();
    void lastDefaultAgentChanged();

private:
    void readSecureDownload();
    void readMailSecrets();
    void readBatch();
    void locateConfigFile();
    bool readConfigFile();
    void readGeneral(const QJsonObject &general);
    void readBrowser(const QJsonObject &configuration);
    void readAutoTest(const QJsonObject &configuration);
    void applyOverrides();
    void applyEnvironment();
    void applyEnvironmentOptions();
    void applyEnvironmentKinds();
    void applyEnvironmentCaptures();
    void applySettingsDocument(const QJsonObject &settings);
    void applySettingsCaptures(const QJsonObject &settings);
    void saveAsk4Comment() const;

    // The working copy of the environment the settings are read from.
    QProcessEnvironment m_environment;
    QProcessEnvironment m_mailSecrets;
    bool m_ask4Comment = true;
    QString m_defaultAgent;
    QString m_splitAgent;
    QString m_lastDefaultAgent;
    QString m_lastSplitAgent;
};
