#pragma once

#include "mailaccount.h"
#include "mailfailure.h"
#include "mailheader.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class MailStoreConnection;

namespace vmime::net {
class folder;
class message;
}

// A POP3 mailbox over implicit TLS, read only: the count, the UIDLs, headers
// (TOP n 0) and whole messages (RETR); nothing is ever deleted. The user name
// goes to the server as given. Each call returns false with lastError() on
// failure. Not thread-safe: any one thread at a time (the object may change
// thread between calls).
class Pop3Mailbox
{
public:
    Pop3Mailbox();
    ~Pop3Mailbox();
    Pop3Mailbox(const Pop3Mailbox &) = delete;
    Pop3Mailbox &operator=(const Pop3Mailbox &) = delete;

    // Connects and signs in (port 0: 995).
    bool connect(const MailAccount &account);
    void disconnect();
    bool isConnected() const;
    // Whether the server still answers (NOOP).
    bool isAlive();

    bool messageCount(int *count);
    // The UIDLs in the server's message order.
    bool uidls(QStringList *uidls);
    bool fetchHeader(const QString &uidl, MailHeader *header);
    // The message exactly as the server sends it, final line break included.
    bool fetchMessage(const QString &uidl, QByteArray *bytes);

    QString lastError() const;
    // What the investigator may see of the last failure (MailErrorReport).
    QString lastErrorReport() const;
    // Whether a new connection could help after the last failure.
    MailFailure lastFailure() const;

private:
    using Message = std::shared_ptr<vmime::net::message>;

    bool openInbox();
    Message findMessage(const QString &uidl);

    std::unique_ptr<MailStoreConnection> m_connection;
    std::shared_ptr<vmime::net::folder> m_inbox;
    QHash<QString, Message> m_messages;
};
