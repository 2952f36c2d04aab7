/*
 * Keeps the options, times, evidence lists and metadata of one acquisition and signals when they
 * change. Most setters pass through assign, which compares, stores and then signals; a few
 * settings live in QObject dynamic properties and use assignDynamic instead. Construction stamps
 * the start time and uid, and the copying constructor then takes over another acquisition's
 * options. The database is opened through a function pointer shared by the whole process, which
 * must be installed before openDb is called. The type name and the DNS check also read metaValues,
 * so their answers depend on the metadata being filled first.
 */
#include "session/acquisition.h"

#include "foundation/password.h"
#include "foundation/timestamp.h"

#include <QDebug>

namespace {

// Keys of the settings held as dynamic properties. The leading underscore keeps them apart from
// the declared properties: setProperty with the name "i2pEnabled" would call setI2pEnabled again
// instead of storing a value. An absent key reads as an invalid QVariant, which converts to false,
// 0 or an empty string.
const char I2pEnabledProperty[] = "_i2pEnabled";
const char I2pOutproxyProperty[] = "_i2pOutproxy";
const char CookieConsentActionProperty[] = "_cookieConsentAction";
const char SecureDownloadProperty[] = "_secureDownload";
// Stored negated, so that an acquisition without this property counts as recorded.
const char SecureDownloadNotRecordedProperty[] = "_secureDownloadNotRecorded";
const char SecureDownloadPasswordProperty[] = "_secureDownloadPassword";

// One pointer for all acquisitions. Its constant initializer takes effect before any dynamic
// initialization, so an opener installed while a library loads is not overwritten by it.
Acquisition::DatabaseOpener s_databaseOpener = nullptr;

QDateTime fromMsecsText(const QString &msecs)
{
    // toLongLong yields 0 for text it cannot parse, which becomes the epoch itself. As an example,
    // "1500" becomes 1970-01-01 00:00:01.500 UTC.
    return QDateTime::fromMSecsSinceEpoch(msecs.toLongLong(nullptr, 10)).toUTC();
}

} // namespace

const QString Acquisition::Prefix = QStringLiteral("A-");

// The mail password object is created as a child of this one, so QObject deletes it along with the
// acquisition. The setters called in the body emit signals, but nothing can be connected to the
// object yet.
Acquisition::Acquisition(QObject *parent)
    : QObject(parent)
    , m_contentLanguage(QStringLiteral("en-US"))
    , m_mailPassword(new Password(QString(), this))
{
    // Only the start is set here; the end time stays invalid until setEndedAt or setEndedAtString
    // is called.
    setStartedAt(QDateTime::currentDateTimeUtc());
    setUid(TimeStamp::ForFileName(Prefix));
    setInvestigator(QStringLiteral("<<Unknown>>"));
}

// Delegating first gives the new object its own uid and start time, and copyOptions then replaces
// the defaults, including the placeholder investigator. The source is only read, not kept; a null
// source leaves a plain default acquisition.
Acquisition::Acquisition(Acquisition *other, QObject *parent)
    : Acquisition(parent)
{
    if (other)
        copyOptions(*other);
}

// The raw pointers to the archive, the summary and the list entries are not deleted here. The
// database handle gives up its reference, and the file stays open if another holder shares it.
Acquisition::~Acquisition() = default;

