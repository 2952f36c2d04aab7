#pragma once

#include "platform/settings/deploymentsettings.h"

#include "report/reportcustomization.h"
#include "timestamping/timestampauthority.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class Proxy;

// The case manager's user settings, kept in "config.json" of the config
// folder and published to QML as `configuration`. Constructing it installs
// the seed copies, brings the domain settings file up to date and, online,
// merges the content service's desktop configuration. Every write of a
// setting rewrites the whole file from the file as read, so the keys other
// writers own (the browser's among them) survive. Main thread only.
class Configuration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isFullScreen READ isFullScreen WRITE setIsFullScreen NOTIFY isFullScreenChanged)
    Q_PROPERTY(int Width READ width CONSTANT)
    Q_PROPERTY(int Height READ height CONSTANT)
    Q_PROPERTY(QString ytdlpPath READ ytdlpPath WRITE setYtdlpPath NOTIFY ytdlpPathChanged)
    Q_PROPERTY(QString dataFolder READ dataFolder WRITE setDataFolder NOTIFY dataFolderChanged)
    Q_PROPERTY(QString defaultAgent READ defaultAgent WRITE setDefaultAgent NOTIFY defaultAgentChanged)
    Q_PROPERTY(QString dohServers READ dohServers WRITE setDohServers NOTIFY dohServersChanged)
    Q_PROPERTY(int dohType READ dohType WRITE setDohType NOTIFY dohTypeChanged)
    Q_PROPERTY(QVariantList agents READ agents WRITE setAgents NOTIFY agentsChanged)
    Q_PROPERTY(bool ask4Comment READ ask4Comment WRITE setAsk4Comment NOTIFY ask4CommentChanged)
    Q_PROPERTY(bool logEnabled READ logEnabled WRITE setLogEnabled NOTIFY logEnabledChanged)
    Q_PROPERTY(bool customReportLogoEnabled READ customReportLogoEnabled
                   WRITE setCustomReportLogoEnabled NOTIFY customReportLogoEnabledChanged)
    Q_PROPERTY(QString customReportLogo READ customReportLogo WRITE setCustomReportLogo
                   NOTIFY customReportLogoChanged)
    Q_PROPERTY(QString customReportTitle READ customReportTitle WRITE setCustomReportTitle
                   NOTIFY customReportTitleChanged)
    Q_PROPERTY(QString customReportSubtitle READ customReportSubtitle
                   WRITE setCustomReportSubtitle NOTIFY customReportSubtitleChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QVariantList contentLanguages READ contentLanguages CONSTANT)
    Q_PROPERTY(QString displayTimeZone READ displayTimeZone WRITE setDisplayTimeZone
                   NOTIFY displayTimeZoneChanged)
    Q_PROPERTY(QString timestampAuthorityUrl READ timestampAuthorityUrl
                   WRITE setTimestampAuthorityUrl NOTIFY timestampAuthorityChanged)
    Q_PROPERTY(QString timestampAuthorityCaFile READ timestampAuthorityCaFile
                   WRITE setTimestampAuthorityCaFile NOTIFY timestampAuthorityChanged)

