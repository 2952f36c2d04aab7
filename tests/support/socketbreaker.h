#pragma once

#include <QtGlobal>

// Breaks a TCP connection of this process from below, as a failing network or
// peer would: the socket is shut down in both directions by its descriptor, so
// the code that owns it sees the connection end without being told by a call.
class SocketBreaker
{
public:
    // Shuts down this process's established loopback sockets whose local port
    // is the one given; false when there was none.
    static bool shutDownLocalPort(quint16 localPort);
};
