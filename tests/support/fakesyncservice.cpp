/*
 * Parses the byte stream of one sync connection and answers it from the core's files. Arriving
 * bytes collect in one buffer, and consume hands its front to the request parser or, while a SEND
 * is open, to the chunk parser. DATA messages grow the file, then DONE passes it to the core,
 * answers OKAY and returns to request mode. A failure is final: it answers FAIL, closes the
 * stream, and later bytes are ignored.
 */
#include "fakesyncservice.h"

#include "fakeadbstream.h"
#include "fakedevicecore.h"

#include <QtEndian>

namespace {

// A four-byte id and a little-endian 32-bit word; neither parser looks at a message before both
// are there.
constexpr int HeaderSize = 8;
constexpr quint32 MaximumPath = 1024;
constexpr quint32 MaximumChunk = 64 * 1024;
constexpr qsizetype MaximumFile = 64 * 1024 * 1024;
constexpr quint32 DirectoryMode = 040771;

// Folders every Android device has, for the STAT "adb push" makes first.
const QStringList Folders{"/", "/data", "/data/local", "/data/local/tmp", "/sdcard"};

quint32 wordAt(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The words follow the id as four little-endian bytes each, the text unterminated: OKAY with one
// word is 8 bytes, STAT with three is 16.
QByteArray message(const char id[4], const QList<quint32> &words, const QByteArray &text = {})
{
    QByteArray bytes(id, 4);
    for (const quint32 word : words) {
        char little[4];
        qToLittleEndian(word, little);
        bytes.append(little, 4);
    }
    return bytes + text;
}

} // namespace

FakeSyncService::FakeSyncService(FakeAdbStream *stream, FakeDeviceCore *core)
    : QObject(stream), m_stream(stream), m_core(core)
{
    connect(stream, &FakeAdbStream::received, this, &FakeSyncService::consume);
}

void FakeSyncService::consume(const QByteArray &bytes)
{
    if (m_failed)
        return;
    m_buffer.append(bytes);
    // One delivery may hold several messages or part of one. The mode is asked anew each round,
    // since a SEND and its first DATA can arrive together.
    while (!m_failed && (m_receivingFile ? takeFileChunk() : takeRequest())) {
    }
}

bool FakeSyncService::takeRequest()
{
    if (m_buffer.size() < HeaderSize)
        return false;
    const QByteArray id = m_buffer.left(4);
    const quint32 length = wordAt(m_buffer, 4);
    if (id == "QUIT") {
        m_buffer.clear();
        m_stream->close();
        return false;
    }
    // Checked before waiting for the body, so that an oversized length fails at once instead of
    // letting the buffer grow towards it.
    if ((id != "STAT" && id != "SEND") || length > MaximumPath) {
        fail("unsupported sync request " + id.toHex());
        return false;
    }
    // A STAT for "/sdcard" needs 8 + 7 = 15 bytes. Until then the buffer stays as it is, and the
    // header is read again with the next delivery.
    if (m_buffer.size() < HeaderSize + qsizetype(length))
        return false;
    const QString argument = QString::fromUtf8(m_buffer.mid(HeaderSize, length));
    m_buffer.remove(0, HeaderSize + length);
    if (id == "STAT")
        answerStat(argument);
    else
        startFile(argument);
    return true;
}

bool FakeSyncService::takeFileChunk()
{
    if (m_buffer.size() < HeaderSize)
        return false;
    const QByteArray id = m_buffer.left(4);
    const quint32 length = wordAt(m_buffer, 4);
    // The word after DONE is the file's modification time, not a length, so DONE is taken before
    // the chunk bound could reject it.
    if (id == "DONE") {
        m_buffer.remove(0, HeaderSize);
        m_receivingFile = false;
        m_core->addPushedFile(m_file);
        m_stream->write(message("OKAY", {0}));
        return true;
    }
    if (id != "DATA" || length > MaximumChunk) {
        fail("bad file chunk " + id.toHex());
        return false;
    }
    if (m_buffer.size() < HeaderSize + qsizetype(length))
        return false;
    // Tested before appending, so the file held never passes the limit; exactly 64 MiB is still
    // accepted.
    if (m_file.bytes.size() + length > MaximumFile) {
        fail("file too large");
        return false;
    }
    m_file.bytes.append(m_buffer.constData() + HeaderSize, length);
    m_buffer.remove(0, HeaderSize + length);
    return true;
}

void FakeSyncService::answerStat(const QString &path)
{
    // Trailing slashes go for the folder lookup only: "/sdcard/" matches "/sdcard", and a lone "/"
    // stays. The core is asked for the path as given.
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (Folders.contains(folder)) {
        m_stream->write(message("STAT", {DirectoryMode, 4096, 0}));
        return;
    }
    const std::optional<FakePushedFile> file = m_core->pushedFile(path);
    // Mode 0: no such file.
    m_stream->write(file ? message("STAT", {file->mode, quint32(file->bytes.size()), 0})
                         : message("STAT", {0, 0, 0}));
}

void FakeSyncService::startFile(const QString &pathAndMode)
{
    // The last comma separates the mode, so a path may hold commas: "/sdcard/a,b,33188" gives
    // "/sdcard/a,b" and 33188. Without a comma the whole text would be parsed as the mode, hence
    // the test of both values.
    const qsizetype comma = pathAndMode.lastIndexOf(u',');
    bool ok = false;
    const quint32 mode = pathAndMode.mid(comma + 1).toUInt(&ok);
    if (comma <= 0 || !ok) {
        fail("no mode in SEND");
        return;
    }
    m_file = FakePushedFile{pathAndMode.left(comma), mode, {}};
    m_receivingFile = true;
}

void FakeSyncService::fail(const QByteArray &text)
{
    m_failed = true;
    m_buffer.clear();
    m_stream->write(message("FAIL", {quint32(text.size())}, text));
    m_stream->close();
}
