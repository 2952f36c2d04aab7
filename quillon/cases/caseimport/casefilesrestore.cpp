/*
 * Restores case files from the "files" folder of a case archive into the case folder, all or
 * nothing up to the moment of publishing. run() drives the steps in a fixed order: lock, list,
 * check targets, extract to a temporary sibling folder, verify, move. listArchive() and examine()
 * fill m_files (case file name to its archive entries) and m_indices (what to extract), and the
 * later steps work from those two. A failed check throws a Refusal, which run() turns into its
 * error text, while the lock and the temporary folder are released as the stack unwinds.
 */
#include "cases/caseimport/casefilesrestore.h"

#include "cases/casefiles/casefileslock.h"
#include "cases/casefiles/casefilestore.h"
#include "cases/caseimport/casefilespaths.h"

#include "archive/bit7zwrapper.h"
#include "sevenzip/sevenzipreader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// In bytes, 4 MiB (4 * 1024 * 1024). It bounds summaries and receipts, which are small JSON-like
// side files; packages have no such bound. A file of exactly this size still passes.
constexpr qint64 SummaryLimit = 4194304;
const QString FilesFolder = QStringLiteral("files");
const QString PackageSuffix = QStringLiteral(".zip");
const QString SummarySuffix = QStringLiteral("-summary.json");

// The first failure, carried to run().
struct Refusal
{
    QString text;
};

// Does not return, so the code after a failed check may rely on the condition it tested. Call it
// only beneath run(), the one place that catches Refusal.
[[noreturn]] void refuse(const QString &text)
{
    throw Refusal{text};
}

// A link can be recorded in three ways, depending on the tool that wrote the archive, and one hit
// is enough. The Unix test masks out the permission bits: mode 0120777 & 0170000 gives 0120000, a
// symbolic link, while a regular file 0100644 gives 0100000.
bool isLinked(const SevenZipListing::Entry &item)
{
    constexpr quint32 TypeMask = 0170000;
    constexpr quint32 LinkType = 0120000;
    return item.isSymLink || SevenZipListing::attributesDescribeLink(item.attributes)
           || (SevenZipListing::unixMode(item.mode) & TypeMask) == LinkType;
}

// The failure text needs a %1, which receives the reason. A missing 7-Zip program is reported
// before open() is tried, so the user sees that reason and not a failed start. Used for the outer
// case archive as well as for each package inside it.
QList<SevenZipListing::Entry> listed(const QString &archive, const QString &failure)
{
    QString reason;
    const QString program = SevenZipProcess::locate(&reason);
    SevenZipReader reader(program, archive, SevenZipProcess::Format::Zip, QString());
    SevenZipError error;
    if (program.isEmpty())
        refuse(failure.arg(reason));
    if (!reader.open(&error))
        refuse(failure.arg(error.message));
    return reader.items();
}

// Accepts "files" and "files/a.zip" and nothing deeper: "files/x/a.zip" has three parts and is
// refused, as is "files/../a.zip". The colon test keeps out drive letters and alternate stream
// names. The first part is compared with its case, so "Files/a.zip" is refused too. split() gives
// at least one part, so first() is valid here.
bool isUnsafePath(const QString &path, const QStringList &parts)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QLatin1Char(':')))
        return true;
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return true;
    }
    return parts.first() != FilesFolder || parts.size() > 2;
}

// Sets ok to false for a file that is missing, too large or fails while being read; the returned
// bytes count only when ok is true.
QByteArray readLimited(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.size() <= SummaryLimit && file.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    // Asks for one byte more than allowed, so a file that grew after the size test above shows up
    // as too long instead of being cut off silently.
    const QByteArray data = file.read(SummaryLimit + 1);
    *ok = data.size() <= SummaryLimit && file.error() == QFileDevice::NoError;
    return data;
}

