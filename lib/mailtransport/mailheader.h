#pragma once

#include <QDateTime>
#include <QString>

// The header fields a mail list shows, decoded to UTF-8.
struct MailHeader
{
    // The address of the first From mailbox.
    QString sender;
    // The To addresses, in their order, joined with ", ".
    QString receivers;
    QString subject;
    // The Date field in UTC; null when the field is absent or cannot be read.
    QDateTime date;
};
