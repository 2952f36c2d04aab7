#pragma once

#include <QString>

#include <exception>
#include <string>

namespace vmime {
class exception;
}

// The report of a failed mail call: what the server answered to the refused
// command under "<ImapCmdResp>" or "<PopCmdResp>" (an IMAP answer without its
// tag), a connection or socket error under "<SocketError>", anything else
// under "<error>". The command itself never goes in: LOGIN carries the
// password.
class MailErrorReport
{
public:
    MailErrorReport() = delete;

    // For a call over the scheme "imaps" or "pop3s".
    static QString of(const std::exception &error, const char *scheme);
    // A failure found before anything reached the server.
    static QString plain(const QString &text);
    // What the server answered to the refused command or sign-in; empty when
    // the error carries no answer.
    static QString answerOf(const std::exception &error, const char *scheme);

private:
    // The error's text and those of its causes.
    static QString chain(const vmime::exception &error);
    // The server's answer an error of a refused command carries.
    static bool responseOf(const std::exception &error, std::string *response);
    static QString serverAnswer(const QString &response, bool imap);
    static QString tagged(const char *tag, const QString &text);
};