// On a parse error, or when the top level is not an object, the result is an empty object. Callers
// can therefore look up values first and test ok later, together with their other conditions.
QJsonObject parsedObject(const QByteArray &data, bool *ok)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parse);
    *ok = parse.error == QJsonParseError::NoError && document.isObject();
    return document.object();
}

// Lower-case hex, or an empty string when the file cannot be opened or read. The caller compares
// it with a digest already known to have 64 digits, so a read failure comes out as a mismatch.
QString sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString fileNameOf(const QString &entry)
{
    return entry.section(QLatin1Char('/'), -1);
}

} // namespace

// The cleaned absolute path matters for the case ID: a folder given as "/cases/C1/" would
// otherwise have an empty file name, whereas the cleaned "/cases/C1" yields "C1". m_caseId and
// m_filesFolder are built from m_caseFolder, so it must stay declared before them.
CaseFilesRestore::CaseFilesRestore(Bit7zWrapper *wrapper, const QString &caseArchive,
                                   const QString &caseFolder)
    : m_wrapper(wrapper)
    , m_archive(caseArchive)
    , m_caseFolder(QDir::cleanPath(QFileInfo(caseFolder).absoluteFilePath()))
    , m_caseId(QFileInfo(m_caseFolder).fileName())
    , m_filesFolder(m_caseFolder + QLatin1Char('/') + FilesFolder)
{
}

// Meant for one call per object: m_seen and m_files are not cleared, so a second run would take
// the same entries for duplicates. Exceptions other than Refusal pass through to the caller.
bool CaseFilesRestore::run(QString *error)
{
    if (error)
        error->clear();
    try {
        checkDestination();
        const QString lockPath = CaseFilesLock::pathFor(m_caseFolder);
        // Tested before the lock object is created, so that the lock is not taken through a link
        // that leads to some other file.
        if (QFileInfo(lockPath).isSymLink())
            refuse(QStringLiteral("Case files lock is a linked path: %1").arg(lockPath));
        CaseFilesLock lock(m_caseFolder);
        if (!lock.tryLock())
            refuse(
                QStringLiteral("Case files are busy in another operation: %1").arg(m_caseFolder));
        listArchive();
        // An archive without case files, or with just an empty "files" folder, counts as success
        // and leaves the case folder as it was.
        if (m_files.isEmpty())
            return true;
        checkTargets();
        // Placed beside the case folder, so staged and final paths normally share a volume, and a
        // leftover would not end up inside the case. The folder is deleted when this object goes
        // out of scope, on success and on refusal alike.
        QTemporaryDir restore(QFileInfo(m_caseFolder).absolutePath()
                              + QStringLiteral("/.case-files-restore-XXXXXX"));
        stage(&restore);
        // Every file is verified before the first one is published, so one bad package keeps the
        // whole set out of the case folder.
        for (auto file = m_files.cbegin(); file != m_files.cend(); ++file)
            verify(restore.path(), file.key(), file.value());
        publish(restore.path());
        return true;
    } catch (const Refusal &refusal) {
        if (error)
            *error = refusal.text;
        return false;
    }
}

void CaseFilesRestore::checkDestination()
{
    if (!QFileInfo(m_caseFolder).isDir() || !isSafeDirectory(m_caseFolder))
        refuse(QStringLiteral("Case files destination is not a safe directory: %1")
                   .arg(m_caseFolder));
}

void CaseFilesRestore::listArchive()
{
    const QList<SevenZipListing::Entry> items =
        listed(m_archive, QStringLiteral("Could not inspect case files archive: %1"));
    for (const SevenZipListing::Entry &item : items) {
        const QString path = normalizeSeparators(item.path);
        // The cleaned form is tested as well, because "x/../files/a.zip" does not begin with the
        // folder but would resolve into it. Such an entry goes on to examine(), which refuses the
        // ".." instead of letting it be skipped unnoticed.
        if (!startsInCaseFilesFolder(path) && !startsInCaseFilesFolder(QDir::cleanPath(path)))
            continue;
        examine(item.path, item.isDirectory, isLinked(item) || !item.hardLink.isEmpty(), item.size,
                item.index);
    }
}

