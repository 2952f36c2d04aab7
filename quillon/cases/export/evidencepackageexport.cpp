/*
 * Finds one evidence ZIP in a case's storage and copies it byte for byte to a new place, computing
 * its SHA-256 on the way. savePackage checks the identifiers and the destination before it takes
 * the lock, then lets locatePackage open up to three nested archives, one staging folder per
 * layer. The package found is tested as an archive and only then copied. The shared Result starts
 * as a failure and turns to success only after the written file is committed.
 */
#include "cases/export/evidencepackageexport.h"

#include "cases/casefiles/casefileslock.h"

#include "archive/bit7zwrapper.h"
#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenzipprocess.h"
#include "sevenzip/sevenzipreader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// Copying by blocks keeps the memory use near 1 MiB however large the package is.
constexpr qint64 BlockBytes = 1024 * 1024;

// Resolves links and dot components so that two spellings of one folder compare equal. Empty for a
// folder that does not exist, which destinationAllowed takes as a refusal.
QString canonicalFolder(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

EvidencePackageExport::Result EvidencePackageExport::savePackage(
    const QString &caseDirectory, const QString &acquisitionId, const QString &evidenceId,
    const QString &destination, const QString &password)
{
    Result result;
    // The identifiers become parts of file and entry names further down, so neither a separator
    // nor ".." may get through. "A-20240305-090701042UTC" matches.
    static const QRegularExpression acquisitionPattern(QStringLiteral("^A-[0-9]{8}-[0-9]{9}UTC$"));
    static const QRegularExpression evidencePattern(QStringLiteral("^E-[0-9]{8}-[0-9]{9}UTC$"));
    if (!acquisitionPattern.match(acquisitionId).hasMatch()
        || !evidencePattern.match(evidenceId).hasMatch()) {
        result.errorMessage = QStringLiteral("Invalid acquisition or evidence ID.");
        return result;
    }
    if (!destinationAllowed(caseDirectory, destination)) {
        result.errorMessage =
            QStringLiteral("Choose an export destination outside the case storage directory.");
        return result;
    }
    CaseFilesLock lock(QFileInfo(caseDirectory).absoluteFilePath());
    if (!lock.tryLock()) {
        result.errorMessage = QStringLiteral("Another case file operation is in progress.");
        return result;
    }
    // One subfolder per layer keeps the entries of one archive from meeting those of another. The
    // tree is deleted on return, so the copy has to be finished before that.
    QTemporaryDir staging;
    if (!staging.isValid() || !QDir(staging.path()).mkpath(QStringLiteral("case"))
        || !QDir(staging.path()).mkpath(QStringLiteral("acquisition"))
        || !QDir(staging.path()).mkpath(QStringLiteral("evidence"))) {
        result.errorMessage = QStringLiteral("Could not create export staging directory.");
        return result;
    }
    Bit7zWrapper archives(QString{});
    const QString package = locatePackage(archives, staging, caseDirectory, acquisitionId,
                                          evidenceId, password, result);
    if (package.isEmpty())
        return result;
    // locatePackage returns the path in the acquisition's plain folder without looking whether the
    // file exists, so a missing package is caught here.
    if (!isUsableFile(package) || !archives.testArchive(package, QString())) {
        result.errorMessage =
            QStringLiteral("The original evidence package is missing, empty or damaged.");
        return result;
    }
    copy(package, destination, result);
    return result;
}

// Compares the target's folder with the folder that holds the case directory, so a target in a
// sibling case is refused as well. For the case /data/cases/C1 the storage folder is /data/cases:
// /data/cases/C2/x.zip is refused, while /data/cases-old/x.zip passes, because the prefix test
// includes the slash.
bool EvidencePackageExport::destinationAllowed(const QString &caseDirectory,
                                               const QString &destination)
{
    const QFileInfo target(QFileInfo(destination).absoluteFilePath());
    const QString targetFolder = canonicalFolder(target.absolutePath());
    const QString storageFolder =
        canonicalFolder(QFileInfo(QFileInfo(caseDirectory).absoluteFilePath()).absolutePath());
    // Refusals only: case is ignored, so a differently written folder is refused too.
    return !targetFolder.isEmpty() && !storageFolder.isEmpty()
           && targetFolder.compare(storageFolder, Qt::CaseInsensitive) != 0
           && !targetFolder.startsWith(storageFolder + QLatin1Char('/'), Qt::CaseInsensitive)
           && !target.isSymLink();
}

// Works from the outermost container inwards: case package, case archive, acquisition archive,
// evidence package. Without a case package it starts at the acquisition archive in the case
// folder, and without that it points into the acquisition's plain folder.
QString EvidencePackageExport::locatePackage(Bit7zWrapper &archives, const QTemporaryDir &staging,
                                             const QString &caseDirectory,
                                             const QString &acquisitionId,
                                             const QString &evidenceId, const QString &password,
                                             Result &result)
{
    const QString caseFolder = QFileInfo(caseDirectory).absoluteFilePath();
    const QString packageName = evidenceId + QStringLiteral(".zip");
    QString acquisitionArchive =
        QDir(caseFolder).filePath(acquisitionId + QStringLiteral("-archive.zip"));
    // For /cases/C1 this is /cases/C1.zip, beside the folder and not in it. Once it exists it is
    // the source, even if the case folder still holds an archive of the acquisition. Only this
    // outer layer is opened with the caller's password.
    const QString casePackage = caseFolder + QStringLiteral(".zip");
    if (QFileInfo::exists(casePackage)) {
        const QString caseArchive =
            extractSingleEntry(archives, casePackage,
                               QFileInfo(caseFolder).fileName() + QStringLiteral("-archive.zip"),
                               staging.filePath(QStringLiteral("case")), password, result);
        if (caseArchive.isEmpty())
            return {};
        acquisitionArchive = extractSingleEntry(archives, caseArchive,
                                                acquisitionId + QStringLiteral("-archive.zip"),
                                                staging.filePath(QStringLiteral("acquisition")),
                                                QString(), result);
        if (acquisitionArchive.isEmpty())
            return {};
    }
    if (QFileInfo(acquisitionArchive).isFile())
        return extractSingleEntry(archives, acquisitionArchive,
                                  QStringLiteral("Evidences/") + packageName,
                                  staging.filePath(QStringLiteral("evidence")), QString(), result);
    return QDir(caseFolder).filePath(acquisitionId + QStringLiteral("/Evidences/") + packageName);
}

// Lists the archive, picks the entry by name and extracts it by index, so what is unpacked is the
// entry checked here. Returns its path below outputDirectory, or an empty string with the error
// set.
QString EvidencePackageExport::extractSingleEntry(Bit7zWrapper &archives, const QString &archive,
                                                  const QString &entryName,
                                                  const QString &outputDirectory,
                                                  const QString &password, Result &result)
{
    QString why;
    const QString program = SevenZipProcess::locate(&why);
    SevenZipReader reader(program, archive, SevenZipReader::Format::Zip, password);
    SevenZipError error;
    // Without a program the reader is not opened, and the reason given by locate is reported
    // instead.
    if (program.isEmpty() || !reader.open(&error)) {
        result.errorMessage = program.isEmpty() ? why : error.message;
        return {};
    }
    std::vector<quint32> indices;
    bool encrypted = false;
    for (const SevenZipListing::Entry &item : reader.items()) {
        // Stored names may use backslashes, so a copy is normalised for the comparison, which
        // stays case-sensitive.
        if (QString(item.path).replace(QLatin1Char('\\'), QLatin1Char('/')) != entryName)
            continue;
        if (item.isDirectory || item.isSymLink || !item.hardLink.isEmpty()) {
            result.errorMessage = QStringLiteral("Not a regular archive entry: %1").arg(entryName);
            return {};
        }
        indices.push_back(item.index);
        encrypted = item.isEncrypted;
    }
    // With two entries of one name it would be open which of them ends up on disk, so a duplicate
    // fails just like a missing entry.
    if (indices.size() != 1) {
        result.errorMessage = QStringLiteral("Expected exactly one archive entry: %1 (found %2)")
                                  .arg(entryName)
                                  .arg(indices.size());
        return {};
    }
    if (!archives.extractFiles(archive, indices, outputDirectory, password, {})) {
        result.errorMessage = QStringLiteral("Could not extract archive entry: %1").arg(entryName);
        // Tells the caller that another password may help; a failure on a plain entry leaves it
        // false.
        result.passwordRequired = encrypted;
        return {};
    }
    const QString extracted = QDir(outputDirectory).filePath(entryName);
    if (!isUsableFile(extracted)) {
        result.errorMessage =
            QStringLiteral("Extracted package is missing or empty: %1").arg(entryName);
        return {};
    }
    return extracted;
}

bool EvidencePackageExport::isUsableFile(const QString &path)
{
    const QFileInfo file(path);
    // isFile() follows links and is true for a link to a file, hence the separate link test.
    return file.isFile() && !file.isSymLink() && file.size() > 0;
}

void EvidencePackageExport::copy(const QString &package, const QString &destination,
                                 Result &result)
{
    QFile input(package);
    if (!input.open(QIODevice::ReadOnly)) {
        result.errorMessage = input.errorString();
        return;
    }
    QSaveFile output(destination);
    // Without the fallback, open fails when no temporary file can be made beside the destination.
    // An existing destination thus stays as it is until commit.
    output.setDirectWriteFallback(false);
    if (!output.open(QIODevice::WriteOnly)) {
        result.errorMessage = output.errorString();
        return;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 copied = 0;
    while (!input.atEnd()) {
        const QByteArray block = input.read(BlockBytes);
        // An empty block before the end means a failed read, and a short write is just as final.
        // Returning without commit discards the temporary file.
        if (block.isEmpty() || output.write(block) != block.size()) {
            result.errorMessage = QStringLiteral("Could not copy the complete evidence package.");
            return;
        }
        hash.addData(block);
        copied += block.size();
    }
    // Catches a source whose length changed during the copy and a read error that ended the loop
    // early.
    if (copied != input.size() || input.error() != QFileDevice::NoError) {
        result.errorMessage = QStringLiteral("Evidence package read failed.");
        return;
    }
    if (!output.commit()) {
        result.errorMessage = output.errorString();
        return;
    }
    // Set after the commit, so a digest is never reported for a file that did not reach its
    // destination.
    result.success = true;
    result.sha256Hex = hash.result().toHex();
}
