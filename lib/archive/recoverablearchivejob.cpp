/*
 * Packs a folder into a ZIP even when some of its files can't be read. run first keeps the report
 * of an earlier run, then walk and visit collect the sources, and attempt builds and writes the
 * archive, again and again while a failed write leads to newly omitted files. The report, the
 * source list and the omitted set carry over from one attempt to the next, so each try knows what
 * the earlier ones lost. Cancellation and a fatal listing error are flags that stay set once
 * raised.
 */
#include "recoverablearchivejob.h"

#include "archive/bit7zwrapper.h"
#include "archive/archiverecoveryreport.h"
#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenzipwriter.h"
#include "foundation/checkedsavefile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString stageEnumeration = QStringLiteral("enumeration");
const QString stageSourceOpen = QStringLiteral("source-open");
const QString stageArchive = QStringLiteral("archive");
const QString actionOmitted = QStringLiteral("omitted");
const QString actionFatal = QStringLiteral("fatal");

// Paths on Linux compare by their cleaned absolute form, letter case kept.
QString normalizedComparisonKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString errorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// These codes mean that the process or the system has run out of descriptors or memory, which says
// nothing about the file itself. Treating them as unreadable sources would drop files that are
// perfectly readable.
bool isResourceError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// Opens without blocking and without following a link: a FIFO would stall
// 7-Zip for ever, so only a regular file counts as readable. 0 when it is.
int openCheck(const QString &path, QString *reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        *reason = errorText(error);
        return error;
    }
    struct stat status {};
    // The type is taken from the open descriptor, not from the path, so it belongs to the very
    // file that was opened.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (regular)
        return 0;
    *reason = QStringLiteral("Not a regular file");
    return EINVAL;
}

} // namespace

RecoverableArchiveJob::RecoverableArchiveJob(const QString &program, const QString &directory,
                                             const QString &outFile,
                                             ArchiveRecoveryReport *report)
    : m_program(program)
    , m_directory(directory)
    , m_outFile(outFile)
    , m_report(report)
{
}

bool RecoverableArchiveJob::run(const QString &password, const ProgressCallback &progress,
                                const EntryFilter &filter)
{
    m_progress = progress;
    m_filter = filter;
    m_root = QDir::cleanPath(QFileInfo(m_directory).absoluteFilePath());
    // Must be set before the first save, because saveLocalCopy writes nothing while the report has
    // no root.
    m_report->root = m_root;
    m_outKey = normalizedComparisonKey(m_outFile);
    if (!adapt(0))
        return false;
    // Has to come before anything that can save the report: the new copy goes to the same path and
    // would replace the old content.
    readPreviousReport();
    walk(m_root);
    // A listing that ended early is never packed, since the sources gathered so far would pass for
    // the whole folder.
    if (m_cancelled || m_fatal)
        return fail();
    // Every retry omits at least one more source, so this ends.
    for (int attempts = 0; attempts <= m_sources.size(); ++attempts) {
        // With 3 sources there are at most 4 attempts: three retries that each omit one file, and
        // a fourth that finds nothing left to add and fails.
        const Outcome outcome = attempt(password);
        if (outcome != Outcome::Retry)
            return outcome == Outcome::Written;
    }
    return fail();
}

// Progress never goes back; once refused, the job stays cancelled.
bool RecoverableArchiveJob::adapt(quint64 value)
{
    // A retry starts again from a low percentage. If the first attempt reached 40 and the second
    // reports 5, the callback gets 40 again. Callers that only want to poll for cancellation pass
    // m_maxPercent itself.
    m_maxPercent = std::max(m_maxPercent, value);
    if (m_progress && !m_progress(m_maxPercent))
        m_cancelled = true;
    return !m_cancelled;
}

void RecoverableArchiveJob::readPreviousReport()
{
    const QString path = localCopyPath();
    const QFileInfo info(path);
    if (info.isSymLink()) {
        m_report->addIssue(QStringLiteral("previous-report"), path,
                           QStringLiteral("Linked diagnostic report is not read or replaced."),
                           actionOmitted);
        return;
    }
    if (!info.exists())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_report->addIssue(QStringLiteral("previous-report"), path, file.errorString(),
                           actionOmitted);
        return;
    }
    // Base64 keeps the old report byte for byte, even if it is not valid JSON or text.
    m_report->previousAttempts.append(QJsonObject{
        {QStringLiteral("sourcePath"), path},
        {QStringLiteral("contentBase64"), QString::fromLatin1(file.readAll().toBase64())},
    });
}

