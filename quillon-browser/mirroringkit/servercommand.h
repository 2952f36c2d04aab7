#pragma once

#include "mirroringkit/deviceparams.h"

#include <QString>
#include <QStringList>

namespace qsc {

// What a connection hands to the device: the socket name of its tunnel and the
// shell line that starts the server.
class ServerCommand
{
public:
    // "scrcpy_" and the connection id as 8 lower-case hex digits.
    static QString socketName(quint32 scid);

    // The names of the record's fields that would reach the device's shell
    // without their expected form; empty when the record may be used.
    static QStringList malformedFields(const DeviceParams &params);

    // The adb arguments after "-s <serial>" that start the server: "shell" and
    // the server's command line, the optional settings only when set.
    static QStringList shellArguments(const DeviceParams &params);
};

} // namespace qsc
