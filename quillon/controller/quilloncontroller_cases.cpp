#include "controller/quilloncontroller.h"

#include "database/case.h"
#include "foundation/enums.h"
#include "foundation/telemetry.h"
#include "session/identifiers.h"
#include "session/storage.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

void QuillonController::addCase(QVariant object)
{
    auditAction(QStringLiteral("addCase"));
    if (rejectIfBusy("addCase"))
        return;
    Case *item = newCaseOf(object);
    if (!item)
        return;
    storeNewCase(item);
    m_caseModel->addItem(item);
    // Through -1: the window selects row 0 again even when it shows it.
    setSelectedCaseRow(-1);
    setSelectedCaseRow(0);
    if (m_telemetry)
        m_telemetry->send(Enums::TelemetryActionTypes::NewCase,
                          QStringLiteral("caseID %1").arg(item->internalId()), QString(), true);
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
    const QString folder = QDir(m_storage->UserDirecotry()).filePath(item->internalId());
    if (QFileInfo::exists(folder)) {
        qWarning().noquote() << "addCase refused a case that already exists" << folder;
        return nullptr;
    }
    return item;
}

// Storage names the folder and the database after the session's case.
void QuillonController::storeNewCase(Case *item)
{
    const QString previousCaseId = m_session->caseId();
    const auto restore = qScopeGuard([&] { m_session->setCaseId(previousCaseId); });
    m_session->setCaseId(item->internalId());
    m_storage->CreateCaseFolder();
    item->setParent(this);
    item->CreateDatabase(m_storage);
    item->setLastEdit(QDateTime::currentDateTimeUtc());
    item->addToDb(m_session.data());
}

void QuillonController::updateCase()
{
    auditAction(QStringLiteral("updateCase"));
    if (rejectIfBusy("updateCase"))
        return;
    if (!m_selectedCase) {
        qWarning() << "updateCase: no case selected";
        return;
    }
    m_selectedCase->updateInDb();
    m_caseModel->refreshRow(m_selectedCaseRow);
}
