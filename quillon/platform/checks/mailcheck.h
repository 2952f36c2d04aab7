#pragma once

#include "mailtransport/mailaccount.h"

#include <QString>

// Whether a mail account can be reached and signed into, over implicit TLS
// as a mail acquisition would: IMAP when the type is exactly "IMAP", POP3
// (with its message count) for any other type.
class MailCheck
{
public:
    MailCheck() = delete;

    // Empty on success, else the mail layer's report of the failure.
    static QString run(const MailAccount &account, const QString &type);
    // What the investigator is shown of a report: the server's answer to the
    // refused command where there is one (the first IMAP one, the last POP3
    // one), else the socket error, else the error.
    static QString message(const QString &report);

private:
    static QString runImap(const MailAccount &account);
    static QString runPop3(const MailAccount &account);
    // The text after `from` up to the next "</" or the end.
    static QString section(const QString &report, qsizetype from);
};