// Copies through the setters, so the range check and change signals apply here too. The uid,
// times, type, mail account, device, content language, DNS settings, evidence lists, metadata and
// database are not carried over. An option added to the class reaches the next acquisition only
// through a line of its own here.
void Acquisition::copyOptions(const Acquisition &other)
{
    setInvestigator(other.investigator());
    setIP(other.ip());
    setComment(other.comment());
    setUserAgent(other.userAgent());
    setName(other.name());
    setVersion(other.version());
    setDoVideoRecording(other.doVideoRecording());
    setDoWhois(other.doWhois());
    setDoAutomaticScreenshots(other.doAutomaticScreenshots());
    setDoNetworkTraffic(other.doNetworkTraffic());
    setDoApplicationNetworkHar(other.doApplicationNetworkHar());
    setDoChromiumNetLog(other.doChromiumNetLog());
    setDoRealtimeEvidenceTimestamp(other.doRealtimeEvidenceTimestamp());
    setDoOnlineReports(other.doOnlineReports());
    setDoAutomaticTests(other.doAutomaticTests());
    setDoExtractObjects(other.doExtractObjects());
    setIsTorEnabled(other.isTorEnabled());
    setI2pEnabled(other.i2pEnabled());
    setI2pOutproxy(other.i2pOutproxy());
    setDoSysInfo(other.doSysInfo());
    setDoRR(other.doRR());
    setDoDeepCookiesCollection(other.doDeepCookiesCollection());
    setCookieConsentAction(other.cookieConsentAction());
    setSecureDownload(other.secureDownload());
    // Must follow setSecureDownload, which marks the setting as recorded. With a source that is
    // off and not recorded, the call above changes nothing and this one sets the mark; in the
    // reverse order setSecureDownload(false) would find the mark and clear it again.
    setSecureDownloadRecorded(other.secureDownloadRecorded());
    setSecureDownloadPassword(other.secureDownloadPassword());
    setDoCertificates(other.doCertificates());
    setSendReportViaMail(other.sendReportViaMail());
}

FileInfo *Acquisition::archive() const { return m_archive; }
FileInfo *Acquisition::summary() const { return m_summary; }
QString Acquisition::investigator() const { return m_investigator; }
QString Acquisition::uid() const { return m_uid; }
QString Acquisition::ip() const { return m_ip; }
QString Acquisition::comment() const { return m_comment; }
QString Acquisition::userAgent() const { return m_userAgent; }
QString Acquisition::name() const { return m_name; }
QString Acquisition::version() const { return m_version; }
QDateTime Acquisition::startedAt() const { return m_startedAt; }
QDateTime Acquisition::endedAt() const { return m_endedAt; }
QString Acquisition::startedAtString() const { return TimeStamp::ForGrid(m_startedAt); }
QString Acquisition::endedAtString() const { return TimeStamp::ForGrid(m_endedAt); }

// This is the text form that setStartedAtString reads back: "1700000000123" set there is returned
// unchanged here, whereas startedAtString returns the grid format.
QString Acquisition::startedAtMsec() const
{
    return QString::number(m_startedAt.toMSecsSinceEpoch());
}

QString Acquisition::endedAtMsec() const
{
    return QString::number(m_endedAt.toMSecsSinceEpoch());
}

bool Acquisition::corrupted() const { return m_corrupted; }
int Acquisition::type() const { return m_type; }
bool Acquisition::doWhois() const { return m_doWhois; }
bool Acquisition::doVideoRecording() const { return m_doVideoRecording; }
bool Acquisition::doAutomaticScreenshots() const { return m_doAutomaticScreenshots; }
bool Acquisition::doNetworkTraffic() const { return m_doNetworkTraffic; }
bool Acquisition::doApplicationNetworkHar() const { return m_doApplicationNetworkHar; }
bool Acquisition::doChromiumNetLog() const { return m_doChromiumNetLog; }
bool Acquisition::doRealtimeEvidenceTimestamp() const { return m_doRealtimeEvidenceTimestamp; }
bool Acquisition::doOnlineReports() const { return m_doOnlineReports; }
bool Acquisition::doAutomaticTests() const { return m_doAutomaticTests; }
bool Acquisition::doExtractObjects() const { return m_doExtractObjects; }
bool Acquisition::isTorEnabled() const { return m_isTorEnabled; }
bool Acquisition::doSysInfo() const { return m_doSysInfo; }
bool Acquisition::doCertificates() const { return m_doCertificates; }
bool Acquisition::doRR() const { return m_doRR; }
bool Acquisition::doDeepCookiesCollection() const { return m_doDeepCookiesCollection; }
bool Acquisition::sendReportViaMail() const { return m_sendReportViaMail; }
bool Acquisition::i2pEnabled() const { return property(I2pEnabledProperty).toBool(); }
QString Acquisition::i2pOutproxy() const { return property(I2pOutproxyProperty).toString(); }