void RecoverableArchiveJob::walk(const QString &folder)
{
    if (!adapt(m_maxPercent) || m_fatal)
        return;
    DIR *listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing) {
        recordEnumerationError(folder, errno);
        return;
    }
    while (true) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end.
        // Clearing it before each call is what tells the two apart.
        errno = 0;
        const dirent *entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                recordEnumerationError(folder, errno);
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // Leaves the loop instead of returning, so that the directory handle is still closed.
        if (!adapt(m_maxPercent) || m_fatal)
            break;
        visit(folder, name);
    }
    ::closedir(listing);
}

void RecoverableArchiveJob::visit(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    // The relative path serves as the filter's input and as the entry name in the archive. Three
    // things are left out without an issue in the report: an earlier report at the root, whose
    // name the embedded one needs, the archive being written if it lies inside the folder, and
    // whatever the filter rejects. A rejected folder is never walked, so its whole subtree goes.
    const QString relative = QDir(m_root).relativeFilePath(path);
    // Only the report at the root is ours; elsewhere the name is an ordinary file.
    if (relative == acquisitionPackagingErrorsFileName()
        || normalizedComparisonKey(path) == m_outKey || (m_filter && m_filter(relative)))
        return;
    // The link test must come first, because isDir follows links: a link to a parent folder would
    // otherwise be walked without end.
    const QFileInfo info(path);
    if (info.isSymLink())
        m_report->addIssue(stageEnumeration, path,
                           QStringLiteral("Symbolic links and junctions are not followed."),
                           actionOmitted);
    else if (info.isDir())
        walk(path);
    else
        m_sources.append({path, relative});
}

void RecoverableArchiveJob::recordEnumerationError(const QString &folder, int error)
{
    // An unreadable folder costs only its own remaining entries and the walk goes on. Other errors
    // stop the whole job, and the flag is never lowered by a later, milder error.
    const std::error_code code(error, std::generic_category());
    const bool readError = SevenZipError::isSourceReadError(code);
    m_fatal = m_fatal || !readError;
    m_report->addIssue(stageEnumeration, folder, errorText(error),
                       readError ? actionOmitted : actionFatal);
}

RecoverableArchiveJob::Outcome RecoverableArchiveJob::attempt(const QString &password)
{
    // Each attempt starts with a new writer, so a source omitted since the last one is not still
    // queued.
    SevenZipWriter writer(m_program, SevenZipProcess::Format::Zip);
    writer.setCompressionLevel(0);
    writer.setWriteSharing(true);
    writer.setPassword(password, false);
    int added = 0;
    if (!addSources(&writer, &added))
        return Outcome::Failed;
    if (added == 0) {
        m_report->addIssue(stageArchive, m_directory,
                           QStringLiteral("No readable source files remain; refusing a "
                                          "report-only archive."),
                           actionFatal);
        fail();
        return Outcome::Failed;
    }
    // Comes after addSources, so that files found unreadable in this very attempt are already in
    // the embedded report.
    embedReport(&writer);
    SevenZipError error;
    if (!writer.write(m_outFile, [this](quint64 percent) { return adapt(percent); }, &error))
        return handleWriteFailure(error);
    // The write can succeed although the callback refused along the way; a cancelled job must not
    // leave an archive behind.
    if (m_cancelled) {
        removeCandidate();
        return Outcome::Failed;
    }
    qWarning() << "Acquisition recovery archive created" << m_outFile << "sourceFiles" << added
               << "omittedFiles" << m_omitted.size() << "issues" << m_report->issues.size();
    return Outcome::Written;
}

// False when the job must stop: cancelled or out of resources.
bool RecoverableArchiveJob::addSources(SevenZipWriter *writer, int *added)
{
    for (const auto &[source, entryName] : std::as_const(m_sources)) {
        // Omitted sources stay omitted and are not opened again, which also keeps their issue from
        // being recorded twice.
        if (m_omitted.contains(source))
            continue;
        if (!adapt(m_maxPercent)) {
            fail();
            return false;
        }
        QString reason;
        const int error = openCheck(source, &reason);
        if (error == 0) {
            writer->addFile(source, entryName);
            ++*added;
            continue;
        }
        const bool fatal = isResourceError(error);
        m_report->addIssue(stageSourceOpen, source, reason, fatal ? actionFatal : actionOmitted);
        if (fatal) {
            fail();
            return false;
        }
        m_omitted.insert(source);
    }
    return true;
}

