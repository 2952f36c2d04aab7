#pragma once

#include "norvalib_global.h"
#include "foundation/password.h"
#include "session/fileinfo.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <type_traits>

class AcquisitionDatabase;
class ArchiveRecoveryReport;
class SessionInfo;
class Storage;
class Telemetry;

// The model of one acquisition (web page, mail account, Android screen or desktop
// screen): the options it was started with, its start and end times, the evidence
// found in its database, the file information of its archive and summary, its
// metadata values and a shared handle on its database. Value setters notify only
// on a change. Lives on the thread of its owner (the case manager's main thread).
class NORVALIB_EXPORT Acquisition : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FileInfo *archive READ archive WRITE setArchive NOTIFY archiveChanged)
    Q_PROPERTY(FileInfo *summary READ summary WRITE setSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString investigator READ investigator WRITE setInvestigator
                   NOTIFY investigatorChanged)
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY uidChanged)
    Q_PROPERTY(QString ip READ ip WRITE setIP NOTIFY ipChanged)
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY commentChanged)
    Q_PROPERTY(QString userAgent READ userAgent WRITE setUserAgent NOTIFY userAgentChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString startedAtString READ startedAtString WRITE setStartedAtString
                   NOTIFY startedAtChanged)
    Q_PROPERTY(QString endedAtString READ endedAtString WRITE setEndedAtString
                   NOTIFY endedAtChanged)
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY versionChanged)
    Q_PROPERTY(bool corrupted READ corrupted WRITE setCorrupted NOTIFY corruptedChanged)
    Q_PROPERTY(bool doWhois READ doWhois WRITE setDoWhois NOTIFY doWhoisChanged)
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(bool doVideoRecording READ doVideoRecording WRITE setDoVideoRecording
                   NOTIFY doVideoRecordingChanged)
    Q_PROPERTY(bool doAutomaticScreenshots READ doAutomaticScreenshots
                   WRITE setDoAutomaticScreenshots NOTIFY doAutomaticScreenshotsChanged)
    Q_PROPERTY(bool doNetworkTraffic READ doNetworkTraffic WRITE setDoNetworkTraffic
                   NOTIFY doNetworkTrafficChanged)
    Q_PROPERTY(bool doApplicationNetworkHar READ doApplicationNetworkHar
                   WRITE setDoApplicationNetworkHar NOTIFY doApplicationNetworkHarChanged)
    Q_PROPERTY(bool doChromiumNetLog READ doChromiumNetLog WRITE setDoChromiumNetLog
                   NOTIFY doChromiumNetLogChanged)
    Q_PROPERTY(bool doRealtimeEvidenceTimestamp READ doRealtimeEvidenceTimestamp
                   WRITE setDoRealtimeEvidenceTimestamp
                   NOTIFY doRealtimeEvidenceTimestampChanged)
    Q_PROPERTY(bool doOnlineReports READ doOnlineReports WRITE setDoOnlineReports
                   NOTIFY doOnlineReportsChanged)
    Q_PROPERTY(bool doAutomaticTests READ doAutomaticTests WRITE setDoAutomaticTests
                   NOTIFY doAutomaticTestsChanged)
    Q_PROPERTY(bool doExtractObjects READ doExtractObjects WRITE setDoExtractObjects
                   NOTIFY doExtractObjectsChanged)
    Q_PROPERTY(bool isTorEnabled READ isTorEnabled WRITE setIsTorEnabled
                   NOTIFY isTorEnabledChanged)
    Q_PROPERTY(bool i2pEnabled READ i2pEnabled WRITE setI2pEnabled NOTIFY i2pEnabledChanged)
    Q_PROPERTY(QString i2pOutproxy READ i2pOutproxy WRITE setI2pOutproxy
                   NOTIFY i2pOutproxyChanged)
    Q_PROPERTY(bool doSysInfo READ doSysInfo WRITE setDoSysInfo NOTIFY doSysInfoChanged)
    Q_PROPERTY(bool doCertificates READ doCertificates WRITE setDoCertificates
                   NOTIFY doCertificatesChanged)
    Q_PROPERTY(bool doRR READ doRR WRITE setDoRR NOTIFY doRRChanged)
    Q_PROPERTY(bool doDeepCookiesCollection READ doDeepCookiesCollection
                   WRITE setDoDeepCookiesCollection NOTIFY doDeepCookiesCollectionChanged)
    Q_PROPERTY(int cookieConsentAction READ cookieConsentAction WRITE setCookieConsentAction
                   NOTIFY cookieConsentActionChanged)
    Q_PROPERTY(bool secureDownload READ secureDownload WRITE setSecureDownload
                   NOTIFY secureDownloadChanged)
    Q_PROPERTY(bool secureDownloadRecorded READ secureDownloadRecorded
                   NOTIFY secureDownloadChanged)
    Q_PROPERTY(QString secureDownloadPassword READ secureDownloadPassword
                   WRITE setSecureDownloadPassword NOTIFY secureDownloadPasswordChanged)
    Q_PROPERTY(bool sendReportViaMail READ sendReportViaMail WRITE setSendReportViaMail
                   NOTIFY sendReportViaMailChanged)
    Q_PROPERTY(QList<QObject *> evidences READ evidences WRITE setEvidences
                   NOTIFY evidencesChanged)
    Q_PROPERTY(QList<QObject *> downloads READ downloads WRITE setDownloads
                   NOTIFY downloadsChanged)
    Q_PROPERTY(QList<QObject *> screenshots READ screenshots WRITE setScreenshots
                   NOTIFY screenshotsChanged)
    Q_PROPERTY(QList<QObject *> mails READ mails WRITE setMails NOTIFY mailsChanged)
    Q_PROPERTY(QString startedAtMsec READ startedAtMsec CONSTANT)
    Q_PROPERTY(QString endedAtMsec READ endedAtMsec CONSTANT)
    Q_PROPERTY(Password *mailPassword READ mailPassword CONSTANT)
    Q_PROPERTY(QString mailServer READ mailServer WRITE setMailServer NOTIFY mailServerChanged)
    Q_PROPERTY(QString mailUser READ mailUser WRITE setMailUser NOTIFY mailUserChanged)
    Q_PROPERTY(QString mailType READ mailType WRITE setMailType NOTIFY mailTypeChanged)
    Q_PROPERTY(int mailPort READ mailPort WRITE setMailPort NOTIFY mailPortChanged)
    Q_PROPERTY(QString device READ device WRITE setDevice NOTIFY deviceChanged)
    Q_PROPERTY(QString contentLanguage READ contentLanguage WRITE setContentLanguage
                   NOTIFY contentLanguageChanged)
    Q_PROPERTY(QString dnsOverHttpsServers READ dnsOverHttpsServers
                   WRITE setDnsOverHttpsServers NOTIFY dnsOverHttpsServersChanged)
    Q_PROPERTY(int dnsOverHttps READ dnsOverHttps WRITE setDnsOverHttps
                   NOTIFY dnsOverHttpsChanged)
    Q_PROPERTY(bool dnsOverHttpsNotApplied READ dnsOverHttpsNotApplied
                   NOTIFY dnsOverHttpsChanged)

