/*
 * Packages an acquisition through the library and then checks the result with outside tools.
 * Packaging loads the acquisition from its database, writes the hash list, builds the archive and
 * finalises with the token the archive step filled in. The checks run 7-Zip, sha256sum and openssl
 * over the files produced, so they do not lean on the code that wrote them. They return their
 * findings as texts, with an empty list for none.
 */
#include "casemanagerpackaging.h"

#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "session/fileinfo.h"
#include "session/storage.h"

#include "testfiles.h"
#include "timestampservers.h"

#include <QDir>
#include <QFileInfo>
#include <QSharedPointer>

namespace CaseManagerPackaging {

std::unique_ptr<Acquisition> load(Storage &storage, const QString &acquisitionId)
{
    auto database =
        AcquisitionDatabase::create(storage.AcquisitionDbFile(), acquisitionId, 0, false);
    // The deleter does nothing because the caller owns the storage, which must therefore outlive
    // whatever keeps this pointer.
    const QSharedPointer<Storage> shared(&storage, [](Storage *) {});
    Case owner;
    database->GetAcquisitions(&owner, shared, true, true);
    // value(0) is null for an empty list and the cast passes null on, so a database without
    // acquisitions gives a null result. Just the first one is returned.
    return std::unique_ptr<Acquisition>(
        qobject_cast<Acquisition *>(owner.acquisitions().value(0)));
}

bool finalize(SessionInfo &session, Storage &storage, Acquisition &acquisition, bool timestamp,
              const Acquisition::ArchiveValidationToken *token)
{
    return acquisition.Finalize(&session, &storage, nullptr, QString(), timestamp, QString(),
                                QString(), QString(), QString(), token);
}

bool packageAndFinalize(SessionInfo &session, Storage &storage, const QString &acquisitionId,
                        bool timestamp)
{
    std::unique_ptr<Acquisition> acquisition = load(storage, acquisitionId);
    if (!acquisition)
        return false;
    Acquisition::ArchiveValidationToken token;
    // The hash list comes first because it travels inside the archive. If it fails, no archive is
    // tried.
    if (Acquisition::TryCreateHashList(storage.AcquisitionTreeFile(), true,
                                       Acquisition::HashListProgress(), nullptr)
        && Acquisition::CreateArchive(&storage, Acquisition::ArchiveProgress(), &token, QString(),
                                      nullptr))
        return finalize(session, storage, *acquisition, timestamp, &token);
    // Reached when the list or the archive could not be made. An existing summary shows that the
    // acquisition was finalised before; without one the run has failed.
    const QString summary = storage.AcquisitionDirecotry() + FileInfo::SummarySuffix;
    return QFileInfo::exists(summary)
           && finalize(session, storage, *acquisition, timestamp, nullptr);
}

QStringList hashListFaults(const QString &hashList, const QStringList &folders, int *checked)
{
    QStringList lines = QString::fromUtf8(readFile(hashList)).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    *checked = 0;
    // takeFirst() also removes the header, so that the loop sees file rows only. The empty check
    // must come before it.
    if (lines.isEmpty()
        || !lines.takeFirst().startsWith(
            QLatin1String("Full Path & Filename\tCreated Time UTC\t")))
        return {QStringLiteral("no hash list header in %1").arg(hashList)};
    QStringList faults;
    QStringList files;
    QStringList expected;
    for (QString line : std::as_const(lines)) {
        // With CRLF line ends the last field would otherwise keep the carriage return.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Field 0 is the path and field 5 the SHA-256 digest.
        if (fields.size() != 8) {
            faults << QStringLiteral("not eight fields: %1").arg(line);
            continue;
        }
        QString file;
        for (const QString &folder : folders) {
            // The first folder holding the file wins. Folder and path are joined as they are, so
            // each folder must end with a slash.
            if (file.isEmpty() && QFileInfo::exists(folder + fields[0]))
                file = folder + fields[0];
        }
        if (file.isEmpty()) {
            faults << QStringLiteral("missing: %1").arg(fields[0]);
            continue;
        }
        // Both lists grow together, so that one index pairs a file with its listed digest.
        files << file;
        expected << fields[5];
    }
    const QHash<QString, QString> sums = toolDigests(QStringLiteral("sha256sum"), {"--"}, files);
    for (int i = 0; i < files.size(); ++i) {
        // A file the tool gave no digest for yields an empty string and so counts as differing
        // from its listed digest.
        if (sums.value(files[i]) != expected[i])
            faults << QStringLiteral("digest differs: %1").arg(files[i]);
    }
    *checked = int(files.size());
    // The count covers files found, matching or not: of three rows with one missing and one
    // differing, it is 2, with two faults.
    return faults;
}

QStringList packageFaults(const QString &caseFolder, const QString &acquisitionId,
                          const QString &archive, const QString &workFolder,
                          const TimestampServers &timestamps)
{
    // A broken archive ends the check here, as all that follows needs its content; later faults
    // are collected together.
    if (sevenZip({QStringLiteral("t"), archive}) != 0)
        return {QStringLiteral("the archive does not test sound: ") + archive};
    const QString extracted = QDir(workFolder).filePath(acquisitionId);
    // 7-Zip wants the folder joined to -o without a space.
    if (sevenZip({QStringLiteral("x"), QStringLiteral("-o") + extracted, archive}) != 0)
        return {QStringLiteral("the archive does not extract: ") + archive};
    int checked = 0;
    QStringList faults = hashListFaults(extracted + '/' + acquisitionId + "-hashlist.txt",
                                        {extracted + '/'}, &checked);
    // A list with only its header has no faults of its own and would otherwise pass.
    if (checked == 0)
        faults << QStringLiteral("the hash list names no file");
    const QString stem = caseFolder + '/' + acquisitionId;
    // The size of a missing file is 0, so this catches both an absent and an empty report.
    if (QFileInfo(stem + "-report.pdf").size() <= 0)
        faults << QStringLiteral("no report beside the archive");
    const QString summary = stem + "-summary.json";
    if (!QFileInfo::exists(summary))
        faults << QStringLiteral("no summary beside the archive");
    else if (!timestamps.verifiedByOpenssl(summary, summary + ".tsr"))
        faults << QStringLiteral("the summary's time stamp does not verify");
    return faults;
}

} // namespace CaseManagerPackaging
