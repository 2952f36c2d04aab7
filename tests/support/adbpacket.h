#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// One message of the adb transport: a 24-byte little-endian header (command,
// two arguments, payload length, payload byte sum, command ^ 0xffffffff) and
// its payload.
struct AdbPacket
{
    enum Command : quint32 {
        Connect = 0x4e584e43, // "CNXN"
        Auth = 0x48545541,    // "AUTH"
        Open = 0x4e45504f,    // "OPEN"
        Okay = 0x59414b4f,    // "OKAY"
        Close = 0x45534c43,   // "CLSE"
        Write = 0x45545257,   // "WRTE"
    };
    static constexpr int HeaderSize = 24;
    // The largest payload this side takes, the limit of adb 29.
    static constexpr quint32 MaximumPayload = 1024 * 1024;

    quint32 command = 0;
    quint32 arg0 = 0;
    quint32 arg1 = 0;
    QByteArray payload;

    QByteArray encoded() const;

    // Takes one whole packet from the front of the buffer. Empty while the
    // buffer holds only part of one; error set when the header is not one of
    // adb (bad magic, payload over the limit): the connection cannot go on.
    static std::optional<AdbPacket> take(QByteArray &buffer, bool &error);
};
