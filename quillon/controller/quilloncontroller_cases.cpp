#include "controller/quilloncontroller.h"

#include "database/case.h"
#include "database/casedatabase.h"
#include "foundation/enums.h"
#include "foundation/folderwritecheck.h"
#include "foundation/telemetry.h"
#include "session/identifiers.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

namespace {

// Storage names a case's folder and database after its case id.
QSharedPointer<Storage> caseStorage(const Storage &storage, const Case &item)
{
    return storage.frozen(storage.ids().withCase(item.internalId()));
}

// A case of the data-folder load comes with its database closed: the
// connection belonged to the loading thread.
bool hasOpenDatabase(const Case &item)
{
    const QSharedPointer<CaseDatabase> database = item.caseDatabase();
    return database && QSqlDatabase::contains(database->connectionName())
           && QSqlDatabase::database(database->connectionName(), false).isOpen();
}

} // namespace

void QuillonController::addCase(QVariant object)
{
    auditAction(QStringLiteral("addCase"));
    if (rejectIfBusy("addCase"))
        return;
    Case *item = newCaseOf(object);
    if (!item)
        return;
    if (const QString failure = storeNewCase(item); !failure.isEmpty()) {
        callWindow("showMessage", {tr("ERROR"), failure});
        return;
    }
    m_tables.cases()->addItem(item);
    // Through -1: the window selects row 0 again even when it shows it.
    setSelectedCaseRow(-1);
    setSelectedCaseRow(0);
    if (m_services.telemetry)
        m_services.telemetry->send(Enums::TelemetryActionTypes::NewCase,
                                   QStringLiteral("caseID %1").arg(item->internalId()), QString(),
                                   true);
}

// The case's id names its folder and database: only a case identifier, and
// only one that names no folder yet, may do that.
Case *QuillonController::newCaseOf(const QVariant &object) const
{
    QVariant holder = object;
    if (holder.metaType() != QMetaType::fromType<QObject *>())
        holder.convert(QMetaType::fromType<QObject *>());
    auto *item = qobject_cast<Case *>(holder.value<QObject *>());
    if (!item) {
        qWarning() << "addCase refused: no case given";
        return nullptr;
    }
    if (!Identifiers::isIdentifier(item->internalId(), Case::Prefix)) {
        qWarning().noquote() << "addCase refused a case id that is not a case identifier"
                             << item->internalId();
        return nullptr;
    }
    const QString folder = m_services.storage->CaseDirectoryOf(item->internalId());
    if (QFileInfo::exists(folder)) {
        qWarning().noquote() << "addCase refused a case that already exists" << folder;
        return nullptr;
    }
    return item;
}

QString QuillonController::storeNewCase(Case *item)
{
    const QString userFolder = m_services.storage->UserDirecotry();
    if (const QString problem = FolderWriteCheck::problem(userFolder); !problem.isEmpty()) {
        qCritical().noquote() << "addCase: the data folder cannot be written" << userFolder
                              << problem;
        return FolderWriteCheck::message(userFolder, problem);
    }
    const QSharedPointer<Storage> storage = caseStorage(*m_services.storage, *item);
    storage->CreateCaseFolder();
    item->CreateDatabase(storage);
    item->setLastEdit(QDateTime::currentDateTimeUtc());
    if (item->addToDb(m_services.session.data())) {
        item->setParent(this);
        return QString();
    }
    // The folder was made for this case just now: nothing half-written stays.
    item->setCaseDatabase({});
    const QString folder = QDir(userFolder).filePath(item->internalId());
    QDir(folder).removeRecursively();
    return FolderWriteCheck::message(folder, tr("the case database could not be created"));
}

// Opened anew on this thread; a database that has gone is not made again.
bool QuillonController::openCaseDatabase(Case *item)
{
    if (hasOpenDatabase(*item))
        return true;
    const QSharedPointer<Storage> storage = caseStorage(*m_services.storage, *item);
    if (!QFileInfo(storage->CaseDbFile()).isFile()) {
        qWarning().noquote() << "Case database does not exist" << storage->CaseDbFile();
        return false;
    }
    item->CreateDatabase(storage);
    return true;
}

void QuillonController::updateCase()
{
    auditAction(QStringLiteral("updateCase"));
    if (rejectIfBusy("updateCase"))
        return;
    if (!selectedCase()) {
        qWarning() << "updateCase: no case selected";
        return;
    }
    if (openCaseDatabase(selectedCase()))
        selectedCase()->updateInDb();
    m_tables.refreshCase(selectedCase());
}
