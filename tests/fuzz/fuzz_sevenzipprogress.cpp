// The percent indicator 7-Zip redraws on its output, in chunks cut at NUL
// bytes. Reports must rise, stay within 0..100 and not depend on where the
// stream was cut.
#include "fuzzinput.h"

#include "sevenzip/sevenzipprogress.h"

#include <cstdlib>

namespace {

QList<quint64> reportsOf(const QList<QByteArray> &chunks)
{
    QList<quint64> reports;
    SevenZipProgress progress([&reports](quint64 percent) {
        if (percent > 100 || (!reports.isEmpty() && percent <= reports.constLast()))
            std::abort();
        reports.append(percent);
        return true;
    });
    for (const QByteArray &chunk : chunks)
        progress.feed(chunk);
    progress.finish();
    return reports;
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
    if (reportsOf(chunks) != reportsOf({chunks.join()}))
        std::abort();
    return 0;
}
