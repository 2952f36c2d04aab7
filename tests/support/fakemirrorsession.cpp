/*
 * Runs one mirroring server session over two streams, one for video and one for control.
 * parseStart turns the split shell line into a FakeServerStart, and the constructor then either
 * opens both streams itself through the reverse tunnel or waits for attach to deliver them. Apart
 * from the dummy byte, nothing is sent on them until the control stream opens; then sendVideo
 * writes the whole recording at once, while readControl cuts incoming bytes into messages for the
 * core. Closing and failure both lead to end, which does its work once and schedules the object's
 * deletion, so the pointer must not be kept after ended.
 */
#include "fakemirrorsession.h"

#include "colourbandstream.h"
#include "fakeadbconnection.h"
#include "fakeadbstream.h"
#include "fakedevicecore.h"

#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

namespace {

// An option outside this set refuses the start, so a new client option has to be added here first.
const QSet<QString> KnownOptions{
    "scid", "log_level", "audio", "tunnel_forward", "video_bit_rate", "max_size",
    "stay_awake", "power_off_on_close", "max_fps", "capture_orientation",
    "video_codec_options", "video_encoder", "turn_screen_off"};
constexpr int DeviceNameSize = 64;
constexpr quint32 CodecH264 = 0x68323634; // "h264"
// The two top bits of the 64-bit timestamp field carry flags, which leaves 62 bits for the
// microseconds.
constexpr quint64 ConfigFlag = quint64(1) << 63;
constexpr quint64 KeyFrameFlag = quint64(1) << 62;

template<typename T>
void appendBigEndian(QByteArray &bytes, T value)
{
    char big[sizeof(T)];
    qToBigEndian(value, big);
    bytes.append(big, sizeof(T));
}

template<typename T>
T bigEndianAt(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<T>(bytes.constData() + at);
}

// UTF-8, cut on a character boundary so that at least one NUL ends it.
QByteArray deviceNameField(const QString &name)
{
    QString cut = name;
    while (cut.toUtf8().size() >= DeviceNameSize)
        cut.chop(1);
    QByteArray field = cut.toUtf8();
    // The field is 64 bytes whatever the name: "Fake Phone" takes 10, and 54 zeros follow.
    field.append(DeviceNameSize - field.size(), '\0');
    return field;
}

QByteArray packetHeader(quint64 ptsAndFlags, qsizetype size)
{
    // Twelve bytes: eight for timestamp and flags, four for the payload length, which does not
    // count the header itself.
    QByteArray header;
    appendBigEndian(header, ptsAndFlags);
    appendBigEndian(header, quint32(size));
    return header;
}

// Full lengths, type byte included, as the sum of the fields parseControl reads: a touch is
// 1+1+8+4+4+2+2+2+4+4 = 32. A new type needs a length here and a branch there; -1 means the length
// is unknown.
qsizetype controlMessageSize(int type)
{
    switch (type) {
    case FakeControlMessage::InjectKeycode: return 14;
    case FakeControlMessage::InjectTouch: return 32;
    case FakeControlMessage::InjectScroll: return 21;
    case FakeControlMessage::BackOrScreenOn: return 2;
    default: return -1;
    }
}

// Needs a complete message, since the offsets are read without a length check; readControl waits
// for the full size before it calls. Fields a type does not carry keep their defaults.
FakeControlMessage parseControl(const QByteArray &bytes)
{
    FakeControlMessage message;
    message.bytes = bytes;
    message.type = quint8(bytes.at(0));
    if (message.type == FakeControlMessage::InjectKeycode) {
        message.action = quint8(bytes.at(1));
        message.keycode = bigEndianAt<quint32>(bytes, 2);
        message.repeat = bigEndianAt<quint32>(bytes, 6);
        message.metaState = bigEndianAt<quint32>(bytes, 10);
    } else if (message.type == FakeControlMessage::InjectTouch) {
        message.action = quint8(bytes.at(1));
        message.pointerId = bigEndianAt<quint64>(bytes, 2);
        message.x = bigEndianAt<qint32>(bytes, 10);
        message.y = bigEndianAt<qint32>(bytes, 14);
        message.frameWidth = bigEndianAt<quint16>(bytes, 18);
        message.frameHeight = bigEndianAt<quint16>(bytes, 20);
        message.pressure = bigEndianAt<quint16>(bytes, 22);
        message.actionButton = bigEndianAt<quint32>(bytes, 24);
        message.buttons = bigEndianAt<quint32>(bytes, 28);
    } else if (message.type == FakeControlMessage::InjectScroll) {
        message.x = bigEndianAt<qint32>(bytes, 1);
        message.y = bigEndianAt<qint32>(bytes, 5);
        message.frameWidth = bigEndianAt<quint16>(bytes, 9);
        message.frameHeight = bigEndianAt<quint16>(bytes, 11);
        message.hScroll = bigEndianAt<qint16>(bytes, 13);
        message.vScroll = bigEndianAt<qint16>(bytes, 15);
        message.buttons = bigEndianAt<quint32>(bytes, 17);
    } else {
        // Only BackOrScreenOn gets here, because readControl stops at types without a length.
        message.action = quint8(bytes.at(1));
    }
    return message;
}

// "scrcpy", or with a connection id "scrcpy_" and the id as eight hex digits,
// as the server names its socket; empty for an id that is not hexadecimal.
QString socketNameFor(const QString &scid)
{
    if (scid.isNull())
        return QStringLiteral("scrcpy");
    // At most eight digits fit in 32 bits, so toUInt cannot overflow.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{1,8}$"));
    if (!hex.match(scid).hasMatch())
        return QString();
    // The mask clears the top bit, and the number is padded to eight lower-case digits: "1A2B"
    // gives "scrcpy_00001a2b" and "ffffffff" gives "scrcpy_7fffffff".
    return QStringLiteral("scrcpy_%1").arg(scid.toUInt(nullptr, 16) & 0x7fffffff, 8, 16,
                                           QLatin1Char('0'));
}

} // namespace

