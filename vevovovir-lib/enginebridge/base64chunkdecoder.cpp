/*
 * Decodes base64 as a small state machine whose state lives in members, so a group may begin in
 * one feed() and end in another. Whole groups become bytes in put(), which calls flush() whenever
 * a chunk is full; finish() must follow the last feed() to decode a partial group and hand on the
 * rest. A failure is permanent, and bytes still in the unfinished chunk are then not delivered.
 */
#include "base64chunkdecoder.h"

#include <array>
#include <utility>

namespace {

constexpr qint8 kInvalid = -1;
// Both marks are negative, so a value of 0 or more is always a data character.
constexpr qint8 kPad = -2;

constexpr std::array<qint8, 256> makeTable()
{
    std::array<qint8, 256> table{};
    for (auto &value : table)
        value = kInvalid;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = qint8(i);
    table['='] = kPad;
    return table;
}

constexpr std::array<qint8, 256> kTable = makeTable();

} // namespace

Base64ChunkDecoder::Base64ChunkDecoder(qsizetype chunkSize, ChunkHandler handler)
    : m_chunkSize(chunkSize)
    , m_handler(std::move(handler))
{
    // put() writes through m_out without a bounds check, so the buffer has the full chunk size
    // from the start, and that size must be positive.
    m_chunk = QByteArray(m_chunkSize, Qt::Uninitialized);
    m_out = m_chunk.data();
}

bool Base64ChunkDecoder::feed(const char *text, qsizetype size)
{
    for (qsizetype i = 0; i < size && !m_failed; ++i) {
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        const qint8 value = kTable[static_cast<unsigned char>(text[i])];
        if (value == kInvalid || (value >= 0 && m_padding > 0)) {
            m_failed = true;
            break;
        }
        if (value == kPad) {
            // Padding only completes a group of two or three characters.
            ++m_padding;
            if (m_groupChars + m_padding > 4 || m_groupChars < 2)
                m_failed = true;
            continue;
        }
        // Four characters of six bits make three bytes: "TWFu" gives 19, 22, 5 and 46, together
        // 0x4D616E, which is "Man".
        m_group = (m_group << 6) | quint32(value);
        if (++m_groupChars == 4) {
            put(char(m_group >> 16));
            put(char(m_group >> 8));
            put(char(m_group));
            m_group = 0;
            m_groupChars = 0;
        }
    }
    return !m_failed;
}

bool Base64ChunkDecoder::finish()
{
    if (!m_failed && m_groupChars > 0) {
        // Padding may be absent but not partial: "TQ" and "TQ==" both pass, "TQ=" fails, and so
        // does a single leftover character.
        if (m_groupChars == 1 || (m_padding > 0 && m_groupChars + m_padding != 4)) {
            m_failed = true;
        } else {
            // Two or three characters left: one or two bytes.
            const quint32 group = m_group << (6 * (4 - m_groupChars));
            put(char(group >> 16));
            if (m_groupChars == 3)
                put(char(group >> 8));
            m_groupChars = 0;
        }
    }
    if (!m_failed)
        flush();
    return !m_failed;
}

bool Base64ChunkDecoder::failed() const
{
    return m_failed;
}

bool Base64ChunkDecoder::started() const
{
    return m_started;
}

qint64 Base64ChunkDecoder::decodedBytes() const
{
    return m_decoded;
}

void Base64ChunkDecoder::put(char byte)
{
    m_out[m_fill++] = byte;
    ++m_decoded;
    if (m_fill == m_chunkSize)
        flush();
}

void Base64ChunkDecoder::flush()
{
    if (m_fill == 0)
        return;
    m_started = true;
    QByteArray chunk = std::exchange(m_chunk, QByteArray(m_chunkSize, Qt::Uninitialized));
    // The old pointer belongs to the chunk being handed out, so it must be renewed before the next
    // put().
    m_out = m_chunk.data();
    chunk.truncate(m_fill);
    m_fill = 0;
    m_handler(chunk);
}
