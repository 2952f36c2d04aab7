#include "controller/quilloncontroller.h"

#include <QJsonObject>

void QuillonController::auditAction(QString action, QString result)
{
    Q_UNUSED(action)
    Q_UNUSED(result)
}

QJsonObject QuillonController::auditContext() const
{
    return QJsonObject{{QStringLiteral("application"), QStringLiteral("manager")}};
}

void QuillonController::setWindow(QVariant obj)
{
    Q_UNUSED(obj)
}
