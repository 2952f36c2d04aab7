#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The header fields of one listed mail as the mail layer reads them.
struct MailHeaderFields
{
    QString sender;
    // The To recipients in header order.
    QStringList recipients;
    QString subject;
    // Null when the header has no readable date.
    QDateTime date;
};
