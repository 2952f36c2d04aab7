// One of exiftool's output streams in its stay-open mode, in chunks cut at
// NUL bytes. Where the stream was cut must not change the answer.
#include "fuzzinput.h"

#include "exiftool/exiftoolchannel.h"

#include <cstdlib>

namespace {

bool sameAnswer(const ExifToolChannel &a, const ExifToolChannel &b)
{
    return a.isReady() == b.isReady() && a.awaitedId() == b.awaitedId()
           && a.output() == b.output();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> chunks = FuzzInput::parts(data, size);
    ExifToolChannel pieces;
    for (const QByteArray &chunk : chunks)
        pieces.feed(chunk);
    ExifToolChannel whole;
    whole.feed(chunks.join());
    if (!sameAnswer(pieces, whole))
        std::abort();
    // A reset channel reads the next answer as a fresh one.
    whole.reset();
    ExifToolChannel fresh;
    whole.feed(chunks.join());
    fresh.feed(chunks.join());
    if (!sameAnswer(whole, fresh))
        std::abort();
    return 0;
}
