#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The audit records among log messages ("ActionAudit " and a JSON object), in
// the order they were written, of one event ("manager_command", "ui_action").
QList<QJsonObject> auditRecords(const QStringList &messages, const QString &event);
// Of those, the ones of one action.
QList<QJsonObject> auditRecords(const QStringList &messages, const QString &event,
                                const QString &action);
