/*
 * Collects the facts about a produced file and exchanges them with a JSON summary stored beside
 * it. One constructor takes them from the file on disk, another from an existing summary, and both
 * first run the parent-only constructor that creates the digest and receipt objects. Saving works
 * from the fields held in memory: it builds the file block, adds report, case and screen blocks as
 * asked, and writes the document as the last step, so an earlier failure leaves the disk
 * untouched. Reader and writer share the key texts below.
 */
#include "session/fileinfo.h"

#include "foundation/filesystemutil.h"
#include "foundation/timestamp.h"
#include "foundation/util.h"
#include "session/sessioninfo.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>

// Appended to the whole name, extension included: "video.mp4" becomes "video.mp4-summary.json".
const QString FileInfo::SummarySuffix = QStringLiteral("-summary.json");

namespace {

// These texts are the file format: changing one that readSummary uses makes existing summaries
// read as malformed. The creation date, mime type and size in MB are written but not read back;
// the reader uses the time stamp and the size in bytes instead.
const QString FileInformationKey = QStringLiteral("File information");
const QString CreationDateKey = QStringLiteral("File Creation Date UTC");
const QString CreationTimeStampKey = QStringLiteral("File Creation TimeStamp");
const QString MimeTypeKey = QStringLiteral("File Mime Type");
const QString FileNameKey = QStringLiteral("File Name");
const QString SizeMBKey = QStringLiteral("File Size (in MB)");
const QString SizeBytesKey = QStringLiteral("File Size (in bytes)");
const QString Md5Key = QStringLiteral("MD5 HASH");
const QString Sha2Key = QStringLiteral("SHA2_256 HASH");
const QString Sha3Key = QStringLiteral("SHA3_256 HASH");

// Callers turn numbers into text first, which matches the reader: it accepts text members and
// converts them itself.
void addMember(const QString &name, const QString &value, QJsonObject *json)
{
    Util::AddXmlJson(name, value, json, nullptr);
}

// Empty when the document has every file member the reader takes.
QString summaryProblem(const QJsonDocument &document, const QJsonParseError &parseError,
                       const QJsonObject &block)
{
    // Checked first, because a failed parse gives an empty document that would otherwise be
    // reported as lacking the file object.
    if (parseError.error != QJsonParseError::NoError)
        return parseError.errorString();
    if (!document.isObject() || !document.object().value(FileInformationKey).isObject())
        return QStringLiteral("no \"%1\" object").arg(FileInformationKey);
    // The first missing key in this order is the one reported. A JSON number is refused like an
    // absent member: 1024 fails where "1024" passes.
    for (const QString &key : {Md5Key, Sha2Key, Sha3Key, FileNameKey, SizeBytesKey,
                               CreationTimeStampKey}) {
        if (!block.value(key).isString())
            return QStringLiteral("no text member \"%1\"").arg(key);
    }
    // toLongLong returns 0 for bad text, so the flags are what separates a real "0" from something
    // like "12a".
    bool sizeOk = false;
    bool timeOk = false;
    block.value(SizeBytesKey).toString().toLongLong(&sizeOk);
    block.value(CreationTimeStampKey).toString().toLongLong(&timeOk);
    return sizeOk && timeOk ? QString() : QStringLiteral("size or time stamp is not a number");
}

void addCaseInformation(const SessionInfo &session, const QString &urlOrDeviceId,
                        const QString &domain, const QString &videoUrl, const bool mobile,
                        QJsonObject *summary)
{
    // The mobile flag decides how urlOrDeviceId is labelled. For a mobile device the domain and
    // video URL are not written.
    QJsonObject place;
    if (mobile) {
        addMember(QStringLiteral("Device ID"), urlOrDeviceId, &place);
        summary->insert(QStringLiteral("Mobile Information"), place);
    } else {
        addMember(QStringLiteral("URL"), urlOrDeviceId, &place);
        addMember(QStringLiteral("Video URL"), videoUrl, &place);
        addMember(QStringLiteral("Domain"), domain, &place);
        summary->insert(QStringLiteral("Web Information"), place);
    }
    QJsonObject caseInformation;
    addMember(QStringLiteral("Evidence ID"), session.evidenceId(), &caseInformation);
    addMember(QStringLiteral("Acquisition ID"), session.acquisitionId(), &caseInformation);
    addMember(QStringLiteral("Acquisition type"), session.acquisitionType(), &caseInformation);
    addMember(QStringLiteral("Case ID"), session.caseId(), &caseInformation);
    addMember(QStringLiteral("Evidence made by"),
              session.userName() + QLatin1Char(' ') + session.userSurname(), &caseInformation);
    summary->insert(QStringLiteral("Case Information"), caseInformation);
}

// The case's own summary (named after the case folder) carries no screen target.
void addScreenInformation(const QString &path, const SessionInfo &session,
                          QJsonObject *summary)
{
    if (!session.hasAppWindowCapture() && !session.hasMonitorCapture())
        return;
    // cleanPath drops a trailing slash, without which the last section would be empty:
    // "/cases/C-1/" gives "C-1". A file such as "/cases/C-1.zip" does not equal the case
    // identifier and keeps its screen block.
    if (QDir::cleanPath(path).section(QLatin1Char('/'), -1) == session.caseId())
        return;
    QJsonObject screen;
    // The window takes precedence when the session has both kinds of capture, so the block
    // describes one target.
    if (session.hasAppWindowCapture()) {
        addMember(QStringLiteral("Process Name"), session.screenCaptureProcessName(), &screen);
        addMember(QStringLiteral("Window Title"), session.screenCaptureWindowTitle(), &screen);
    } else {
        addMember(QStringLiteral("Monitor Name"), session.screenCaptureMonitorName(), &screen);
        addMember(QStringLiteral("Monitor Resolution"),
                  session.screenCaptureMonitorResolution(), &screen);
    }
    summary->insert(QStringLiteral("Screen Information"), screen);
}

} // namespace

