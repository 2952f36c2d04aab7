#pragma once

#include "mailaccount.h"
#include "mailfailure.h"

#include <vmime/net/session.hpp>
#include <vmime/net/store.hpp>

#include <QString>

#include <exception>
#include <functional>
#include <memory>

// One signed-in mail store over implicit TLS (imaps or pop3s): the VMime
// session holding the account's properties and the connected store. Failures
// come back as false with lastError() set; VMime's exceptions stop here.
// Any one thread at a time.
class MailStoreConnection
{
public:
    MailStoreConnection() = default;
    ~MailStoreConnection();
    MailStoreConnection(const MailStoreConnection &) = delete;
    MailStoreConnection &operator=(const MailStoreConnection &) = delete;

    // Connects and signs in; scheme "imaps" or "pop3s", defaultPort for port 0.
    bool open(const char *scheme, int defaultPort, const MailAccount &account);
    // Logs out (when still connected) and forgets the store.
    void close();
    bool isOpen() const;
    std::shared_ptr<vmime::net::store> store() const { return m_store; }

    // Runs step, turning an exception into false and lastError().
    bool attempt(const char *what, const std::function<void()> &step);
    QString lastError() const { return m_lastError; }
    // The failure as the investigator may see it (MailErrorReport).
    QString lastErrorReport() const { return m_lastErrorReport; }
    MailFailure lastFailure() const { return m_lastFailure; }
    // The last failure came from a connection found broken afterwards.
    void setConnectionBroken() { m_lastFailure = MailFailure::Connection; }
    // A failure the layer finds itself, before or without the server.
    void setLastError(const QString &text, MailFailure failure = MailFailure::Other);

private:
    bool configure(const char *scheme, int defaultPort, const MailAccount &account);
    // wasOpen: the store was connected when the failed step began.
    void fail(const char *what, const std::exception &error, bool wasOpen);
    MailFailure kindOf(const std::exception &error, bool wasOpen) const;

    std::shared_ptr<vmime::net::session> m_session;
    std::shared_ptr<vmime::net::store> m_store;
    const char *m_scheme = "imaps";
    QString m_lastError;
    QString m_lastErrorReport;
    MailFailure m_lastFailure = MailFailure::None;
};
