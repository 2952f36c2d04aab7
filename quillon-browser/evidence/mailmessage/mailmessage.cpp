#include "mailmessage.h"

#include "mailheaderfields.h"

#include "foundation/timestamp.h"

namespace {

QString joinedRecipients(const QStringList &recipients)
{
    QStringList kept;
    for (const QString &recipient : recipients) {
        const QString trimmed = recipient.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(QStringLiteral(", "));
}

// A header date carries no fraction of a second; the list compares whole seconds.
QDateTime utcSeconds(const QDateTime &date)
{
    return date.isValid() ? QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC)
                          : QDateTime();
}

} // namespace

MailMessage::MailMessage(QObject *parent)
    : QObject(parent)
{
}

MailMessage::MailMessage(const quint32 &uid, const QString &uidl, const MailHeaderFields &header,
                         const QString &folder, QObject *parent)
    : QObject(parent)
    , folder(folder)
    , sender(header.sender)
    , receivers(joinedRecipients(header.recipients))
    , subject(header.subject)
    , date(utcSeconds(header.date))
    , id(uidl.isEmpty() ? QString::number(uid) : uidl)
{
    // Without a date the time text would read " UTC" alone in the chain of custody.
    if (date.isValid())
        timeText = TimeStamp::ForGUIUTC(date, true);
}
