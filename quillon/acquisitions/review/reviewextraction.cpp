/*
 * Unpacks a finished acquisition in layers, each step producing the archive or folder that the
 * next one reads. run() drives the order and shares one State with the steps: a hard failure
 * clears its result, a tolerated one adds to its issues. Whether a failed package is tolerated
 * depends on a marker file that comes out of the acquisition archive itself, so that archive has
 * to be expanded before the packages. Cancellation is polled through the hooks and ends the run
 * without changing the result, so a true result alone does not mean that the copy is complete.
 */
#include "acquisitions/review/reviewextraction.h"

#include "archive/archiverecoveryreport.h"
#include "archive/bit7zwrapper.h"
#include "session/actionaudit.h"
#include "session/fileinfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString ProgramOrigin = QStringLiteral("program");

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

ReviewExtraction::ReviewExtraction(Target target, Hooks hooks)
    : m_target(std::move(target)), m_hooks(std::move(hooks))
{
}

QString ReviewExtraction::normalizedTopLevelEntry(const QString &entry)
{
    // fromNativeSeparators changes nothing where "/" is the native separator, so backslashes are
    // replaced explicitly as well. An entry ".\main.db" becomes "./main.db" and then "main.db",
    // while "sub/main.db" still holds a slash and gives an empty name.
    QString name = QDir::fromNativeSeparators(entry);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.endsWith(QLatin1Char('/')))
        return {};
    while (name.startsWith(QLatin1String("./")))
        name.remove(0, 2);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')))
        return {};
    return name;
}

bool ReviewExtraction::isMatchingArchiveEntry(const QString &entry, const QString &path)
{
    const QString name = normalizedTopLevelEntry(entry);
    // The empty name stands for "not a top-level file" and must not match, not even a path whose
    // own file name is empty.
    return !name.isEmpty() && name.compare(fileNameOf(path), Qt::CaseInsensitive) == 0;
}

QStringList ReviewExtraction::retainedSideFiles(const Storage &storage)
{
    const QString folder = storage.AcquisitionDirecotry();
    // The summary and the raw timestamp file are named by appending a suffix to the folder's path,
    // which puts them next to the folder and not into it. The three timestamp companions append
    // theirs to the summary's full name.
    const QString summary = folder + FileInfo::SummarySuffix;
    return {storage.AcquisitionReport(QStringLiteral("pdf")),
            summary,
            folder + BlockChain::RawFileSuffix,
            summary + QStringLiteral(".tsq"),
            summary + QStringLiteral(".tsq_text"),
            summary + QStringLiteral(".tsr")};
}

std::function<bool(quint64)> ReviewExtraction::progress(const QString &text) const
{
    // arg() fills the lowest numbered placeholder left. "%1 of %2 - %3%" that already went through
    // arg(2).arg(5) reads "2 of 5 - %3%", and a value of 40 then gives "2 of 5 - 40%". The
    // callback captures this, so it must not outlive the extraction object.
    return [this, text](quint64 value) {
        m_hooks.status(text.arg(value));
        return !cancelled();
    };
}

void ReviewExtraction::run(State &state) const
{
    const Storage &storage = *m_target.storage;
    Bit7zWrapper archives{QString()};
    // A stop reaches 7-Zip even while it prints nothing.
    archives.setCancelCheck(m_hooks.cancelled);

    if (QFileInfo::exists(storage.CaseFinalArchive())
        && !extractFromCasePackage(archives, storage, state))
        return;
    // Reached both for an open case and after the case package was unpacked, so the archive is
    // required on either path. The spinner is closed before the password prompt is requested.
    if (!QFileInfo::exists(storage.AcquisitionArchive())) {
        state.result = false;
        m_hooks.window("closeSpinner");
        qCritical().noquote() << "NOT FOUND " + storage.AcquisitionArchive();
        m_hooks.window("askOpenPassword");
        return;
    }
    if (!extractAcquisitionArchive(archives, storage, state))
        return;
    // Read from the freshly expanded folder and before the first package, because extractPackage
    // uses it to choose between stopping and recording an issue.
    state.packagedWithWarnings = QFileInfo(storage.AcquisitionDirecotry() + QLatin1Char('/')
                                           + acquisitionPackagingErrorsFileName())
                                     .isFile();
    extractPackages(archives, m_target.evidenceIds,
                    {tr("Extracting Evidence\n%1 of %2 - %3%"),
                     QStringLiteral("Acquisition review preserved an evidence package that could "
                                    "not be extracted"),
                     QStringLiteral("Acquisition review preserved an inner evidence archive that "
                                    "could not be extracted"),
                     tr("The evidence package could not be extracted. Available retained files "
                        "will still be shown."),
                     tr("The inner evidence archive could not be extracted. Its preview or "
                        "files may be unavailable.")},
                    state);
    // A hard failure among the evidence packages skips the mail packages. A cancelled run still
    // has a true result here, but the loop in extractPackages checks for that before its first
    // package.
    if (state.result)
        extractPackages(archives, m_target.mailIds,
                        {tr("Extracting Mail\n%1 of %2 - %3%"),
                         QStringLiteral("Acquisition review preserved a mail evidence package "
                                        "that could not be extracted"),
                         QStringLiteral("Acquisition review preserved an inner mail evidence "
                                        "archive that could not be extracted"),
                         tr("The mail evidence package could not be extracted. Available "
                            "retained files will still be shown."),
                         tr("The inner mail evidence archive could not be extracted. Its "
                            "preview or files may be unavailable.")},
                        state);
    // Comes last so that the retained files replace files of the same name that the archive
    // brought into the folder.
    if (state.result && !cancelled())
        copySideFiles(storage);
}