int Acquisition::cookieConsentAction() const
{
    return property(CookieConsentActionProperty).toInt();
}

bool Acquisition::secureDownload() const
{
    return property(SecureDownloadProperty).toBool();
}

bool Acquisition::secureDownloadRecorded() const
{
    // An absent property converts to false and is inverted to true, so a new acquisition reports
    // the setting as recorded.
    return !property(SecureDownloadNotRecordedProperty).toBool();
}

QString Acquisition::secureDownloadPassword() const
{
    return property(SecureDownloadPasswordProperty).toString();
}

Password *Acquisition::mailPassword() const { return m_mailPassword; }
QString Acquisition::mailServer() const { return m_mailServer; }
QString Acquisition::mailUser() const { return m_mailUser; }
QString Acquisition::mailType() const { return m_mailType; }
int Acquisition::mailPort() const { return m_mailPort; }
QString Acquisition::device() const { return m_device; }
QString Acquisition::contentLanguage() const { return m_contentLanguage; }
QString Acquisition::dnsOverHttpsServers() const { return m_dnsOverHttpsServers; }
int Acquisition::dnsOverHttps() const { return m_dnsOverHttps; }

bool Acquisition::dnsOverHttpsNotApplied() const
{
    // Only an explicit "0" counts as not applied. When the metadata has no such entry, value()
    // returns an empty string and the answer is false, so missing knowledge is not reported as a
    // failure.
    return m_dnsOverHttps != 0
           && metaValues.value(QStringLiteral("DnsOverHttpsApplied")) == QLatin1String("0");
}
QString Acquisition::networkDumpCommand() const { return m_networkDumpCommand; }

void Acquisition::setNetworkDumpCommand(const QString &command)
{
    m_networkDumpCommand = command;
}

QString Acquisition::networkDumpFailure() const { return m_networkDumpFailure; }

void Acquisition::setNetworkDumpFailure(const QString &failure)
{
    m_networkDumpFailure = failure;
}

// These return references to the members, valid as long as the acquisition lives. Editing a list
// through its reference emits no signal, and handing the edited list back to its setter finds it
// equal and stays silent as well.
QList<QObject *> &Acquisition::evidences() { return m_evidences; }
QList<QObject *> &Acquisition::allEvidences() { return m_allEvidences; }
QList<QObject *> &Acquisition::evidencesArchive() { return m_evidencesArchive; }
QList<QObject *> &Acquisition::downloads() { return m_downloads; }
QList<QObject *> &Acquisition::screenshots() { return m_screenshots; }
QList<QObject *> &Acquisition::mails() { return m_mails; }

// The pointer is stored without reparenting it, and the previous object is not deleted, so both
// lifetimes remain the caller's concern.
void Acquisition::setArchive(FileInfo *archive)
{
    m_archive = archive;
    emit archiveChanged();
}

void Acquisition::setSummary(FileInfo *summary)
{
    m_summary = summary;
    emit summaryChanged();
}

// Like the other setters built on assign, this stores the value before it signals, so a slot that
// calls the getter sees the new value. Setting an equal value is silent, which also stops two-way
// bindings from looping.
void Acquisition::setInvestigator(const QString &investigator)
{
    assign(m_investigator, investigator, &Acquisition::investigatorChanged);
}

void Acquisition::setUid(const QString &uid) { assign(m_uid, uid, &Acquisition::uidChanged); }
void Acquisition::setIP(const QString &ip) { assign(m_ip, ip, &Acquisition::ipChanged); }

