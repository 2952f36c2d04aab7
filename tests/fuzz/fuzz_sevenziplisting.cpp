// The technical listing that 7-Zip prints for an archive, as its standard
// output is cut into lines.
#include "fuzzinput.h"

#include "sevenzip/sevenziplisting.h"
#include "sevenzip/sevenzipprocess.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = SevenZipProcess::splitLines(FuzzInput::bytes(data, size));
    const QList<SevenZipListing::Entry> entries = SevenZipListing::parse(lines);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).index != static_cast<quint32>(i))
            std::abort();
    }
    return 0;
}
