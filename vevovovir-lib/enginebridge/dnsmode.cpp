/*
 * Accepts SystemOnly silently and refuses both DNS-over-HTTPS modes, logging the mode's number and
 * the count of unused templates before it returns false.
 */
#include "dnsmode.h"

#include <QDebug>

bool DnsMode::setDnsMode(const DnsMode &mode)
{
    if (mode.secureMode == SecureDnsMode::SystemOnly)
        return true;
    qWarning().noquote().nospace()
        << "DNS-over-HTTPS mode " << static_cast<int>(mode.secureMode)
        << " not applied: the web engine offers no secure DNS setting; it resolves names "
           "with the system resolver (" << mode.serverTemplates.size()
        << " server templates ignored)";
    return false;
}
