#include "acquisitions/packaging/acquisitionpackagingtask.h"

#include "acquisitions/packaging/acquisitiondomaincache.h"

#include "archive/archiverecoveryreport.h"
#include "database/evidence.h"
#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

void addPackages(const QList<QObject *> &items, const QString &root, QStringList *paths)
{
    for (QObject *item : items) {
        const auto *evidence = qobject_cast<const Evidence *>(item);
        if (!evidence || evidence->uid().isEmpty())
            continue;
        const QString path = QDir(root).filePath(evidence->uid() + QStringLiteral(".zip"));
        if (!paths->contains(path))
            paths->append(path);
    }
}

bool isUsablePackage(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && !file.isSymLink() && file.size() > 0;
}

} // namespace

AcquisitionPackagingTask::AcquisitionPackagingTask(const Storage &storage,
                                                   const QStringList &expectedPackages,
                                                   Acquisition::ArchiveValidationToken *token,
                                                   const QString &copyFolder, StatusReport status)
    : m_storage(storage.frozen())
    , m_expectedPackages(expectedPackages)
    , m_token(token)
    , m_copyFolder(copyFolder)
    , m_status(std::move(status))
{
}

QStringList AcquisitionPackagingTask::expectedEvidencePackages(Acquisition &acquisition,
                                                               const QString &evidenceRoot)
{
    QStringList paths;
    addPackages(acquisition.evidences(), evidenceRoot, &paths);
    addPackages(acquisition.mails(), evidenceRoot, &paths);
    addPackages(acquisition.evidencesArchive(), evidenceRoot, &paths);
    return paths;
}

AcquisitionPackagingTask::Result AcquisitionPackagingTask::run()
{
    Storage &storage = *m_storage;
    const QString folder = storage.AcquisitionDirecotry();

    ArchiveRecoveryReport report;
    report.root = folder;
    for (const QString &path : std::as_const(m_expectedPackages)) {
        if (!isUsablePackage(path))
            report.addIssue(QStringLiteral("expected-evidence-package"), path,
                            tr("An evidence package recorded in the database is missing, "
                               "empty, or not a regular file. Available source files will "
                               "still be archived."),
                            QStringLiteral("missing-package"));
    }

    Result result;
    m_status(tr("Removing Temporary Domain Data"));
    if (!AcquisitionDomainCache::remove(folder, &result.domainCacheError)) {
        qWarning().noquote() << "Temporary domain data cleanup failed; continuing acquisition "
                                "packaging while preserving the retained cache:"
                             << result.domainCacheError;
        report.addIssue(QStringLiteral("temporary-cleanup"),
                        AcquisitionDomainCache::directory(folder), result.domainCacheError,
                        QStringLiteral("excluded-cache-retained"));
    }

    const QString hashList = storage.AcquisitionTreeFile();
    const auto hashProgress = [this](int percent) {
        m_status(tr("Creating File Hashes\n%1%").arg(percent));
    };
    if (!Acquisition::TryCreateHashList(hashList, true, hashProgress, &report))
        report.addIssue(QStringLiteral("hash-list"), hashList,
                        tr("The forensic hash list could not be written. Available source "
                           "files will still be archived."),
                        QStringLiteral("hash-list-unavailable"));

    const auto archiveProgress = [this](quint64 done) {
        m_status(tr("Creating Archive\n%1%").arg(done));
        return true;
    };
    result.archived =
        Acquisition::CreateArchive(&storage, archiveProgress, m_token, m_copyFolder, &report);
    if (result.archived)
        m_status(tr("Creating Report"));
    else
        result.failureText = tr("The acquisition archive could not be created. Original "
                                "acquisition files were preserved.");
    return result;
}
