#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

struct MailHeaderFields;

// One listed mail: the header data the mail list shows and the mail save
// records. A plain holder without a parent: the mail controller's list owns
// it. Made on the listing's worker thread, read on the main thread once the
// listing has finished.
class MailMessage : public QObject
{
    Q_OBJECT

public:
    explicit MailMessage(QObject *parent = nullptr);
    // The id is the UIDL when one is given (POP3), else the UID (IMAP), whose
    // folder is named; a POP3 mail has none.
    MailMessage(const quint32 &uid, const QString &uidl, const MailHeaderFields &header,
                const QString &folder, QObject *parent = nullptr);

    QString folder;
    QString sender;
    // The To recipients joined by ", ".
    QString receivers;
    QString subject;
    // The date in UTC with its zone, as the chain of custody records it;
    // empty without a date.
    QString timeText;
    // Whole seconds in UTC, as the header gives them; null without a date.
    QDateTime date;
    // The server's identifier of the message (IMAP UID or POP3 UIDL).
    QString id;
    // Whether the investigator chose the mail for download.
    bool marked = false;
};
