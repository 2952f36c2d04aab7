#include "mirroringkit/device.h"

#include "mirroringkit/controlmessage.h"
#include "mirroringkit/deviceobserver.h"
#include "mirroringkit/frameimage.h"
#include "mirroringkit/inputconverter.h"
#include "mirroringkit/server.h"
#include "mirroringkit/videoworker.h"

#include <QDebug>
#include <QTcpSocket>

namespace qsc {

namespace {

constexpr quint32 HomeKeycode = 3;
constexpr quint32 BackKeycode = 4;

} // namespace

Device::Device(const DeviceParams &params, QObject *parent)
    : IDevice(parent)
    , m_params(params)
    , m_server(new Server(params, this))
    , m_lastFrame(av_frame_alloc())
{
    m_thread.setObjectName(QStringLiteral("VideoWorker"));
    connect(m_server, &Server::ready, this, &Device::onServerReady);
    connect(m_server, &Server::failed, this, [this](const QString &reason) {
        m_stopped = true;
        qWarning().noquote() << "Device:" << m_params.serial << "could not connect:" << reason;
        emit connected(false, m_params.serial, QString(), QSize());
    });
    connect(&m_fileAdb, &AdbProcess::adbProcessResult, this,
            [this](AdbProcess::ADB_EXEC_RESULT result) {
                if (result == AdbProcess::AdbStarted)
                    return;
                if (result != AdbProcess::AdbSucceeded)
                    qWarning() << "Device: adb failed:" << m_fileAdb.arguments()
                               << m_fileAdb.standardError().trimmed();
                runNextFileRequest();
            });
}

Device::~Device()
{
    stop();
    for (DeviceObserver *observer : std::as_const(m_observers))
        observer->m_devices.removeAll(this);
}

bool Device::start()
{
    return m_server->start();
}

void Device::stop()
{
    if (std::exchange(m_stopped, true))
        return;
    if (QTcpSocket *video = m_server->videoSocket()) {
        video->disconnect(this);
        // What arrived before the end still belongs to the recording.
        if (m_connected && m_reader.feed(video->readAll()))
            readVideo();
    }
    if (QTcpSocket *control = m_server->controlSocket())
        control->disconnect(this);
    stopWorker();
    m_server->stop();
}

QString Device::getSerial() const
{
    return m_params.serial;
}

void Device::setUserData(void *data)
{
    m_userData = data;
}

void *Device::getUserData() const
{
    return m_userData;
}

void Device::registerDeviceObserver(DeviceObserver *observer)
{
    if (!observer || m_observers.contains(observer))
        return;
    m_observers.append(observer);
    observer->m_devices.append(this);
}

void Device::deRegisterDeviceObserver(DeviceObserver *observer)
{
    if (!observer || !m_observers.removeAll(observer))
        return;
    observer->m_devices.removeAll(this);
}

void Device::screenshot(const QString &path)
{
    if (!m_hasFrame)
        return;
    const QImage image = FrameImage::toRgb32(*m_lastFrame);
    if (image.isNull() || !image.save(path, "PNG", 100))
        qWarning() << "Device: could not write the screenshot" << path;
}

void Device::mouseEvent(const QMouseEvent *from, const QSize &frameSize, const QSize &showSize)
{
    if (from)
        sendControl(InputConverter::mouse(*from, frameSize, showSize));
}

void Device::wheelEvent(const QWheelEvent *from, const QSize &frameSize, const QSize &showSize)
{
    if (from)
        sendControl(InputConverter::wheel(*from, frameSize, showSize));
}

void Device::keyEvent(const QKeyEvent *from, const QSize &frameSize, const QSize &showSize)
{
    (void)frameSize, (void)showSize;
    if (from)
        sendControl(InputConverter::key(*from));
}

void Device::goHome()
{
    pressKey(HomeKeycode);
}

void Device::goBack()
{
    pressKey(BackKeycode);
}

void Device::backOrScreenOn(bool down)
{
    sendControl(ControlMessage::backOrScreenOn(down ? ControlMessage::Down : ControlMessage::Up));
}

bool Device::isCurrentCustomKeymap() const
{
    return false;
}

void Device::installApkRequest(const QString &apkFile)
{
    requestFile({QStringLiteral("install"), QStringLiteral("-r"), apkFile});
}

void Device::pushFileRequest(const QString &file, const QString &devicePath)
{
    requestFile({QStringLiteral("push"), file, devicePath});
}

void Device::onServerReady()
{
    QTcpSocket *video = m_server->videoSocket();
    QTcpSocket *control = m_server->controlSocket();
    connect(video, &QTcpSocket::readyRead, this, &Device::onVideoData);
    connect(video, &QTcpSocket::disconnected, this, [this] { endConnection(QString()); });
    // Nothing the device says on the control socket is used; it must not pile up.
    connect(control, &QTcpSocket::readyRead, this, [control] { control->readAll(); });
    // What came with the server's first byte is read now.
    onVideoData();
}

void Device::onVideoData()
{
    if (!m_reader.feed(m_server->videoSocket()->readAll()))
        endConnection(QStringLiteral("the video stream broke a bound: ") + m_reader.error());
    else
        readVideo();
}

void Device::readVideo()
{
    if (!m_connected && m_reader.hasHeader()) {
        m_connected = true;
        startWorker(m_reader.frameSize());
        emit connected(true, m_params.serial, m_reader.deviceName(), m_reader.frameSize());
    }
    if (!m_worker)
        return;
    for (const VideoPacket &packet : m_reader.takePackets()) {
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker, packet] { worker->process(packet); },
            Qt::QueuedConnection);
    }
}

