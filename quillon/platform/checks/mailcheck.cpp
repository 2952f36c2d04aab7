#include "platform/checks/mailcheck.h"

#include "mailtransport/imapmailbox.h"
#include "mailtransport/pop3mailbox.h"

#include <QDebug>

QString MailCheck::run(const MailAccount &account, const QString &type)
{
    return type == QLatin1String("IMAP") ? runImap(account) : runPop3(account);
}

QString MailCheck::runImap(const MailAccount &account)
{
    ImapMailbox mailbox;
    // The layer signs in as it connects.
    const bool connected = mailbox.connect(account);
    qDebug() << "IMAP" << account.host << connected;
    const QString report = connected ? QString() : mailbox.lastErrorReport();
    mailbox.disconnect();
    return report;
}

QString MailCheck::runPop3(const MailAccount &account)
{
    Pop3Mailbox mailbox;
    int count = -1;
    const bool counted = mailbox.connect(account) && mailbox.messageCount(&count);
    const QString report = counted ? QString() : mailbox.lastErrorReport();
    mailbox.disconnect();
    return report;
}

QString MailCheck::message(const QString &report)
{
    const QString imapAnswer = QStringLiteral("<ImapCmdResp>");
    const QString popAnswer = QStringLiteral("<PopCmdResp>");
    const QString socketError = QStringLiteral("<SocketError>");
    const QString error = QStringLiteral("<error>");
    if (report.contains(imapAnswer)) {
        QString text = section(report, report.indexOf(imapAnswer) + imapAnswer.size());
        return text.remove(QStringLiteral("aaab "));
    }
    if (report.contains(popAnswer))
        return section(report, report.lastIndexOf(popAnswer) + popAnswer.size());
    if (report.contains(socketError))
        return section(report, report.indexOf(socketError) + socketError.size());
    if (report.contains(error))
        return section(report, report.indexOf(error) + error.size());
    return QStringLiteral("Unknown error, see logs for detail");
}

QString MailCheck::section(const QString &report, qsizetype from)
{
    const qsizetype end = report.indexOf(QStringLiteral("</"), from);
    return report.mid(from, end < 0 ? -1 : end - from);
}
