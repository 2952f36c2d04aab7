/*
 * Passes the records that QML cases script on to a DNS responder, turning text and plain numbers
 * into the types it takes. The responder starts listening in the constructor, before records are
 * added.
 */
#include "scripteddnsresolver.h"

#include <QHostAddress>

ScriptedDnsResolver::ScriptedDnsResolver(const QString &networkError, QObject *parent)
    : QObject(parent)
    , m_error(networkError)
{
    // A network error given by the caller is kept and no listening is tried; otherwise m_error
    // receives the reason if listening fails.
    if (m_error.isEmpty() && !m_responder.listen())
        m_error = m_responder.errorString();
}

void ScriptedDnsResolver::addAddress(const QString &name, const QString &address)
{
    m_responder.addAddress(name, QHostAddress(address));
}

void ScriptedDnsResolver::addMailExchange(const QString &name, int preference,
                                          const QString &exchange)
{
    // The cast keeps the low 16 bits, so preferences must lie between 0 and 65535; 65536 would
    // become 0.
    m_responder.addMailExchange(name, quint16(preference), exchange);
}

void ScriptedDnsResolver::addPointer(const QString &address, const QString &host)
{
    m_responder.addPointer(QHostAddress(address), host);
}

void ScriptedDnsResolver::failAll(const QString &name, const QString &failure)
{
    static const QHash<QString, DnsResponder::Failure> failures = {
        {QStringLiteral("noRecords"), DnsResponder::Failure::NoRecords},
        {QStringLiteral("nameError"), DnsResponder::Failure::NameError},
        {QStringLiteral("serverFailure"), DnsResponder::Failure::ServerFailure},
    };
    Q_ASSERT(failures.contains(failure));
    // Failures are stored per name and type, so one call makes four entries.
    for (const int type :
         {DnsResponder::A, DnsResponder::AAAA, DnsResponder::MX, DnsResponder::NS})
        m_responder.setFailure(name, type, failures.value(failure));
}
