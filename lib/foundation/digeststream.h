#pragma once

#include "norvalib_global.h"
#include "foundation/filedigests.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// The digests of bytes handed over block by block as they are produced (read from
// a file, written to one), so that nothing has to be read again to hash it. The
// producer fills the buffer that nextBlock() gives and hands it over with publish().
// Threaded, each requested digest runs on its own thread over the same blocks and
// the producer may run a few blocks ahead of the slowest; inline, publish() hashes
// on the producer's thread, which costs less for a single block. One producer.
class NORVALIB_EXPORT DigestStream
{
public:
    enum class Mode { Threaded, Inline };

    explicit DigestStream(FileDigests::Algorithms algorithms = FileDigests::AllAlgorithms,
                          Mode mode = Mode::Threaded);
    ~DigestStream();
    Q_DISABLE_COPY_MOVE(DigestStream)

    // A buffer of FileDigests::BlockSize bytes, free once every digest has taken
    // what it held before; null once a digest has failed.
    char *nextBlock();
    // Hands the first size bytes of the last buffer from nextBlock() to the digests.
    void publish(qint64 size);
    // Bytes published so far.
    qint64 bytes() const;

    // Waits until the digests have taken every block and gives them; ok false
    // with the reason when one failed or abandon() was called. Once only.
    FileDigests::Result finish();
    // Stops the digests without a result: the producer gave up.
    void abandon();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
