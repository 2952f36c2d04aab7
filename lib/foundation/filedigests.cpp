/*
 * Digests a file or a byte array by passing it block by block through a DigestStream. For a file,
 * ofFile() opens it, runDigests() picks the mode and readBlocks() feeds the stream, while Reading
 * asks the caller's callback after each block whether to go on. The result counts only if the
 * digests succeed and the file was read to its end. Failures and exceptions are logged and
 * returned as a result with an error.
 */
#include "foundation/filedigests.h"

#include "foundation/digeststream.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <exception>

namespace {

// The caller's watch over the reading: bytes so far and whether it said stop.
struct Reading
{
    // Only a reference, so the caller's callback must outlive the reading.
    const FileDigests::BlockCallback &afterBlock;
    qint64 bytes = 0;
    bool stopped = false;

    bool goOn(qint64 got)
    {
        bytes += got;
        // An empty callback means go on.
        stopped = afterBlock && !afterBlock(bytes);
        return !stopped;
    }
};

// Reads blocks straight into the stream's buffers until a read returns nothing or
// fails, a digest fails or the caller stops.
void readBlocks(DigestStream *stream, QFile *file, Reading *reading)
{
    // A null buffer means that a digest failed; the reason comes later from finish().
    for (char *block; (block = stream->nextBlock()) != nullptr;) {
        const qint64 got = file->read(block, FileDigests::BlockSize);
        if (got <= 0)
            return;
        stream->publish(got);
        if (!reading->goOn(got))
            return;
    }
}

bool readToTheEnd(QFile *file, QString *error)
{
    if (error->isEmpty() && file->error() != QFileDevice::NoError)
        *error = QStringLiteral("read error: %1").arg(file->errorString());
    if (error->isEmpty() && !file->atEnd())
        *error = QStringLiteral("not at the end of the file after reading");
    return error->isEmpty();
}

// A file of one block is hashed on the calling thread: a thread per digest would cost
// more than the hashing. It is still read until a read returns nothing.
bool runDigests(QFile *file, FileDigests::Algorithms algorithms, Reading *reading,
                FileDigests::Result *result)
{
    // 1048576 bytes are still hashed inline, 1048577 start the threads. The size only picks the
    // mode: a file that grows meanwhile is read on in either one.
    const auto mode = file->size() <= FileDigests::BlockSize ? DigestStream::Mode::Inline
                                                             : DigestStream::Mode::Threaded;
    DigestStream stream(algorithms, mode);
    readBlocks(&stream, file, reading);
    if (reading->stopped) {
        stream.abandon();
        return false;
    }
    *result = stream.finish();
    // A read error leaves ok as finish() set it, so the caller must go by the returned value. A
    // digest's error is kept, as readToTheEnd() writes only into an empty one.
    return readToTheEnd(file, &result->error) && result->ok;
}

bool openFile(const QString &path, QFile *file, QString *error)
{
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("is a folder");
        return false;
    }
    // Unbuffered: blocks go straight from the kernel into the ring.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot open: %1").arg(file->errorString());
        return false;
    }
    return true;
}

// Starts from a fresh result, so no digest taken before the failure gets out.
FileDigests::Result failed(const char *operation, const QString &subject, const QString &error)
{
    qWarning().noquote() << operation << subject << error;
    FileDigests::Result result;
    result.error = error;
    return result;
}

} // namespace

FileDigests::Result FileDigests::ofFile(const QString &path, Algorithms algorithms)
{
    return ofFile(path, algorithms, {});
}

FileDigests::Result FileDigests::ofFile(const QString &path, Algorithms algorithms,
                                        const BlockCallback &afterBlock)
{
    Result result;
    Reading reading{afterBlock};
    try {
        QFile file(path);
        if (openFile(path, &file, &result.error)
            && runDigests(&file, algorithms, &reading, &result))
            return result;
    } catch (const std::exception &e) {
        result.error = QLatin1String(e.what());
    }
    // A stop the caller asked for is no failure: nothing is logged and error stays empty.
    if (reading.stopped) {
        Result stopped;
        stopped.stopped = true;
        return stopped;
    }
    return failed("FileDigests::ofFile", path, result.error);
}

FileDigests::Result FileDigests::ofBytes(const QByteArray &bytes, Algorithms algorithms)
{
    Result result;
    try {
        DigestStream stream(algorithms, DigestStream::Mode::Inline);
        // 2.5 MiB go over as blocks of 1048576, 1048576 and 524288 bytes. Empty input skips the
        // loop, and finish() then gives the digests of zero bytes.
        for (qint64 at = 0; at < bytes.size(); at += BlockSize) {
            char *block = stream.nextBlock();
            if (!block)
                break;
            const qint64 size = qMin(BlockSize, bytes.size() - at);
            memcpy(block, bytes.constData() + at, size_t(size));
            stream.publish(size);
        }
        result = stream.finish();
        if (result.ok)
            return result;
    } catch (const std::exception &e) {
        result.error = QLatin1String(e.what());
    }
    const QString subject = QStringLiteral("%1 bytes").arg(bytes.size());
    return failed("FileDigests::ofBytes", subject, result.error);
}
