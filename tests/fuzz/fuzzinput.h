#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

// What the harnesses share: quiet logging (the parsers log every refusal,
// which would slow fuzzing to a crawl) and the cutting of one input into parts.
class FuzzInput
{
public:
    static void silenceLogs();
    static QByteArray bytes(const uint8_t *data, size_t size);
    // The input cut at every NUL byte; NUL ends no text these parsers read.
    static QList<QByteArray> parts(const uint8_t *data, size_t size);
};

// The harness entry points, as libFuzzer and the seed replay call them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
