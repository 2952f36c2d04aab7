#include "mailerrorreport.h"

#include <vmime/exception.hpp>

#include <QRegularExpression>
#include <QStringList>

#include <cstring>

QString MailErrorReport::of(const std::exception &error, const char *scheme)
{
    const bool imap = std::strcmp(scheme, "imaps") == 0;
    std::string response;
    if (responseOf(error, &response))
        return tagged(imap ? "ImapCmdResp" : "PopCmdResp",
                      serverAnswer(QString::fromStdString(response), imap));
    using namespace vmime::exceptions;
    if (const auto *socket = dynamic_cast<const socket_exception *>(&error))
        return tagged("SocketError", chain(*socket));
    if (const auto *other = dynamic_cast<const vmime::exception *>(&error))
        return plain(chain(*other));
    return plain(QString::fromUtf8(error.what()).trimmed());
}

QString MailErrorReport::answerOf(const std::exception &error, const char *scheme)
{
    std::string response;
    if (!responseOf(error, &response))
        return QString();
    return serverAnswer(QString::fromStdString(response), std::strcmp(scheme, "imaps") == 0);
}

bool MailErrorReport::responseOf(const std::exception &error, std::string *response)
{
    using namespace vmime::exceptions;
    if (const auto *refused = dynamic_cast<const command_error *>(&error))
        *response = refused->response();
    else if (const auto *refused = dynamic_cast<const authentication_error *>(&error))
        *response = refused->response();
    else if (const auto *greeting = dynamic_cast<const connection_greeting_error *>(&error))
        *response = greeting->response();
    else
        return false;
    return true;
}

QString MailErrorReport::chain(const vmime::exception &error)
{
    // The causes say what the system refused ("Connection refused").
    QStringList texts;
    for (const vmime::exception *link = &error; link; link = link->other()) {
        const QString text = QString::fromUtf8(link->what()).trimmed();
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(QStringLiteral(": "));
}

QString MailErrorReport::plain(const QString &text)
{
    return tagged("error", text);
}

QString MailErrorReport::serverAnswer(const QString &response, bool imap)
{
    QString answer = response.trimmed();
    // The tag is the client's own counter, not part of what the server said.
    static const QRegularExpression tag(QStringLiteral("^[^\\s*+]+\\s+(?=(OK|NO|BAD)\\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (imap)
        answer.remove(tag);
    return answer;
}

QString MailErrorReport::tagged(const char *tag, const QString &text)
{
    const QString name = QString::fromLatin1(tag);
    return QStringLiteral("<%1>%2</%1>").arg(name, text);
}
