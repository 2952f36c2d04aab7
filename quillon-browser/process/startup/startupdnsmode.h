#pragma once

#include "enginebridge/dnsmode.h"

#include <QProcessEnvironment>

#include <optional>

// The DNS-over-HTTPS mode the case manager hands over. The engine of this
// platform does not apply it (the bridge says "not applied"), so the route
// never claims secure DNS.
class StartupDnsMode
{
public:
    StartupDnsMode() = delete;

    // The mode asked for: none with I2P on, without NORVA_DOH_TYPE, or when
    // its value is 0, not a number or not a known mode (then the servers are
    // not read). Server templates split at every line feed, empty parts kept.
    static std::optional<DnsMode> fromEnvironment(const QProcessEnvironment &environment,
                                                  bool i2pEnabled);
    // Hands the mode asked for to the engine and logs the outcome; returns
    // the DNS settings in force: system only and no servers unless the engine
    // applied the mode.
    static DnsMode apply(const QProcessEnvironment &environment, bool i2pEnabled);
};
