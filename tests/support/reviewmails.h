#pragma once

#include <QByteArray>
#include <QString>

// The mails of a mail acquisition as the mail layer stores them: the message as "<name>.eml"
// and its HTML rendering beside it as "<name>.html" in the acquisition folder, and an
// Evidence row of type Mail naming the message by its path below the folder (with the
// leading separator the recorder keeps) and holding its raw bytes, written with the sqlite3
// program. A review loads them as the acquisition's mails in row order.
namespace ReviewMails {

struct Mail
{
    QString uid;
    QString relativePath; // below the acquisition folder, "/" first
    QByteArray eml;
    QByteArray html; // not written when empty
};

// False when a file or the row could not be written.
bool add(const QString &databasePath, const QString &acquisitionFolder, const Mail &mail);

} // namespace ReviewMails
