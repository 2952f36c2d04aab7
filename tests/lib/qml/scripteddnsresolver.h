#pragma once

#include "dnsresponder.h"

#include <QObject>
#include <QString>

// The private network's resolver as the cases script it: `available` is false,
// with the reason in `error`, where the process could not get a network of its
// own. Names nothing was scripted for get no answer, as a resolver that drops
// the query.
class ScriptedDnsResolver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString error READ error CONSTANT)

public:
    explicit ScriptedDnsResolver(const QString &networkError, QObject *parent = nullptr);

    bool available() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    Q_INVOKABLE void addAddress(const QString &name, const QString &address);
    Q_INVOKABLE void addMailExchange(const QString &name, int preference, const QString &exchange);
    Q_INVOKABLE void addPointer(const QString &address, const QString &host);
    // "noRecords", "nameError" or "serverFailure" for every record type of the name.
    Q_INVOKABLE void failAll(const QString &name, const QString &failure);
    // The names asked so far, in order.
    Q_INVOKABLE QStringList names() const { return m_responder.names(); }

private:
    DnsResponder m_responder{DnsResponder::Unscripted::Ignore};
    QString m_error;
};
