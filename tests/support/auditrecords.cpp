/*
 * Picks JSON audit records out of captured log messages. The first overload parses and filters by
 * event, and the second narrows its result by action, so both keep the order of the messages.
 */
#include "auditrecords.h"

#include <QJsonDocument>

QList<QJsonObject> auditRecords(const QStringList &messages, const QString &event)
{
    const QString prefix = QStringLiteral("ActionAudit ");
    QList<QJsonObject> records;
    for (const QString &message : messages) {
        if (!message.startsWith(prefix))
            continue;
        // Text that does not parse gives an empty object, whose event reads as an empty string and
        // so matches no named event.
        const QJsonObject record =
            QJsonDocument::fromJson(message.mid(prefix.size()).toUtf8()).object();
        if (record.value(QStringLiteral("event")).toString() == event)
            records << record;
    }
    return records;
}

QList<QJsonObject> auditRecords(const QStringList &messages, const QString &event,
                                const QString &action)
{
    QList<QJsonObject> records;
    for (const QJsonObject &record : auditRecords(messages, event))
        if (record.value(QStringLiteral("action")).toString() == action)
            records << record;
    return records;
}