// Words are taken by position: 0 holds the class path, 4 the version, and options start at 5. The
// first bad option stops the parse with refusal set and socketName still empty. The constructor
// does not look at refusal, so it has to be checked before a session is made.
FakeServerStart FakeMirrorSession::parseStart(const QStringList &words)
{
    FakeServerStart start;
    start.classPath = words.value(0).mid(int(qstrlen("CLASSPATH=")));
    start.version = words.value(4);
    for (const QString &word : words.mid(5)) {
        // Only the first equals sign splits, so "video_codec_options=a=1" has the value "a=1". A
        // word without one, or starting with one, is malformed.
        const qsizetype equals = word.indexOf(u'=');
        const QString key = word.left(equals);
        if (equals <= 0) {
            start.refusal = QStringLiteral("Invalid server option: ") + word;
        } else if (!KnownOptions.contains(key)) {
            start.refusal = QStringLiteral("Unknown server option: ") + key;
        } else {
            start.options.append({key, word.mid(equals + 1)});
            continue;
        }
        return start;
    }
    start.socketName = socketNameFor(start.option(QStringLiteral("scid")));
    if (start.socketName.isEmpty())
        start.refusal = QStringLiteral("Invalid scid: ") + start.option(QStringLiteral("scid"));
    return start;
}

FakeMirrorSession::FakeMirrorSession(FakeAdbStream *shell, const FakeServerStart &start,
                                     FakeDeviceCore *core)
    : QObject(core), m_core(core), m_start(start),
      m_forward(start.option(QStringLiteral("tunnel_forward")) == QLatin1String("true")),
      m_shell(shell)
{
    connect(shell, &FakeAdbStream::closed, this, &FakeMirrorSession::end);
    shell->write("[server] INFO: Device: " + core->settings().model.toUtf8() + "\n");
    // In a forward tunnel the host does the connecting, so the session now waits for attach.
    if (m_forward)
        return;
    const QString deviceSpec = QStringLiteral("localabstract:") + start.socketName;
    const QString hostSpec = core->reverseTunnels().hostSpec(deviceSpec);
    if (hostSpec.isEmpty())
        fail("no reverse tunnel for " + deviceSpec.toUtf8());
    else
        openReverseSockets(hostSpec);
}

QString FakeMirrorSession::socketName() const
{
    return m_start.socketName;
}

// The first stream taken becomes video and the second control. A further one is refused while
// control exists, as is any stream in reverse mode or after the end.
bool FakeMirrorSession::attach(FakeAdbStream *stream)
{
    if (!m_forward || m_ended || m_control)
        return false;
    if (!m_video) {
        setVideo(stream);
        // Tells the client its connection reached the server, not only adb's listener.
        stream->write(QByteArray(1, '\0'));
    } else {
        setControl(stream);
    }
    return true;
}

