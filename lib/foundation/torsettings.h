#pragma once

#include "norvalib_global.h"

#include <QString>

class QJsonObject;

// Where the Tor client of a Tor acquisition runs: the program the case
// manager starts and the loopback port of its SOCKS listener, which the
// browser then leaves through. Both programs read them from the member
// "network.tor" of config.json's "configuration" object, so they agree.
class NORVALIB_EXPORT TorSettings
{
public:
    static constexpr char Host[] = "127.0.0.1";
    // Below 1024 the port needs root or CAP_NET_BIND_SERVICE.
    static constexpr quint16 DefaultPort = 905;
    static constexpr char DefaultProgram[] = "/usr/bin/tor";

    // "port" (1 to 65535) and "program" of "network.tor"; a missing or
    // unusable value gives its default, the latter with a warning.
    static TorSettings fromConfiguration(const QJsonObject &configuration);

    QString program = QString::fromLatin1(DefaultProgram);
    quint16 port = DefaultPort;
};
