/*
 * Gathers the facts about an acquisition and writes them as text straight into its own metaValues
 * map, which m_meta refers to, so there is no result to hand back. collect is the single entry and
 * runs one step per topic, taking values from the session, the storage paths, the database or the
 * acquisition itself. A source that cannot be read does not stop the run: the steps log a warning,
 * leave a key out or store a readable reason where a file name would stand. A removed key, an
 * empty text and a reason text therefore mean different things to a reader of the map.
 */
#include "database/acquisitionmetacollector.h"

#include "database/tableacquisitionmeta.h"
#include "database/tablechainofcustody.h"
#include "session/acquisition.h"
#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "foundation/systemvars.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

namespace {

// Milliseconds, so the version query blocks the calling thread for up to 30 seconds before the
// analyser is killed.
constexpr int analyserTimeoutMs = 30000;

// The context is fixed to "AcquisitionDatabase", so translations must be filed under that name;
// without a match Qt returns the English source text.
QString translated(const char *text)
{
    return QCoreApplication::translate("AcquisitionDatabase", text);
}

// The map holds only strings, so booleans are stored as "1" and "0".
QString flag(const bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Keeps references and plain pointers and owns none of them: names, session, storage and
// acquisition must outlive the collector. m_meta is bound to the acquisition's map, so acquisition
// must not be null.
AcquisitionMetaCollector::AcquisitionMetaCollector(const TableAcquisitionMeta &names,
                                                   SessionInfo *session, Storage *storage,
                                                   Acquisition *acquisition)
    : m_names(names)
    , m_session(session)
    , m_storage(storage)
    , m_acquisition(acquisition)
    , m_meta(acquisition->metaValues)
{
}

// Returns nothing and reports no failure to the caller; what went wrong shows only in the map and
// the log. The proxy address and the acquisition's uid are set here directly because they need no
// step of their own.
void AcquisitionMetaCollector::collect(QSqlDatabase &db, const QString &captureFile,
                                       const QString &analyserPath,
                                       const QString &proxyAddress)
{
    collectIdentity();
    collectVideo(db);
    collectMailNotDownloaded(db);
    collectImagesNotShown(db);
    collectAddress();
    m_meta[m_names.ProxyIP] = proxyAddress;
    collectNetworkTraffic(captureFile, analyserPath);
    collectApplicationHar();
    collectBodyCapture(db);
    m_meta[m_names.AcquisitionID] = m_acquisition->uid();
    collectNetLog();
    collectSettings();
    collectOptions();
    collectFlags();
}

void AcquisitionMetaCollector::collectIdentity()
{
    m_meta[m_names.AppVersion] = m_session->version();
    m_meta[m_names.AppName] = SystemVars::GetInstance()->appTitle;
    m_meta[m_names.Operator] = m_session->investigatorName();
    // Times are stored as decimal milliseconds since the epoch, so one second past it is "1000".
    m_meta[m_names.CreationTime] = QString::number(m_acquisition->startedAt().toMSecsSinceEpoch());
    // An acquisition not yet closed has no closure time: "0" would read back as the epoch.
    if (m_acquisition->endedAt().isValid())
        m_meta[m_names.ClosureTime] =
            QString::number(m_acquisition->endedAt().toMSecsSinceEpoch());
}

void AcquisitionMetaCollector::collectVideo(QSqlDatabase &db)
{
    // With recording off, the folder entry carries the reason and the database is not asked for a
    // duration.
    if (!m_acquisition->doVideoRecording()) {
        m_meta[m_names.VideoFolder] = translated("Video Recording was disabled");
        return;
    }
    // MultiVideoPath names a file; path() takes its folder, which is then stored without the user
    // folder.
    m_meta[m_names.VideoFolder] = relativeToUser(QFileInfo(m_storage->MultiVideoPath()).path());
    m_meta[m_names.VideoLog] = QFileInfo(m_storage->VideoLogPath()).fileName();
    m_meta[m_names.VideoDuration] =
        QString::number(m_names.GetVideoDuration(m_acquisition->uid(), db));
}

// One line for each marked mail that was not downloaded, with its reason, as
// the chain of custody recorded it; the key is left out when that cannot be read.
void AcquisitionMetaCollector::collectMailNotDownloaded(QSqlDatabase &db)
{
    // Only acquisitions of type 2 get this key; the last text is used just for the log warning.
    collectCustodyRows(db, QStringLiteral("MailNotDownloaded"), 2,
                       &TableChainOfCustody::NotDownloadedMail, "The mails not downloaded");
}

// One line for each page shot of a web acquisition whose images do not show
// some of the page's images, as the chain of custody recorded them.
void AcquisitionMetaCollector::collectImagesNotShown(QSqlDatabase &db)
{
    // Only acquisitions of type 0 get this key.
    collectCustodyRows(db, QStringLiteral("ImagesNotShown"), 0,
                       &TableChainOfCustody::ImagesNotShown, "The images not shown");
}

// Shared by the mail and image steps, which differ in key, type, reader and log text. The reader
// is a pointer to a const member of TableChainOfCustody, so another list with the same signature
// needs only a new call.
void AcquisitionMetaCollector::collectCustodyRows(QSqlDatabase &db, const QString &key,
                                                  int acquisitionType, CustodyRows read,
                                                  const char *what)
{
    // Removed before the type check and the read, so neither another type nor a failed read can
    // leave an older value behind.
    m_meta.remove(key);
    if (m_acquisition->type() != acquisitionType)
        return;
    QStringList rows;
    QString error;
    // The reader is called on a temporary table object, as the connection is handed to it as an
    // argument.
    if (!(TableChainOfCustody().*read)(db, &rows, &error)) {
        qWarning().noquote() << what << "could not be read:" << error;
        return;
    }
    // simplified() turns line breaks inside a row into single spaces, so "a\n b" becomes "a b".
    // Without it one row could spread over several lines and break the rule of one line per row.
    for (QString &row : rows)
        row = row.simplified();
    // When the read succeeds with no rows the key is still set, to empty text, which tells "none"
    // apart from the missing key of a failed read.
    m_meta[key] = rows.join(QLatin1Char('\n'));
}

// The address reads "<country> : <public address>"; an IPv6 address after the
// first colon stays whole.
void AcquisitionMetaCollector::collectAddress()
{
    // Splits at the first colon only. "Italy : x:y" has it at index 6, giving the country "Italy"
    // and the address "x:y". Text without a colon counts wholly as the country and leaves the
    // address empty.
    const QString address = m_acquisition->ip();
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    m_meta[m_names.PublicIP] = colon < 0 ? QString() : address.mid(colon + 1).trimmed();
    m_meta[m_names.Country] = address.left(colon < 0 ? address.size() : colon).trimmed();
}

// Records the capture file, the analyser that reads it and the TLS key log. With capture off only
// the file name entry is written, holding the reason, and the analyser is not started.
void AcquisitionMetaCollector::collectNetworkTraffic(const QString &captureFile,
                                                     const QString &analyserPath)
{
    if (!m_acquisition->doNetworkTraffic()) {
        m_meta[m_names.PCAPFilename] = translated("Network traffic was disabled");
        return;
    }
    const FileInfo capture(QFileInfo(captureFile), nullptr, false);
    const FileInfo analyser(QFileInfo(analyserPath), nullptr, false);
    // Name and size are stored even for an empty capture, so the reader sees which file stayed at
    // "0" beside the failure reason. A reason recorded by the acquisition takes precedence over
    // the general text.
    m_meta[m_names.PCAPFilename] = capture.fileName();
    m_meta[m_names.PCAPFilesize] = QString::number(capture.size());
    // A capture that wrote nothing has no digest to show, only the reason.
    const bool recorded = capture.size() > 0;
    m_meta[m_names.PCAPSha2_256] = recorded ? capture.hashInfo()->sha2_256() : QString();
    if (!recorded)
        m_meta[QStringLiteral("PCAPFailure")] =
            m_acquisition->networkDumpFailure().isEmpty()
                ? translated("The capture program wrote no data")
                : m_acquisition->networkDumpFailure();
    m_meta[m_names.TsharkVersion] = analyserVersion(analyserPath);
    // The digest of the program file is kept next to its version, so the exact executable can be
    // identified later.
    m_meta[m_names.TsharkExeSha2_256] = analyser.hashInfo()->sha2_256();

    // The key log's folder is stored apart from its name and without the user folder, like the
    // video folder.
    const QFileInfo keyLog(m_storage->ArtifactsBrowserSSLLog());
    HashInfo keyLogHash;
    keyLogHash.load(keyLog);
    m_meta[m_names.SSLKeysFile] = keyLog.fileName();
    m_meta[m_names.SSLKeysFileFolder] = relativeToUser(keyLog.path());
    m_meta[m_names.SSLKeysFileSha2_256] = keyLogHash.sha2_256();
}

// Output lines end in "\n" here; a trailing "\r" is dropped.
QString AcquisitionMetaCollector::analyserVersion(const QString &program)
{
    // Runs the program with "-v" and returns the first non-empty line of its standard output. A
    // program that cannot start gives no output and ends at the "Unknown" text.
    ToolProcess process;
    process.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    process.start(program, {QStringLiteral("-v")});
    process.waitForFinished(analyserTimeoutMs);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // Still running means the wait timed out. The process is killed and waited for here, so the
    // QProcess is not destroyed with a live child; lines read before the timeout are still used.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // The loop copies each line because chop edits it. A line holding only "\r" becomes empty and
    // is skipped.
    for (QString line : output.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            return line;
    }
    return translated("Unknown");
}

void AcquisitionMetaCollector::collectApplicationHar()
{
    // The order name, size, digest matters, since the entries are used by index below and passed
    // to setArtifact in that order.
    const QStringList keys = {m_names.ApplicationNetworkHarFilename,
                              m_names.ApplicationNetworkHarFilesize,
                              m_names.ApplicationNetworkHarSha2_256};
    // Emptied first, so a disabled or failed HAR leaves no size or digest from earlier values
    // beside the reason text.
    clear(keys);
    if (!m_acquisition->doApplicationNetworkHar()) {
        m_meta[keys[0]] = translated("Application network HAR acquisition was disabled");
        return;
    }
    // An empty HAR is accepted here and recorded with size "0"; a NetLog must hold data.
    const QFileInfo har(m_storage->LatestApplicationHar());
    if (!setArtifact(har, false, keys[0], keys[1], keys[2]))
        m_meta[keys[0]] = translated("Application network HAR acquisition was enabled, but the "
                                     "artifact was not created or could not be read");
}

// Why no request or response body was captured, as the chain of custody
// recorded it; the key is left out when nothing was recorded or it cannot be read.
void AcquisitionMetaCollector::collectBodyCapture(QSqlDatabase &db)
{
    const QString key = QStringLiteral("BodyCaptureFailure");
    m_meta.remove(key);
    QString description;
    QString error;
    // Three outcomes: a failed read is logged, an empty description means nothing was recorded and
    // passes silently, and a text is stored.
    if (!TableChainOfCustody().BodiesNotCaptured(db, &description, &error))
        qWarning().noquote() << "The record of uncaptured bodies could not be read:" << error;
    else if (!description.isEmpty())
        m_meta[key] = description;
}

void AcquisitionMetaCollector::collectNetLog()
{
    const QStringList keys = {m_names.ChromiumNetLogFilename, m_names.ChromiumNetLogFilesize,
                              m_names.ChromiumNetLogSha2_256};
    // Unlike the HAR step, a NetLog that is off or unusable leaves three empty entries and no
    // reason text; only the unusable one is logged.
    clear(keys);
    if (!m_acquisition->doChromiumNetLog())
        return;
    const QFileInfo netLog(m_storage->LatestBrowserNetLog());
    if (!setArtifact(netLog, true, keys[0], keys[1], keys[2]))
        qWarning() << "Chromium NetLog was requested but its artifact is missing, empty or "
                      "unreadable"
                   << netLog.absoluteFilePath();
}

// All checks and the hashing come before the first write, so the map gets all three entries or
// none and a name never stands without its digest.
bool AcquisitionMetaCollector::setArtifact(const QFileInfo &file, const bool nonEmpty,
                                           const QString &nameKey, const QString &sizeKey,
                                           const QString &hashKey)
{
    if (!file.exists() || !file.isFile() || !file.isReadable() || (nonEmpty && file.size() <= 0))
        return false;
    HashInfo hash;
    // A digest can fail even after the readability check, for instance when the file vanishes in
    // between, so an empty one counts as failure too.
    if (!hash.load(file) || hash.sha2_256().isEmpty())
        return false;
    m_meta[nameKey] = file.fileName();
    m_meta[sizeKey] = QString::number(file.size());
    m_meta[hashKey] = hash.sha2_256();
    return true;
}

// Sets empty text and keeps the keys in the map, in contrast to remove, which collectOptions uses
// to leave a column NULL.
void AcquisitionMetaCollector::clear(const QStringList &keys)
{
    for (const QString &key : keys)
        m_meta[key] = QString();
}

// QString::remove edits in place, hence the copy. With the user folder "/data/user",
// "/data/user/case1/video" is stored as "/case1/video". The match is case-sensitive, so a folder
// spelled differently is stored whole.
QString AcquisitionMetaCollector::relativeToUser(const QString &folder) const
{
    return QString(folder).remove(m_storage->UserDirecotry(), Qt::CaseSensitive);
}

// Copies the settings as they stand on the acquisition. Numbers such as type and port become
// decimal text, and the password entry is set to empty on purpose, which also overwrites a value
// already in the map.
void AcquisitionMetaCollector::collectSettings()
{
    m_meta[m_names.UserAgent] = m_acquisition->userAgent();
    m_meta[m_names.Name] = m_acquisition->name();
    m_meta[m_names.Comment] = m_acquisition->comment();
    m_meta[m_names.Type] = QString::number(m_acquisition->type());
    m_meta[m_names.MailType] = m_acquisition->mailType();
    m_meta[m_names.MailServer] = m_acquisition->mailServer();
    m_meta[m_names.MailPort] = QString::number(m_acquisition->mailPort());
    m_meta[m_names.MailUser] = m_acquisition->mailUser();
    // The mail password is never written into the database.
    m_meta[m_names.MailPassword] = QString();
    m_meta[m_names.Corrupted] = flag(m_acquisition->corrupted());
    m_meta[m_names.DnsOverHttps] = QString::number(m_acquisition->dnsOverHttps());
    m_meta[m_names.ContentLanguage] = m_acquisition->contentLanguage();
    m_meta[m_names.DnsOverHttpsServers] = m_acquisition->dnsOverHttpsServers();
    m_meta[m_names.Device] = m_acquisition->device();
}

// Cookie consent is a choice among several values and is stored as its number, while the others
// are "1" or "0". Secure download has three states: on, off and not recorded.
void AcquisitionMetaCollector::collectOptions()
{
    m_meta[m_names.doSysInfo] = flag(m_acquisition->doSysInfo());
    m_meta[m_names.doCertificates] = flag(m_acquisition->doCertificates());
    m_meta[m_names.doRR] = flag(m_acquisition->doRR());
    m_meta[m_names.doDeepCookiesCollection] = flag(m_acquisition->doDeepCookiesCollection());
    m_meta[TableAcquisitionMeta::cookieConsentAction] =
        QString::number(m_acquisition->cookieConsentAction());
    // Without the key the column stays NULL: readers can tell no choice was recorded.
    if (m_acquisition->secureDownloadRecorded())
        m_meta[TableAcquisitionMeta::secureDownload] = flag(m_acquisition->secureDownload());
    else
        m_meta.remove(TableAcquisitionMeta::secureDownload);
}

void AcquisitionMetaCollector::collectFlags()
{
    const Acquisition *a = m_acquisition;
    // Options that are off are written too, as "0", so off can be told from not recorded. A
    // further on/off option needs one more pair in this list.
    const QList<QPair<QString, bool>> flags = {
        {m_names.sendReportViaMail, a->sendReportViaMail()},
        {m_names.doVideoRecording, a->doVideoRecording()},
        {m_names.doNetworkTraffic, a->doNetworkTraffic()},
        {m_names.doApplicationNetworkHar, a->doApplicationNetworkHar()},
        {m_names.doChromiumNetLog, a->doChromiumNetLog()},
        {m_names.doRealtimeEvidenceTimestamp, a->doRealtimeEvidenceTimestamp()},
        {m_names.doWhois, a->doWhois()},
        {m_names.doOnlineReports, a->doOnlineReports()},
        {m_names.doAutomaticTests, a->doAutomaticTests()},
        {m_names.doExtractObjects, a->doExtractObjects()},
        {m_names.doAutomaticScreenshots, a->doAutomaticScreenshots()}};
    for (const auto &entry : flags)
        m_meta[entry.first] = flag(entry.second);
}
