#pragma once

#include "vevovovirlib_global.h"

#include <QStringList>

// The secure-DNS mode of the engine: the system resolver, or DNS-over-HTTPS
// through server templates, with or without falling back to the system.
class VEVOVOVIRLIB_EXPORT DnsMode
{
public:
    enum class SecureDnsMode : quint8 { SystemOnly = 0, SecureWithFallback = 1, SecureOnly = 2 };

    SecureDnsMode secureMode = SecureDnsMode::SystemOnly;
    QStringList serverTemplates;

    // True only when the engine resolves as the mode says. The engine of this
    // platform offers no secure-DNS setting (not its API, switches or
    // features), so any mode but SystemOnly is "not applied": logged, and the
    // engine keeps the system resolver.
    static bool setDnsMode(const DnsMode &mode);
};
