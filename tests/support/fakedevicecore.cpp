/*
 * Routes each service the host opens to the object that plays it. Connections hand their new
 * streams to acceptService(), which records the name and then picks a shell, sync, reverse or
 * socket handler by prefix. Pushed files, tunnels, the audio app and mirroring sessions are kept
 * here because services depend on each other: a server start checks an earlier push, and a socket
 * opens only if its app or session is there. Apart from construction, this runs on the device's
 * thread; only the records are shared with the test's.
 */
#include "fakedevicecore.h"

#include "colourbandstream.h"
#include "fakeadbconnection.h"
#include "fakeadbstream.h"
#include "fakemirrorsession.h"
#include "fakeshellservice.h"
#include "fakesyncservice.h"
#include "faketonestream.h"

#include <QTcpServer>
#include <QTcpSocket>

FakeDeviceCore::FakeDeviceCore(const FakeDeviceSettings &settings, const ColourBandStream *video,
                               FakeDeviceRecords *records)
    : m_settings(settings), m_video(video), m_records(records), m_audioApp(settings.audioPackage)
{
}

quint16 FakeDeviceCore::listen()
{
    // The server is made here and not in the constructor, which runs before the core is moved to
    // its thread.
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &FakeDeviceCore::acceptConnections);
    return m_server->listen(QHostAddress::LocalHost) ? m_server->serverPort() : 0;
}

void FakeDeviceCore::closeVideo()
{
    for (FakeMirrorSession *session : std::as_const(m_sessions)) {
        if (session)
            session->closeVideo();
    }
}

const FakeDeviceSettings &FakeDeviceCore::settings() const
{
    return m_settings;
}

const ColourBandStream &FakeDeviceCore::video() const
{
    return *m_video;
}

FakeReverseTunnels &FakeDeviceCore::reverseTunnels()
{
    return m_reverseTunnels;
}

FakeAudioApp &FakeDeviceCore::audioApp()
{
    return m_audioApp;
}

void FakeDeviceCore::audioAppChanged()
{
    // While the app still streams, its open sounds go on. Otherwise close() lets each stream
    // finish what it has queued. The pointers turn null when a stream is deleted, hence the check.
    if (m_audioApp.isStreaming())
        return;
    for (FakeAdbStream *stream : std::as_const(m_audioStreams)) {
        if (stream)
            stream->close();
    }
    m_audioStreams.clear();
}

std::optional<FakePushedFile> FakeDeviceCore::pushedFile(const QString &path) const
{
    const auto found = m_files.constFind(path);
    return found == m_files.cend() ? std::nullopt : std::optional(*found);
}

void FakeDeviceCore::addPushedFile(const FakePushedFile &file)
{
    // A second push to the same path replaces the file here, while the records keep both.
    m_files.insert(file.path, file);
    m_records->addPushedFile(file);
    emit filePushed(file.path);
}

void FakeDeviceCore::recordShellCommand(const QString &command)
{
    m_records->addShellCommand(command);
    emit shellCommandRun(command);
}

void FakeDeviceCore::addControlMessage(const FakeControlMessage &message)
{
    m_records->addControlMessage(message);
    emit controlMessageReceived();
}

void FakeDeviceCore::startServer(FakeAdbStream *shell, const QStringList &words)
{
    FakeServerStart start = FakeMirrorSession::parseStart(words);
    // A refusal from parsing the command line stands; the file and version are checked only when
    // parsing found nothing wrong. The start is recorded with its refusal, so a test sees failed
    // attempts too.
    if (start.refusal.isEmpty())
        start.refusal = refusalOf(start);
    m_records->addServerStart(start);
    if (!start.refusal.isEmpty()) {
        shell->write("ERROR: " + start.refusal.toUtf8() + "\n");
        shell->close();
        emit serverRefused(start.refusal);
        return;
    }
    auto *session = new FakeMirrorSession(shell, start, this);
    m_sessions.append(session);
    // The name is copied into the handlers below, so they need not ask the session for it.
    const QString name = start.socketName;
    connect(session, &FakeMirrorSession::started, this,
            [this, name] { emit mirroringStarted(name); });
    connect(session, &FakeMirrorSession::videoSent, this, [this, name] { emit videoSent(name); });
    connect(session, &FakeMirrorSession::ended, this, [this, session, name] {
        m_sessions.removeAll(session);
        emit mirroringEnded(name);
    });
    emit serverStarted(name);
}

// What stops a real server first: its class file, then the version check, which
// is its first act.
QString FakeDeviceCore::refusalOf(const FakeServerStart &start) const
{
    // The order decides which message the host sees: with a missing file and a wrong version, it
    // hears of the file. An empty string means the server may run.
    const std::optional<FakePushedFile> file = pushedFile(start.classPath);
    if (!file)
        return QStringLiteral("no server file at ") + start.classPath;
    if (file->bytes != m_settings.serverFile)
        return QStringLiteral("the server file at %1 is not the expected one").arg(start.classPath);
    if (start.version != m_settings.serverVersion)
        return QStringLiteral("The server version (%1) does not match the client (%2)")
            .arg(m_settings.serverVersion, start.version);
    return QString();
}

void FakeDeviceCore::acceptConnections()
{
    // One newConnection signal may stand for several waiting sockets, so all are taken. Each
    // connection owns its socket and deletes itself when the transport ends.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        new FakeAdbConnection(socket, banner(), [this](FakeAdbStream *stream) {
            return acceptService(stream);
        }, this);
    }
}

bool FakeDeviceCore::acceptService(FakeAdbStream *stream)
{
    const QString service = stream->service();
    // Recorded before the choice, so refused services are listed as well.
    m_records->addService(service);
    emit serviceOpened(service);
    if (service.startsWith(QLatin1String("shell:")))
        new FakeShellService(stream, this);
    else if (service == QLatin1String("sync:"))
        new FakeSyncService(stream, this);
    else if (service.startsWith(QLatin1String("reverse:")))
        answerReverse(stream, service.mid(int(qstrlen("reverse:"))));
    else if (service.startsWith(QLatin1String("localabstract:")))
        return acceptLocalAbstract(stream, service.mid(int(qstrlen("localabstract:"))));
    else
        return false;
    return true;
}

bool FakeDeviceCore::acceptLocalAbstract(FakeAdbStream *stream, const QString &name)
{
    if (name == QLatin1String("sndcpy")) {
        // The app's socket exists only while it runs.
        if (!m_audioApp.isStreaming())
            return false;
        new FakeToneStream(stream);
        m_audioStreams.append(stream);
        return true;
    }
    // A session with the right name may still decline in attach(); the search then goes on, and
    // the stream is refused if none takes it.
    for (FakeMirrorSession *session : std::as_const(m_sessions)) {
        if (session && session->socketName() == name && session->attach(stream))
            return true;
    }
    return false;
}

void FakeDeviceCore::answerReverse(FakeAdbStream *stream, const QString &request)
{
    // The records are updated before the reply is written, so a test that waited for adb's answer
    // finds the new tunnels. The stream is not yet accepted at this point: reply and close are
    // held until the connection has sent its OKAY.
    const QByteArray reply = m_reverseTunnels.answer(request);
    m_records->setReverseForwards(m_reverseTunnels.forwards());
    stream->write(reply);
    stream->close();
    emit reverseForwardsChanged();
}

// No "shell_v2" among the features: adb then uses the raw shell.
QByteArray FakeDeviceCore::banner() const
{
    return QStringLiteral("device::ro.product.name=%1;ro.product.model=%2;ro.product.device=%3;"
                          "features=")
        .arg(m_settings.product, m_settings.model, m_settings.device)
        .toUtf8();
}
