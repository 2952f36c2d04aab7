/*
 * Copies a local file into a case as a verified ZIP with a JSON summary, and optionally deletes
 * the original. run() drives the steps in a fixed order under the case lock; the steps fill
 * members that later ones rely on, and a failed check is thrown as CaseFileStore::Failure and
 * becomes the result's error. The files are built and checked in a staging folder, then moved into
 * the case by renames that replace nothing. The move of the ZIP decides the outcome: before it a
 * published summary is rolled back, after it trouble is only a warning.
 */
#include "cases/casefiles/casefileattach.h"

#include "cases/casefiles/casefilefailure.h"
#include "cases/casefiles/casefilerecords.h"
#include "cases/casefiles/casefileslock.h"

#include "archive/bit7zwrapper.h"
#include "foundation/heldfile.h"
#include "foundation/noreplacerename.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStorageInfo>

#include <sys/stat.h>

using namespace CaseFileRoutines;

Q_LOGGING_CATEGORY(lcCaseFiles, "sablonet.casefiles")

namespace {

constexpr qint64 MaximumComment = 1048576;
constexpr qint64 FreeSpaceMargin = 16777216;
// The largest size for which 3 * size + FreeSpaceMargin in checkRoom() still fits in a qint64.
constexpr qint64 MaximumSource = (std::numeric_limits<qint64>::max() - FreeSpaceMargin) / 3;

[[noreturn]] void fail(const QString &message)
{
    throw CaseFileStore::Failure(message);
}

QByteArray deviceOf(const QString &path)
{
    // The bytes of the device number serve only for comparison; a path that cannot be examined
    // gives an empty value.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    const dev_t device = status.st_dev;
    return QByteArray(reinterpret_cast<const char *>(&device), sizeof device);
}

QDateTime birthOr(const QString &path, const QDateTime &fallback)
{
    // Not every file system records a creation time; the callers pass the start time of the copy
    // to be used instead.
    const QDateTime birth = QFileInfo(path).birthTime();
    return birth.isValid() ? birth.toUTC() : fallback;
}

QString hashOfOpenFile(QFile &file)
{
    // Reading through the open handle ties the hash to the file whose identity is compared,
    // whatever its path names by then. The position is reset because the handle may have been read
    // before.
    file.seek(0);
    return sha256Hex(file.readAll());
}

} // namespace

CaseFileAttach::CaseFileAttach(const CaseFileStore::Context &context, const QUrl &source,
                               const QString &comment, bool deleteOriginal,
                               const CaseFileStore::Progress &progress)
    : m_context(context)
    , m_url(source)
    , m_comment(comment)
    , m_deleteOriginal(deleteOriginal)
    , m_progress(progress)
{}

