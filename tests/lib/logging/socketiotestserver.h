#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <functional>

// The real Socket.IO server (Node.js, package socket.io 4 from the folder named
// by SOCKETIO_NODE_MODULES) on an ephemeral loopback port. Everything it reports
// is kept as JSON objects ("connect", "event", "disconnect", "ack", "done").
class SocketIoTestServer
{
public:
    SocketIoTestServer() = default;
    ~SocketIoTestServer();

    // False with a reason when node, the package or the port is not there.
    bool start(QString *error, const QStringList &environment = {});
    QString address() const;

    // Sends one JSON command and waits until the server has carried it out.
    bool command(const QJsonObject &command);
    // The first report at or after `from` that matches, waiting up to the time-out;
    // an empty object when none came. `at` receives its index (-1 when none).
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &match,
                        int timeoutMs = 10000, int from = 0, int *at = nullptr);
    QJsonObject waitForType(const QString &type, int timeoutMs = 10000, int from = 0);
    // The "event" reports of that event name received so far.
    QList<QJsonObject> events(const QString &name);
    int reportCount();

private:
    void readReports();

    QProcess m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_reports;
    int m_port = 0;
};