void Device::onFrameAvailable()
{
    if (!m_frames.take(m_lastFrame.get()))
        return;
    m_hasFrame = true;
    const AVFrame &frame = *m_lastFrame;
    // An observer may leave during another's call.
    const QList<DeviceObserver *> observers = m_observers;
    for (DeviceObserver *observer : observers) {
        if (m_observers.contains(observer))
            observer->onFrame(frame.width, frame.height, frame.data[0], frame.data[1],
                              frame.data[2], frame.linesize[0], frame.linesize[1],
                              frame.linesize[2]);
    }
}

void Device::endConnection(const QString &reason)
{
    if (m_stopped)
        return;
    if (!reason.isEmpty())
        qWarning().noquote() << "Device:" << m_params.serial << "-" << reason;
    const bool wasConnected = m_connected;
    stop();
    if (wasConnected)
        emit disconnected(m_params.serial);
    else
        emit connected(false, m_params.serial, QString(), QSize());
}

void Device::startWorker(const QSize &frameSize)
{
    const QString recordPath = m_params.recordFile ? m_params.recordPath : QString();
    m_worker = new VideoWorker(&m_frames, m_params.display, recordPath, frameSize);
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &VideoWorker::frameAvailable, this, &Device::onFrameAvailable);
    m_thread.start();
}

void Device::stopWorker()
{
    if (!m_worker)
        return;
    // Queued behind every packet still waiting, so all of them are recorded.
    bool complete = false;
    QMetaObject::invokeMethod(
        m_worker, [this, &complete] { complete = m_worker->finish(); },
        Qt::BlockingQueuedConnection);
    if (!complete)
        qWarning() << "Device: the recording of" << m_params.serial << "is not complete";
    m_thread.quit();
    m_thread.wait();
    delete std::exchange(m_worker, nullptr);
}

void Device::sendControl(const QByteArray &message)
{
    QTcpSocket *control = m_server->controlSocket();
    if (message.isEmpty() || !m_connected || m_stopped || !control)
        return;
    control->write(message);
}

void Device::pressKey(quint32 keycode)
{
    sendControl(ControlMessage::injectKeycode(ControlMessage::Down, keycode, 0, 0)
                + ControlMessage::injectKeycode(ControlMessage::Up, keycode, 0, 0));
}

void Device::requestFile(const QStringList &arguments)
{
    m_fileRequests.append(arguments);
    if (!m_fileAdb.isBusy())
        runNextFileRequest();
}

void Device::runNextFileRequest()
{
    if (!m_fileRequests.isEmpty())
        m_fileAdb.execute(m_params.serial, m_fileRequests.takeFirst());
}

} // namespace qsc