void FakeMirrorSession::closeVideo()
{
    if (!m_video)
        return;
    // Set before close, because the handler in setVideo reads it to tell this from a close by the
    // host; without it the whole session would end.
    m_videoClosedByDevice = true;
    m_video->close();
}

void FakeMirrorSession::openReverseSockets(const QString &hostSpec)
{
    FakeAdbConnection *connection = m_shell->connection();
    setVideo(connection->openStream(hostSpec));
    // Control is opened only once video has been accepted, so that video arrives first at the host
    // port they share. This relies on opened being emitted after openStream has returned.
    connect(m_video, &FakeAdbStream::opened, this, [this, connection, hostSpec] {
        setControl(connection->openStream(hostSpec));
    });
}

void FakeMirrorSession::setVideo(FakeAdbStream *stream)
{
    m_video = stream;
    connect(stream, &FakeAdbStream::closed, this, [this] {
        if (!m_videoClosedByDevice)
            streamClosed();
    });
}

void FakeMirrorSession::setControl(FakeAdbStream *stream)
{
    m_control = stream;
    connect(stream, &FakeAdbStream::received, this, &FakeMirrorSession::readControl);
    connect(stream, &FakeAdbStream::closed, this, &FakeMirrorSession::streamClosed);
    // The video hangs on control opening, so the host gets none before it has both sockets.
    // m_started is set first, since from here on a closed socket is a normal end and no longer a
    // failure.
    connect(stream, &FakeAdbStream::opened, this, [this] {
        m_started = true;
        sendVideo();
        emit started();
    });
}

void FakeMirrorSession::streamClosed()
{
    if (m_started)
        end();
    else
        fail("the client closed or refused a socket before both were connected");
}

void FakeMirrorSession::sendVideo()
{
    const ColourBandStream &video = m_core->video();
    QByteArray bytes = deviceNameField(m_core->settings().model);
    appendBigEndian(bytes, CodecH264);
    appendBigEndian(bytes, quint32(video.size().width()));
    appendBigEndian(bytes, quint32(video.size().height()));
    // The config packet comes before all frames, with its flag set and its timestamp bits zero.
    bytes += packetHeader(ConfigFlag, video.config().size()) + video.config();
    for (const ColourBandStream::Frame &frame : video.frames()) {
        // The flag shares one integer with the timestamp: a key frame at 0 µs is sent as
        // 0x4000000000000000.
        const quint64 flags = frame.keyFrame ? KeyFrameFlag : 0;
        bytes += packetHeader(quint64(frame.ptsUs) | flags, frame.data.size()) + frame.data;
    }
    m_video->write(bytes);
    // Written at once: the first time nothing is left is when the host has it all.
    connect(m_video, &FakeAdbStream::drained, this, &FakeMirrorSession::videoSent,
            Qt::SingleShotConnection);
}

void FakeMirrorSession::readControl(const QByteArray &bytes)
{
    m_controlBuffer.append(bytes);
    while (!m_controlBuffer.isEmpty()) {
        // One read may hold part of a message or several: given a 14-byte key message and 10 bytes
        // of a touch, the first is recorded and the 10 bytes wait for the other 22.
        const qsizetype size = controlMessageSize(quint8(m_controlBuffer.at(0)));
        if (size < 0) {
            qWarning("[FakeAdbDevice] unknown control message type %d; server ends",
                     int(quint8(m_controlBuffer.at(0))));
            // Without a length the start of the next message cannot be found, so the rest of the
            // stream is unusable.
            end();
            return;
        }
        if (m_controlBuffer.size() < size)
            return;
        m_core->addControlMessage(parseControl(m_controlBuffer.left(size)));
        m_controlBuffer.remove(0, size);
    }
}

void FakeMirrorSession::end()
{
    if (m_ended)
        return;
    // Set before the streams are closed, because their closed signals lead back here.
    m_ended = true;
    for (FakeAdbStream *stream : {m_video.data(), m_control.data(), m_shell.data()}) {
        if (stream)
            stream->close();
    }
    emit ended();
    // Deferred, since end can run inside a signal of one of these streams, with this object still
    // on the call stack.
    deleteLater();
}

void FakeMirrorSession::fail(const QByteArray &reason)
{
    // The reason must go out before end closes the shell. The pointer is null once that stream has
    // been deleted.
    if (m_shell)
        m_shell->write("ERROR: " + reason + "\n");
    end();
}
