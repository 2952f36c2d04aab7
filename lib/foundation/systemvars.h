#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"

#include <QLocale>
#include <QString>
#include <QStringList>

class QJsonObject;
class QPixmap;

// Process-wide settings: the names of the environment variables through which
// the case manager hands an acquisition to the browser, the hosted cloud
// session flag, the display language and the members of the start-up
// configuration document of the configured domain.
// Not synchronised: the first GetInstance runs in main before other threads
// start; the document members are read only after they have been loaded.
class NORVALIB_EXPORT SystemVars
{
public:
    // One image of the start-up document: header + data is a complete data URL.
    struct LogosEntryStruct
    {
        QString header; // data-URL head up to and including the comma
        QString data;   // Base64 payload
    };

    static SystemVars *GetInstance();

    // Reads the start-up configuration document of the domain into the document
    // members: downloaded (and kept as the local copy) or, with fromLocalFile,
    // read from the local copy. False with lastError set on failure; a download
    // that is not a JSON object never replaces the local copy.
    bool Load(const QString &domain, Enums::AppTypes appType, bool fromLocalFile);
    // The Base64 payload of appLogo as a pixmap; null when empty or undecodable.
    // GUI thread only.
    QPixmap getQIcon() const;
    // Splits a logo text of the document into its data-URL head and payload.
    static void readIcon(LogosEntryStruct &entry, const QString &text);

    // Stores the code in language; a known code also replaces locale.
    void setLocale(const QString &languageCode);

    ~SystemVars();

    Enums::AppTypes appType = Enums::AppTypes::Sablonet;
    QString appTitle;
    QLocale locale;
    QString language = QStringLiteral("en");
    QStringList ipServices;
    QString lastError;
    bool cloudSession = false;
    QString cloudSessionId;
    LogosEntryStruct appLogo;
    LogosEntryStruct appLogoBigDark;
    LogosEntryStruct appLogoBigWhite;
    QString domainName;