void RecoverableArchiveJob::embedReport(SevenZipWriter *writer)
{
    if (!m_report->hasEntries())
        return;
    if (!saveLocalCopy())
        m_report->addIssue(QStringLiteral("report-copy"), localCopyPath(),
                           QStringLiteral("Local diagnostic copy could not be written; the "
                                          "report is included in the ZIP from memory."),
                           QStringLiteral("warning"));
    // Serialised only now, so a failed local save appears in the embedded report as a warning.
    writer->addData(m_report->toJson(), acquisitionPackagingErrorsFileName());
}

RecoverableArchiveJob::Outcome
RecoverableArchiveJob::handleWriteFailure(const SevenZipError &error)
{
    Bit7zWrapper::logBitException(QStringLiteral("Acquisition archive compression"), error);
    // A leftover that can't be removed ends the job here, already recorded and saved by
    // removeCandidate.
    if (!removeCandidate())
        return Outcome::Failed;
    // Runs before the cancel check, so read failures are recorded even if the job was cancelled
    // meanwhile.
    const bool newlyOmitted = omitFailedSources(error);
    if (!m_cancelled && newlyOmitted)
        return Outcome::Retry;
    m_report->addIssue(stageArchive, m_outFile,
                       error.message.isEmpty() ? QStringLiteral("Unknown exception")
                                               : error.message,
                       actionFatal);
    fail();
    return Outcome::Failed;
}

// Omits the sources 7-Zip could not read; false unless the whole failure
// came from such sources and at least one of them is newly omitted.
bool RecoverableArchiveJob::omitFailedSources(const SevenZipError &error)
{
    // The error may spell a path differently from the walk. The normalized key leads back to the
    // spelling in m_sources, which is also the one m_omitted holds.
    QHash<QString, QString> byKey;
    for (const auto &source : std::as_const(m_sources))
        byKey.insert(normalizedComparisonKey(source.first), source.first);
    // The empty check is needed because all_of is true for an empty list. One file that is not a
    // source, or one error of another kind, makes the whole failure final, since leaving out
    // sources would not cure it.
    const bool recoverable =
        !error.failedFiles.isEmpty()
        && std::all_of(error.failedFiles.cbegin(), error.failedFiles.cend(), [&](const auto &f) {
               return byKey.contains(normalizedComparisonKey(f.path))
                      && SevenZipError::isSourceReadError(f.code);
           });
    if (!recoverable)
        return false;
    bool newlyOmitted = false;
    for (const SevenZipError::FailedFile &failed : error.failedFiles) {
        const QString source = byKey.value(normalizedComparisonKey(failed.path));
        // A file named twice in one error is recorded once. If nothing new is omitted, the result
        // is false, as the next attempt would be the same as this one.
        if (m_omitted.contains(source))
            continue;
        m_report->addIssue(failed.whileScanning ? QStringLiteral("source-properties")
                                                : QStringLiteral("source-read"),
                           source, QString::fromStdString(failed.code.message()),
                           actionOmitted);
        m_omitted.insert(source);
        newlyOmitted = true;
    }
    return newlyOmitted;
}

bool RecoverableArchiveJob::removeCandidate()
{
    // exists() follows links and is false for a dangling one, hence the separate link test. Having
    // nothing to remove counts as success.
    const QFileInfo candidate(m_outFile);
    if (!(candidate.exists() || candidate.isSymLink()) || QFile::remove(m_outFile))
        return true;
    m_report->addIssue(QStringLiteral("output"), m_outFile,
                       QStringLiteral("Failed archive candidate could not be removed."),
                       actionFatal);
    saveLocalCopy();
    return false;
}

// The failure result, after the report was saved beside the sources.
bool RecoverableArchiveJob::fail()
{
    saveLocalCopy();
    return false;
}

bool RecoverableArchiveJob::saveLocalCopy()
{
    // A run with nothing to report leaves no diagnostic file in the source folder.
    if (!m_report->hasEntries() || m_report->root.isEmpty())
        return true;
    const QString path = localCopyPath();
    if (QFileInfo(path).isSymLink()) {
        qWarning() << "Refusing linked acquisition packaging report copy" << path;
        return false;
    }
    QString error;
    if (!CheckedSaveFile::replace(path, m_report->toJson(), &error)) {
        qWarning() << "Could not save local acquisition packaging report copy" << path << error;
        return false;
    }
    return true;
}

QString RecoverableArchiveJob::localCopyPath() const
{
    return m_root + QLatin1Char('/') + acquisitionPackagingErrorsFileName();
}
