#pragma once

#include "tcprelay.h"

// A relay in front of a server of the test's own that makes the server
// answer late: what the clients send goes through at once, what the server
// sends back (its TLS answer, then its greeting) is held until release(). The
// test decides when the server "answers", so nothing waits on the clock.
class LateServerRelay : public TcpRelay
{
    Q_OBJECT

public:
    explicit LateServerRelay(quint16 serverPort, QObject *parent = nullptr);

    // Lets what was held through, and everything after it, on every connection.
    void release();
    bool released() const { return m_released; }

signals:
    // The server sent its first bytes on a connection and they are held.
    void answerHeld();

private:
    void fromServer(Link *link) override;
    void serverEnded(Link *link) override;
    void flush(Link *link);

    bool m_released = false;
};
