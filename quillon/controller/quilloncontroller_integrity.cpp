#include "controller/quilloncontroller.h"

#include "controller/integrityruns.h"

#include "cases/casefiles/casefilesmodel.h"
#include "cases/integrity/integrityverifier.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "database/case.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"
#include "timestamping/blockchaininfo.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// A receipt larger than this is no receipt.
constexpr qint64 MaximumReceiptBytes = 4 * 1024 * 1024;

} // namespace

IntegrityVerifier *QuillonController::integrity() const
{
    return m_integrityRuns->verifier();
}

bool QuillonController::verifyIntegrity(bool wholeCase, QString password)
{
    if (!selectedCase() || !m_services.storage || !m_services.session || m_gate->caseHeld())
        return false;
    if (rejectIfBusy("verifyIntegrity") || (!wholeCase && !selectedAcquisition()))
        return false;
    return m_integrityRuns->start(*m_services.storage, *selectedCase(),
                                  wholeCase ? nullptr : selectedAcquisition(), password);
}

void QuillonController::updateIntegrityFlags()
{
    if (!m_tables.cases() || !m_services.storage)
        return;
    m_integrityRuns->markAltered(*m_services.storage, m_tables.caseRows());
    m_tables.cases()->refresh();
    m_tables.acquisitions()->refresh();
}

void QuillonController::updateCaseFilesContext()
{
    if (!m_caseFiles)
        return;
    CaseFileStore::Context context;
    bool allowed = false;
    if (selectedCase() && m_services.storage && m_services.session) {
        context.caseId = selectedCase()->internalId();
        context.caseDirectory = m_services.storage->CaseDirectoryOf(context.caseId);
        context.investigator = m_services.session->investigatorName();
        context.submitBlockchain = &QuillonController::caseFileReceiptCallback;
        allowed = selectedCase()->state() != QLatin1String("Closed") && m_gate->caseFree();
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
    if (m_services.storage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_services.storage->CaseDirecotry()));
}

void QuillonController::openBchain(BlockChainInfo *item)
{
    if (item)
        qDebug().noquote() << item->url() + item->id();
}