public:
    static const QString Prefix;

    // Identity and digests of a validated acquisition archive, so that Finalize can
    // trust it without reading it again.
    struct ArchiveValidationToken
    {
        bool valid = false;
        QString absolutePath;
        QString canonicalPath;
        qint64 size = -1;
        QDateTime modified;
        QDateTime metadataChanged;
        QDateTime birth;
        QString md5;
        QString sha3_256;
        QString sha2_256;
        QString additionalCopyWarning;
        QString packagingWarning;
        bool recoverable = false;
    };
    using ArchiveProgress = std::function<bool(quint64)>;
    using HashListProgress = std::function<void(int)>;

    // Packs the acquisition folder into its archive. A null report means strict mode.
    static bool CreateArchive(Storage *storage, const ArchiveProgress &progress,
                              ArchiveValidationToken *token,
                              const QString &additionalDirectory,
                              ArchiveRecoveryReport *report);
    static bool CreateArchive(Storage *storage, const ArchiveProgress &progress);
    // Writes the tab-separated hash list of the folder that holds path.
    static bool TryCreateHashList(const QString &path, const bool &recursive,
                                  const HashListProgress &progress,
                                  ArchiveRecoveryReport *report);
    static void CreateHashList(const QString &path, const bool &recursive,
                               const HashListProgress &progress);
    // Validates the archive, writes report, summary and timestamps, removes sources.
    bool Finalize(SessionInfo *session, Storage *storage, Telemetry *telemetry,
                  const QString &additionalDirectory, const bool &timestamp,
                  const QString &blockchainNote, const QString &logo, const QString &title,
                  const QString &subtitle, const ArchiveValidationToken *token);
    bool Finalize(SessionInfo *session, Storage *storage, Telemetry *telemetry,
                  const QString &additionalDirectory, const bool &timestamp,
                  const QString &blockchainNote, const QString &logo, const QString &title,
                  const QString &subtitle);
    static void eraseAcquisitionDir(Storage *storage);

    explicit Acquisition(QObject *parent = nullptr);
    // The next acquisition of a batch: a new uid and start time, the options of other.
    Acquisition(Acquisition *other, QObject *parent);
    ~Acquisition() override;

    // Metadata by AcquisitionMeta column name; filled by the database layer.
    QMap<QString, QString> metaValues;
    QSharedPointer<AcquisitionDatabase> database;

    FileInfo *archive() const;
    FileInfo *summary() const;
    QString investigator() const;
    QString uid() const;
    QString ip() const;
    QString comment() const;
    QString userAgent() const;
    QString name() const;
    QString version() const;
    QDateTime startedAt() const;
    QDateTime endedAt() const;
    // TimeStamp::ForGrid of the times
    QString startedAtString() const;
    QString endedAtString() const;
    // Milliseconds since the epoch, in decimal
    QString startedAtMsec() const;
    QString endedAtMsec() const;
    bool corrupted() const;
    int type() const;
    bool doWhois() const;
    bool doVideoRecording() const;
    bool doAutomaticScreenshots() const;
    bool doNetworkTraffic() const;
    bool doApplicationNetworkHar() const;
    bool doChromiumNetLog() const;
    bool doRealtimeEvidenceTimestamp() const;
    bool doOnlineReports() const;
    bool doAutomaticTests() const;
    bool doExtractObjects() const;
    bool isTorEnabled() const;
    bool doSysInfo() const;
    bool doCertificates() const;
    bool doRR() const;
    bool doDeepCookiesCollection() const;
    bool sendReportViaMail() const;
    bool i2pEnabled() const;
    QString i2pOutproxy() const;
    int cookieConsentAction() const;
    bool secureDownload() const;
    bool secureDownloadRecorded() const;
    // A secret: never logged.
    QString secureDownloadPassword() const;
    Password *mailPassword() const;
    QString mailServer() const;
    QString mailUser() const;
    QString mailType() const;
    int mailPort() const;
    QString device() const;
    QString contentLanguage() const;
    QString dnsOverHttpsServers() const;
    int dnsOverHttps() const;
    // A secure mode was asked for and the browser recorded that the engine did
    // not apply it.
    bool dnsOverHttpsNotApplied() const;
    // The capture program's command line while the case manager records the
    // traffic: program, a blank, the arguments joined with blanks.
    QString networkDumpCommand() const;
    void setNetworkDumpCommand(const QString &command);
    // Why the traffic capture wrote nothing, as its program said; empty when it
    // recorded or was never asked to.
    QString networkDumpFailure() const;
    void setNetworkDumpFailure(const QString &failure);

    // The lists hold pointers the acquisition does not own.
    QList<QObject *> &evidences();
    QList<QObject *> &allEvidences();
    QList<QObject *> &evidencesArchive();
    QList<QObject *> &downloads();
    QList<QObject *> &screenshots();
    QList<QObject *> &mails();

    // Store and always notify.
    void setArchive(FileInfo *archive);
    void setSummary(FileInfo *summary);
    void setInvestigator(const QString &investigator);
    void setUid(const QString &uid);
    void setIP(const QString &ip);
    void setComment(const QString &comment);
    void setUserAgent(const QString &userAgent);
    void setName(const QString &name);
    void setVersion(const QString &version);
    void setStartedAt(const QDateTime &startedAt);
    void setEndedAt(const QDateTime &endedAt);
    // Decimal milliseconds since the epoch (unreadable text is 0); always notify.
    void setStartedAtString(const QString &msecs);
    void setEndedAtString(const QString &msecs);
    void setCorrupted(const bool corrupted);
    void setType(const int type);
    void setDoWhois(const bool doWhois);
    void setDoVideoRecording(const bool doVideoRecording);
    void setDoAutomaticScreenshots(const bool doAutomaticScreenshots);
    void setDoNetworkTraffic(const bool doNetworkTraffic);
    void setDoApplicationNetworkHar(const bool doApplicationNetworkHar);
    void setDoChromiumNetLog(const bool doChromiumNetLog);
    void setDoRealtimeEvidenceTimestamp(const bool doRealtimeEvidenceTimestamp);
    void setDoOnlineReports(const bool doOnlineReports);
    void setDoAutomaticTests(const bool doAutomaticTests);
    void setDoExtractObjects(const bool doExtractObjects);
    void setIsTorEnabled(const bool isTorEnabled);
    void setDoSysInfo(const bool doSysInfo);
    void setDoCertificates(const bool doCertificates);
    void setDoRR(const bool doRR);
    void setDoDeepCookiesCollection(const bool doDeepCookiesCollection);
    void setSendReportViaMail(const bool sendReportViaMail);
    void setI2pEnabled(const bool enabled);
    void setI2pOutproxy(const QString &outproxy);
    // Values outside 0 to 2 are stored as 0.
    void setCookieConsentAction(const int action);
    // Also marks the setting as recorded.
    void setSecureDownload(const bool enabled);
    void setSecureDownloadRecorded(const bool recorded);
    void setSecureDownloadPassword(const QString &password);
    void setMailServer(const QString &mailServer);
    void setMailUser(const QString &mailUser);
    void setMailType(const QString &mailType);
    void setMailPort(const int mailPort);
    void setDevice(const QString &device);
    void setContentLanguage(const QString &contentLanguage);
    void setDnsOverHttpsServers(const QString &dnsOverHttpsServers);
    void setDnsOverHttps(const int dnsOverHttps);

    // Replace the list unless it holds the same pointers in the same order.
    void setEvidences(const QList<QObject *> &evidences);
    void setDownloads(const QList<QObject *> &downloads);
    void setScreenshots(const QList<QObject *> &screenshots);
    void setMails(const QList<QObject *> &mails);
    // As above, without a signal.
    void setAllEvidences(const QList<QObject *> &allEvidences);
    void setEvidencesArchives(const QList<QObject *> &evidencesArchive);

    // Evidence records (Evidence) belong to the database layer, above the model;
    // the adders are instantiated where that type is known and keep the record
    // as its QObject.
    template <typename Record>
    void addEvidence(Record *evidence);
    template <typename Record>
    void addDownload(Record *download);
    template <typename Record>
    void addEvidenceArchive(Record *archive);

    // Releases the database handle held so far and opens the file writable, with
    // the captured-traffic store connected (flag set) or not.
    void openDb(const QString &path, const bool &withStore);

    // Opens an acquisition database: path, acquisition uid, store mode, read-only.
    using DatabaseOpener = QSharedPointer<AcquisitionDatabase> (*)(
        const QString &path, const QString &acquisitionId, const int &storeMode,
        bool readOnly);
    // The database layer, above the model, installs its opener when the library loads.
    static void setDatabaseOpener(DatabaseOpener opener);

    // "HH:mm:ss" from start to end; zero for a corrupted acquisition.
    QString duration() const;
    // Translated display name of the kind of acquisition.
    QString typeAsString() const;

