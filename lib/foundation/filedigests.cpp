#include "foundation/filedigests.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Blocks the reader may be ahead of the slowest digest.
constexpr int RingSlots = 8;

struct MdFree
{
    void operator()(EVP_MD *md) const { EVP_MD_free(md); }
};

struct MdContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

// One running digest; error is written only by the thread that feeds it.
struct Digest
{
    FileDigests::Algorithm algorithm;
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context;
    QString error;
};

// Block n of the file lives in slot n % RingSlots. The reader refills a slot only
// when every digest has released it; all counters are guarded by the mutex.
struct Block
{
    // Left uninitialised: a small file then touches only the pages it fills, not the
    // whole ring.
    std::unique_ptr<char[]> data{new char[FileDigests::BlockSize]};
    qint64 size = 0;
    int readers = 0;
};

struct Ring
{
    explicit Ring(int digestCount) : digestCount(digestCount) {}

    const int digestCount;
    std::vector<Block> blocks = std::vector<Block>(RingSlots);
    std::mutex mutex;
    std::condition_variable filled;
    std::condition_variable freed;
    qint64 published = 0;
    bool ended = false;
    bool cancelled = false;
};

const char *openSslName(FileDigests::Algorithm algorithm)
{
    switch (algorithm) {
    case FileDigests::Md5:
        return "MD5";
    case FileDigests::Sha2_256:
        return "SHA2-256";
    default:
        return "SHA3-256";
    }
}

// The OpenSSL error queue is per thread: call this on the thread that failed.
QString openSslError(const char *step, FileDigests::Algorithm algorithm)
{
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return QStringLiteral("%1 %2 failed: %3")
        .arg(QLatin1String(step), QLatin1String(openSslName(algorithm)), QLatin1String(text));
}

bool startDigests(FileDigests::Algorithms algorithms, std::vector<Digest> *digests,
                  QString *error)
{
    for (const auto algorithm : {FileDigests::Md5, FileDigests::Sha2_256, FileDigests::Sha3_256}) {
        if (!algorithms.testFlag(algorithm))
            continue;
        std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, openSslName(algorithm), nullptr));
        Digest digest{algorithm, std::unique_ptr<EVP_MD_CTX, MdContextFree>(EVP_MD_CTX_new()), {}};
        if (!md || !digest.context
            || EVP_DigestInit_ex2(digest.context.get(), md.get(), nullptr) != 1) {
            *error = openSslError("starting", algorithm);
            return false;
        }
        digests->push_back(std::move(digest));
    }
    return true;
}

bool updateDigest(Digest *digest, const char *data, qint64 size)
{
    if (EVP_DigestUpdate(digest->context.get(), data, size_t(size)) == 1)
        return true;
    digest->error = openSslError("updating", digest->algorithm);
    return false;
}

bool finishDigests(std::vector<Digest> *digests, FileDigests::Result *result)
{
    for (Digest &digest : *digests) {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(digest.context.get(), value, &length) != 1) {
            result->error = openSslError("finishing", digest.algorithm);
            return false;
        }
        const QString hex = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(value), int(length)).toHex());
        if (digest.algorithm == FileDigests::Md5)
            result->md5 = hex;
        else if (digest.algorithm == FileDigests::Sha2_256)
            result->sha2_256 = hex;
        else
            result->sha3_256 = hex;
    }
    return true;
}

void releaseBlock(Ring *ring, Block *block, bool digestOk)
{
    std::lock_guard<std::mutex> lock(ring->mutex);
    if (!digestOk) {
        ring->cancelled = true;
        ring->filled.notify_all();
    }
    if (--block->readers == 0 || !digestOk)
        ring->freed.notify_all();
}

// Runs on a digest thread: feeds the blocks in file order until the reader ends.
void digestBlocks(Ring *ring, Digest *digest)
{
    for (qint64 n = 0;; ++n) {
        Block *block = nullptr;
        {
            std::unique_lock<std::mutex> lock(ring->mutex);
            ring->filled.wait(lock, [&] {
                return ring->published > n || ring->ended || ring->cancelled;
            });
            if (ring->cancelled || ring->published <= n)
                return;
            block = &ring->blocks[size_t(n % RingSlots)];
        }
        const bool ok = updateDigest(digest, block->data.get(), block->size);
        releaseBlock(ring, block, ok);
        if (!ok)
            return;
    }
}

bool waitForFreeBlock(Ring *ring, const Block &block)
{
    std::unique_lock<std::mutex> lock(ring->mutex);
    ring->freed.wait(lock, [&] { return block.readers == 0 || ring->cancelled; });
    return !ring->cancelled;
}