// Both children have this object as parent and are deleted with it. The setters do not replace
// them, so the two pointers stay the same for the object's lifetime.
FileInfo::FileInfo(QObject *parent)
    : QObject(parent)
    , m_blockChain(new BlockChain(this))
    , m_hashInfo(new HashInfo(this))
{
}

FileInfo::FileInfo(const QFileInfo &file, QObject *parent, const bool skipHashes)
    : FileInfo(parent)
{
    // The caller's QFileInfo may hold values cached before the file was written.
    QFileInfo fresh(file);
    fresh.refresh();
    // The fields are assigned directly rather than through the setters, since nobody can be
    // connected to the signals during construction.
    m_size = fresh.size();
    m_birthTimeUTC = FileInfo::creationTimeUTC(fresh);
    m_fileName = fresh.fileName();
    m_filePath = fresh.absoluteFilePath();
    // The result is not passed on. A caller that must know whether hashing worked sets skipHashes
    // and calls loadHashInfo itself, as addReportBlock does.
    if (!skipHashes)
        loadHashInfo(fresh);
}

FileInfo::FileInfo(const QString &path, QObject *parent)
    : FileInfo(parent)
{
    const QString summaryPath = path + SummarySuffix;
    // Without a summary the object keeps its defaults: size 0, an invalid creation time and empty
    // names. The receipt is not looked for either.
    if (!QFileInfo::exists(summaryPath)) {
        qCritical().noquote() << QStringLiteral("FileInfo::FileInfo COnstructor file not found ")
                                     + summaryPath;
        return;
    }
    readSummary(summaryPath);
    // Takes the path of the described file, not of the summary, and runs even when the summary was
    // malformed. filePath() stays empty, as the summary supplies just the name.
    m_blockChain->fromRawFile(path);
}

