// Case closure: the case sealed into one package beside its folder.
#include "controller/quilloncontroller.h"

#include "controller/caseclosing.h"

#include "cases/casefiles/casefileslock.h"
#include "cases/tables/casetablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "database/case.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace {

// Compared with Case::state() by exact text, so it stays untranslated and must equal the state
// that a closed case reports.
const QString ClosedState = QStringLiteral("Closed");

} // namespace

// Runs only after CaseClosing has reported Closed. A warning does not undo the closure: the row is
// refreshed and closing is switched off first, and the message comes afterwards.
void QuillonController::finishClosedCase(const QString &warning)
{
    m_tables.refreshCase(selectedCase());
    setCanCloseCase(false);
    callWindow("closeSpinner");
    if (m_services.session->isKasm()) {
        setGuideAcqendPage(
            SystemVars::GetInstance()->guideAcqEndPage + QStringLiteral("?sessionId=")
            + qEnvironmentVariable("ZK_CLOUD_SESSION_ID") + QStringLiteral("&token=")
            + m_services.session->token() + QStringLiteral("&zkCloudEnv=")
            + qEnvironmentVariable("ZK_CLOUD_ENV"));
    }
    if (!warning.isEmpty()) {
        callWindow("showMessage",
                   {tr("CASE CLOSED WITH WARNING"),
                    tr("The case was saved successfully, but its ZIP comment could not be added.\n"
                       "File: %1\n%2")
                        .arg(m_services.storage->CaseFinalArchive(), warning)});
    }
    // In an automated run the quit is only queued. The timer needs the event loop, so closeCase
    // returns first and gives up its file lock and its hold on the case.
    if (!m_automate.isEmpty()) {
        auditAction(QStringLiteral("endSession"));
        if (!rejectIfBusy("endSession"))
            QTimer::singleShot(100, qApp, &QCoreApplication::quit);
    }
}

// The checks come in a fixed order: no review cleanup, an open case, its evidence records loaded,
// the folder lock taken. CaseClosing starts only after all four, so each early return comes before
// any sealing.
void QuillonController::closeCase(QString password, bool addViewer)
{
    auditAction(QStringLiteral("closeCase"));
    if (rejectIfReviewCleanupRunning("closeCase"))
        return;
    // The session and storage of now, whatever a load meanwhile makes anew.
    const ManagerServices services = m_services;
    Case *item = selectedCase();
    if (!item || item->state() == ClosedState) {
        // A closed case's folder is swept: closing it again would seal that.
        qWarning().noquote() << "Case closing refused: no open case is selected";
        callWindow("closeSpinner");
        return;
    }
    if (!loadPendingCaseEvidence(item, services.storage, services.session)) {
        qWarning().noquote()
            << "Case closing stopped because evidence metadata could not be loaded";
        // Set before showClosureFailure, which quotes status() as the reason in its message.
        setStatus(tr("The case's evidence records could not be read."));
        showClosureFailure();
        return;
    }
    const QString caseFolder = services.storage->CaseDirecotry();
    // Held until the method returns, so it covers both the sealing and the finishing. deleteCase
    // locks the same folder in the same way, so closing and deleting a case exclude each other.
    CaseFilesLock lock(caseFolder);
    if (!lock.tryLock()) {
        callWindow("closeSpinner");
        callWindow(
            "showMessage",
            {tr("PLEASE WAIT"),
             tr("Another case file operation is in progress. The case has not been closed.")});
        return;
    }
    // Not read again: it is kept for its lifetime, which spans the rest of the method.
    const auto restore = holdCaseOperation();
    CaseClosing closing(services);
    // The texts arriving here become the status line, and after a failure the last of them is the
    // reason the person reads.
    connect(&closing, &CaseClosing::status, this, &QuillonController::setStatus);
    const CaseClosing::Result result = closing.close(item, password, addViewer);
    switch (result.outcome) {
    case CaseClosing::Outcome::Closed:
        finishClosedCase(result.warning);
        return;
    case CaseClosing::Outcome::NoRoom:
        callWindow("closeSpinner");
        callWindow(
            "showMessage",
            {tr("NOT ENOUGH SPACE"),
             tr("You need at least %1 MB free space on you drive").arg(result.requiredMiB)});
        return;
    case CaseClosing::Outcome::Failed:
        showClosureFailure();
        return;
    }
}

// The status line alone vanishes with the spinner: the person is told.
void QuillonController::showClosureFailure()
{
    // Texts the pool tasks handed over may still wait in the queue.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    callWindow("closeSpinner");
    callWindow(
        "showMessage",
        {tr("CASE NOT CLOSED"),
         tr("%1\nThe case is still open; the log names the file concerned.").arg(status())});
}
