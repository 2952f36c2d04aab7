#pragma once

#include "adbpacket.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class FakeAdbStream;
class QTcpSocket;

// The device side of one adb transport connection from the host's adb server:
// answers its CNXN with the device's own (no AUTH: the fake trusts every host),
// and runs the OPEN/OKAY/WRTE/CLSE streams over it. Lives on the fake device's
// thread.
class FakeAdbConnection : public QObject
{
    Q_OBJECT

public:
    // Decides on a stream the host opens: true when a service took it (and made
    // its children on it), false to refuse it.
    using ServiceAcceptor = std::function<bool(FakeAdbStream *)>;

    FakeAdbConnection(QTcpSocket *socket, const QByteArray &banner, ServiceAcceptor acceptor,
                      QObject *parent);

    // A stream towards the host, e.g. "tcp:27183" of a reverse tunnel; it
    // signals opened() or, when the host refuses, closed().
    FakeAdbStream *openStream(const QString &service);
    // Ends the transport (the device unplugged).
    void drop();

    // For the streams.
    void send(quint32 command, quint32 arg0, quint32 arg1, const QByteArray &payload = {});
    int maximumPayload() const;
    void forget(FakeAdbStream *stream);

signals:
    void ended();

private:
    void readPackets();
    void handle(const AdbPacket &packet);
    void handleConnect(const AdbPacket &packet);
    void handleOpen(const AdbPacket &packet);
    void closeAllStreams();
    FakeAdbStream *stream(quint32 localId) const;

    QTcpSocket *m_socket;
    QByteArray m_banner;
    ServiceAcceptor m_acceptor;
    QByteArray m_buffer;
    QHash<quint32, FakeAdbStream *> m_streams;
    quint32 m_nextId = 1;
    int m_maximumPayload = 4096;
};
