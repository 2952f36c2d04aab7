#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class FakeAdbConnection;

// One stream of the fake device's adb transport, opened by the host (a service
// it asked for) or by the device (towards a host port of a reverse tunnel).
// Writes are cut to the transport's payload size and sent one at a time: the
// next only after the host acknowledged the last, as adb expects. Lives on the
// fake device's thread; its service objects are its children.
class FakeAdbStream : public QObject
{
    Q_OBJECT

public:
    FakeAdbStream(FakeAdbConnection *connection, quint32 localId, const QString &service);

    FakeAdbConnection *connection() const;
    QString service() const;
    quint32 localId() const;
    bool isOpen() const;

    void write(const QByteArray &bytes);
    // Closes once everything written has been acknowledged.
    void close();

    // For the connection: the host's side of the stream is known and may be written to.
    void accept(quint32 remoteId);
    void acknowledged();
    // For the connection: the host closed the stream or refused to open it.
    void closedByHost();

signals:
    void opened();
    void received(const QByteArray &bytes);
    // Everything written so far was acknowledged.
    void drained();
    // The stream is over, for either side's reason; it is deleted soon after.
    void closed();

private:
    void sendNext();
    void finish();

    FakeAdbConnection *m_connection;
    quint32 m_localId;
    quint32 m_remoteId = 0;
    QString m_service;
    QList<QByteArray> m_queue;
    bool m_accepted = false;
    bool m_awaitingAcknowledgement = false;
    bool m_closing = false;
    bool m_finished = false;
};
