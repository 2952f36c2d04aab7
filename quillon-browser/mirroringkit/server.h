#pragma once

#include "mirroringkit/deviceparams.h"

#include "adb/adbprocess.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace qsc {

// Starts the mirroring server on a device and opens its two sockets: pushes
// the server file, opens the tunnel, starts the server in the device's shell
// (kept open for the connection's life) and connects the video socket, then
// the control socket. Used on the GUI thread.
class Server : public QObject
{
    Q_OBJECT

public:
    explicit Server(const DeviceParams &params, QObject *parent = nullptr);
    ~Server() override;

    // The outcome arrives through ready() or failed(), once; false when the
    // server file is missing (no signal then).
    bool start();
    // Closes the sockets, ends the server's shell and removes the tunnel
    // before it returns.
    void stop();

    // Valid from ready() until stop(); owned by the server.
    QTcpSocket *videoSocket() const;
    QTcpSocket *controlSocket() const;

signals:
    void ready();
    void failed(const QString &reason);

private:
    enum class Step { Idle, Push, Tunnel, Sockets, Ready, Stopped };

    void onAdbResult(AdbProcess::ADB_EXEC_RESULT result);
    void onShellResult(AdbProcess::ADB_EXEC_RESULT result);
    void openTunnel();
    void startServer();
    void connectVideo();
    void onVideoReadyRead();
    void onVideoLost();
    void connectControl();
    void acceptReverse();
    void succeed();
    void fail(const QString &reason);
    void removeTunnel();
    void endAdb(std::unique_ptr<AdbProcess> &process);
    QString adbOutput(const AdbProcess &process) const;

    const DeviceParams m_params;
    Step m_step = Step::Idle;
    std::unique_ptr<AdbProcess> m_adb;
    std::unique_ptr<AdbProcess> m_shell;
    QTcpServer *m_listener;
    QPointer<QTcpSocket> m_video;
    QPointer<QTcpSocket> m_control;
    QTimer m_retryTimer;
    QTimer m_timeoutTimer;
    int m_attempts = 0;
    bool m_tunnelOpen = false;
};

} // namespace qsc