public:
    explicit Configuration(QObject *parent = nullptr);
    ~Configuration() override;

    bool isFullScreen() const { return m_isFullScreen; }
    void setIsFullScreen(bool value);
    int width() const { return m_width; }
    int height() const { return m_height; }
    QString ytdlpPath() const { return m_ytdlpPath; }
    void setYtdlpPath(const QString &value);
    QString dataFolder() const { return m_dataFolder; }
    // Only a full path is taken: any other would open the storage in the
    // folder the program happened to start in.
    void setDataFolder(const QString &value);
    // Why the text is refused as the data folder; empty when it is taken.
    Q_INVOKABLE QString dataFolderProblem(const QString &value) const;
    QString defaultAgent() const { return m_defaultAgent; }
    void setDefaultAgent(const QString &value);
    QString dohServers() const { return m_dohServers; }
    void setDohServers(const QString &value);
    int dohType() const { return m_dohType; }
    void setDohType(int value);
    QVariantList agents() const { return m_agents; }
    void setAgents(const QVariantList &value);
    bool ask4Comment() const { return m_ask4Comment; }
    void setAsk4Comment(bool value);
    bool logEnabled() const { return m_logEnabled; }
    void setLogEnabled(bool value);
    bool customReportLogoEnabled() const { return m_report.enabled; }
    void setCustomReportLogoEnabled(bool value);
    QString customReportLogo() const { return m_report.logo; }
    // Takes an image file path or "file:///" URL; stores its PNG as Base64.
    void setCustomReportLogo(const QString &path);
    QString customReportTitle() const { return m_report.title; }
    void setCustomReportTitle(const QString &value);
    QString customReportSubtitle() const { return m_report.subtitle; }
    void setCustomReportSubtitle(const QString &value);
    QString language() const;
    void setLanguage(const QString &value);
    QVariantList contentLanguages() const;
    QString displayTimeZone() const { return m_displayTimeZone; }
    void setDisplayTimeZone(const QString &value);
    // The RFC 3161 authority both programs time-stamp with; empty: none. A
    // change applies to this process's next request at once.
    QString timestampAuthorityUrl() const { return m_timestampAuthority.url; }
    void setTimestampAuthorityUrl(const QString &value);
    QString timestampAuthorityCaFile() const { return m_timestampAuthority.caFile; }
    void setTimestampAuthorityCaFile(const QString &value);
    // Why the text is refused; empty when it is taken.
    Q_INVOKABLE QString timestampAuthorityUrlProblem(const QString &value) const;
    Q_INVOKABLE QString timestampAuthorityCaFileProblem(const QString &value) const;

    Q_INVOKABLE QVariantList displayTimeZones() const;
    Q_INVOKABLE QString formatDisplayTime(const QDateTime &dateTime) const;
    Q_INVOKABLE QVariantMap reportCustomization(int category) const;
    Q_INVOKABLE void setReportCustomization(int category, const QVariantMap &values);

    void save();
    void loadProxy();
    Proxy *proxy() const { return m_proxy.data(); }
    void reloadAsk4Comment();
    // Asks to download the capture program when it is missing, unless the
    // investigator chose not to be asked again; true when it exists.
    bool checkWireshark();

    const DeploymentSettings &deployment() const { return m_deployment; }
    ReportCustomization evidenceReportCustomization() const { return m_evidenceReport; }

    QString configFolder;
    bool tsharkEnabled = false;
    QString tsharkPath;
    QString copyCaseFolder;
    QString copyAcquisitionFolder;

    static QJsonObject readConfigurationObject();
    static void applyLanguageSetting();
    static ReportCustomization parseReportCustomization(const QJsonObject &object);
    static QJsonObject reportCustomizationObject(const ReportCustomization &record);

    // Where "Yes" of the capture program's box leads.
    static const QString WiresharkDownloadUrl;

signals:
    void logEnabledChanged();
    void ask4CommentChanged();
    void ytdlpPathChanged();
    void dataFolderChanged();
    void agentsChanged();
    void defaultAgentChanged();
    void isFullScreenChanged();
    void dohServersChanged();
    void dohTypeChanged();
    void languageChanged();
    void displayTimeZoneChanged();
    void timestampAuthorityChanged();
    void customReportLogoChanged();
    void customReportSubtitleChanged();
    void customReportTitleChanged();
    void customReportLogoEnabledChanged();
    void reportCustomizationChanged();

private:
    QJsonObject loadDocument();
    void readGeneral(const QJsonObject &general);
    void readBrowser(const QJsonObject &browser);
    void readResolution();
    void storeTimestampAuthority(const TimestampAuthority &authority);
    static QString computeYtdlpPath();
    static QString logoOf(const QString &path);
    template <typename T>
    void storeAndSave(T &field, const T &value, void (Configuration::*changed)());

    DeploymentSettings m_deployment;
    QJsonObject m_configuration;
    QSharedPointer<Proxy> m_proxy;
    ReportCustomization m_report;
    ReportCustomization m_evidenceReport;
    TimestampAuthority m_timestampAuthority;
    QVariantList m_agents;
    QString m_ytdlpPath;
    QString m_dataFolder;
    QString m_defaultAgent;
    QString m_dohServers;
    QString m_displayTimeZone = QStringLiteral("UTC");
    int m_width = 1280;
    int m_height = 600;
    int m_dohType = 0;
    bool m_isFullScreen = false;
    bool m_ask4Comment = true;
    bool m_logEnabled = false;
};