void Acquisition::setComment(const QString &comment)
{
    assign(m_comment, comment, &Acquisition::commentChanged);
}

void Acquisition::setUserAgent(const QString &userAgent)
{
    assign(m_userAgent, userAgent, &Acquisition::userAgentChanged);
}

void Acquisition::setName(const QString &name) { assign(m_name, name, &Acquisition::nameChanged); }

void Acquisition::setVersion(const QString &version)
{
    assign(m_version, version, &Acquisition::versionChanged);
}

// QDateTime compares moments, not their representation. The same instant given in another time
// zone counts as unchanged, and the stored value keeps its old zone.
void Acquisition::setStartedAt(const QDateTime &startedAt)
{
    assign(m_startedAt, startedAt, &Acquisition::startedAtChanged);
}

void Acquisition::setEndedAt(const QDateTime &endedAt)
{
    assign(m_endedAt, endedAt, &Acquisition::endedAtChanged);
}

// Writes the member directly instead of using assign, so even the same milliseconds signal again.
void Acquisition::setStartedAtString(const QString &msecs)
{
    m_startedAt = fromMsecsText(msecs);
    emit startedAtChanged();
}

void Acquisition::setEndedAtString(const QString &msecs)
{
    m_endedAt = fromMsecsText(msecs);
    emit endedAtChanged();
}

void Acquisition::setCorrupted(const bool corrupted)
{
    assign(m_corrupted, corrupted, &Acquisition::corruptedChanged);
}

// The number is not checked. typeAsString distinguishes 1, 2 and 3 and treats any other value as a
// web acquisition.
void Acquisition::setType(const int type) { assign(m_type, type, &Acquisition::typeChanged); }

void Acquisition::setDoWhois(const bool doWhois)
{
    assign(m_doWhois, doWhois, &Acquisition::doWhoisChanged);
}

void Acquisition::setDoVideoRecording(const bool doVideoRecording)
{
    assign(m_doVideoRecording, doVideoRecording, &Acquisition::doVideoRecordingChanged);
}

void Acquisition::setDoAutomaticScreenshots(const bool doAutomaticScreenshots)
{
    assign(m_doAutomaticScreenshots, doAutomaticScreenshots,
           &Acquisition::doAutomaticScreenshotsChanged);
}

void Acquisition::setDoNetworkTraffic(const bool doNetworkTraffic)
{
    assign(m_doNetworkTraffic, doNetworkTraffic, &Acquisition::doNetworkTrafficChanged);
}

void Acquisition::setDoApplicationNetworkHar(const bool doApplicationNetworkHar)
{
    assign(m_doApplicationNetworkHar, doApplicationNetworkHar,
           &Acquisition::doApplicationNetworkHarChanged);
}

void Acquisition::setDoChromiumNetLog(const bool doChromiumNetLog)
{
    assign(m_doChromiumNetLog, doChromiumNetLog, &Acquisition::doChromiumNetLogChanged);
}

void Acquisition::setDoRealtimeEvidenceTimestamp(const bool doRealtimeEvidenceTimestamp)
{
    assign(m_doRealtimeEvidenceTimestamp, doRealtimeEvidenceTimestamp,
           &Acquisition::doRealtimeEvidenceTimestampChanged);
}

void Acquisition::setDoOnlineReports(const bool doOnlineReports)
{
    assign(m_doOnlineReports, doOnlineReports, &Acquisition::doOnlineReportsChanged);
}

void Acquisition::setDoAutomaticTests(const bool doAutomaticTests)
{
    assign(m_doAutomaticTests, doAutomaticTests, &Acquisition::doAutomaticTestsChanged);
}

void Acquisition::setDoExtractObjects(const bool doExtractObjects)
{
    assign(m_doExtractObjects, doExtractObjects, &Acquisition::doExtractObjectsChanged);
}

void Acquisition::setIsTorEnabled(const bool isTorEnabled)
{
    assign(m_isTorEnabled, isTorEnabled, &Acquisition::isTorEnabledChanged);
}

