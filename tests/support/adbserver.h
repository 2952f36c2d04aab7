#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// An adb server of the test's own: a loopback port free at start
// (ANDROID_ADB_SERVER_PORT) and a temporary HOME for its keys, set for this
// process and so for every adb child, the real one from PATH. No other adb
// user on the machine is touched. The server is killed and both variables
// restored when the object ends. Blocking calls: a fake device it talks to
// must not need the calling thread.
class AdbServer
{
public:
    AdbServer();
    ~AdbServer();

    bool isValid() const;
    QString error() const;
    quint16 port() const;
    QString home() const;

    // Runs adb with the arguments to its end (at most 60 s); true on exit code 0.
    // The standard output, and the standard error after it, go to output.
    bool run(const QStringList &arguments, QByteArray *output = nullptr);
    // "adb connect" to the device listening on the loopback port, then waits
    // until adb sees it ready; its serial is "127.0.0.1:<port>".
    bool connectDevice(quint16 devicePort);
    // "adb kill-server"; true when it ended the server.
    bool stop();
    // Stops and continues the server's process (SIGSTOP, SIGCONT): while it
    // is held, adb clients connect and wait for its answer. False when the
    // server's process was not found.
    bool hold();
    bool release();

private:
    Q_DISABLE_COPY_MOVE(AdbServer)

    // The server forked by start-server: "adb -L tcp:<port> fork-server ...";
    // 0 when none runs.
    qint64 serverProcess() const;
    bool signalServer(int signal);

    QTemporaryDir m_home;
    quint16 m_port = 0;
    QString m_error;
    QList<QPair<QByteArray, QByteArray>> m_previousEnvironment;
    bool m_stopped = false;
};
