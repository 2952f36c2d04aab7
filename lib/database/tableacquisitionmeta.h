#pragma once

#include "norvalib_global.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class NorvaQSqlDatabase;

// The AcquisitionMeta table of an acquisition database: one description of the
// acquisition (operator, program, times, options, network identity, artifacts).
// The field names are also the keys of the acquisition's metadata map.
// Writes run as one transaction each through the holder, on its owner thread;
// Create and GetVideoDuration use the handle directly on that same thread.
class NORVALIB_EXPORT TableAcquisitionMeta
{
public:
    // Column names shared with the programs, which put them into the metadata map.
    static const QString cookieConsentAction;
    static const QString secureDownload;
    static const QString ScreenCaptureMode;
    static const QString ScreenCaptureProcessName;
    static const QString ScreenCaptureWindowTitle;
    static const QString ScreenCaptureMonitorName;
    static const QString ScreenCaptureMonitorResolution;
    static const QString ProxyRoute;
    // "1" or "0": whether the engine applied the DNS-over-HTTPS mode asked for.
    // Added to the table by SetDnsOverHttpsApplied; absent when nothing was asked.
    static const QString DnsOverHttpsApplied;

    // Creates the table with its 66 columns unless it exists.
    bool Create(QSqlDatabase &db) const;
    // Updates every row of the map's AcquisitionID; returns the rows changed by the
    // main update, 0 on any failure. Inserts no row; never stores MailPassword.
    int AddMetaToDb(const QMap<QString, QString> &meta, NorvaQSqlDatabase *db) const;
    // Adds one row holding the duration in milliseconds of the acquisition's video.
    void AddVideoDuration(const QString &acquisitionId, const unsigned int &duration,
                          NorvaQSqlDatabase *db) const;
    // First stored duration of the acquisition; 0 when none or the read fails.
    int GetVideoDuration(const QString &acquisitionId, QSqlDatabase &db) const;
    // Marks every row of the acquisition corrupted under the given name, adding one
    // row when there is none.
    bool AddCorrupted(const QString &acquisitionId, const QString &name,
                      NorvaQSqlDatabase *db) const;
    // Records on every row of the acquisition whether the requested
    // DNS-over-HTTPS mode was applied, adding the column to a table that lacks
    // it; false when the acquisition has no row.
    bool SetDnsOverHttpsApplied(const QString &acquisitionId, bool applied,
                                NorvaQSqlDatabase *db) const;