void Acquisition::setDoSysInfo(const bool doSysInfo)
{
    assign(m_doSysInfo, doSysInfo, &Acquisition::doSysInfoChanged);
}

void Acquisition::setDoCertificates(const bool doCertificates)
{
    assign(m_doCertificates, doCertificates, &Acquisition::doCertificatesChanged);
}

void Acquisition::setDoRR(const bool doRR) { assign(m_doRR, doRR, &Acquisition::doRRChanged); }

void Acquisition::setDoDeepCookiesCollection(const bool doDeepCookiesCollection)
{
    assign(m_doDeepCookiesCollection, doDeepCookiesCollection,
           &Acquisition::doDeepCookiesCollectionChanged);
}

void Acquisition::setSendReportViaMail(const bool sendReportViaMail)
{
    assign(m_sendReportViaMail, sendReportViaMail, &Acquisition::sendReportViaMailChanged);
}

void Acquisition::setI2pEnabled(const bool enabled)
{
    // The typed getter supplies the current value, so switching off a setting that was never
    // stored changes nothing and leaves the property absent.
    assignDynamic(I2pEnabledProperty, i2pEnabled(), enabled, &Acquisition::i2pEnabledChanged);
}

void Acquisition::setI2pOutproxy(const QString &outproxy)
{
    assignDynamic(I2pOutproxyProperty, i2pOutproxy(), outproxy,
                  &Acquisition::i2pOutproxyChanged);
}

void Acquisition::setCookieConsentAction(const int action)
{
    // Normalized before the comparison: -1 and 3 both become 0 while 2 stays 2. An out-of-range
    // value on top of a stored 0 is therefore silent.
    const int stored = action < 0 || action > 2 ? 0 : action;
    assignDynamic(CookieConsentActionProperty, cookieConsentAction(), stored,
                  &Acquisition::cookieConsentActionChanged);
}

void Acquisition::setSecureDownload(const bool enabled)
{
    // An equal value is skipped only if it is also recorded. Setting false on an acquisition that
    // is off but not recorded still goes on, because the mark has to change.
    if (enabled == secureDownload() && secureDownloadRecorded())
        return;
    setProperty(SecureDownloadProperty, enabled);
    setProperty(SecureDownloadNotRecordedProperty, false);
    // Emitted once, after both properties are written, because secureDownload and
    // secureDownloadRecorded share this signal and a slot may read the two together.
    emit secureDownloadChanged();
}

// Changes only the mark and leaves the on or off value as it was. Call it after setSecureDownload
// when both are set.
void Acquisition::setSecureDownloadRecorded(const bool recorded)
{
    if (recorded == secureDownloadRecorded())
        return;
    setProperty(SecureDownloadNotRecordedProperty, !recorded);
    emit secureDownloadChanged();
}

void Acquisition::setSecureDownloadPassword(const QString &password)
{
    assignDynamic(SecureDownloadPasswordProperty, secureDownloadPassword(), password,
                  &Acquisition::secureDownloadPasswordChanged);
}

void Acquisition::setMailServer(const QString &mailServer)
{
    assign(m_mailServer, mailServer, &Acquisition::mailServerChanged);
}

void Acquisition::setMailUser(const QString &mailUser)
{
    assign(m_mailUser, mailUser, &Acquisition::mailUserChanged);
}

void Acquisition::setMailType(const QString &mailType)
{
    assign(m_mailType, mailType, &Acquisition::mailTypeChanged);
}

void Acquisition::setMailPort(const int mailPort)
{
    assign(m_mailPort, mailPort, &Acquisition::mailPortChanged);
}

void Acquisition::setDevice(const QString &device)
{
    assign(m_device, device, &Acquisition::deviceChanged);
}

void Acquisition::setContentLanguage(const QString &contentLanguage)
{
    assign(m_contentLanguage, contentLanguage, &Acquisition::contentLanguageChanged);
}