    // Environment contract between the case manager and the browser.
    QString automateEnv = QStringLiteral("NORVA_AUTOMATE");
    QString caseIdEnv = QStringLiteral("NORVA_CASEID");
    QString acqIdEnv = QStringLiteral("NORVA_ACQID");
    QString acqNameEnv = QStringLiteral("NORVA_ACQNAME");
    QString acqStartedAtEnv = QStringLiteral("NORVA_ACQSTARTEDAT");
    QString acqTypeEnv = QStringLiteral("NORVA_ACQTYPE");
    QString userNameEnv = QStringLiteral("NORVA_USERNAME");
    QString userEmailEnv = QStringLiteral("NORVA_USEREMAIL");
    QString tokenEnv = QStringLiteral("NORVA_TOKEN");
    QString telemetrySessionIdEnv = QStringLiteral("NORVA_TELEMETRY_SESSIONID");
    QString userSurnameEnv = QStringLiteral("NORVA_USERSURNAME");
    QString doVideoEnv = QStringLiteral("NORVA_DOVIDEO");
    QString doWhoisEnv = QStringLiteral("NORVA_DOWHOIS");
    QString screenEnv = QStringLiteral("NORVA_SCREEN");
    QString mobileEnv = QStringLiteral("NORVA_MOBILE");
    QString webArchEnv = QStringLiteral("NORVA_WEBARCH");
    QString mailTypeEnv = QStringLiteral("NORVA_MAIL_TYPE");
    QString mailServerEnv = QStringLiteral("NORVA_MAIL_SERVER");
    QString mailPortEnv = QStringLiteral("NORVA_MAIL_PORT");
    QString mailUserEnv = QStringLiteral("NORVA_MAIL_USER");
    QString mailPasswordEnv = QStringLiteral("NORVA_MAIL_PASSWORD");
    QString doOnlineReportEnv = QStringLiteral("NORVA_DOONLINEREPORT");
    QString torEnabledEnv = QStringLiteral("NORVA_TORENABLED");
    QString doSysInfoEnv = QStringLiteral("NORVA_DO_SYSINFO");
    QString doCertificatesEnv = QStringLiteral("NORVA_DO_CERTIFICATES");
    QString doRrEnv = QStringLiteral("NORVA_DO_RR");
    QString contentLanguageEnv = QStringLiteral("NORVA_CONTENT_LANGUAGE");
    QString doSendReportByMailEnv = QStringLiteral("NORVA_DO_SENDREPORTBYMAIL");
    QString dohServersEnv = QStringLiteral("NORVA_DOH_SERVERS");
    QString dohTypeEnv = QStringLiteral("NORVA_DOH_TYPE");
    QString doAutoTestEnv = QStringLiteral("NORVA_DOAUTOTEST");
    QString doNetworkEnv = QStringLiteral("NORVA_DONETWORK");
    QString doApplicationNetworkHarEnv = QStringLiteral("NORVA_DO_APPLICATION_NETWORK_HAR");
    QString doChromiumNetLogEnv = QStringLiteral("NORVA_DO_CHROMIUM_NETLOG");
    QString doRealtimeEvidenceTimestampEnv =
        QStringLiteral("NORVA_DO_REALTIME_EVIDENCE_TIMESTAMP");
    QString isReviewEnv = QStringLiteral("NORVA_ISREVIEW");
    QString resolutionEnv = QStringLiteral("NORVA_RESOLUTION");
    QString footExpandedEnv = QStringLiteral("NORVA_FOOTEXPANDED");
    QString isRestoredEnv = QStringLiteral("NORVA_ISRESTORED");
    QString heightEnv = QStringLiteral("NORVA_HEIGHT");
    QString xEnv = QStringLiteral("NORVA_X");
    QString yEnv = QStringLiteral("NORVA_Y");
    QString widthEnv = QStringLiteral("NORVA_WIDTH");
    QString windowNameEnv = QStringLiteral("NORVA_WINDOW_NAME");
    QString workspaceIdEnv = QStringLiteral("NORVA_WORKSPACE_ID");
    QString resourceIdEnv = QStringLiteral("NORVA_RESOURCE_ID");
    QString appDataEnv = QStringLiteral("NORVA_APPDATA");
    // Spelt so: the case manager and the browser must agree on it.
    QString userAgentEnv = QStringLiteral("NORVA_USAER_AGENT");
    QString domainNameEnv = QStringLiteral("NORVA_DOMAIN_NAME");
    QString torPortEnv = QStringLiteral("NORVA_TOR_PORT");
    QString batchUrlEnv = QStringLiteral("NORVA_BATCH_URL");
    QString dumpImagesEnv = QStringLiteral("NORVA_DUMP_IMAGES");
    QString dumpVideoEnv = QStringLiteral("NORVA_DUMP_VIDEO");

    // Temporary folder under the per-domain application-data folder.
    QString tempDirName = QStringLiteral("temp");

    // Start-up configuration document.
    QString wwwPage;
    QString myportalPage;
    QString newsPage;
    QString newsFeed;
    QString content;
    QString telemetry;
    QString supportPage;
    QString supportEmail;
    QString reports;
    QString timestamp;
    bool franchise = false;
    QString caseReportCreation;
    QString whoisPage;
    QString loadingIntro;
    QString guideAcqEndPage;
    QString evidenceReportCreation;

    // Deployment settings of the document download. In the address "%1" stands
    // for the domain; a test points it at a local server.
    QString domainInfoUrlTemplate = QStringLiteral("https://content.%1/domain_info.json");
    // The download fails when no complete answer arrived within this time.
    int domainInfoTimeoutMs = 30000;

    // Deployment settings of the web archive search: the two archives' hosts,
    // each optionally with a port ("127.0.0.1:8443"; 443 when none), and the
    // Portuguese archive's own name, which is never translated.
    QString waybackHost = QStringLiteral("web.archive.org");
    QString portugueseArchiveHost = QStringLiteral("arquivo.pt");
    QString portugueseArchiveDisplayName = QStringLiteral("Arquivo.pt");

protected:
    SystemVars();

private:
    Q_DISABLE_COPY_MOVE(SystemVars)

    void readEnvironment();
    QString localDocumentPath(Enums::AppTypes type) const;
    bool readLocalDocument(const QString &domain, const QString &path, QJsonObject &document);
    bool downloadDocument(const QString &domain, const QString &path, QJsonObject &document);
    void applyDocument(const QJsonObject &document);
};