signals:
    void contentLanguageChanged();
    void dnsOverHttpsServersChanged();
    void dnsOverHttpsChanged();
    void deviceChanged();
    void mailPortChanged();
    void doWhoisChanged();
    void mailTypeChanged();
    void mailServerChanged();
    void mailUserChanged();
    void corruptedChanged();
    void investigatorChanged();
    void uidChanged();
    // Kept for compatibility; never emitted.
    void agentChanged();
    void ipChanged();
    void isTorEnabledChanged();
    void i2pEnabledChanged();
    void i2pOutproxyChanged();
    void doSysInfoChanged();
    void doCertificatesChanged();
    void doRRChanged();
    void doDeepCookiesCollectionChanged();
    void cookieConsentActionChanged();
    void secureDownloadChanged();
    void secureDownloadPasswordChanged();
    void sendReportViaMailChanged();
    void commentChanged();
    void nameChanged();
    void doVideoRecordingChanged();
    void doAutomaticScreenshotsChanged();
    void doNetworkTrafficChanged();
    void doApplicationNetworkHarChanged();
    void doChromiumNetLogChanged();
    void doRealtimeEvidenceTimestampChanged();
    void doExtractObjectsChanged();
    void startedAtChanged();
    void endedAtChanged();
    void evidencesChanged();
    void downloadsChanged();
    void screenshotsChanged();
    void mailsChanged();
    void archiveChanged();
    void summaryChanged();
    void userAgentChanged();
    void doOnlineReportsChanged();
    void doAutomaticTestsChanged();
    void versionChanged();
    void typeChanged();

