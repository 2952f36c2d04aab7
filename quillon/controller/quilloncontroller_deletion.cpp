/*
 * Deletes the selected acquisition or the whole selected case from the disk and from the tables.
 * Both ways audit the request, refuse it while a review cleanup runs or when the selection is not
 * the session's, close the databases, and then remove the files through removeAll, whose outcome
 * word is audited too. The storage builds its paths from the session's ids, so the match must be
 * tested before any path is asked for.
 */
#include "controller/quilloncontroller.h"

#include "cases/casefiles/casefileslock.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/casedatabase.h"
#include "session/actionaudit.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"

#include <QDebug>
#include <QFileInfo>

namespace {

// A path is left when it, or a link of that name, still exists.
bool remains(const QString &path)
{
    // QFileInfo::exists follows a link, so a link whose target is gone counts as absent there and
    // needs the second test.
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
}

} // namespace

QString QuillonController::originWord(const QString &origin)
{
    // Only the exact word passes: "user" stays, while "User" or an empty text becomes "program",
    // so the audit sees just these two words.
    return origin == QLatin1String("user") ? origin : QStringLiteral("program");
}

bool QuillonController::selectionMatchesSession(bool withAcquisition) const
{
    // A session on another case would yield that other case's paths. The null tests come first, so
    // callers may use the case, its database and, when asked for, the acquisition's database
    // without testing them again.
    if (!selectedCase() || !selectedCase()->caseDatabase() || !m_services.storage
        || m_services.session->caseId() != selectedCase()->internalId())
        return false;
    return !withAcquisition
           || (selectedAcquisition() && selectedAcquisition()->database
               && m_services.session->acquisitionId() == selectedAcquisition()->uid());
}

// The first recursiveCount paths are removed recursively, so folders must stand at the front of
// the list. With six paths and a count of 1, index 0 gets true and indexes 1 to 5 get false. The
// result is read from the disk afterwards, so a path that never existed counts as completed.
QString QuillonController::removeAll(const QStringList &paths, int recursiveCount,
                                     const QString &reason, const QString &origin)
{
    // One failure does not stop the others.
    for (qsizetype i = 0; i < paths.size(); ++i)
        removeStorageArtifact(paths.at(i), reason, i < recursiveCount, origin);
    for (const QString &path : paths) {
        if (remains(path))
            return QStringLiteral("incomplete");
    }
    return QStringLiteral("completed");
}

void QuillonController::deleteAcquistition(QString origin)
{
    const QString action = QStringLiteral("delete_acquisition");
    auditAction(action);
    if (rejectIfReviewCleanupRunning("deleteAcquistition")) {
        auditAction(action, QStringLiteral("blocked_review_cleanup"));
        return;
    }
    if (!selectionMatchesSession(true)) {
        auditAction(action, QStringLiteral("blocked_invalid_selection"));
        return;
    }
    Case *item = selectedCase();
    Acquisition *acquisition = selectedAcquisition();
    // Closed before its folder is removed. The acquisition then leaves the case's list whether or
    // not the removal turns out complete.
    acquisition->database->Close();
    item->acquisitions().removeAll(acquisition);
    const QString folder = m_services.storage->AcquisitionDirecotry();
    const QStringList paths{folder,
                            m_services.storage->AcquisitionArchive(),
                            m_services.storage->AcquisitionFinalArchive(),
                            m_services.storage->AcquisitionReport(QStringLiteral("pdf")),
                            folder + FileInfo::SummarySuffix,
                            folder + BlockChain::RawFileSuffix};
    auditAction(action, removeAll(paths, 1, action, originWord(origin)));
    m_tables.acquisitions()->setItems(item->acquisitions());
    m_tables.cases()->setItems(m_tables.caseRows());
}

void QuillonController::deleteCase(QString origin)
{
    const QString action = QStringLiteral("delete_case");
    auditAction(action);
    if (rejectIfReviewCleanupRunning("deleteCase")) {
        auditAction(action, QStringLiteral("blocked_review_cleanup"));
        return;
    }
    if (!selectionMatchesSession(false)) {
        auditAction(action, QStringLiteral("blocked_invalid_selection"));
        return;
    }
    const QString folder = m_services.storage->CaseDirecotry();
    CaseFilesLock lock(folder);
    if (!lock.tryLock()) {
        auditAction(action, QStringLiteral("blocked_case_file_operation"));
        callWindow("showMessage",
                   {tr("PLEASE WAIT"), tr("Another case file operation is in progress. The case "
                                          "has not been deleted.")});
        return;
    }
    const auto restore = holdCaseOperation();
    Case *item = selectedCase();
    // Each acquisition database that is open must be closed as well as the case's own, since their
    // files go with the case.
    for (QObject *entry : item->acquisitions()) {
        auto *acquisition = qobject_cast<Acquisition *>(entry);
        if (acquisition && acquisition->database)
            acquisition->database->Close();
    }
    item->caseDatabase()->Close();
    // A copy of the rows, shortened here and shown at the end, even when some files could not be
    // removed.
    QList<QObject *> rows = m_tables.caseRows();
    rows.removeAll(item);
    const QStringList paths{folder, m_services.storage->CaseFinalArchive(),
                            folder + FileInfo::SummarySuffix, folder + BlockChain::RawFileSuffix};
    auditAction(action, removeAll(paths, 1, QStringLiteral("delete_case_with_acquisitions"),
                                  originWord(origin)));
    m_tables.cases()->setItems(rows);
}
