#include "security/securitytools.h"

#include <QDnsLookup>
#include <QHostInfo>

// Skeleton: replaced by the DNS requests.
struct SecurityTools::ForwardRequest {};
int SecurityTools::securityDnsLookup(const QString &, bool) { return -1; }
void SecurityTools::cancelSecurityDnsLookup(int) {}
int SecurityTools::refuseDnsLookup(const QVariantMap &, bool) { return -1; }
int SecurityTools::startReverseLookup(const QString &) { return -1; }
int SecurityTools::startForwardLookup(const QString &) { return -1; }
int SecurityTools::allocateForwardId() { return -1; }
void SecurityTools::forwardLookupFinished(QDnsLookup *, const std::shared_ptr<ForwardRequest> &) {}
void SecurityTools::reverseLookupFinished(const QHostInfo &, const QString &) {}
void SecurityTools::cancelForwardLookup(int) {}
