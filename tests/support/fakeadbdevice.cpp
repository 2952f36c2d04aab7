/*
 * Holds a fake device for a test: start() encodes the video, builds the core, moves it to the
 * device's thread and has it listen there. After that the two threads meet in the records, which
 * the getters read, and in signals repeated from the core. Commands to the core go through its
 * event loop, not by direct call.
 */
#include "fakeadbdevice.h"

#include "fakedevicecore.h"

#include <QMetaMethod>

FakeAdbDevice::FakeAdbDevice(const FakeDeviceSettings &settings, QObject *parent)
    : FakeDeviceEvents(parent), m_settings(settings)
{
    m_thread.setObjectName(QStringLiteral("FakeAdbDevice"));
}

FakeAdbDevice::~FakeAdbDevice()
{
    // The thread must have ended before the members go, since the core on it holds pointers to
    // m_video and m_records. The finished signal has the core deleted.
    m_thread.quit();
    m_thread.wait();
}

bool FakeAdbDevice::start()
{
    // A second call repeats the first outcome without building another core. After a failed
    // encoding there is no core yet, so a later call tries again.
    if (m_core)
        return m_port != 0;
    m_video = std::make_unique<ColourBandStream>(m_settings.videoSize, m_settings.frameCount,
                                                 m_settings.framesPerSecond);
    if (!m_video->isValid()) {
        m_error = m_video->error();
        return false;
    }
    m_core = new FakeDeviceCore(m_settings, m_video.get(), &m_records);
    m_core->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_core, &QObject::deleteLater);
    repeatEvents();
    m_thread.start();
    // Runs listen() on the device's thread, so the server and its sockets belong there. The call
    // blocks until m_port is written, so reading it afterwards needs no lock.
    QMetaObject::invokeMethod(m_core, [this] { m_port = m_core->listen(); },
                              Qt::BlockingQueuedConnection);
    if (m_port == 0)
        m_error = QStringLiteral("the fake device cannot listen on 127.0.0.1");
    return m_port != 0;
}

QString FakeAdbDevice::error() const
{
    return m_error;
}

quint16 FakeAdbDevice::port() const
{
    return m_port;
}

QString FakeAdbDevice::serial() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

const FakeDeviceSettings &FakeAdbDevice::settings() const
{
    return m_settings;
}

// Needs an earlier start(), which creates the stream.
const ColourBandStream &FakeAdbDevice::videoStream() const
{
    return *m_video;
}

QStringList FakeAdbDevice::services() const
{
    return m_records.services();
}

QStringList FakeAdbDevice::shellCommands() const
{
    return m_records.shellCommands();
}

QList<FakePushedFile> FakeAdbDevice::pushedFiles() const
{
    return m_records.pushedFiles();
}

QList<FakeServerStart> FakeAdbDevice::serverStarts() const
{
    return m_records.serverStarts();
}

QList<FakeControlMessage> FakeAdbDevice::controlMessages() const
{
    return m_records.controlMessages();
}

QMap<QString, QString> FakeAdbDevice::reverseForwards() const
{
    return m_records.reverseForwards();
}

void FakeAdbDevice::closeVideo()
{
    if (m_core)
        QMetaObject::invokeMethod(m_core, &FakeDeviceCore::closeVideo, Qt::QueuedConnection);
}

// The core lives on the device's thread: each event arrives here queued.
void FakeAdbDevice::repeatEvents()
{
    // Starting at methodOffset() leaves out QObject's own signals. A signal added to
    // FakeDeviceEvents is repeated without a change here.
    const QMetaObject &events = FakeDeviceEvents::staticMetaObject;
    for (int index = events.methodOffset(); index < events.methodCount(); ++index) {
        const QMetaMethod event = events.method(index);
        if (event.methodType() == QMetaMethod::Signal)
            connect(m_core, event, this, event);
    }
}
