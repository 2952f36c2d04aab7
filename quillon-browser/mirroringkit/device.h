#pragma once

#include "mirroringkit/deviceparams.h"
#include "mirroringkit/ffmpegpointers.h"
#include "mirroringkit/framebuffer.h"
#include "mirroringkit/idevice.h"
#include "mirroringkit/videostreamreader.h"

#include "adb/adbprocess.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

namespace qsc {

class Server;
class VideoWorker;

// One connection to a device: the server started through adb, its video
// stream read here, recorded and decoded on a worker thread, the frames handed
// to the observers on the GUI thread, and input sent back on the control
// socket. Used on the GUI thread.
class Device : public IDevice
{
    Q_OBJECT

public:
    explicit Device(const DeviceParams &params, QObject *parent = nullptr);
    // Ends the connection as stop() does.
    ~Device() override;

    // The outcome arrives through connected(), once; false when the start
    // failed at once (no signal then).
    bool start();
    // Ends the connection without a signal; the recording is complete and on
    // the disk, the server's shell ended and the tunnel removed when it returns.
    void stop();

    QString getSerial() const override;
    void setUserData(void *data) override;
    void *getUserData() const override;
    void registerDeviceObserver(DeviceObserver *observer) override;
    void deRegisterDeviceObserver(DeviceObserver *observer) override;
    void screenshot(const QString &path) override;
    void mouseEvent(const QMouseEvent *from, const QSize &frameSize, const QSize &showSize) override;
    void wheelEvent(const QWheelEvent *from, const QSize &frameSize, const QSize &showSize) override;
    void keyEvent(const QKeyEvent *from, const QSize &frameSize, const QSize &showSize) override;
    void goHome() override;
    void goBack() override;
    void backOrScreenOn(bool down) override;
    bool isCurrentCustomKeymap() const override;
    void installApkRequest(const QString &apkFile) override;
    void pushFileRequest(const QString &file, const QString &devicePath) override;

signals:
    // The device's name and frame size once its stream began; success false
    // when the connection could not be made.
    void connected(bool success, const QString &serial, const QString &deviceName,
                   const QSize &size);
    // The device side ended a connection that had been made.
    void disconnected(const QString &serial);

private:
    void onServerReady();
    void onVideoData();
    void readVideo();
    void onFrameAvailable();
    void endConnection(const QString &reason);
    void startWorker(const QSize &frameSize);
    void stopWorker();
    void sendControl(const QByteArray &message);
    void pressKey(quint32 keycode);
    void requestFile(const QStringList &arguments);
    void runNextFileRequest();

    const DeviceParams m_params;
    Server *m_server;
    VideoStreamReader m_reader;
    FrameBuffer m_frames;
    QThread m_thread;
    VideoWorker *m_worker = nullptr;
    // The last frame handed to the observers, kept for screenshots.
    FramePointer m_lastFrame;
    bool m_hasFrame = false;
    QList<DeviceObserver *> m_observers;
    void *m_userData = nullptr;
    bool m_connected = false;
    bool m_stopped = false;
    AdbProcess m_fileAdb;
    QList<QStringList> m_fileRequests;
};

} // namespace qsc