void FileInfo::readSummary(const QString &summaryPath)
{
    QJsonParseError parseError{};
    const QJsonDocument document =
        QJsonDocument::fromJson(FileSystemUtil::readFile(summaryPath), &parseError);
    const QJsonObject block = document.object().value(FileInformationKey).toObject();
    const QString problem = summaryProblem(document, parseError, block);
    // A problem is logged but does not stop the reading: members that are present are still taken,
    // while missing texts become empty and missing numbers 0.
    if (!problem.isEmpty())
        qWarning().noquote() << "FileInfo::FileInfo malformed summary" << summaryPath << problem;
    m_hashInfo->setMd5(block.value(Md5Key).toString());
    m_hashInfo->setSha2_256(block.value(Sha2Key).toString());
    m_hashInfo->setSha3_256(block.value(Sha3Key).toString());
    setSize(block.value(SizeBytesKey).toString().toLongLong());
    // The stored number is milliseconds since the epoch, the same unit fileBlock writes, so a
    // valid time survives a save and a read to the millisecond.
    setBirthTimeUTC(QDateTime::fromMSecsSinceEpoch(
        block.value(CreationTimeStampKey).toString().toLongLong(), Qt::UTC));
    setFileName(block.value(FileNameKey).toString());
}

qint64 FileInfo::size() const
{
    return m_size;
}

QDateTime FileInfo::birthTimeUTC() const
{
    return m_birthTimeUTC;
}

// Uses the same formatting call as fileBlock, so for a valid time the displayed text and the one
// in the summary agree.
QString FileInfo::birthTimeUTCString() const
{
    return TimeStamp::ForGUIUTC(m_birthTimeUTC, true);
}

QString FileInfo::fileName() const
{
    return m_fileName;
}

QString FileInfo::filePath() const
{
    return m_filePath;
}

// The pointer remains owned by this object; callers must not delete it or keep it longer than the
// FileInfo.
HashInfo *FileInfo::hashInfo() const
{
    return m_hashInfo;
}

BlockChain *FileInfo::blockChain() const
{
    return m_blockChain;
}

void FileInfo::setFileName(const QString &fileName)
{
    if (m_fileName == fileName)
        return;
    m_fileName = fileName;
    emit fileNameChanged();
}

void FileInfo::setFilePath(const QString &filePath)
{
    if (m_filePath == filePath)
        return;
    m_filePath = filePath;
    // The name is updated before filePathChanged is emitted, so its listeners see both new values.
    // Going from "/a/x.txt" to "/b/x.txt" leaves the name equal, and fileNameChanged is not
    // emitted.
    setFileName(QFileInfo(filePath).fileName());
    emit filePathChanged();
}

void FileInfo::setSize(const qint64 size)
{
    // Unlike the name and path setters, this one does not compare first: setting the same size
    // again still emits the signal.
    m_size = size;
    emit sizeChanged();
}

void FileInfo::setBirthTimeUTC(const QDateTime &birthTimeUTC)
{
    m_birthTimeUTC = birthTimeUTC;
    // The signal belongs to the text property, whose value is derived from this time.
    emit birthTimeUTCStringChanged();
}

void FileInfo::setHashInfo(HashInfo *hashInfo)
{
    Q_UNUSED(hashInfo);
    qCritical() << "FileInfo::setHashInfo is implemented";
}

void FileInfo::setBlockChain(BlockChain *blockChain)
{
    Q_UNUSED(blockChain);
    qCritical() << "FileInfo::setBlockChain is implemented";
}

void FileInfo::setBirthTimeUTCString(const QString &text)
{
    Q_UNUSED(text);
}

// Replaces the digests alone; name, size and creation time keep their values, so pass the file
// those fields describe.
bool FileInfo::loadHashInfo(const QFileInfo &file)
{
    return m_hashInfo->load(file);
}

