/*
 * Hashes a stream of blocks through a ring of buffers shared by one producer and a thread per
 * digest. The producer calls nextBlock(), fills the buffer and calls publish(); each worker runs
 * digestBlocks() over the same blocks and releases them, which lets the producer refill a slot.
 * One mutex guards the counts and flags, with one condition for filled blocks and one for freed
 * ones. finish() or abandon() goes through end(), which joins the workers before a result is
 * built.
 */
#include "foundation/digeststream.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Blocks the producer may be ahead of the slowest digest.
constexpr int RingSlots = 8;

struct MdFree
{
    void operator()(EVP_MD *md) const { EVP_MD_free(md); }
};

struct MdContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

// One running digest (the CRC without an OpenSSL context); error is written
// only by the thread that feeds it.
struct Digest
{
    FileDigests::Algorithm algorithm;
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context;
    QString error;
    // zlib gives the starting CRC when it is passed a null buffer.
    quint32 crc = quint32(crc32_z(0, nullptr, 0));
};

// Block n lives in slot n % RingSlots; the producer refills a slot only when every
// digest has released it. size and readers are guarded by the state's mutex.
struct Block
{
    // Left uninitialised: a small input then touches only the pages it fills.
    std::unique_ptr<char[]> data{new char[FileDigests::BlockSize]};
    qint64 size = 0;
    int readers = 0;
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

// Fills the list completely before a worker starts, because the workers keep pointers into it. On
// failure the reason is in error and the caller starts no thread.
bool startDigests(FileDigests::Algorithms algorithms, std::vector<Digest> *digests, QString *error)
{
    if (algorithms.testFlag(FileDigests::Crc32))
        digests->push_back(Digest{FileDigests::Crc32, nullptr, {}});
    for (const auto algorithm : {FileDigests::Md5, FileDigests::Sha2_256, FileDigests::Sha3_256}) {
        if (!algorithms.testFlag(algorithm))
            continue;
        // Freed at the end of each round: the context holds its own reference to the algorithm
        // once it is initialised.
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
    if (!digest->context) {
        digest->crc = quint32(
            crc32_z(digest->crc, reinterpret_cast<const Bytef *>(data), size_t(size)));
        return true;
    }
    if (EVP_DigestUpdate(digest->context.get(), data, size_t(size)) == 1)
        return true;
    digest->error = openSslError("updating", digest->algorithm);
    return false;
}

bool finishDigests(std::vector<Digest> *digests, FileDigests::Result *result)
{
    for (Digest &digest : *digests) {
        // No context marks the CRC, whose running value is already the final one.
        if (!digest.context) {
            result->crc32 = digest.crc;
            continue;
        }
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

} // namespace

struct DigestStream::State
{
    Mode mode = Mode::Threaded;
    std::vector<Digest> digests;
    QString error; // set by the producer's thread only
    std::vector<Block> blocks;
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable filled;
    std::condition_variable freed;
    qint64 published = 0; // blocks, guarded by the mutex
    qint64 bytes = 0;     // the producer's count
    bool ended = false;
    bool cancelled = false;
    bool finished = false;

    void digestBlocks(Digest *digest);
    void releaseBlock(Block *block, bool digestOk);
    void end(bool cancel);
};

// Runs on a digest thread: feeds the blocks in order until the producer ends.
void DigestStream::State::digestBlocks(Digest *digest)
{
    // n is this worker's own position, so a fast digest can be several blocks ahead of a slow one.
    for (qint64 n = 0;; ++n) {
        Block *block = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            filled.wait(lock, [&] { return published > n || ended || cancelled; });
            // A normal end still drains the ring: with 5 blocks published and ended set, a worker
            // at n = 3 takes blocks 3 and 4 and returns at n = 5. A cancel returns at once and
            // drops what is left.
            if (cancelled || published <= n)
                return;
            block = &blocks[size_t(n % RingSlots)];
        }
        // Hashed outside the lock so that the digests run side by side. The block cannot be
        // refilled meanwhile, as this worker is still counted in its readers.
        const bool ok = updateDigest(digest, block->data.get(), block->size);
        releaseBlock(block, ok);
        if (!ok)
            return;
    }
}

void DigestStream::State::releaseBlock(Block *block, bool digestOk)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The failed digest will release no further blocks, so a producer waiting for a slot would
    // wait for ever. Cancelling wakes it and stops the other workers too.
    if (!digestOk) {
        cancelled = true;
        filled.notify_all();
    }
    if (--block->readers == 0 || !digestOk)
        freed.notify_all();
}

void DigestStream::State::end(bool cancel)
{
    {
        // The flags change under the mutex, so a worker cannot miss the wake-up between its test
        // and its wait. The lock is given up before the joins, since the workers need it to leave.
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        cancelled = cancelled || cancel;
        filled.notify_all();
        freed.notify_all();
    }
    for (std::thread &worker : workers)
        worker.join();
    workers.clear();
    finished = true;
}

DigestStream::DigestStream(FileDigests::Algorithms algorithms, Mode mode)
    : m_state(std::make_unique<State>())
{
    State &state = *m_state;
    state.mode = mode;
    try {
        // After a failed start there are no blocks, so nextBlock() gives null, publish() does
        // nothing and finish() reports the error.
        if (!startDigests(algorithms, &state.digests, &state.error))
            return;
        state.blocks = std::vector<Block>(mode == Mode::Inline ? 1 : RingSlots);
        if (mode == Mode::Threaded) {
            // Started last: the thread uses the ring and its digest at once, and neither vector
            // may be resized from here on.
            for (Digest &digest : state.digests)
                state.workers.emplace_back(&State::digestBlocks, &state, &digest);
        }
    } catch (const std::exception &e) {
        state.error = QStringLiteral("digest pipeline failed: %1").arg(QLatin1String(e.what()));
        // Some threads may already run when starting another one throws. They must be joined, as
        // destroying a joinable std::thread ends the program.
        state.end(true);
    }
}

DigestStream::~DigestStream()
{
    if (!m_state->finished)
        m_state->end(true);
}

char *DigestStream::nextBlock()
{
    State &state = *m_state;
    if (!state.error.isEmpty() || state.finished || state.blocks.empty())
        return nullptr;
    if (state.mode == Mode::Inline)
        return state.blocks.front().data.get();
    std::unique_lock<std::mutex> lock(state.mutex);
    // The slot is reused in turn: after 8 published blocks the next is slot 0, and the producer
    // waits here until every digest has released block 0.
    Block &block = state.blocks[size_t(state.published % RingSlots)];
    state.freed.wait(lock, [&] { return block.readers == 0 || state.cancelled; });
    return state.cancelled ? nullptr : block.data.get();
}

void DigestStream::publish(qint64 size)
{
    State &state = *m_state;
    if (size <= 0 || state.blocks.empty() || state.finished)
        return;
    state.bytes += size;
    if (state.mode == Mode::Inline) {
        for (Digest &digest : state.digests) {
            if (state.error.isEmpty()
                && !updateDigest(&digest, state.blocks.front().data.get(), size))
                state.error = digest.error;
        }
        return;
    }
    // Size and readers are set before the count goes up, all under the lock, so a worker that sees
    // the block also sees its size. With no digests asked for, readers is 0 and the slot is free
    // again at once.
    std::lock_guard<std::mutex> lock(state.mutex);
    Block &block = state.blocks[size_t(state.published % RingSlots)];
    block.size = size;
    block.readers = int(state.digests.size());
    ++state.published;
    state.filled.notify_all();
}

qint64 DigestStream::bytes() const
{
    return m_state->bytes;
}

FileDigests::Result DigestStream::finish()
{
    State &state = *m_state;
    FileDigests::Result result;
    if (state.finished) {
        result.error = QStringLiteral("the digests were already finished or abandoned");
        return result;
    }
    // The joins make the digests safe to read below without the lock.
    state.end(false);
    result.error = state.error;
    // The producer's own error comes first, then that of the first failed digest in the list.
    for (const Digest &digest : state.digests) {
        if (result.error.isEmpty() && !digest.error.isEmpty())
            result.error = digest.error;
    }
    // A failure while finishing may leave some digests filled in, so the other branch builds a new
    // result that keeps only the error.
    if (result.error.isEmpty() && finishDigests(&state.digests, &result))
        result.ok = true;
    else
        result = FileDigests::Result{false, result.error, {}, {}, {}, 0, false};
    return result;
}

void DigestStream::abandon()
{
    if (!m_state->finished)
        m_state->end(true);
}
