#include "controller/quilloncontroller.h"

#include "cases/casefiles/casefilesmodel.h"
#include "cases/integrity/integrityverifier.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "database/case.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"
#include "timestamping/blockchaininfo.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUrl>

namespace {

// A receipt larger than this is no receipt.
constexpr qint64 MaximumReceiptBytes = 4 * 1024 * 1024;

QString caseFolder(const Storage &storage, const QString &caseId)
{
    return QDir(storage.UserDirecotry()).absoluteFilePath(caseId);
}

} // namespace

bool QuillonController::verifyIntegrity(bool wholeCase, QString password)
{
    if (!m_integrity || !m_selectedCase || !m_storage || !m_session || m_integrity->busy()
        || m_reviewCleanupInProgress || m_caseOperationRunning
        || m_browserProcess.state() != QProcess::NotRunning)
        return false;
    if (rejectIfBusy("verifyIntegrity") || (!wholeCase && !m_selectedAcquisition))
        return false;
    IntegrityCheck::Request request;
    request.caseId = m_selectedCase->internalId();
    request.caseDirectory = caseFolder(*m_storage, request.caseId);
    request.tempDirectory = m_storage->TempDirectory();
    request.password = password;
    request.caseClosed = m_selectedCase->state() == QLatin1String("Closed");
    request.checkCasePackage = wholeCase && request.caseClosed;
    request.wholeCase = wholeCase;
    request.casePackage = integrityPackageRecord(request.caseId, m_selectedCase->archive());
    QSet<QString> ids;
    if (wholeCase) {
        for (QObject *item : m_selectedCase->acquisitions())
            addIntegrityAcquisition(request, ids, qobject_cast<Acquisition *>(item));
    } else {
        addIntegrityAcquisition(request, ids, m_selectedAcquisition);
    }
    ids.insert(request.caseId);
    for (const QString &id : std::as_const(ids)) {
        if (!IntegrityCheck::isSafeRelativePath(id) || id.contains(QLatin1Char('/'))
            || id.contains(QLatin1Char('\\'))) {
            qCritical().noquote() << "Integrity verification rejected an unsafe package identifier"
                                  << id;
            return false;
        }
    }
    return m_integrity->start(request);
}

IntegrityCheck::PackageRecord QuillonController::integrityPackageRecord(const QString &id,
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

void QuillonController::addIntegrityAcquisition(IntegrityCheck::Request &request,
                                                QSet<QString> &ids, const Acquisition *acquisition)
{
    if (!acquisition || ids.contains(acquisition->uid()))
        return;
    ids.insert(acquisition->uid());
    request.acquisitions << integrityPackageRecord(acquisition->uid(), acquisition->archive());
}

void QuillonController::updateIntegrityFlags()
{
    if (!m_integrity || !m_caseModel || !m_storage)
        return;
    for (QObject *row : m_caseModel->tableModel()->rows) {
        auto *item = qobject_cast<Case *>(row);
        if (!item)
            continue;
        const QString folder = caseFolder(*m_storage, item->internalId());
        item->setProperty("integrityAltered", m_integrity->isAltered(folder, item->internalId()));
        for (QObject *entry : item->acquisitions()) {
            if (auto *acquisition = qobject_cast<Acquisition *>(entry))
                acquisition->setProperty("integrityAltered",
                                         m_integrity->isAltered(folder, acquisition->uid()));
        }
    }
    m_caseModel->refresh();
    if (m_acquisitionModel)
        m_acquisitionModel->refresh();
}

void QuillonController::updateCaseFilesContext()
{
    if (!m_caseFiles)
        return;
    CaseFileStore::Context context;
    bool allowed = false;
    if (m_selectedCase && m_storage && m_session) {
        context.caseId = m_selectedCase->internalId();
        context.caseDirectory = caseFolder(*m_storage, context.caseId);
        context.investigator = m_session->investigatorName();
        context.submitBlockchain = &QuillonController::caseFileReceiptCallback;
        allowed = m_selectedCase->state() != QLatin1String("Closed")
                  && !(m_integrity && m_integrity->busy()) && !m_reviewCleanupInProgress
                  && !m_caseOperationRunning && !m_evidenceExportInProgress
                  && !m_captureStartupCompleting
                  && m_browserProcess.state() == QProcess::NotRunning;
    }
    m_caseFiles->setContext(context, allowed);
}

QByteArray QuillonController::caseFileReceiptCallback(const QString &requestId,
                                                      const QString &hash, const QString &filePath,
                                                      const QString &outputBasePath)
{
    // Runs on the case-file operation's thread: nothing of the controller.
    BlockChain blockChain;
    const BlockchainSubmissionTiming timing = blockChain.submitBlockchainWithTiming(
        requestId, hash, outputBasePath, QFileInfo(filePath), nullptr, QString(), true, QString());
    if (!timing.artifactWritten) {
        qWarning().noquote() << "Case file blockchain receipt was not saved" << requestId
                             << timing.outcome;
        return {};
    }
    if (timing.requested && !timing.responseAccepted)
        qWarning().noquote() << "Case file blockchain timestamp failed" << requestId
                             << timing.outcome;
    QFile receipt(outputBasePath + BlockChain::RawFileSuffix);
    if (!receipt.open(QIODevice::ReadOnly) || receipt.size() > MaximumReceiptBytes)
        return {};
    return receipt.readAll();
}

void QuillonController::openCaseDir()
{
    if (m_storage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_storage->CaseDirecotry()));
}

void QuillonController::openBchain(BlockChainInfo *item)
{
    if (item)
        qDebug().noquote() << item->url() + item->id();
}
