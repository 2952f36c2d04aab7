// Downloads: an acquisition's package and a closed case's package copied out
// of the case storage into a folder the investigator chooses.
#include "controller/quilloncontroller.h"

#include "cases/casepackage/acquisitiondownload.h"

#include "database/case.h"
#include "foundation/filesystemutil.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

// Returns an empty string when the person cancels; both downloads take that as giving up and stop
// without a message.
QString QuillonController::askDownloadFolder()
{
    // Qt's own dialog: the same on every desktop, and one that tests drive.
    return QFileDialog::getExistingDirectory(nullptr, tr("Open Directory"), QString(),
                                             QFileDialog::ShowDirsOnly
                                                 | QFileDialog::DontResolveSymlinks
                                                 | QFileDialog::DontUseNativeDialog);
}

// Names what a download reads and where it builds its package. Most paths depend on the session's
// ids, so the caller must first have matched these with the selection. The summary and the receipt
// are the acquisition folder's path plus a suffix, as in deleteAcquistition, and ts.rar comes from
// the installed data.
AcquisitionDownloadPaths QuillonController::acquisitionDownloadPaths() const
{
    AcquisitionDownloadPaths paths;
    paths.casePackage = m_services.storage->CaseFinalArchive();
    paths.caseArchive = m_services.storage->CaseArchive();
    paths.acquisitionArchive = m_services.storage->AcquisitionArchive();
    paths.acquisitionReport = m_services.storage->AcquisitionReport(QStringLiteral("pdf"));
    paths.downloadPackage = m_services.storage->AcquisitionFinalArchive();
    const QString folder = m_services.storage->AcquisitionDirecotry();
    paths.summary = folder + FileInfo::SummarySuffix;
    paths.receipt = folder + BlockChain::RawFileSuffix;
    paths.tsRar = FileSystemUtil::InstallDataDir + QStringLiteral("/ts/ts.rar");
    paths.backupFolder = m_services.storage->TempDirectory();
    return paths;
}

// An empty toDir makes the method ask for a folder; a given one skips the dialog. The second test
// of toDir catches a cancelled dialog.
void QuillonController::downloadAcquisition(QString toDir, QString password)
{
    auditAction(QStringLiteral("downloadAcquisition"));
    if (rejectIfReviewCleanupRunning("downloadAcquisition"))
        return;
    // The storage paths are made of the session's ids.
    if (!selectedCase() || !selectedAcquisition()
        || m_services.session->caseId() != selectedCase()->internalId()
        || m_services.session->acquisitionId() != selectedAcquisition()->uid()) {
        qWarning().noquote() << "Acquisition download refused: no acquisition is selected";
        return;
    }
    if (toDir.isEmpty())
        toDir = askDownloadFolder();
    if (toDir.isEmpty())
        return;
    AcquisitionDownload download(acquisitionDownloadPaths(), QString::fromLatin1(Q_FUNC_INFO));
    // After a refused password the window gets the chosen folder along with the request, so that a
    // further call can pass both and the person need not choose the folder again.
    if (download.run(toDir, selectedAcquisition()->uid(), password)
        == AcquisitionDownload::Outcome::PasswordRefused)
        callWindow("askDownloadPassword", {toDir});
}

// Puts the case's final package into a subfolder named after the case id: with the folder /out and
// the id C1 it lands in /out/C1 under its own file name. Failures are written to the log.
void QuillonController::downloadCase()
{
    auditAction(QStringLiteral("downloadCase"));
    if (rejectIfReviewCleanupRunning("downloadCase"))
        return;
    // The package path follows the session's case id, so it must be the selected case's. No
    // acquisition needs to be selected here.
    if (!selectedCase() || m_services.session->caseId() != selectedCase()->internalId()) {
        qWarning().noquote() << "Case download refused: no case is selected";
        return;
    }
    const QString folder = askDownloadFolder();
    if (folder.isEmpty())
        return;
    const QString target = folder + QDir::separator() + selectedCase()->internalId();
    const QString package = QFileInfo(m_services.storage->CaseFinalArchive()).absoluteFilePath();
    // mkdir also returns false for a folder that is already there, so the copy is tried in either
    // case.
    if (!QDir().mkdir(target))
        qCritical().noquote() << "Case download directory could not be created" << target;
    if (!QFile::copy(package, target + QDir::separator() + QFileInfo(package).fileName()))
        qCritical().noquote() << "Case package could not be copied" << package << target;
}
