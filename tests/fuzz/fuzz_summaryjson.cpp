// The bounded reader of "-summary.json" files found in archives. The same
// document read through a device that hands out a few bytes at a time must
// give the same object as read from one buffer: chunk edges change nothing.
// The input is also wrapped past the reader's limits (nesting, key size),
// which must fail the whole read whatever the input holds.
#include "fuzzinput.h"

#include "report/summaryjsonreader.h"

#include <QBuffer>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace {

// A device that returns at most a few bytes per read (1 to 256, set by the
// input's first byte), as a slow pipe would.
class TrickleDevice : public QIODevice
{
public:
    TrickleDevice(const QByteArray &bytes, qint64 step) : m_bytes(bytes), m_step(step)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min({maxSize, m_step, m_bytes.size() - m_position});
        std::copy_n(m_bytes.constData() + m_position, count, data);
        m_position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    const qint64 m_step;
    qint64 m_position = 0;
};

const QList<QStringList> Paths{
    {QStringLiteral("File Information")},
    {QStringLiteral("Web Information")},
    {QStringLiteral("YT-DLP Information"), QStringLiteral("Metadata")},
};

QJsonObject readAt(QByteArray document, const QStringList &path)
{
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    return SummaryJsonReader(&buffer).readObjectAt(path);
}

const QByteArray Target = "\"File information\": {\"v\": 1}";

// The input as a skipped member value inside levels arrays: nothing is found
// when the arrays alone nest deeper than the limit.
void checkNesting(const QByteArray &input, int levels)
{
    const QByteArray document = "{\"n\": " + QByteArray(levels, '[') + input
                                + QByteArray(levels, ']') + ", " + Target + "}";
    const QJsonObject found = readAt(document, {QStringLiteral("File information")});
    // The outermost bracket is the member's value, at depth 0.
    if (levels - 1 > SummaryJsonReader::MaxDepth && !found.isEmpty())
        std::abort();
}

// A key of the size the input picks before the target: a key longer than the
// limit, quotes included, fails the read.
void checkKey(const QByteArray &input)
{
    const int spread = input.size() < 2 ? 0 : (uchar(input.at(0)) << 8 | uchar(input.at(1))) % 64;
    const int size = SummaryJsonReader::MaxNameBytes - 32 + spread;
    const QByteArray document =
        "{\"" + QByteArray(size - 2, 'k') + "\": " + "1, " + Target + "}";
    const bool found = !readAt(document, {QStringLiteral("File information")}).isEmpty();
    if (found != (size <= SummaryJsonReader::MaxNameBytes))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray document = FuzzInput::bytes(data, size);
    const qint64 step = document.isEmpty() ? 1 : 1 + static_cast<uchar>(document.at(0));
    for (const QStringList &path : Paths) {
        QBuffer buffer(&document);
        buffer.open(QIODevice::ReadOnly);
        const QJsonObject whole = SummaryJsonReader(&buffer).readObjectAt(path);
        TrickleDevice trickle(document, step);
        if (SummaryJsonReader(&trickle).readObjectAt(path) != whole)
            std::abort();
    }
    const int levels = document.isEmpty() ? 1 : 240 + static_cast<uchar>(document.back()) % 32;
    checkNesting(document, levels);
    checkKey(document);
    return 0;
}
