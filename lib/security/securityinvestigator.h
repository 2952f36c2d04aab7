#pragma once

#include "norvalib_global.h"
#include "security/securitylimits.h"

#include <QString>
#include <QVariantMap>

// Previews of a search at an outside investigation service, or of a DNS
// lookup, for a selected text: what the text was taken for, the value that
// would be sent and the address that would be opened. Nothing is sent.
namespace SecurityInvestigator {

// The preview map of the operation (0 to 10) for the text under the policy's
// size limits. Callable from any thread.
NORVALIB_EXPORT QVariantMap preview(const QString &text, int operation,
                                    const SecurityLimits::Policy &policy);
// The same under SecurityLimits::defaults().
NORVALIB_EXPORT QVariantMap preview(const QString &text, int operation);

// The origin ("https://host[:port]", no trailing slash) whose addresses the
// previews of the service build, by its provider name ("VirusTotal", "Google",
// "AbuseIPDB", "URLScan", "GreyNoise", "Shodan", "AlienVault OTX",
// "Hybrid Analysis", "Browserling"); empty for any other name. Thread-safe.
NORVALIB_EXPORT QString serviceOrigin(const QString &provider);
// The service's public origin, which serviceOrigin() gives until it is set.
NORVALIB_EXPORT QString defaultServiceOrigin(const QString &provider);
// Points the service's previews at another origin: https, or http to a
// loopback host. Anything more than an origin (user, path beyond "/", query,
// fragment), another scheme or an unknown provider is refused: false, and the
// origin in force stays. Thread-safe; meant for a host before use.
NORVALIB_EXPORT bool setServiceOrigin(const QString &provider, const QString &origin);

} // namespace SecurityInvestigator
