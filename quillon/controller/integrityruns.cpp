#include "controller/integrityruns.h"

#include "cases/integrity/integrityverifier.h"

#include "database/case.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/storage.h"

#include <QDebug>

IntegrityRuns::IntegrityRuns(const QString &statusFile, QObject *parent)
    : QObject(parent), m_verifier(new IntegrityVerifier(statusFile, this))
{
}

bool IntegrityRuns::busy() const
{
    return m_verifier->busy();
}

bool IntegrityRuns::start(const Storage &storage, Case &item, const Acquisition *only,
                          const QString &password)
{
    const bool wholeCase = !only;
    IntegrityCheck::Request request;
    request.caseId = item.internalId();
    request.caseDirectory = storage.CaseDirectoryOf(request.caseId);
    request.tempDirectory = storage.TempDirectory();
    request.password = password;
    request.caseClosed = item.state() == QLatin1String("Closed");
    request.checkCasePackage = wholeCase && request.caseClosed;
    request.wholeCase = wholeCase;
    request.casePackage = packageRecord(request.caseId, item.archive());
    QSet<QString> ids;
    if (wholeCase) {
        for (QObject *entry : item.acquisitions())
            addAcquisition(request, ids, qobject_cast<Acquisition *>(entry));
    } else {
        addAcquisition(request, ids, only);
    }
    ids.insert(request.caseId);
    return safeIdentifiers(ids) && m_verifier->start(request);
}

bool IntegrityRuns::safeIdentifiers(const QSet<QString> &ids)
{
    for (const QString &id : ids) {
        if (!IntegrityCheck::isSafeRelativePath(id) || id.contains(QLatin1Char('/'))
            || id.contains(QLatin1Char('\\'))) {
            qCritical().noquote() << "Integrity verification rejected an unsafe package identifier"
                                  << id;
            return false;
        }
    }
    return true;
}

IntegrityCheck::PackageRecord IntegrityRuns::packageRecord(const QString &id,
                                                           const FileInfo *archive)
{
    IntegrityCheck::PackageRecord record;
    record.id = id;
    if (!archive || !archive->hashInfo())
        return record;
    record.size = archive->size() > 0 ? archive->size() : -1;
    const HashInfo *hashes = archive->hashInfo();
    record.hashes = {{QStringLiteral("SHA2-256"), hashes->sha2_256()},
                     {QStringLiteral("SHA3-256"), hashes->sha3_256()},
                     {QStringLiteral("MD5"), hashes->md5()}};
    return record;
}

void IntegrityRuns::addAcquisition(IntegrityCheck::Request &request, QSet<QString> &ids,
                                   const Acquisition *acquisition)
{
    if (!acquisition || ids.contains(acquisition->uid()))
        return;
    ids.insert(acquisition->uid());
    request.acquisitions << packageRecord(acquisition->uid(), acquisition->archive());
}

void IntegrityRuns::markAltered(const Storage &storage, const QList<QObject *> &rows) const
{
    for (QObject *row : rows) {
        auto *item = qobject_cast<Case *>(row);
        if (!item)
            continue;
        const QString folder = storage.CaseDirectoryOf(item->internalId());
        item->setProperty("integrityAltered", m_verifier->isAltered(folder, item->internalId()));
        for (QObject *entry : item->acquisitions()) {
            if (auto *acquisition = qobject_cast<Acquisition *>(entry))
                acquisition->setProperty("integrityAltered",
                                         m_verifier->isAltered(folder, acquisition->uid()));
        }
    }
}