    QString AcquisitionMeta = QStringLiteral("AcquisitionMeta");
    QString AppVersion = QStringLiteral("AppVersion");
    QString AppName = QStringLiteral("AppName");
    QString Operator = QStringLiteral("Operator");
    QString CreationTime = QStringLiteral("CreationTime");
    QString ClosureTime = QStringLiteral("ClosureTime");
    // Duration and VideoFolder are metadata keys only; they name no column.
    QString Duration = QStringLiteral("Duration");
    QString VideoFolder = QStringLiteral("VideoFolder");
    QString VideoDuration = QStringLiteral("VideoDuration");
    QString VideoLog = QStringLiteral("VideoLog");
    QString PublicIP = QStringLiteral("PublicIP");
    QString Country = QStringLiteral("Country");
    QString ProxyIP = QStringLiteral("ProxyIP");
    QString DNSServer1 = QStringLiteral("DNSServer1");
    QString DNSServer2 = QStringLiteral("DNSServer2");
    QString PCAPFilename = QStringLiteral("PCAPFilename");
    QString PCAPFilesize = QStringLiteral("PCAPFilesize");
    QString PCAPSha2_256 = QStringLiteral("PCAPSha2_256");
    QString ApplicationNetworkHarFilename = QStringLiteral("ApplicationNetworkHarFilename");
    QString ApplicationNetworkHarFilesize = QStringLiteral("ApplicationNetworkHarFilesize");
    QString ApplicationNetworkHarSha2_256 = QStringLiteral("ApplicationNetworkHarSha2_256");
    QString ChromiumNetLogFilename = QStringLiteral("ChromiumNetLogFilename");
    QString ChromiumNetLogFilesize = QStringLiteral("ChromiumNetLogFilesize");
    QString ChromiumNetLogSha2_256 = QStringLiteral("ChromiumNetLogSha2_256");
    QString ChromiumNetLogIncomplete = QStringLiteral("ChromiumNetLogIncomplete");
    QString TsharkVersion = QStringLiteral("TsharkVersion");
    QString TsharkExeSha2_256 = QStringLiteral("TsharkExeSha2_256");
    QString SSLKeysFile = QStringLiteral("SSLKeysFile");
    QString SSLKeysFileFolder = QStringLiteral("SSLKeysFileFolder");
    QString SSLKeysFileSha2_256 = QStringLiteral("SSLKeysFileSha2_256");
    QString AcquisitionID = QStringLiteral("AcquisitionID");
    QString Name = QStringLiteral("Name");
    QString Comment = QStringLiteral("Comment");
    QString UserAgent = QStringLiteral("UserAgent");
    QString Type = QStringLiteral("Type");
    QString MailType = QStringLiteral("MailType");
    QString MailUser = QStringLiteral("MailUser");
    QString MailPassword = QStringLiteral("MailPassword");
    QString MailServer = QStringLiteral("MailServer");
    QString MailPort = QStringLiteral("MailPort");
    QString DnsOverHttps = QStringLiteral("DnsOverHttps");
    QString ContentLanguage = QStringLiteral("ContentLanguage");
    QString DnsOverHttpsServers = QStringLiteral("DnsOverHttpsServers");
    QString Device = QStringLiteral("Device");
    QString doSysInfo = QStringLiteral("doSysInfo");
    QString doCertificates = QStringLiteral("doCertificates");
    QString doRR = QStringLiteral("doRR");
    QString doDeepCookiesCollection = QStringLiteral("doDeepCookiesCollection");
    QString sendReportViaMail = QStringLiteral("sendReportViaMail");
    QString doVideoRecording = QStringLiteral("doVideoRecording");
    QString doNetworkTraffic = QStringLiteral("doNetworkTraffic");
    QString doApplicationNetworkHar = QStringLiteral("doApplicationNetworkHar");
    QString doChromiumNetLog = QStringLiteral("doChromiumNetLog");
    QString doRealtimeEvidenceTimestamp = QStringLiteral("doRealtimeEvidenceTimestamp");
    QString doWhois = QStringLiteral("doWhois");
    QString Corrupted = QStringLiteral("Corrupted");
    QString doOnlineReports = QStringLiteral("doOnlineReports");
    QString doAutomaticTests = QStringLiteral("doAutomaticTests");
    QString doExtractObjects = QStringLiteral("doExtractObjects");
    QString doAutomaticScreenshots = QStringLiteral("doAutomaticScreenshots");

private:
    struct Column
    {
        QString name;
        QString type;
    };

    QList<Column> schema() const;
    QStringList mainUpdateColumns() const;
    QStringList integerColumns() const;
    QStringList optionalColumns() const;
    QString mainUpdateStatement() const;
    bool runMainUpdate(QSqlDatabase &db, const QMap<QString, QString> &meta, int *rows,
                       QString *error) const;
    bool runOptionalUpdates(QSqlDatabase &db, const QMap<QString, QString> &meta,
                            QString *error) const;
    QVariant boundValue(const QString &column, const QMap<QString, QString> &meta) const;
    QVariant selector(const QMap<QString, QString> &meta) const;
    bool writeCorrupted(QSqlDatabase &db, const QString &acquisitionId, const QString &name,
                        QString *error) const;
    bool writeDnsOverHttpsApplied(QSqlDatabase &db, const QString &acquisitionId, bool applied,
                                  QString *error) const;
};