// A closed case keeps the acquisition's packages only inside its package.
// False when the run stops.
bool ReviewExtraction::extractFromCasePackage(Bit7zWrapper &archives, const Storage &storage,
                                              State &state) const
{
    const QString caseArchive = storage.CaseArchive();
    // Remembered before the extraction, so that a failure deletes only a file that this attempt
    // created and not a case archive that was there before.
    const bool present = QFileInfo::exists(caseArchive);
    const bool opened =
        archives.extractFile(storage.CaseFinalArchive(), fileNameOf(caseArchive),
                             folderOf(caseArchive), state.password,
                             progress(tr("Extracting Case\n%1")));
    // Asked before the outcome is looked at: a stopped extraction must not be taken for a wrong
    // password and bring up the prompt.
    if (cancelled())
        return false;
    if (!opened) {
        // Most likely the password: the investigator is asked again. A wrong
        // one leaves a partial file behind.
        if (!present && QFileInfo::exists(caseArchive))
            removeStorageArtifact(caseArchive, QString::fromLatin1(Q_FUNC_INFO), false,
                                  ProgramOrigin);
        state.result = false;
        m_hooks.window("askOpenPassword");
        return false;
    }
    const QString acquisitionArchive = storage.AcquisitionArchive();
    // The password applies to the outer case package alone; the case archive inside it is read
    // with an empty one. A failure here therefore ends the run without asking for a password
    // again.
    if (!archives.extractFile(caseArchive, fileNameOf(acquisitionArchive),
                              folderOf(acquisitionArchive), QString(),
                              Bit7zWrapper::ProgressCallback())) {
        state.result = false;
        qCritical().noquote() << "Acquisition review stopped because the acquisition archive "
                                 "could not be extracted"
                              << fileNameOf(acquisitionArchive);
        return false;
    }
    if (cancelled())
        return false;
    QStringList entries;
    for (const auto &entry : archives.getFileList(caseArchive))
        entries << entry.first;
    // Only top-level entries match: the names are compared whole.
    for (const QString &side : retainedSideFiles(storage))
        if (entries.contains(fileNameOf(side)))
            archives.extractFile(caseArchive, fileNameOf(side), folderOf(side), QString(),
                                 Bit7zWrapper::ProgressCallback());
    return true;
}

bool ReviewExtraction::extractAcquisitionArchive(Bit7zWrapper &archives, const Storage &storage,
                                                 State &state) const
{
    const QString archive = storage.AcquisitionArchive();
    const QString database = storage.AcquisitionDbFile();
    Bit7zWrapper::EntryFilter filter;
    // Without a database on disk the filter stays empty and the archive is expanded whole, its own
    // database included.
    if (QFileInfo(database).isFile()) {
        int matches = 0;
        for (const auto &entry : archives.getFileList(archive))
            matches += isMatchingArchiveEntry(entry.first, database) ? 1 : 0;
        // A cancelled listing lists nothing: no reason to report about the archive.
        if (cancelled())
            return false;
        // With no match there is nothing to leave out, and with two, such as "main.db" and
        // "./MAIN.db", it is unclear which entry belongs to the kept file. Either way the run
        // stops before anything is written to the folder.
        if (matches != 1) {
            state.result = false;
            qCritical().noquote() << "Acquisition review stopped because the archive does not "
                                     "contain exactly one root database"
                                  << archive << "database" << fileNameOf(database) << "matches"
                                  << matches;
            return false;
        }
        // The kept database is the one the case manager has open.
        filter = [database](const QString &entry) {
            return isMatchingArchiveEntry(entry, database);
        };
        qInfo().noquote() << "Acquisition review preserving the open root database" << database;
    }
    quint64 excluded = 0;
    const bool extracted =
        archives.extractDirectory(archive, storage.AcquisitionDirecotry(), QString(),
                                  progress(tr("Extracting Acquisition\n%1%")), filter, &excluded);
    if (cancelled())
        return false;
    // The count taken during extraction has to agree with the listing: exactly one entry left out.
    // It is checked only when a filter was set, as excluded stays meaningless otherwise.
    if (!extracted || (filter && excluded != 1)) {
        state.result = false;
        qCritical().noquote() << "Acquisition review stopped because the acquisition archive "
                                 "could not be expanded"
                              << archive << "excludedRootDatabases" << excluded;
        return false;
    }
    return true;
}

