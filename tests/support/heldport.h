#pragma once

#include <QtGlobal>

// A port of 127.0.0.1 held for the life of the object, for a test that must name a port
// before its server listens (an engine switch, a URL that must be refused): bound without
// listening, so that connections to it are refused and no other program can bind it in
// the meantime. A server of the test listens on it through listeningSocket(), which shares
// the port with the holder (SO_REUSEPORT, open to this user's sockets that ask for it).
class HeldPort
{
public:
    HeldPort();
    ~HeldPort();
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;

    // 0 when no port could be bound.
    quint16 port() const { return m_port; }
    // A new socket listening on the port, for QTcpServer::setSocketDescriptor(), which then
    // owns it; -1 on failure.
    int listeningSocket() const;

private:
    int m_holder = -1;
    quint16 m_port = 0;
};
