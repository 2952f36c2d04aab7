/*
 * Computes each byte from its position and the seed alone, so reads may come in any order or
 * overlap and still agree. The digest goes through the same read method, so it matches what a
 * sender gets by reading the body in pieces of any size.
 */
#include "generatedbody.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

// 1 MiB, the most that sha256() generates at a time.
constexpr qint64 HashPieceBytes = 1 << 20;

// SplitMix64: every 8-byte block is the mix of its index, so any offset can be
// produced without producing what comes before it.
quint64 mix(quint64 value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

} // namespace

GeneratedBody::GeneratedBody(qint64 size, quint64 seed)
    : m_size(std::max<qint64>(size, 0))
    , m_seed(seed)
{
}

qint64 GeneratedBody::size() const
{
    return m_size;
}

quint64 GeneratedBody::seed() const
{
    return m_seed;
}

QByteArray GeneratedBody::read(qint64 offset, qint64 maxBytes) const
{
    // Clamping to what is left also avoids overflow in offset + maxBytes. For a size of 10,
    // read(8, 5) gives begin 8 and end 10; an offset past the end gives no bytes.
    const qint64 begin = std::clamp<qint64>(offset, 0, m_size);
    const qint64 end = begin + std::clamp<qint64>(maxBytes, 0, m_size - begin);
    QByteArray bytes(end - begin, Qt::Uninitialized);
    char *out = bytes.data();
    quint64 block = quint64(begin) / 8;
    // Computed before the loop because begin may lie inside a block. Neighbouring seeds start
    // 0x100000001b3 blocks apart in one sequence, so shorter bodies made from them share no block.
    quint64 word = mix(m_seed * 0x100000001b3ULL + block);
    for (qint64 position = begin; position < end; ++position) {
        if (quint64(position) / 8 != block) {
            block = quint64(position) / 8;
            word = mix(m_seed * 0x100000001b3ULL + block);
        }
        *out++ = char((word >> (8 * (position % 8))) & 0xff);
    }
    return bytes;
}

QByteArray GeneratedBody::sha256() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 offset = 0; offset < m_size; offset += HashPieceBytes)
        hash.addData(read(offset, HashPieceBytes));
    return hash.result();
}
