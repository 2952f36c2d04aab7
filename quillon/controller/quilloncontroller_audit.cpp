#include "controller/quilloncontroller.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/actionaudit.h"
#include "session/sessioninfo.h"
#include "session/uiactionaudit.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QWindow>

namespace {

// Set on the controller once its input audit filters the application.
const char ActionAuditInstalled[] = "_actionAuditInstalled";

// The actions whose line names what the selected case holds: the case's
// acquisitions are what a closure or deletion takes with it.
bool listsAcquisitions(const QString &action)
{
    static const QStringList actions{QStringLiteral("select_case"), QStringLiteral("closeCase"),
                                     QStringLiteral("delete_case")};
    return actions.contains(action);
}

} // namespace

void QuillonController::auditAction(QString action, QString result)
{
    QJsonArray listed;
    if (selectedCase() && listsAcquisitions(action)) {
        for (QObject *item : selectedCase()->acquisitions())
            if (const auto *acquisition = qobject_cast<Acquisition *>(item))
                listed.append(acquisition->uid());
    }
    QJsonObject record = auditContext();
    record.remove(QStringLiteral("application"));
    record.insert(QStringLiteral("action"), action);
    record.insert(QStringLiteral("result"), result);
    record.insert(QStringLiteral("listedAcquisitions"), listed);
    record.insert(QStringLiteral("sessionAcquisitionId"),
                  m_services.session ? m_services.session->acquisitionId() : QString());
    writeActionAudit(QStringLiteral("manager_command"), record);
}

QJsonObject QuillonController::auditContext() const
{
    return QJsonObject{
        {QStringLiteral("application"), QStringLiteral("manager")},
        {QStringLiteral("caseId"), selectedCase() ? selectedCase()->internalId() : QString()},
        {QStringLiteral("acquisitionId"),
         selectedAcquisition() ? selectedAcquisition()->uid() : QString()},
        {QStringLiteral("evidenceId"),
         selectedEvidence() ? selectedEvidence()->uid() : QString()}};
}

// The window document calls this while it loads; a second call moves the
// handle and the guard but keeps the one filter.
void QuillonController::setWindow(QVariant obj)
{
    QWindow *window = qvariant_cast<QWindow *>(obj);
    if (!window)
        window = qobject_cast<QWindow *>(qvariant_cast<QObject *>(obj));
    m_window.setHandle(window);
    m_systemGuard.setWindow(window);
    if (property(ActionAuditInstalled).toBool())
        return;
    setProperty(ActionAuditInstalled, true);
    // On the application: every window of the program, dialogs included.
    auto *audit = new UiActionAudit([this] { return auditContext(); }, this);
    QCoreApplication::instance()->installEventFilter(audit);
}
