#pragma once

#include "tonegenerator.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A TCP server on 127.0.0.1 that streams the tone to each client as the
// device's audio app does, at pace times the sound's own rate (after a first
// tenth of a second at once), until a client has had limitFrames, when one is
// set. Lives on the thread that made it.
class ToneStreamServer : public QObject
{
    Q_OBJECT

public:
    explicit ToneStreamServer(double pace = 1, qint64 limitFrames = -1,
                              QObject *parent = nullptr);

    // A free port is chosen; false when none could be listened on.
    bool listen();
    quint16 port() const;

    // The clients' ports, in the order they came.
    QList<quint16> clientPorts() const;
    // Bytes handed to the kernel for the latest client.
    qint64 bytesSent() const;
    // Whether the latest client has had its limit and the server's buffer is empty.
    bool limitSent() const;

private:
    void accept();
    void feed();

    double m_pace;
    qint64 m_limitFrames;
    QTcpServer m_server;
    QTimer m_timer;
    QPointer<QTcpSocket> m_client;
    ToneGenerator m_tone;
    QElapsedTimer m_clock;
    qint64 m_framesQueued = 0;
    QList<quint16> m_clientPorts;
};