QJsonObject FileInfo::fileBlock(const QString &mimeType) const
{
    // An unknown time is written as empty texts, never as a made-up date.
    const bool timeKnown = m_birthTimeUTC.isValid();
    if (!timeKnown)
        qWarning().noquote() << "FileInfo::saveSummaryJson creation time unknown for"
                             << m_filePath;
    QJsonObject block;
    addMember(CreationDateKey, timeKnown ? TimeStamp::ForGUIUTC(m_birthTimeUTC, true) : QString(),
              &block);
    addMember(CreationTimeStampKey,
              timeKnown ? QString::number(m_birthTimeUTC.toMSecsSinceEpoch()) : QString(), &block);
    // Left out entirely when unknown, as in the report block, which passes an empty type.
    if (!mimeType.isEmpty())
        addMember(MimeTypeKey, mimeType, &block);
    addMember(FileNameKey, m_fileName, &block);
    // Decimal megabytes with two places: 1234567 bytes give "1.23MB", and 4000 bytes give
    // "0.00MB". The exact size follows in its own member.
    const QString megabytes = QString::number(double(m_size) / 1000000.0, 'f', 2);
    addMember(SizeMBKey, megabytes + QStringLiteral("MB"), &block);
    addMember(SizeBytesKey, QString::number(m_size), &block);
    addMember(Md5Key, m_hashInfo->md5(), &block);
    addMember(Sha2Key, m_hashInfo->sha2_256(), &block);
    addMember(Sha3Key, m_hashInfo->sha3_256(), &block);
    return block;
}

bool FileInfo::addReportBlock(const QString &reportPath, QJsonObject *summary) const
{
    const QFileInfo reportFile(reportPath);
    // Hashes are skipped here so that the next call can report a failure. The temporary object has
    // no parent and ends with this function; its block is copied into the summary.
    FileInfo report(reportFile, nullptr, true);
    if (!report.loadHashInfo(reportFile)) {
        qCritical().noquote() << "FileInfo::saveSummaryJson cannot hash the report" << reportPath;
        return false;
    }
    summary->insert(QStringLiteral("Report information"), report.fileBlock(QString()));
    return true;
}

// The file block comes from this object's fields, not from path, which gives the summary its name
// and is compared with the case identifier. Digests must therefore be loaded before saving.
QString FileInfo::saveSummaryJson(const QString &path, const QString &reportPath,
                                  SessionInfo *session, const bool withCaseInformation,
                                  const QString &urlOrDeviceId, const QString &domain,
                                  const QString &mimeType, const QString &videoUrl,
                                  const bool mobile)
{
    const QString summaryPath = path + SummarySuffix;
    // The session is dereferenced for the case block, so it must exist then. Without case
    // information it may be null, and the screen block is skipped.
    if (withCaseInformation && !session) {
        qCritical().noquote() << "FileInfo::saveSummaryJson case information without a session"
                              << summaryPath;
        return QString();
    }
    QJsonObject summary;
    summary.insert(FileInformationKey, fileBlock(mimeType));
    // A report that was asked for but cannot be hashed abandons the whole summary before anything
    // is written, rather than leaving the report out silently.
    if (!reportPath.isEmpty() && !addReportBlock(reportPath, &summary))
        return QString();
    if (withCaseInformation)
        addCaseInformation(*session, urlOrDeviceId, domain, videoUrl, mobile, &summary);
    else
        summary.insert(QStringLiteral("Contains"), QJsonObject());
    // Independent of the case block: a session passed without case information can still add its
    // screen target.
    if (session)
        addScreenInformation(path, *session, &summary);
    if (!FileSystemUtil::writeToFile(summaryPath,
                                     QString::fromUtf8(QJsonDocument(summary).toJson()))) {
        qCritical().noquote() << "FileInfo::saveSummaryJson cannot write" << summaryPath;
        return QString();
    }
    return summaryPath;
}

// Linux file systems without a birth time (or a kernel without statx) give an
// invalid one; the earlier of status change and modification is the closest age
// of the content the file system keeps (modification is earlier for copies that
// kept their times).
QDateTime FileInfo::creationTimeUTC(const QFileInfo &file)
{
    const QDateTime birth = file.birthTime();
    if (birth.isValid())
        return birth.toUTC();
    const QDateTime changed = file.metadataChangeTime();
    const QDateTime modified = file.lastModified();
    // With a change at 10:05 and a modification at 09:00 the result is 09:00; with the times
    // swapped the change wins. If one is invalid the other is used, and if both are, the result is
    // invalid, which fileBlock writes as empty texts.
    if (changed.isValid() && (!modified.isValid() || changed < modified))
        return changed.toUTC();
    return modified.toUTC();
}
