// Case import: a package closed elsewhere becomes a closed case here.
#include "controller/quilloncontroller.h"

#include "cases/caseimport/casepackageimport.h"
#include "controller/caseimportstate.h"
#include "controller/persistcasestate.h"
#include "controller/poolwait.h"
#include "cases/tables/tablemodel.h"

#include "database/case.h"
#include "session/storage.h"

#include <QDebug>
#include <QFileDialog>
#include <QUrl>

namespace {

const QString InvalidArchive = QStringLiteral("Invalid Case Archive");

bool persistClosed(const QString &database, const QString &caseId, QString *error)
{
    return persistCaseState(database, caseId, QStringLiteral("Closed"), std::nullopt, error);
}

} // namespace

void QuillonController::connectCaseImport()
{
    m_caseImport = new CaseImportState(this);
    connect(m_caseImport, &CaseImportState::needPasswordChanged, this,
            &QuillonController::importNeedPasswordChanged);
    connect(m_caseImport, &CaseImportState::errorChanged, this,
            &QuillonController::importErrorChanged);
    connect(m_caseImport, &CaseImportState::errorTitleChanged, this,
            &QuillonController::importErrorTitleChanged);
}

QString QuillonController::importError() const
{
    return m_caseImport->error();
}

QString QuillonController::importErrorTitle() const
{
    return m_caseImport->errorTitle();
}

bool QuillonController::importNeedPassword() const
{
    return m_caseImport->needPassword();
}

bool QuillonController::selectImportCase(QString file)
{
    auditAction(QStringLiteral("selectImportCase"));
    if (rejectIfReviewCleanupRunning("selectImportCase"))
        return false;
    setImportNeedPassword(false);
    setImportErrorTitle(tr("Import Error"));
    setImportError(QString());
    if (file.isEmpty()) {
        m_caseImport->setPath(QFileDialog::getOpenFileName(nullptr, tr("Open Case Archive"),
                                                           m_services.storage->UserDirecotry(),
                                                           tr("Case Archive (*.zip)")));
    } else {
        // A dropped file comes as its URL; a plain path stays as it is.
        const QUrl url(file);
        m_caseImport->setPath(url.isLocalFile() ? url.toLocalFile() : file);
    }
    const QString path = m_caseImport->path();
    qDebug().noquote() << "importPath" << path;
    if (path.isEmpty())
        return false;
    return importCase(QString());
}

bool QuillonController::importCase(QString password)
{
    auditAction(QStringLiteral("importCase"));
    if (rejectIfReviewCleanupRunning("importCase"))
        return false;
    const auto restore = holdCaseOperation();
    setStatus(tr("Importing Case"));
    const QString path = m_caseImport->path();
    const CasePackageImport import(path, m_services.storage->UserDirecotry(),
                                   m_services.storage->TempDirectory());
    if (!CasePackageImport::isCaseId(import.caseId())) {
        // Checked before anything is made or removed: the name becomes paths.
        qCritical().noquote() << "Invalid Case Archive caseid not found" << path;
        setImportError(InvalidArchive);
        return false;
    }
    if (isCaseKnown(import)) {
        setImportError(tr("The case you are trying to import, already exists in your case "
                          "manager.\nPlease remove the actual one before try again."));
        return false;
    }
    return importPackage(import, password);
}

bool QuillonController::isCaseKnown(const CasePackageImport &import) const
{
    if (m_tables.cases()) {
        for (QObject *row : std::as_const(m_tables.caseRows())) {
            const auto *item = qobject_cast<Case *>(row);
            if (item && item->internalId().compare(import.caseId(), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return import.isPresent();
}

bool QuillonController::importPackage(const CasePackageImport &import, const QString &password)
{
    import.prepareTempFolder();
    const auto status = [this](const QString &text) { setStatusLater(text); };
    callWindow("openSpinner");
    CasePackageImport::Extraction extraction = CasePackageImport::Extraction::Failed;
    waitOnPool([&] { extraction = import.extract(password, status); });
    callWindow("closeSpinner");
    if (extraction == CasePackageImport::Extraction::Extracted) {
        setImportNeedPassword(false);
        qDebug() << "continue import";
        setStatus(tr("Importing Case"));
        callWindow("openSpinner");
        CasePackageImport::Outcome outcome;
        waitOnPool([&] { outcome = import.run(password, status, persistClosed); });
        callWindow("closeSpinner");
        if (!outcome.errorTitle.isEmpty())
            setImportErrorTitle(outcome.errorTitle);
        if (!outcome.error.isEmpty())
            setImportError(outcome.error);
        if (!outcome.imported)
            return false;
        LoadDataFolder(false);
        return outcome.hashesIntact;
    }
    if (extraction == CasePackageImport::Extraction::Refused || !password.isEmpty()) {
        qCritical().noquote() << (extraction == CasePackageImport::Extraction::Refused
                                      ? "Invalid Case Archive unsafe entry"
                                      : "Invalid Case Archive password incorrect");
        setImportError(InvalidArchive);
        return false;
    }
    setImportNeedPassword(true);
    return true;
}
