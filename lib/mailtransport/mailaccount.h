#pragma once

#include <QString>

// Where and as whom to sign in. The password goes to the mail session's
// authentication property only: never into a URL, a log or an error text.
struct MailAccount
{
    QString host;
    // 0 picks the protocol's implicit-TLS port (993 for IMAP, 995 for POP3).
    int port = 0;
    QString user;
    QString password;
    // A PEM file of further trusted root certificates, beside the system's; "" for none.
    QString caFile;
};