CaseFileStore::Result CaseFileAttach::run()
{
    // Declared outside the try block so that the lock is still held while the summary is rolled
    // back below.
    std::unique_ptr<CaseFilesLock> lock;
    try {
        // Runs before the lock because it sets m_caseDirectory, from which the lock path is made.
        checkInput();
        if (!isUnlinkedPath(lockPath(m_caseDirectory)))
            fail(CaseFileText::tr("The case files lock path is linked."));
        lock = std::make_unique<CaseFilesLock>(m_caseDirectory);
        if (!lock->tryLock())
            fail(CaseFileText::tr("Another case file operation is already running."));
        prepare();
        stageCopy();
        verifyCopy();
        packAndVerify();
        writePublishedSummary();
        publish();
        // Has to come before the steps that append warnings, since it assigns the warning text and
        // would overwrite theirs.
        timestamp();
        m_result.record = CaseFileRecords::buildRecord(m_context, m_filesDirectory, m_name);
        if (!m_result.record.value(QStringLiteral("available")).toBool())
            appendWarning(CaseFileText::tr("The package was saved, but final metadata inspection failed: ")
                          + m_result.record.value(QStringLiteral("error")).toString());
        // Comes last and needs the record just built: when that is unavailable, the original is
        // kept.
        removeOriginal();
    } catch (const CaseFileStore::Failure &failure) {
        m_result.error = failure.message();
    } catch (const std::exception &exception) {
        m_result.error = CaseFileText::tr("Case file operation failed: %1")
                             .arg(QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        m_result.error = CaseFileText::tr(
            "Case file operation failed unexpectedly. The original was not intentionally removed.");
    }
    m_staging.reset();
    rollBackSummary();
    // An exception after the ZIP was published, for example while the record is built, must not
    // make a saved package look failed, so its message moves to the warning.
    if (m_result.success && !m_result.error.isEmpty()) {
        appendWarning(CaseFileText::tr("Package saved. Post-publication check failed: ")
                      + m_result.error);
        m_result.error.clear();
    }
    return m_result;
}

void CaseFileAttach::checkInput()
{
    m_caseDirectory = validatedCaseDirectory(m_context);
    if (!m_url.isLocalFile() || m_url.hasQuery() || m_url.hasFragment())
        fail(CaseFileText::tr("Select a local file, not a web URL."));
    const QString local = m_url.toLocalFile();
    if (!QDir::isAbsolutePath(local))
        fail(CaseFileText::tr("The source file path must be absolute."));
    // cleanPath() resolves ".." by text, so /cases/a/../b/x.txt is compared as /cases/b/x.txt in
    // the containment test below.
    m_sourcePath = QDir::cleanPath(QFileInfo(local).absoluteFilePath());
    if (isInsideDirectory(m_caseDirectory, m_sourcePath))
        fail(CaseFileText::tr(
            "A file already inside this case cannot be attached or removed as an original."));
    if (!isUnlinkedPath(m_sourcePath) || !QFileInfo(m_sourcePath).isFile())
        fail(CaseFileText::tr("Source file is missing, linked or not a regular file: ")
             + m_sourcePath);
    if (m_comment.size() > MaximumComment)
        fail(CaseFileText::tr("The comment is too large."));
    m_name = QFileInfo(m_sourcePath).fileName();
    if (!CaseFileStore::isValidFileName(m_name))
        fail(CaseFileText::tr("The source filename is not supported or is too long: ") + m_name);
}

void CaseFileAttach::prepare()
{
    m_filesDirectory = filesDirectory(m_caseDirectory, true);
    ensureNameUnused(m_filesDirectory, m_name, false);
}

// Room for the staged copy, the ZIP and the verification, asked for before
// anything is copied.
void CaseFileAttach::checkRoom(qint64 size) const
{
    if (size > MaximumSource)
        fail(CaseFileText::tr("The source file is too large."));
    const QStorageInfo storage(m_caseDirectory);
    // A source of 100 MiB needs 316 MiB free: three times its size plus the margin.
    if (!storage.isValid() || !storage.isReady() || storage.isReadOnly()
        || storage.bytesAvailable() < 3 * size + FreeSpaceMargin)
        fail(CaseFileText::tr("Insufficient free space for the copy, ZIP and verification (three "
                              "file copies plus 16 MiB required)."));
}

// Owner-only, beside the case folder, so that every move out of it stays on
// the case's file system.
void CaseFileAttach::makeStaging()
{
    const QString parent = QFileInfo(m_caseDirectory).absolutePath();
    m_staging = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/.case-file-stage-XXXXXX"));
    if (!m_staging->isValid() || !isUnlinkedPath(m_staging->path()))
        fail(CaseFileText::tr("Could not create a staging directory on the case volume."));
    // The parent folder can be on another file system when the case folder is itself a mount
    // point, and a rename cannot cross that boundary.
    if (deviceOf(m_staging->path()) != deviceOf(m_caseDirectory))
        fail(CaseFileText::tr("The staging directory must be on the case volume."));
    // "content" is what gets packed, with the file under "payload" and the first summary beside
    // it; "record" holds the ZIP and the final summary that are later moved into the case.
    if (!QDir().mkpath(staged(QStringLiteral("content/payload")))
        || !QDir().mkpath(staged(QStringLiteral("record"))))
        fail(CaseFileText::tr("Could not prepare case file storage."));
}

void CaseFileAttach::stageCopy()
{
    QFile source(m_sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        fail(CaseFileText::tr("Could not open source file: ") + m_sourcePath);
    // Taken from the open handle before the first read, to be compared after the copy and again
    // before the original is deleted.
    m_sourceIdentity = HeldFile::identity(source);
    checkRoom(source.size());
    m_now = QDateTime::currentDateTimeUtc();
    m_originalCreated = birthOr(m_sourcePath, m_now);
    makeStaging();
    const QString copyPath = staged(QStringLiteral("content/payload/") + m_name);
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(CaseFileText::tr("Could not create the copied file: ") + copyPath);
    // m_copy describes the bytes as they were read from the source; the later checks of the staged
    // copy, the extracted file and the original compare with it.
    m_copy = copyAndHash(source, m_name, &copy, copyPath, m_progress,
                         CaseFileText::tr("Copying file"));
    // QFile buffers writes and close() returns nothing, so a failed last write has to be caught
    // here.
    if (!copy.flush())
        fail(CaseFileText::tr("Could not flush the copied file: ") + copyPath);
    copy.close();
    // Without an identity the comparison is skipped, and removeOriginal() then refuses to delete
    // the original.
    if (!m_sourceIdentity.isEmpty() && HeldFile::identity(source) != m_sourceIdentity)
        fail(CaseFileText::tr("The source changed during copying; please try again."));
}

void CaseFileAttach::verifyCopy()
{
    const HashRecord again = hashFile(staged(QStringLiteral("content/payload/") + m_name),
                                      m_progress, CaseFileText::tr("Verifying copied file"));
    if (!again.matches(m_copy))
        fail(CaseFileText::tr("Copied file hashes do not match the source."));
    // This summary goes inside the ZIP, so it can describe the original only; the hash of the ZIP
    // is not known until the summary has been packed.
    m_firstSummary = {
        {QStringLiteral("Case Information"),
         QJsonObject{{QStringLiteral("Case ID"), m_context.caseId},
                     {QStringLiteral("File ID"), m_name},
                     {QStringLiteral("Added by"), m_context.investigator}}},
        {QStringLiteral("Comment"), m_comment},
        {QStringLiteral("Added at UTC"), m_now.toString(Qt::ISODateWithMs)},
        {QStringLiteral("File information"), fileInformationJson(m_name, m_copy, m_originalCreated)}};
    writeJsonVerified(staged(QStringLiteral("content/") + m_name + QStringLiteral("-summary.json")),
                      m_firstSummary);
}

// Once a stage has been cancelled the archive call stays cancelled.
bool CaseFileAttach::archiveProgress(const QString &stage, bool &going, quint64 percent)
{
    // Answers false instead of throwing, so that the archive call can return before
    // packAndVerify() raises the failure. Without a progress callback the work goes on.
    if (going && m_progress && !m_progress(stage, qint64(percent), 100))
        going = false;
    return going;
}

void CaseFileAttach::packAndVerify()
{
    Bit7zWrapper archives(QString{});
    const QString zip = staged(QStringLiteral("record/archive.zip"));
    const QString packing = CaseFileText::tr("Packing file");
    report(packing, 0, 100);
    bool going = true;
    const bool packed = archives.compressDirectory(
        staged(QStringLiteral("content")), zip, QString(),
        [&](quint64 percent) { return archiveProgress(packing, going, percent); });
    // A cancel is looked at before the result, or it would be reported as a broken ZIP.
    if (!going)
        fail(cancelledMessage());
    if (!packed || !archives.testArchive(zip, QString()))
        fail(CaseFileText::tr("The case file ZIP could not be created or verified."));

    const QString verifying = CaseFileText::tr("Verifying package");
    report(verifying, 0, 100);
    // Testing the ZIP shows only that it is consistent in itself; unpacking it and comparing the
    // hashes shows that it holds the same bytes as the copy.
    const bool extracted = archives.extractDirectory(
        zip, staged(QStringLiteral("verify")), QString(),
        [&](quint64 percent) { return archiveProgress(verifying, going, percent); });
    if (!going)
        fail(cancelledMessage());
    const QString mismatch = CaseFileText::tr("The archived file or metadata did not match the original copy.");
    if (!extracted
        || !hashFile(staged(QStringLiteral("verify/payload/") + m_name), m_progress,
                     CaseFileText::tr("Verifying archived file"))
                .matches(m_copy))
        fail(mismatch);
    const QString summaryName = m_name + QStringLiteral("-summary.json");
    if (readBoundedFile(staged(QStringLiteral("content/") + summaryName))
        != readBoundedFile(staged(QStringLiteral("verify/") + summaryName)))
        fail(mismatch);
}

void CaseFileAttach::writePublishedSummary()
{
    const QString zip = staged(QStringLiteral("record/archive.zip"));
    const HashRecord package = hashFile(zip, m_progress, CaseFileText::tr("Hashing package"));
    QJsonObject summary = m_firstSummary;
    // For report.pdf the final summary keeps the details of report.pdf under this key, and the
    // insert below replaces "File information" with those of report.pdf.zip.
    summary.insert(QStringLiteral("Original file information"),
                   m_firstSummary.value(QStringLiteral("File information")));
    summary.insert(QStringLiteral("File information"),
                   fileInformationJson(m_name + QStringLiteral(".zip"), package, birthOr(zip, m_now)));
    writeJsonVerified(staged(QStringLiteral("record/summary.json")), summary);
}

void CaseFileAttach::publish()
{
    const QString stage = CaseFileText::tr("Publishing file");
    report(stage, 0, 2);
    // The folder was resolved in prepare(), and copying may have taken long; a folder swapped or
    // linked since then would send the files elsewhere.
    if (filesDirectory(m_caseDirectory, false) != m_filesDirectory
        || !isUnlinkedPath(staged(QStringLiteral("record"))))
        fail(CaseFileText::tr("The case storage path changed while copying."));
    ensureNameUnused(m_filesDirectory, m_name, false);
    const QString stagedSummary = staged(QStringLiteral("record/summary.json"));
    {
        QFile summary(stagedSummary);
        if (!summary.open(QIODevice::ReadOnly))
            fail(CaseFileText::tr("Could not verify the staged summary before publication."));
        // Identity and digest are taken before the move, so that the check below and
        // rollBackSummary() can recognise the file under its new path; the digest is also what is
        // submitted for the timestamp.
        m_summaryIdentity = HeldFile::identity(summary);
        const QByteArray bytes = summary.readAll();
        if (summary.error() != QFileDevice::NoError || m_summaryIdentity.isEmpty())
            fail(CaseFileText::tr("Could not identify the staged summary before publication."));
        m_summaryDigest = sha256Hex(bytes);
    }
    const QStringList managed = managedNames(m_name);
    const QString summaryPath = m_filesDirectory + QLatin1Char('/') + managed.at(1);
    // The summary goes first and the ZIP last, so this run's ZIP does not appear in the folder
    // without its summary.
    if (!renameWithoutReplacing(stagedSummary, summaryPath, nullptr))
        fail(CaseFileText::tr("Could not publish the case file summary without replacing another file: ")
             + summaryPath);
    // Set right after the move, because a cancel in the next report() already has to roll the
    // summary back.
    m_publishedSummary = summaryPath;

    report(stage, 1, 2);
    // The summary of this run is now in the folder, so this call passes true where the earlier
    // ones pass false.
    ensureNameUnused(m_filesDirectory, m_name, true);
    QFile held;
    if (!HeldFile::openBound(held, summaryPath) || HeldFile::identity(held) != m_summaryIdentity
        || hashOfOpenFile(held) != m_summaryDigest)
        fail(CaseFileText::tr("The published case file summary changed before completion: ")
             + summaryPath);
    const QString zipPath = m_filesDirectory + QLatin1Char('/') + managed.at(0);
    if (!renameWithoutReplacing(staged(QStringLiteral("record/archive.zip")), zipPath, nullptr))
        fail(CaseFileText::tr("Could not publish the case file ZIP without replacing another file: ")
             + zipPath);
    held.close();
    // From here the package counts as saved; clearing the path keeps rollBackSummary() from
    // removing the summary of a complete entry.
    m_result.success = true;
    m_publishedSummary.clear();
}

void CaseFileAttach::timestamp()
{
    if (!m_context.submitBlockchain)
        return;
    const QString receiptPath = m_filesDirectory + QLatin1Char('/') + managedNames(m_name).at(2);
    const QString identifier = receiptId(m_summaryDigest);
    QString reason;
    // The package is already saved, so whatever the submission throws ends as a reason and a
    // warning, not as a failure of the run.
    try {
        reason = obtainReceipt(receiptPath);
    } catch (const CaseFileStore::Failure &failure) {
        reason = failure.message();
    } catch (const std::exception &exception) {
        reason = QString::fromLocal8Bit(exception.what());
    } catch (...) {
        reason = QStringLiteral("Unexpected timestamp exception");
    }
    if (reason.isEmpty())
        return;
    keepReceiptUnavailable(receiptPath);
    qCWarning(lcCaseFiles) << "Case file saved, but blockchain timestamp is unavailable"
                           << identifier << reason;
    m_result.warning = CaseFileText::tr("File saved, but its blockchain timestamp is unavailable.");
}

// The reason there is no accepted receipt; empty when there is one.
QString CaseFileAttach::obtainReceipt(const QString &receiptPath)
{
    // A cancel at this stage gives up only the timestamp; the package stays.
    if (m_progress && !m_progress(CaseFileText::tr("Blockchain timestamp"), 0, 0))
        return cancelledMessage();
    const QString identifier = receiptId(m_summaryDigest);
    const QByteArray bytes =
        m_context.submitBlockchain(identifier, m_summaryDigest,
                                   m_filesDirectory + QLatin1Char('/') + managedNames(m_name).at(1),
                                   staged(QStringLiteral("blockchain")));
    if (bytes.isEmpty() || bytes.size() > MaximumBoundedFile)
        return QStringLiteral("Blockchain response missing or too large");
    const QString stagedReceipt = staged(QStringLiteral("timestamp.json"));
    QSaveFile file(stagedReceipt);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Could not stage blockchain receipt");
    if (filesDirectory(m_caseDirectory, false) != m_filesDirectory || !isUnlinkedPath(receiptPath)
        || !renameWithoutReplacing(stagedReceipt, receiptPath, nullptr))
        return QStringLiteral("Could not publish blockchain receipt without replacing data");
    // The receipt is read back from its final place, so the status judged is that of the file
    // which the case keeps. A receipt that is not accepted stays there.
    const QString status =
        CaseFileRecords::parseReceipt(readBoundedFile(receiptPath), identifier, m_summaryDigest)
            .value(QStringLiteral("status"))
            .toString();
    if (status == QLatin1String("timestamped") || status == QLatin1String("disabled"))
        return {};
    return status;
}

// An empty receipt tells the listing that none could be obtained.
void CaseFileAttach::keepReceiptUnavailable(const QString &receiptPath)
{
    const QString identifier = receiptId(m_summaryDigest);
    try {
        // exists() is false for a link whose target is missing, hence the separate isLink(). A
        // receipt already published, even one not accepted, is left as it is.
        if (filesDirectory(m_caseDirectory, false) != m_filesDirectory
            || !isUnlinkedPath(receiptPath) || QFileInfo::exists(receiptPath) || isLink(receiptPath))
            return;
        const QString placeholder = staged(QStringLiteral("unavailable.bchain.json"));
        QFile file(placeholder);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail(QStringLiteral("could not create ") + placeholder);
        file.close();
        if (!renameWithoutReplacing(placeholder, receiptPath, nullptr))
            fail(QStringLiteral("could not move to ") + receiptPath);
    } catch (const CaseFileStore::Failure &failure) {
        qCWarning(lcCaseFiles) << "Could not preserve unavailable case file blockchain receipt"
                               << identifier << failure.message();
    }
}

void CaseFileAttach::removeOriginal()
{
    if (!m_deleteOriginal)
        return;
    try {
        if (!m_result.record.value(QStringLiteral("available")).toBool() || m_sourceIdentity.isEmpty()
            || !isUnlinkedPath(m_sourcePath) || isInsideDirectory(m_caseDirectory, m_sourcePath))
            fail(CaseFileText::tr("The original could not be safely identified after publication."));
        QFile original;
        // The file is opened first and identified through the handle, so that the identity checks
        // and the hashing concern the same file even if the path is replaced meanwhile.
        if (!HeldFile::openBound(original, m_sourcePath))
            fail(CaseFileText::tr("The original could not be opened for identity-bound permanent "
                                  "deletion (unsupported platform or file in use): ")
                 + m_sourcePath);
        if (HeldFile::identity(original) != m_sourceIdentity)
            fail(CaseFileText::tr("The original file changed or was replaced after copying."));
        const HashRecord now = copyAndHash(original, m_name, nullptr, {}, m_progress,
                                           CaseFileText::tr("Checking original before removal"));
        // Equal hashes vouch for the content read, and the second identity comparison catches a
        // change made while it was being read.
        if (!now.matches(m_copy) || HeldFile::identity(original) != m_sourceIdentity)
            fail(CaseFileText::tr("The original file changed after copying."));
        if (!HeldFile::removeHeld(original, m_sourcePath))
            fail(CaseFileText::tr("The original could not be permanently deleted: ") + m_sourcePath);
    } catch (const CaseFileStore::Failure &failure) {
        // Keeping the original is not an error: the package is saved, so the result stays a
        // success.
        appendWarning(CaseFileText::tr("Package saved. Original retained: ") + failure.message());
    }
}

// A summary out without its ZIP goes only while it is provably this run's.
void CaseFileAttach::rollBackSummary()
{
    if (m_publishedSummary.isEmpty())
        return;
    QFile held;
    // The tests depend on their order, as each && stops the chain: a linked path is not opened,
    // and a file that is not this run's is not removed.
    const bool ours = isUnlinkedPath(m_publishedSummary)
                      && HeldFile::openBound(held, m_publishedSummary)
                      && HeldFile::identity(held) == m_summaryIdentity
                      && hashOfOpenFile(held) == m_summaryDigest;
    if (!ours || !HeldFile::removeHeld(held, m_publishedSummary))
        m_result.error += QStringLiteral("\n")
                          + CaseFileText::tr("An incomplete case file entry was left unchanged for recovery: ")
                          + m_publishedSummary;
}

void CaseFileAttach::report(const QString &stage, qint64 done, qint64 total)
{
    if (m_progress && !m_progress(stage, done, total))
        fail(cancelledMessage());
}

void CaseFileAttach::appendWarning(const QString &text)
{
    if (!m_result.warning.isEmpty())
        m_result.warning += QLatin1Char('\n');
    m_result.warning += text;
}

QString CaseFileAttach::staged(const QString &relative) const
{
    // Usable only between makeStaging() and the reset in run().
    return m_staging->path() + QLatin1Char('/') + relative;
}

CaseFileStore::Result CaseFileStore::addFile(const Context &context, const QUrl &source,
                                             const QString &comment, bool deleteOriginal,
                                             const Progress &progress)
{
    // One object serves one call, since its members carry the state of a single run.
    return CaseFileAttach(context, source, comment, deleteOriginal, progress).run();
}