void ReviewExtraction::extractPackages(Bit7zWrapper &archives, const QStringList &ids,
                                       const PackageTexts &texts, State &state) const
{
    const Storage &acquisition = *m_target.storage;
    for (int i = 0; i < ids.size() && !cancelled(); ++i) {
        // Each package gets its own storage, derived from the acquisition's ids plus one evidence
        // id, so the paths in extractPackage belong to that evidence. The shared pointer keeps it
        // alive for the whole call.
        const QSharedPointer<Storage> evidence =
            acquisition.frozen(acquisition.ids().withEvidence(ids.at(i)));
        if (!extractPackage(archives, *evidence, i + 1, int(ids.size()), texts, state))
            return;
    }
}

// False when the run stops.
bool ReviewExtraction::extractPackage(Bit7zWrapper &archives, const Storage &storage, int number,
                                      int total, const PackageTexts &texts, State &state) const
{
    const QString package = storage.EvidenceFinalArchive();
    // The outer package is unpacked without a status text; its callback serves only to stop it.
    // The visible percentage belongs to the inner archive.
    const bool unpacked = archives.extractDirectory(
        package, storage.EvidenceRootDirectory(), QString(),
        [this](quint64) { return !cancelled(); });
    if (cancelled())
        return false;
    if (!unpacked) {
        if (!state.packagedWithWarnings) {
            state.result = false;
            qCritical().noquote() << texts.packageFailure << package;
            return false;
        }
        // Returning true after recording the issue moves the loop on to the next package, and
        // state.result stays true.
        recordIssue(state, package, texts.packageIssue);
        return true;
    }
    const QString inner = storage.EvidenceArchive();
    // A missing or zero-length inner archive counts as not expanded and is never handed to the
    // extractor.
    const bool expanded =
        QFileInfo(inner).isFile() && QFileInfo(inner).size() > 0
        && archives.extractDirectory(inner, storage.EvidenceDirectory(), QString(),
                                     progress(texts.progress.arg(number).arg(total)));
    if (cancelled())
        return false;
    if (!expanded) {
        if (!state.packagedWithWarnings) {
            state.result = false;
            qCritical().noquote() << texts.innerFailure << inner;
            return false;
        }
        // Returns before the removal below, so the outer package is still there when its inner
        // archive could not be read.
        recordIssue(state, inner, texts.innerIssue);
        return true;
    }
    // The copy shows the evidence unpacked; a package of an acquisition
    // packaged with warnings stays for the investigator.
    if (!state.packagedWithWarnings)
        removeStorageArtifact(package, QString::fromLatin1(Q_FUNC_INFO), false, ProgramOrigin);
    return true;
}

void ReviewExtraction::copySideFiles(const Storage &storage) const
{
    const QString folder = storage.AcquisitionDirecotry() + QLatin1Char('/');
    for (const QString &side : retainedSideFiles(storage)) {
        if (!QFileInfo(side).isFile()) {
            qWarning().noquote() << "Acquisition review file not found" << side;
            continue;
        }
        const QString target = folder + fileNameOf(side);
        const QFileInfo present(target);
        // QFile::copy does not overwrite, so whatever holds the name has to go first. isSymLink()
        // also catches a broken link, for which exists() is false. If the removal fails, the old
        // file stays and the next side file is tried.
        if ((present.exists() || present.isSymLink())
            && !removeStorageArtifact(target, QString::fromLatin1(Q_FUNC_INFO), false,
                                      ProgramOrigin)) {
            qWarning().noquote() << "Unable to replace acquisition review file" << target;
            continue;
        }
        if (!QFile::copy(side, target))
            qWarning().noquote() << "Unable to copy acquisition review file" << side << target;
    }
}

void ReviewExtraction::recordIssue(State &state, const QString &path, const QString &reason)
{
    qWarning().noquote() << "Incomplete acquisition review; original source preserved"
                         << "path" << path << "reason" << reason;
    state.issues << path + QStringLiteral(": ") + reason;
}
