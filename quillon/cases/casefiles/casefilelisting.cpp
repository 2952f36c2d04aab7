/*
 * Serves three requests on a case's attachment folder: show what is there, delete one attachment,
 * or find its archive. Each validates the case directory, works on paths derived from the
 * attachment's name and turns a thrown Failure into error text for the caller. Only deletion takes
 * the case files lock; the two reading requests run without it, so the folder can change under
 * them.
 */
#include "cases/casefiles/casefilefailure.h"
#include "cases/casefiles/casefilerecords.h"
#include "cases/casefiles/casefileroutines.h"
#include "cases/casefiles/casefileslock.h"
#include "cases/casefiles/casefilestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

using namespace CaseFileRoutines;

namespace {

// The attachment an entry of the files folder belongs to; empty for none.
QString stemOf(const QString &folder, const QString &entry)
{
    if (!QFileInfo(folder + QLatin1Char('/') + entry).isFile())
        return {};
    // With an empty name the list holds bare suffixes, so entries are recognised by the same names
    // that deletion uses. The first matching suffix wins.
    for (const QString &suffix : managedNames(QString()))
        if (entry.endsWith(suffix))
            return entry.chopped(suffix.size());
    return {};
}

void takeLock(CaseFilesLock &lock, const QString &caseDirectory)
{
    // Tested before tryLock, so no lock is attempted through a linked path. The lock object is the
    // caller's and outlives this call.
    if (!isUnlinkedPath(lockPath(caseDirectory)))
        throw CaseFileStore::Failure(CaseFileText::tr("The case files lock path is linked."));
    if (!lock.tryLock())
        throw CaseFileStore::Failure(CaseFileText::tr("Another case file operation is already running."));
}

// Every entry that names one of the managed files in any letter case must be
// that file exactly, regular and unlinked, before anything is deleted.
void checkRemovable(const QString &folder, const QStringList &managed)
{
    for (const QString &entry : folderEntries(folder)) {
        const QString path = QDir(folder).absoluteFilePath(entry);
        for (const QString &name : managed) {
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Where the file system ignores case, removing one spelling could hit the other. If a
            // managed name is a.zip, an entry A.zip stops the whole deletion, while b.zip is
            // passed over.
            if (entry != name || !QFileInfo(path).isFile() || !isUnlinkedPath(path))
                throw CaseFileStore::Failure(CaseFileText::tr("The selected case file has conflicting or "
                                                       "unsafe paths; nothing was deleted: ")
                                      + path);
        }
    }
}

} // namespace

namespace CaseFileStore {

QVariantList listFiles(const Context &context, QString *errors)
{
    if (errors)
        errors->clear();
    QVariantList records;
    QStringList lines;
    try {
        const QString folder = filesDirectory(validatedCaseDirectory(context), false);
        QMap<QString, QString> stems; // folded form -> stem
        for (const QString &entry : folderEntries(folder)) {
            const QString stem = stemOf(folder, entry);
            if (!isValidFileName(stem)) {
                lines.append(CaseFileText::tr("Unsupported case file entry was left unchanged: ")
                                   + QDir(folder).absoluteFilePath(entry));
                continue;
            }
            const QString folded = stem.toCaseFolded();
            // The several files of one attachment share a stem and collapse into one key. If
            // Report.pdf is met first, a later report.pdf adds an error line but no record of its
            // own.
            if (!stems.contains(folded))
                stems.insert(folded, stem);
            else if (stems.value(folded) != stem)
                lines.append(CaseFileText::tr("Case file names differ only by letter case and "
                                                "cannot be used safely: ")
                                   + stem);
        }
        QList<QVariantMap> built;
        for (const QString &stem : std::as_const(stems)) {
            const QVariantMap record = CaseFileRecords::buildRecord(context, folder, stem);
            if (!record.value(QStringLiteral("available")).toBool())
                lines.append(record.value(QStringLiteral("error")).toString());
            built.append(record);
        }
        // Stable, so records with equal or unreadable times keep the map's order by folded name.
        std::stable_sort(built.begin(), built.end(), CaseFileRecords::newerFirst);
        for (const QVariantMap &record : std::as_const(built))
            records.append(record);
    } catch (const CaseFileStore::Failure &failure) {
        // Replaces the lines gathered so far; records is still empty here because it is filled
        // last.
        lines = {failure.message()};
    }
    if (errors)
        *errors = lines.join(QLatin1Char('\n'));
    return records;
}

Result removeFile(const Context &context, const QString &name)
{
    Result result;
    QStringList removed;
    try {
        const QString caseDirectory = validatedCaseDirectory(context);
        if (!isValidFileName(name))
            throw CaseFileStore::Failure(CaseFileText::tr("Invalid case file name."));
        const QString folder = filesDirectory(caseDirectory, false);
        CaseFilesLock lock(caseDirectory);
        takeLock(lock, caseDirectory);
        // Must precede the removal, since it reads the files about to go. Faults end up inside the
        // record, so a damaged attachment can still be deleted.
        result.record = CaseFileRecords::buildRecord(context, folder, name);
        const QStringList managed = managedNames(name);
        checkRemovable(folder, managed);
        for (const QString &entry : managed) {
            const QString path = folder + QLatin1Char('/') + entry;
            // exists() is false for a dangling link, so isLink keeps one from being skipped as
            // absent.
            if (!QFileInfo::exists(path) && !isLink(path))
                continue;
            // Checked again right before each removal, as the folder may have changed since
            // checkRemovable. If the second file fails, the first is already gone and is named in
            // the error after the try block.
            if (!isUnlinkedPath(path) || !QFileInfo(path).isFile() || !QFile::remove(path))
                throw CaseFileStore::Failure(CaseFileText::tr("Could not permanently delete managed file: ")
                                      + path);
            removed.append(path);
        }
        // Absent files were skipped above, so a repeat after a partial deletion can remove the
        // rest; finding nothing at all is an error.
        if (removed.isEmpty())
            throw CaseFileStore::Failure(CaseFileText::tr("The selected case file no longer exists."));
        result.success = true;
    } catch (const CaseFileStore::Failure &failure) {
        result.error = failure.message();
    } catch (const std::exception &exception) {
        result.error = QString::fromLocal8Bit(exception.what());
    }
    if (!result.success && !removed.isEmpty())
        result.error += QStringLiteral("\n") + CaseFileText::tr("Already permanently deleted:")
                        + QLatin1Char('\n') + removed.join(QLatin1Char('\n'));
    return result;
}

QString archiveFilePath(const Context &context, const QString &name, QString *error)
{
    if (error)
        error->clear();
    try {
        if (!isValidFileName(name))
            throw CaseFileStore::Failure(CaseFileText::tr("Invalid case file name."));
        const QString folder = filesDirectory(validatedCaseDirectory(context), false);
        const QString path = folder + QLatin1Char('/') + managedNames(name).at(0);
        // Only the path is tested; size and summary are not compared as they are in buildRecord.
        if (!isUnlinkedPath(path) || !QFileInfo(path).isFile())
            throw CaseFileStore::Failure(
                CaseFileText::tr("Case file archive is missing, linked or is not a file: ") + path);
        return path;
    } catch (const CaseFileStore::Failure &failure) {
        if (error)
            *error = failure.message();
    }
    return {};
}

} // namespace CaseFileStore