void Acquisition::setDnsOverHttpsServers(const QString &dnsOverHttpsServers)
{
    assign(m_dnsOverHttpsServers, dnsOverHttpsServers, &Acquisition::dnsOverHttpsServersChanged);
}

void Acquisition::setDnsOverHttps(const int dnsOverHttps)
{
    assign(m_dnsOverHttps, dnsOverHttps, &Acquisition::dnsOverHttpsChanged);
}

// The comparison looks at the pointers alone, so a record whose contents changed in place does not
// cause a signal.
void Acquisition::setEvidences(const QList<QObject *> &evidences)
{
    assign(m_evidences, evidences, &Acquisition::evidencesChanged);
}

void Acquisition::setDownloads(const QList<QObject *> &downloads)
{
    assign(m_downloads, downloads, &Acquisition::downloadsChanged);
}

void Acquisition::setScreenshots(const QList<QObject *> &screenshots)
{
    assign(m_screenshots, screenshots, &Acquisition::screenshotsChanged);
}

void Acquisition::setMails(const QList<QObject *> &mails)
{
    assign(m_mails, mails, &Acquisition::mailsChanged);
}

// An equal list (same pointers, same order) leaves the member as it is.
void Acquisition::setAllEvidences(const QList<QObject *> &allEvidences)
{
    m_allEvidences = allEvidences;
}

void Acquisition::setEvidencesArchives(const QList<QObject *> &evidencesArchive)
{
    m_evidencesArchive = evidencesArchive;
}

// The uid held now is passed to the opener, so a stored acquisition needs its setUid call before
// this one.
void Acquisition::openDb(const QString &path, const bool &withStore)
{
    // Dropped before anything else, so a failure below leaves a null handle rather than the
    // previous database. Other holders of the old handle keep it open.
    database.reset();
    // Without an opener the call only logs and returns; callers learn of it by finding database
    // null.
    if (!s_databaseOpener) {
        qCritical() << "Acquisition::openDb without a database opener";
        return;
    }
    // The flag becomes store mode 1 or 0, and the final false asks for a handle that is not
    // read-only.
    database = s_databaseOpener(path, m_uid, withStore ? 1 : 0, false);
}

// Replaces the opener for every acquisition in the process; handles already open are unaffected.
// Passing null makes later openDb calls fail.
void Acquisition::setDatabaseOpener(DatabaseOpener opener)
{
    s_databaseOpener = opener;
}

QString Acquisition::duration() const
{
    // From 10:00:00 to 11:01:05 the difference is 3665000 ms, shown as "01:01:05". msecsTo returns
    // 0 when either time is invalid, so an acquisition without an end time also shows zero.
    return TimeStamp::formatMilliseconds(m_corrupted ? 0 : m_startedAt.msecsTo(m_endedAt));
}

// Each name is a literal inside its own tr() call, because the translation tools collect literals
// and would miss text assembled at run time.
QString Acquisition::typeAsString() const
{
    switch (m_type) {
    case 1:
        return tr("Mobile Acquisition");
    case 2:
        return tr("Mail Acquisition");
    // Type 3 leaves the switch to be refined by the capture mode below.
    case 3:
        break;
    // Covers 0, the initial value, as well as unknown numbers.
    default:
        return tr("Web Acquisition");
    }
    // Looked up by value(), which returns an empty string for a missing key. An acquisition
    // without a mode, or with an unfamiliar one, matches none of the comparisons and gets the
    // general screen name at the end.
    const QString mode = metaValues.value(QStringLiteral("ScreenCaptureMode"));
    if (mode == QLatin1String("screen"))
        return tr("Full Screen Acquisition");
    if (mode == QLatin1String("region"))
        return tr("Region Screen Acquisition");
    if (mode == QLatin1String("window"))
        return tr("App Window Acquisition");
    return tr("Screen Acquisition");
}