// The caller's watch over the reading: bytes so far and whether it said stop.
struct Reading
{
    const FileDigests::BlockCallback &afterBlock;
    qint64 bytes = 0;
    bool stopped = false;

    bool goOn(qint64 got)
    {
        bytes += got;
        stopped = afterBlock && !afterBlock(bytes);
        return !stopped;
    }
};

// Reads 1 MiB blocks until a read returns nothing or fails, a digest fails or
// the caller stops.
void readBlocks(Ring *ring, QFile *file, Reading *reading)
{
    for (qint64 n = 0;; ++n) {
        Block &block = ring->blocks[size_t(n % RingSlots)];
        if (!waitForFreeBlock(ring, block))
            return;
        const qint64 got = file->read(block.data.get(), FileDigests::BlockSize);
        if (got <= 0)
            return;
        {
            std::lock_guard<std::mutex> lock(ring->mutex);
            block.size = got;
            block.readers = ring->digestCount;
            ++ring->published;
            ring->filled.notify_all();
        }
        if (!reading->goOn(got))
            return;
    }
}

void endRing(Ring *ring, bool cancel)
{
    std::lock_guard<std::mutex> lock(ring->mutex);
    ring->ended = true;
    ring->cancelled = ring->cancelled || cancel;
    ring->filled.notify_all();
}

bool readToTheEnd(QFile *file, QString *error)
{
    if (error->isEmpty() && file->error() != QFileDevice::NoError)
        *error = QStringLiteral("read error: %1").arg(file->errorString());
    if (error->isEmpty() && !file->atEnd())
        *error = QStringLiteral("not at the end of the file after reading");
    return error->isEmpty();
}

// Reads the file on the calling thread while one thread per digest consumes the blocks.
bool runPipeline(QFile *file, std::vector<Digest> *digests, Reading *reading, QString *error)
{
    Ring ring(int(digests->size()));
    std::vector<std::thread> workers;
    try {
        for (Digest &digest : *digests)
            workers.emplace_back(digestBlocks, &ring, &digest);
        readBlocks(&ring, file, reading);
    } catch (const std::exception &e) {
        *error = QStringLiteral("digest pipeline failed: %1").arg(QLatin1String(e.what()));
    }
    endRing(&ring, !error->isEmpty() || reading->stopped);
    for (std::thread &worker : workers)
        worker.join();
    for (const Digest &digest : *digests) {
        if (error->isEmpty() && !digest.error.isEmpty())
            *error = digest.error;
    }
    return readToTheEnd(file, error);
}

// A file of one block is hashed on the calling thread: a thread per digest would cost
// more than the hashing. It is still read until a read returns nothing.
bool runInline(QFile *file, std::vector<Digest> *digests, Reading *reading, QString *error)
{
    const std::unique_ptr<char[]> block(new char[FileDigests::BlockSize]);
    for (qint64 got; (got = file->read(block.get(), FileDigests::BlockSize)) > 0;) {
        for (Digest &digest : *digests) {
            if (!updateDigest(&digest, block.get(), got)) {
                *error = digest.error;
                return false;
            }
        }
        if (!reading->goOn(got))
            return false;
    }
    return readToTheEnd(file, error);
}

bool runDigests(QFile *file, std::vector<Digest> *digests, Reading *reading, QString *error)
{
    if (file->size() <= FileDigests::BlockSize)
        return runInline(file, digests, reading, error);
    return runPipeline(file, digests, reading, error) && !reading->stopped;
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
        std::vector<Digest> digests;
        if (openFile(path, &file, &result.error)
            && startDigests(algorithms, &digests, &result.error)
            && runDigests(&file, &digests, &reading, &result.error)
            && finishDigests(&digests, &result)) {
            result.ok = true;
            return result;
        }
    } catch (const std::exception &e) {
        result.error = QLatin1String(e.what());
    }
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
        std::vector<Digest> digests;
        bool ok = startDigests(algorithms, &digests, &result.error);
        for (Digest &digest : digests) {
            ok = ok && updateDigest(&digest, bytes.constData(), bytes.size());
            if (result.error.isEmpty())
                result.error = digest.error;
        }
        if (ok && finishDigests(&digests, &result)) {
            result.ok = true;
            return result;
        }
    } catch (const std::exception &e) {
        result.error = QLatin1String(e.what());
    }
    const QString subject = QStringLiteral("%1 bytes").arg(bytes.size());
    return failed("FileDigests::ofBytes", subject, result.error);
}
