#include "mailstoreconnection.h"

#include "mailerrorreport.h"
#include "mailtimeout.h"
#include "mailtrust.h"

#include <vmime/exception.hpp>
#include <vmime/utility/url.hpp>

MailStoreConnection::~MailStoreConnection()
{
    close();
}

bool MailStoreConnection::open(const char *scheme, int defaultPort, const MailAccount &account)
{
    close();
    m_scheme = scheme;
    if (account.port < 0 || account.port > 65535) {
        setLastError(QStringLiteral("Invalid port %1").arg(account.port));
        return false;
    }
    if (!configure(scheme, defaultPort, account)
        || !attempt("connect", [this] { m_store->connect(); })) {
        m_store.reset();
        m_session.reset();
        return false;
    }
    return true;
}

bool MailStoreConnection::configure(const char *scheme, int defaultPort,
                                    const MailAccount &account)
{
    QString trustError;
    const auto verifier = MailTrust::verifier(account.caFile, &trustError);
    if (!verifier) {
        setLastError(trustError);
        return false;
    }
    const int port = account.port == 0 ? defaultPort : account.port;
    return attempt("configure", [&] {
        m_session = vmime::net::session::create();
        const vmime::utility::url url(scheme, account.host.toStdString(),
                                      static_cast<vmime::port_t>(port));
        m_store = m_session->getStore(url);
        m_store->setProperty("auth.username", account.user.toStdString());
        m_store->setProperty("auth.password", account.password.toStdString());
        // VMime tries each SASL mechanism, then APOP (POP3), then the plain
        // command: a refused password would be offered two or three times per
        // connection (where an account locks after a few failures, each
        // counts). The plain command alone (LOGIN, USER/PASS), over TLS,
        // offers it once and gives the server's answer.
        m_store->setProperty("options.sasl", false);
        m_store->setProperty("options.apop", false);
        m_store->setCertificateVerifier(verifier);
        m_store->setTimeoutHandlerFactory(std::make_shared<MailTimeout::Factory>());
    });
}

void MailStoreConnection::close()
{
    if (m_store && m_store->isConnected())
        attempt("disconnect", [this] { m_store->disconnect(); });
    m_store.reset();
    m_session.reset();
}

bool MailStoreConnection::isOpen() const
{
    return m_store && m_store->isConnected();
}

bool MailStoreConnection::attempt(const char *what, const std::function<void()> &step)
{
    const bool wasOpen = isOpen();
    try {
        step();
        return true;
    } catch (const vmime::exception &error) {
        fail(what, error, wasOpen);
    } catch (const std::exception &error) {
        fail(what, error, wasOpen);
    }
    return false;
}

void MailStoreConnection::fail(const char *what, const std::exception &error, bool wasOpen)
{
    const auto *mailError = dynamic_cast<const vmime::exception *>(&error);
    QString text = QString::fromUtf8(error.what()).trimmed();
    if (mailError && text.isEmpty())
        text = QString::fromUtf8(mailError->name());
    m_lastFailure = kindOf(error, wasOpen);
    // VMime's text alone ("Authentication error") hides why the server refused.
    const QString answer = MailErrorReport::answerOf(error, m_scheme);
    if (m_lastFailure == MailFailure::Authentication && !answer.isEmpty()) {
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        text += QStringLiteral(": ") + answer;
    }
    m_lastError = QStringLiteral("%1 failed: %2").arg(QString::fromLatin1(what), text);
    m_lastErrorReport = MailErrorReport::of(error, m_scheme);
}

MailFailure MailStoreConnection::kindOf(const std::exception &error, bool wasOpen) const
{
    using namespace vmime::exceptions;
    if (dynamic_cast<const authentication_error *>(&error)
        || dynamic_cast<const authentication_exception *>(&error))
        return MailFailure::Authentication;
    if (dynamic_cast<const socket_exception *>(&error) || dynamic_cast<const tls_exception *>(&error)
        || dynamic_cast<const not_connected *>(&error)
        || dynamic_cast<const operation_timed_out *>(&error))
        return MailFailure::Connection;
    // The connection ended under the step, whatever VMime then threw.
    return wasOpen && !isOpen() ? MailFailure::Connection : MailFailure::Other;
}

void MailStoreConnection::setLastError(const QString &text, MailFailure failure)
{
    m_lastFailure = failure;
    m_lastError = text;
    m_lastErrorReport = MailErrorReport::plain(text);
}
