// What 7-Zip writes when a run fails: its standard output, a NUL byte, then
// its standard error. Every code found must have a message, and every failed
// file an absolute path.
#include "fuzzinput.h"

#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenzipprocess.h"

#include <QDir>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzInput::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    SevenZipProcess::Result result;
    result.started = true;
    result.exitCode = static_cast<int>(size % 3);
    result.output = SevenZipProcess::splitLines(input.left(split < 0 ? input.size() : split));
    if (split >= 0)
        result.errors = SevenZipProcess::splitLines(input.mid(split + 1));
    const SevenZipError error = SevenZipError::fromResult(result, QStringLiteral("/work"));
    if (!error.code || error.code.message().empty())
        std::abort();
    SevenZipError::isSourceReadError(error.code);
    for (const SevenZipError::FailedFile &failed : error.failedFiles) {
        if (!QDir::isAbsolutePath(failed.path) || failed.code.message().empty())
            std::abort();
        SevenZipError::isSourceReadError(failed.code);
    }
    for (const QString &line : result.errors)
        SevenZipError::codeForMessage(line);
    return 0;
}
