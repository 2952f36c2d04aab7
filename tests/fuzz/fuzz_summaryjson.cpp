// The bounded reader of "-summary.json" files found in archives. The same
// document read through a device that hands out a few bytes at a time must
// give the same object as read from one buffer: chunk edges change nothing.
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
    return 0;
}
