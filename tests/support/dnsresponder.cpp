#include "dnsresponder.h"

// Skeleton: replaced by the responder.
bool enterNetworkWithOwnResolver(QString *error)
{
    *error = QStringLiteral("not built yet");
    return false;
}
DnsResponder::DnsResponder(Unscripted) {}
bool DnsResponder::listen() { return false; }
void DnsResponder::addAddress(const QString &, const QHostAddress &) {}
void DnsResponder::addMailExchange(const QString &, quint16, const QString &) {}
void DnsResponder::addNameServer(const QString &, const QString &) {}
void DnsResponder::addPointer(const QHostAddress &, const QString &) {}
void DnsResponder::setFailure(const QString &, int, Failure) {}
void DnsResponder::releaseHeld() {}
int DnsResponder::heldCount() const { return 0; }
QStringList DnsResponder::names() const { return {}; }
QList<QPair<QString, int>> DnsResponder::questions() const { return {}; }
void DnsResponder::clear() {}
