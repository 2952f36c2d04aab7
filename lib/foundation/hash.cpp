#include "foundation/hash.h"

#include <QFile>

#include <array>

namespace {

using CrcTable = std::array<quint32, 256>;

// Most-significant-bit-first table of the IEEE 802.3 polynomial.
CrcTable buildCrcTable()
{
    CrcTable table{};
    for (quint32 i = 0; i < table.size(); ++i) {
        quint32 entry = i << 24;
        for (int step = 0; step < 8; ++step)
            entry = (entry & 0x80000000u) ? (entry << 1) ^ 0x04C11DB7u : entry << 1;
        table[i] = entry;
    }
    return table;
}

quint32 reflect(quint32 value, int bits)
{
    quint32 reflected = 0;
    for (int bit = 0; bit < bits; ++bit) {
        reflected = (reflected << 1) | (value & 1u);
        value >>= 1;
    }
    return reflected;
}

} // namespace

QString Hash::Checksum(const QByteArray &bytes, const QCryptographicHash::Algorithm &algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

QString Hash::FileChecksum(const QString &path, const QCryptographicHash::Algorithm &algorithm)
{
    // An empty name would only make QFile complain in the log.
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read here rather than through addData(QIODevice *): that one judges
    // success by atEnd(), which a failed read of a size-less file passes.
    QCryptographicHash hash(algorithm);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    qint64 length = 0;
    while ((length = file.read(block.data(), block.size())) > 0)
        hash.addData(QByteArrayView(block.constData(), length));
    if (length < 0)
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString Hash::crc(const QString &text)
{
    static const CrcTable table = buildCrcTable();
    quint32 crc = 0xFFFFFFFFu;
    const QByteArray bytes = text.toUtf8();
    for (const char byte : bytes) {
        const quint32 reflected = reflect(static_cast<quint8>(byte), 8);
        crc = (crc << 8) ^ table[((crc >> 24) ^ reflected) & 0xFFu];
    }
    return QString::number(~reflect(crc, 32), 16);
}
