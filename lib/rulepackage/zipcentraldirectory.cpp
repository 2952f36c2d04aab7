/*
 * Reads a ZIP's end record and central directory straight from the bytes and refuses whatever the
 * policy or the strict layout does not allow. readEndRecord fixes where the directory starts and
 * ends, then DirectoryWalk steps through its entries and must land exactly on the end record.
 * Names and declared sizes gathered on the way reach the caller only if the whole walk succeeds.
 */
#include "zipcentraldirectory.h"

#include <QSet>
#include <QStringDecoder>
#include <QtEndian>

namespace {

constexpr qsizetype EndRecordSize = 22;
constexpr qsizetype EntryHeaderSize = 46;
constexpr quint32 DosDirectory = 0x10;

const QByteArray localHeaderSignature("PK\x03\x04", 4);
const QByteArray endRecordSignature("PK\x05\x06", 4);
const QByteArray entrySignature("PK\x01\x02", 4);

// Unchecked read: callers first make sure that the whole record lies inside the bytes. The same
// holds for read32.
quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 read32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool isStoredOrDeflated(quint16 method)
{
    return method == 0 || method == 8;
}

// No Unix mode, or a regular file without execute bits.
bool isPlainFileMode(quint32 externalAttributes)
{
    // The upper 16 bits hold the Unix mode: 0x81A40000 gives 0x81A4, a regular file with 0644, and
    // passes; 0x81ED, with 0755, has execute bits and is refused.
    const quint32 mode = externalAttributes >> 16;
    return mode == 0 || ((mode & 0xF000) == 0x8000 && (mode & 0111) == 0);
}

bool decodeName(const QByteArray &bytes, QString *name)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *name = decoder.decode(bytes);
    return !decoder.hasError();
}

struct EndRecord
{
    qsizetype offset = -1;
    quint16 entries = 0;
    quint32 directorySize = 0;
    quint32 directoryOffset = 0;
};

bool readEndRecord(const QByteArray &archive, const ZipExtractionPolicy &policy, EndRecord *end)
{
    // The last signature wins. If one stands inside the comment, the record read there must still
    // satisfy the layout checks below.
    const qsizetype at = archive.lastIndexOf(endRecordSignature);
    if (at < 0 || archive.size() - at < EndRecordSize)
        return false;
    end->offset = at;
    end->entries = read16(archive, at + 10);
    end->directorySize = read32(archive, at + 12);
    end->directoryOffset = read32(archive, at + 16);
    const quint16 commentLength = read16(archive, at + 20);
    // Both disk numbers must be 0 and the entry count of this disk must equal the total. The sum
    // is taken in 64 bits so that two large 32-bit fields cannot wrap round to a matching offset.
    // With the two equalities no stray bytes fit between directory and end record or after the
    // comment.
    return read16(archive, at + 4) == 0 && read16(archive, at + 6) == 0
           && read16(archive, at + 8) == end->entries && end->entries >= 1
           && end->entries <= policy.maxEntries
           && qint64(end->directoryOffset) + end->directorySize == at
           && at + EndRecordSize + commentLength == archive.size();
}

// Walks the central directory entries one after the other.
class DirectoryWalk
{
public:
    // Holds references to the archive, policy and end record, so they must outlive the walk.
    DirectoryWalk(const QByteArray &archive, const ZipExtractionPolicy &policy,
                  const EndRecord &end, QMap<QString, quint32> *entries)
        : m_archive(archive)
        , m_policy(policy)
        , m_end(end)
        , m_entries(entries)
        , m_position(end.directoryOffset)
    {
    }

    bool run()
    {
        for (int i = 0; i < m_end.entries; ++i) {
            if (!readEntry())
                return false;
        }
        // Bytes left over after the counted entries mean that the count and the directory size
        // disagree.
        return m_position == m_end.offset;
    }

private:
    bool readEntry()
    {
        const qsizetype at = m_position;
        // The fixed header must fit before any of its fields is read.
        if (at + EntryHeaderSize > m_end.offset
            || m_archive.mid(at, 4) != entrySignature)
            return false;
        const quint16 nameLength = read16(m_archive, at + 28);
        // An entry is its 46-byte header plus name, extra field and comment: lengths of 10, 4 and
        // 0 put the next entry 60 bytes on.
        const qsizetype end = at + EntryHeaderSize + nameLength + read16(m_archive, at + 30)
                              + read16(m_archive, at + 32);
        // Refuses an entry running past the directory, the encryption bit, another disk, a local
        // header that does not lie before the directory, and other compression methods.
        if (end > m_end.offset || (read16(m_archive, at + 8) & 0x1) != 0
            || read16(m_archive, at + 34) != 0 || read32(m_archive, at + 42) >= m_end.directoryOffset
            || !isStoredOrDeflated(read16(m_archive, at + 10)))
            return false;
        QString name;
        if (!decodeName(m_archive.mid(at + EntryHeaderSize, nameLength), &name)
            || !m_policy.isAllowedPath(name))
            return false;
        // Folding makes "Rules.json" and "rules.json" the same entry, as they would collide on a
        // case-insensitive file system.
        const QString folded = name.toCaseFolded();
        const quint32 attributes = read32(m_archive, at + 38);
        const quint32 size = read32(m_archive, at + 24);
        // The 64-bit total is tested before the size is added, so m_total stays within the
        // policy's bound.
        if (m_seen.contains(folded) || (attributes & DosDirectory) != 0
            || !isPlainFileMode(attributes) || size > m_policy.maxEntryBytes(name)
            || m_total + size > m_policy.maxTotalBytes)
            return false;
        m_total += size;
        m_entries->insert(name, size);
        m_seen.insert(folded);
        m_position = end;
        return true;
    }

    const QByteArray &m_archive;
    const ZipExtractionPolicy &m_policy;
    const EndRecord &m_end;
    QMap<QString, quint32> *m_entries;
    qsizetype m_position;
    qint64 m_total = 0;
    QSet<QString> m_seen;
};

} // namespace

bool readZipCentralDirectory(const QByteArray &archive, const ZipExtractionPolicy &policy,
                             QMap<QString, quint32> *entries)
{
    entries->clear();
    EndRecord end;
    // The order matters: the walk uses the offsets that readEndRecord has filled in and checked.
    const bool ok = archive.startsWith(localHeaderSignature)
                    && readEndRecord(archive, policy, &end)
                    && DirectoryWalk(archive, policy, end, entries).run();
    // A walk that fails midway has already inserted entries.
    if (!ok)
        entries->clear();
    return ok;
}
