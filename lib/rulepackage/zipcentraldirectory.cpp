#include "zipcentraldirectory.h"

#include "rulepackage/packagefields.h"

#include <QSet>
#include <QtEndian>

namespace {

constexpr qsizetype EndRecordSize = 22;
constexpr qsizetype EntryHeaderSize = 46;
constexpr quint32 DosDirectory = 0x10;

const QByteArray localHeaderSignature("PK\x03\x04", 4);
const QByteArray endRecordSignature("PK\x05\x06", 4);
const QByteArray entrySignature("PK\x01\x02", 4);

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
    const quint32 mode = externalAttributes >> 16;
    return mode == 0 || ((mode & 0xF000) == 0x8000 && (mode & 0111) == 0);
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
    const qsizetype at = archive.lastIndexOf(endRecordSignature);
    if (at < 0 || archive.size() - at < EndRecordSize)
        return false;
    end->offset = at;
    end->entries = read16(archive, at + 10);
    end->directorySize = read32(archive, at + 12);
    end->directoryOffset = read32(archive, at + 16);
    const quint16 commentLength = read16(archive, at + 20);
    return read16(archive, at + 4) == 0 && read16(archive, at + 6) == 0
           && read16(archive, at + 8) == end->entries && end->entries >= 1
           && end->entries <= policy.maxEntries
           && qint64(end->directoryOffset) + end->directorySize == at
           && at + EndRecordSize + commentLength == archive.size();
}

// Where the walk over the central directory stands.
struct Walk
{
    qsizetype position = 0;
    qint64 total = 0;
    QSet<QString> seenFolded;
};

// The fixed fields of the entry at the walk's position.
bool entryHeaderFits(const QByteArray &archive, const EndRecord &end, const Walk &walk,
                     qsizetype *entryEnd)
{
    const qsizetype at = walk.position;
    if (at + EntryHeaderSize > end.offset || archive.mid(at, 4) != entrySignature)
        return false;
    *entryEnd = at + EntryHeaderSize + read16(archive, at + 28) + read16(archive, at + 30)
                + read16(archive, at + 32);
    return *entryEnd <= end.offset && (read16(archive, at + 8) & 0x1) == 0
           && read16(archive, at + 34) == 0 && read32(archive, at + 42) < end.directoryOffset
           && isStoredOrDeflated(read16(archive, at + 10));
}

bool readEntry(const QByteArray &archive, const ZipExtractionPolicy &policy,
               const EndRecord &end, Walk *walk, QMap<QString, quint32> *entries)
{
    const qsizetype at = walk->position;
    qsizetype entryEnd = 0;
    QString name;
    if (!entryHeaderFits(archive, end, *walk, &entryEnd)
        || !decodeUtf8Exactly(archive.mid(at + EntryHeaderSize, read16(archive, at + 28)), &name)
        || !policy.isAllowedPath(name))
        return false;
    const QString folded = name.toCaseFolded();
    const quint32 attributes = read32(archive, at + 38);
    const quint32 size = read32(archive, at + 24);
    if (walk->seenFolded.contains(folded) || (attributes & DosDirectory) != 0
        || !isPlainFileMode(attributes) || size > policy.maxEntryBytes(name)
        || walk->total + size > policy.maxTotalBytes)
        return false;
    walk->total += size;
    walk->seenFolded.insert(folded);
    walk->position = entryEnd;
    entries->insert(name, size);
    return true;
}

bool readEntries(const QByteArray &archive, const ZipExtractionPolicy &policy,
                 const EndRecord &end, QMap<QString, quint32> *entries)
{
    Walk walk;
    walk.position = end.directoryOffset;
    for (int i = 0; i < end.entries; ++i) {
        if (!readEntry(archive, policy, end, &walk, entries))
            return false;
    }
    return walk.position == end.offset;
}

} // namespace

bool readZipCentralDirectory(const QByteArray &archive, const ZipExtractionPolicy &policy,
                             QMap<QString, quint32> *entries)
{
    entries->clear();
    EndRecord end;
    const bool ok = archive.startsWith(localHeaderSignature)
                    && readEndRecord(archive, policy, &end)
                    && readEntries(archive, policy, end, entries);
    if (!ok)
        entries->clear();
    return ok;
}