// Checks one entry of the case files folder and files it under its case file name.
// "files/a.pdf.zip" and "files/a.pdf-summary.json" both end up in m_files["a.pdf"], the first as
// packageEntry and the second as summaryEntry. The raw path is kept for messages, so that they
// show the archive's own spelling.
void CaseFilesRestore::examine(const QString &rawPath, bool isDirectory, bool linked, qint64 size,
                               quint32 index)
{
    QString path = normalizeSeparators(rawPath);
    if (isDirectory && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    if (linked || isUnsafePath(path, parts))
        refuse(QStringLiteral("Unsafe case files archive entry: %1").arg(rawPath));
    // Case is folded because "files/A.zip" and "files/a.zip" would be one file on a
    // case-insensitive file system, and the second would overwrite the first during extraction.
    const QString folded = path.toCaseFolded();
    if (m_seen.contains(folded))
        refuse(QStringLiteral("Duplicate case files archive entry: %1").arg(rawPath));
    m_seen.insert(folded);
    if (isDirectory) {
        // The only directory entry allowed is "files" itself; it needs no extraction, so its index
        // is not recorded.
        if (parts.size() != 1)
            refuse(QStringLiteral("Unexpected case files directory: %1").arg(rawPath));
        return;
    }
    if (parts.size() != 2)
        refuse(QStringLiteral("Unexpected case files archive entry: %1").arg(rawPath));
    const QString entry = parts.at(1);
    QString name;
    // Points to the member that will take the path. It stays null when no suffix fits, which is
    // how an unknown kind of file is told apart.
    QString ArchivedCaseFile::*slot = nullptr;
    for (const auto &[suffix, kind] :
         {std::pair{PackageSuffix, &ArchivedCaseFile::packageEntry},
          std::pair{SummarySuffix, &ArchivedCaseFile::summaryEntry},
          std::pair{blockchainReceiptSuffix(), &ArchivedCaseFile::receiptEntry}}) {
        if (entry.endsWith(suffix)) {
            name = entry.chopped(suffix.size());
            slot = kind;
            break;
        }
    }
    if (!slot)
        refuse(QStringLiteral("Unexpected case files archive entry: %1").arg(rawPath));
    if (!CaseFileStore::isValidFileName(name))
        refuse(QStringLiteral("Unsupported case file name: %1").arg(rawPath));
    // m_seen does not catch this: "files/A.pdf.zip" and "files/a.pdf-summary.json" are different
    // paths even when folded, but they would give two case files, "A.pdf" and "a.pdf", that differ
    // in case alone.
    for (auto known = m_files.cbegin(); known != m_files.cend(); ++known) {
        if (known.key() != name && known.key().toCaseFolded() == name.toCaseFolded())
            refuse(QStringLiteral("Case-insensitive case file name collision: %1").arg(rawPath));
    }
    // Judged by the size the archive declares, before anything is unpacked. The files are measured
    // again on disk after extraction.
    if (slot != &ArchivedCaseFile::packageEntry && size > SummaryLimit)
        refuse(QStringLiteral("Case file summary is too large: %1").arg(rawPath));
    // The first entry of a name creates its record; the others may come in any order. Whether the
    // set is complete is decided later, in checkTargets(). No slot is filled twice, since an equal
    // path was already refused as a duplicate.
    m_files[name].*slot = path;
    m_indices.push_back(index);
}

// Folded names of everything in the folder. Hidden and system entries are included because they
// occupy a name too, even a dangling link. A folder that does not exist gives an empty list.
QStringList CaseFilesRestore::entriesOf(const QString &folder) const
{
    QStringList folded;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        folded.append(name.toCaseFolded());
    return folded;
}

// Finds missing parts and name conflicts before the costly extraction starts. publishInto()
// repeats the conflict test right before each move, since the folder can change in between.
void CaseFilesRestore::checkTargets()
{
    if (!isSafeDirectory(m_filesFolder))
        refuse(QStringLiteral("Case files destination contains a linked or non-directory path: %1")
                   .arg(m_filesFolder));
    const QStringList present = entriesOf(m_filesFolder);
    for (auto file = m_files.cbegin(); file != m_files.cend(); ++file) {
        const ArchivedCaseFile &entries = file.value();
        // A receipt is optional, but a package without a summary, a summary without a package, or
        // a receipt on its own stops the restore.
        if (entries.packageEntry.isEmpty() || entries.summaryEntry.isEmpty())
            refuse(QStringLiteral("Case file package or summary is missing: %1").arg(file.key()));
        for (const QString &entry :
             {entries.summaryEntry, entries.receiptEntry, entries.packageEntry}) {
            if (!entry.isEmpty() && present.contains(fileNameOf(entry).toCaseFolded()))
                refuse(QStringLiteral("Case file already exists (possibly from an earlier partial "
                                      "import). No files were overwritten. Preserve or move the "
                                      "existing file before retrying the import: %1")
                           .arg(m_filesFolder + QLatin1Char('/') + fileNameOf(entry)));
        }
    }
}

// Extracts just the entries that examine() accepted. They keep their "files/" prefix below the
// restore folder, and verify() and publish() build their paths on that.
void CaseFilesRestore::stage(QTemporaryDir *restore)
{
    if (!restore->isValid())
        refuse(QStringLiteral("Could not create a private case files restore directory."));
    if (!m_wrapper->extractFiles(m_archive, m_indices, restore->path(), QString(), {}))
        refuse(QStringLiteral("Could not extract case file packages; existing files were "
                              "preserved."));
}

// The link and file type tests come first because the later steps open these paths, and opening
// would follow a link. A receipt is checked for type and size only; its content is not interpreted
// here.
void CaseFilesRestore::verify(const QString &root, const QString &name,
                              const ArchivedCaseFile &file)
{
    if (!file.receiptEntry.isEmpty()) {
        const QString receipt = root + QLatin1Char('/') + file.receiptEntry;
        if (!isSafeRegularFile(receipt) || QFileInfo(receipt).size() > SummaryLimit)
            refuse(QStringLiteral("Invalid case file blockchain receipt: %1").arg(name));
    }
    const QString package = root + QLatin1Char('/') + file.packageEntry;
    if (!isSafeRegularFile(package)
        || !isSafeRegularFile(root + QLatin1Char('/') + file.summaryEntry))
        refuse(QStringLiteral("Restored case file is missing or linked: %1").arg(name));
    const QJsonObject summary = verifiedSummary(root, name, file);
    verifyPackage(root, name, package, summary);
}

// Ties the package to the summary beside it: the case ID must be the case folder's name, the file
// ID the case file's name, and size and SHA-256 must fit the package on disk. A summary taken from
// another case therefore fails even if its hash is right.
QJsonObject CaseFilesRestore::verifiedSummary(const QString &root, const QString &name,
                                              const ArchivedCaseFile &file)
{
    bool ok = false;
    const QByteArray data = readLimited(root + QLatin1Char('/') + file.summaryEntry, &ok);
    if (!ok)
        refuse(QStringLiteral("Could not read case file summary: %1").arg(name));
    const QJsonObject summary = parsedObject(data, &ok);
    const QJsonObject caseInfo = summary.value(QStringLiteral("Case Information")).toObject();
    const QJsonObject fileInfo = summary.value(QStringLiteral("File information")).toObject();
    const QString package = root + QLatin1Char('/') + file.packageEntry;
    const QJsonValue size = fileInfo.value(QStringLiteral("File Size (in bytes)"));
    bool numeric = false;
    // The size has to be a decimal string. "1024" gives 1024, but a JSON number 1024 gives an
    // empty string here, numeric stays false and the summary is refused.
    const qint64 bytes = size.toString().toLongLong(&numeric, 10);
    static const QRegularExpression sha256(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    const QString digest = fileInfo.value(QStringLiteral("SHA2_256 HASH")).toString();
    if (!ok || caseInfo.value(QStringLiteral("Case ID")).toString() != m_caseId
        || caseInfo.value(QStringLiteral("File ID")).toString() != name
        || fileInfo.value(QStringLiteral("File Name")).toString() != fileNameOf(file.packageEntry)
        || !size.isString() || !numeric || bytes < 0 || bytes != QFileInfo(package).size()
        || !sha256.match(digest).hasMatch())
        refuse(QStringLiteral("Invalid case file summary: %1").arg(name));
    // Hashing reads the whole package, so it waits until the cheap tests have passed. Case is
    // ignored because the pattern above also admits upper-case hex digits, while sha256Of()
    // returns lower case.
    if (sha256Of(package).compare(digest, Qt::CaseInsensitive) != 0)
        refuse(QStringLiteral("Case file archive hash does not match its summary: %1").arg(name));
    return summary;
}

// Looks inside the package: its ZIP must pass the integrity test and hold exactly the payload and
// one sealed summary, which must agree with the outer one. The outer hash alone would not show
// that both summaries describe the same original file.
void CaseFilesRestore::verifyPackage(const QString &root, const QString &name,
                                     const QString &package, const QJsonObject &summary)
{
    if (!m_wrapper->testArchive(package, QString()))
        refuse(QStringLiteral("Case file ZIP integrity check failed: %1").arg(name));
    const QJsonObject original =
        summary.value(QStringLiteral("Original file information")).toObject();
    const QString originalName = original.value(QStringLiteral("File Name")).toString();
    if (!CaseFileStore::isValidFileName(originalName) || originalName != name)
        refuse(QStringLiteral("Invalid original case file name: %1").arg(name));
    const QString payload = QStringLiteral("payload/") + name;
    QSet<QString> seen;
    std::vector<quint32> innerSummaries;
    for (const SevenZipListing::Entry &item :
         listed(package, QStringLiteral("Could not inspect original case file ZIP: %1"))) {
        const QString path = normalizeSeparators(item.path);
        if (isLinked(item) || !item.hardLink.isEmpty() || seen.contains(path.toCaseFolded()))
            refuse(QStringLiteral("Unsafe or duplicate case file ZIP entry: %1").arg(path));
        seen.insert(path.toCaseFolded());
        if (item.isDirectory) {
            // The trailing slash is not cut off here, so both spellings of the folder are
            // accepted.
            if (path != QLatin1String("payload") && path != QLatin1String("payload/"))
                refuse(QStringLiteral("Unexpected case file ZIP directory: %1").arg(path));
        } else if (path == name + SummarySuffix
                   || path == QLatin1String("original-summary.json")) {
            // The sealed summary may have either of two names. Only its index is noted; the count
            // is tested after the loop, so a package with both names is refused just like one with
            // neither.
            if (item.size > SummaryLimit)
                refuse(QStringLiteral("Original case file summary is too large: %1").arg(name));
            innerSummaries.push_back(item.index);
        } else if (path != payload) {
            refuse(QStringLiteral("Unexpected case file ZIP entry: %1").arg(path));
        }
    }
    if (innerSummaries.size() != 1 || !seen.contains(payload.toCaseFolded()))
        refuse(QStringLiteral("Original case file payload or summary is missing: %1").arg(name));
    // Lies next to the staged "files" folder, not in it, so the unpacked summary is not published
    // along with the case files. Each case file gets its own folder, which lets the listing below
    // expect a single file.
    const QString verifyFolder = root + QStringLiteral("/verify-") + name;
    if (!m_wrapper->extractFiles(package, innerSummaries, verifyFolder, QString(), {}))
        refuse(QStringLiteral("Could not verify original case file summary: %1").arg(name));
    const QStringList extracted = QDir(verifyFolder).entryList(QDir::Files | QDir::Hidden);
    // value(0) gives an empty string for an empty list, where at(0) would fail; the count tested
    // on the next line then keeps that path from being read.
    const QString inner = verifyFolder + QLatin1Char('/') + extracted.value(0);
    bool ok = extracted.size() == 1 && isSafeRegularFile(inner);
    const QByteArray data = ok ? readLimited(inner, &ok) : QByteArray();
    if (!ok)
        refuse(QStringLiteral("Could not read original case file summary: %1").arg(name));
    // The sections shift by one level: "File information" in the sealed summary describes the
    // original file, which the outer summary calls "Original file information", as its own "File
    // information" describes the ZIP. A comment missing on both sides counts as equal.
    const QJsonObject sealed = parsedObject(data, &ok);
    if (!ok
        || sealed.value(QStringLiteral("Case Information"))
               != summary.value(QStringLiteral("Case Information"))
        || sealed.value(QStringLiteral("File information"))
               != summary.value(QStringLiteral("Original file information"))
        || sealed.value(QStringLiteral("Comment")) != summary.value(QStringLiteral("Comment")))
        refuse(
            QStringLiteral("Original case file summary does not match its package: %1").arg(name));
}

void CaseFilesRestore::publish(const QString &root)
{
    const QString staged = root + QLatin1Char('/') + FilesFolder;
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too. A
    // destination that is there gets the files one by one; otherwise the staged folder is moved as
    // a whole, in one step.
    if (QFileInfo::exists(m_filesFolder) || QFileInfo(m_filesFolder).isSymLink()) {
        publishInto(root);
        return;
    }
    // The verify folders stay behind in the restore folder.
    if (!isSafeDirectory(m_filesFolder) || !moveWithoutReplacing(staged, m_filesFolder))
        refuse(QStringLiteral("Could not publish the verified case files directory without "
                              "overwriting data: %1")
                   .arg(m_filesFolder));
}

// Merges into an existing folder. There is no rollback: files already moved stay, and the error
// names them.
void CaseFilesRestore::publishInto(const QString &root)
{
    if (!QFileInfo(m_filesFolder).isDir() || !isSafeDirectory(m_filesFolder))
        refuse(QStringLiteral("Case files destination changed while restoring: %1")
                   .arg(m_filesFolder));
    QStringList moved;
    for (const ArchivedCaseFile &file : std::as_const(m_files)) {
        // The package goes last, so a package that has arrived in the folder already has its
        // summary, and its receipt if there is one, beside it even when a later move fails.
        for (const QString &entry : {file.summaryEntry, file.receiptEntry, file.packageEntry}) {
            if (entry.isEmpty())
                continue;
            const QString target = m_filesFolder + QLatin1Char('/') + fileNameOf(entry);
            // The folder is listed anew for each move, which also catches a name that differs from
            // the target in case alone.
            if (entriesOf(m_filesFolder).contains(fileNameOf(entry).toCaseFolded())
                || !isSafeDirectory(m_filesFolder)
                || !moveWithoutReplacing(root + QLatin1Char('/') + entry, target)) {
                const QString kept = moved.isEmpty()
                                         ? QString()
                                         : QStringLiteral(" Verified files already restored and "
                                                          "retained at: ")
                                               + moved.join(QStringLiteral(", "));
                refuse(
                    QStringLiteral("Could not finish restoring case files without overwriting "
                                   "existing data: %1. The source case archive was preserved.%2")
                        .arg(target, kept));
            }
            moved.append(target);
        }
    }
}

// Builds a fresh object for each call, so the collected names of one import do not reach the next.
bool restoreCaseFiles(Bit7zWrapper *wrapper, const QString &caseArchive, const QString &caseFolder,
                      QString *error)
{
    return CaseFilesRestore(wrapper, caseArchive, caseFolder).run(error);
}
