#include "controller/quilloncontroller.h"

#include "cases/export/evidencepackageexport.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QtConcurrent>

bool QuillonController::selectionNamesEvidence(const QString &caseId, const QString &acquisitionId,
                                               const QString &evidenceId) const
{
    return selectedCase() && selectedAcquisition() && selectedEvidence()
           && selectedCase()->internalId() == caseId
           && selectedAcquisition()->uid() == acquisitionId
           && selectedEvidence()->uid() == evidenceId;
}

void QuillonController::downloadEvidence(QString destination, QString password,
                                         QString expectedEvidenceId)
{
    const QString action = QStringLiteral("downloadEvidence");
    auditAction(action);
    if (rejectIfReviewCleanupRunning("downloadEvidence"))
        return;
    if (!selectedCase() || !selectedAcquisition() || !selectedEvidence())
        return;
    const QString evidenceId = selectedEvidence()->uid();
    const QString acquisitionId = selectedAcquisition()->uid();
    const QString caseId = selectedCase()->internalId();
    // The storage paths are made of the session's ids.
    if ((!expectedEvidenceId.isEmpty() && expectedEvidenceId != evidenceId)
        || m_services.session->caseId() != caseId
        || m_services.session->acquisitionId() != acquisitionId)
        return;
    if (destination.isEmpty()) {
        destination = QFileDialog::getSaveFileName(
            nullptr, QCoreApplication::translate("CaseManager", "Download"),
            evidenceId + QStringLiteral(".zip"), QStringLiteral("ZIP (*.zip)"), nullptr,
            QFileDialog::DontUseNativeDialog);
        if (destination.isEmpty()) {
            auditAction(action, QStringLiteral("cancelled"));
            return;
        }
        // The dialog ran a while: the selection or the state may have changed.
        if (!selectionNamesEvidence(caseId, acquisitionId, evidenceId)
            || rejectIfReviewCleanupRunning("downloadEvidence"))
            return;
    }
    startEvidenceExport(destination, password, acquisitionId, evidenceId);
}

void QuillonController::startEvidenceExport(const QString &destination, const QString &password,
                                            const QString &acquisitionId,
                                            const QString &evidenceId)
{
    const QString caseDirectory = m_services.storage->CaseDirecotry();
    m_gate->setEvidenceExportRunning(true);
    setStatus(tr("Exporting evidence package"));
    callWindow("openSpinner");
    auto *watcher = new QFutureWatcher<EvidencePackageExport::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, destination, evidenceId] {
                onEvidenceExportFinished(watcher->result(), destination, evidenceId);
                watcher->deleteLater();
            });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=] {
        return EvidencePackageExport::savePackage(caseDirectory, acquisitionId, evidenceId,
                                                  destination, password);
    }));
}

void QuillonController::onEvidenceExportFinished(const EvidencePackageExport::Result &result,
                                                 const QString &destination,
                                                 const QString &evidenceId)
{
    const QString action = QStringLiteral("downloadEvidence");
    m_gate->setEvidenceExportRunning(false);
    callWindow("closeSpinner");
    setStatus(QString());
    if (result.passwordRequired) {
        auditAction(action, QStringLiteral("password_required"));
        callWindow("askEvidenceDownloadPassword", {destination, evidenceId});
    } else if (result.success) {
        auditAction(action, QStringLiteral("completed"));
        qInfo().noquote() << "Evidence package exported" << evidenceId << destination << "SHA256"
                          << QString::fromLatin1(result.sha256Hex);
    } else {
        auditAction(action, QStringLiteral("failed"));
        qWarning().noquote() << "Evidence package export failed" << evidenceId
                             << result.errorMessage;
        callWindow("showMessage",
                   {tr("Error"),
                    tr("Could not export the evidence package. See the application log for "
                       "details.")});
    }
}
