#pragma once

#include "tcprelay.h"

// A relay in front of a server of the test's own that hangs up as a failing
// network would: once the server has sent dropAfter bytes on a connection,
// the client gets those and the connection ends on both sides. It drops the
// first connection that gets that far, or every one. What passes is relayed
// unchanged (TLS runs end to end).
class DroppingRelay : public TcpRelay
{
    Q_OBJECT

public:
    enum class Drops { Once, Every };

    DroppingRelay(quint16 serverPort, qint64 dropAfter, Drops drops, QObject *parent = nullptr);

    int dropCount() const { return m_drops; }

signals:
    // A connection was hung up; dropCount() counts it already.
    void dropped();

private:
    void fromServer(Link *link) override;
    void serverEnded(Link *link) override;
    void hangUp(Link *link);

    qint64 m_dropAfter;
    Drops m_mode;
    int m_drops = 0;
};
