#pragma once

#include <QObject>
#include <QString>

// One listed mail: the header data the mail list shows and the mail save
// records. A plain holder; the mail controller's list owns it.
class MailMessage : public QObject
{
    Q_OBJECT

public:
    MailMessage() = default;

    // The server's identifier of the message (IMAP UID or POP3 UIDL).
    QString id;
    QString sender;
    QString subject;
    // The date as the header gives it.
    QString dateText;
};