private:
    template <typename T>
    void assign(T &member, const T &value, void (Acquisition::*changed)())
    {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)();
    }
    // For the settings kept as dynamic properties; current is the typed reading,
    // so an absent property counts as its default.
    template <typename T>
    void assignDynamic(const char *name, const T &current, const T &value,
                       void (Acquisition::*changed)())
    {
        if (current == value)
            return;
        setProperty(name, value);
        emit(this->*changed)();
    }
    void copyOptions(const Acquisition &other);

    FileInfo *m_archive = nullptr;
    bool m_corrupted = false;
    int m_type = 0;
    int m_dnsOverHttps = 0;
    QString m_dnsOverHttpsServers;
    QString m_networkDumpCommand;
    QString m_networkDumpFailure;
    QString m_contentLanguage;
    FileInfo *m_summary = nullptr;
    QString m_investigator;
    QString m_uid;
    QString m_device;
    Password *m_mailPassword = nullptr;
    QString m_mailType;
    QString m_mailUser;
    int m_mailPort = 0;
    QString m_mailServer;
    QString m_ip;
    QString m_userAgent;
    QString m_comment;
    QString m_version;
    QString m_name;
    QDateTime m_startedAt;
    QDateTime m_endedAt;
    bool m_doVideoRecording = true;
    bool m_doWhois = false;
    bool m_doAutomaticScreenshots = false;
    bool m_doNetworkTraffic = true;
    bool m_doApplicationNetworkHar = false;
    bool m_doChromiumNetLog = false;
    bool m_doRealtimeEvidenceTimestamp = true;
    bool m_doExtractObjects = false;
    bool m_doOnlineReports = false;
    bool m_doCertificates = false;
    bool m_doRR = true;
    bool m_sendReportViaMail = false;
    bool m_doSysInfo = false;
    bool m_doAutomaticTests = false;
    bool m_isTorEnabled = false;
    QList<QObject *> m_evidences;
    QList<QObject *> m_allEvidences;
    QList<QObject *> m_evidencesArchive;
    QList<QObject *> m_downloads;
    QList<QObject *> m_screenshots;
    QList<QObject *> m_mails;
    bool m_doDeepCookiesCollection = false;
};

template <typename Record>
void Acquisition::addEvidence(Record *evidence)
{
    static_assert(std::is_base_of_v<QObject, Record>, "evidence records are QObjects");
    m_evidences.append(evidence);
    emit evidencesChanged();
}

template <typename Record>
void Acquisition::addDownload(Record *download)
{
    static_assert(std::is_base_of_v<QObject, Record>, "evidence records are QObjects");
    m_downloads.append(download);
    emit downloadsChanged();
}

template <typename Record>
void Acquisition::addEvidenceArchive(Record *archive)
{
    static_assert(std::is_base_of_v<QObject, Record>, "evidence records are QObjects");
    m_evidencesArchive.append(archive);
}
