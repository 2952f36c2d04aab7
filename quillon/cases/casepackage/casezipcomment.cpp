/*
 * Adds an archive comment by changing only the tail of a finished ZIP: the comment goes after the
 * end record, whose length field is then set. Refusal checks come first and write nothing; after
 * them the new tail is written, flushed and read back, and on any mismatch the old end record and
 * file size are restored and verified. The truncate and flush callbacks let the same steps work on
 * a device other than a file.
 */
#include "cases/casepackage/casezipcomment.h"

#include "cases/casepackage/devicebytes.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <limits>

#include <unistd.h>

namespace {

// Size of the end record without a comment; its last two bytes, at offset 20, hold the comment
// length.
constexpr qint64 EocdSize = 22;
constexpr qint64 LocatorSize = 20;
constexpr qint64 Zip64RecordReadSize = 56;
constexpr quint32 EocdSignature = 0x06054b50;
constexpr quint32 LocatorSignature = 0x07064b50;
constexpr quint32 Zip64RecordSignature = 0x06064b50;
// The length field has 16 bits, so a longer comment could not be described.
constexpr qint64 MaxCommentSize = 0xFFFF;
// A classic field filled with ones says that the real value stands in the ZIP64 record.
constexpr quint16 Escape16 = 0xFFFF;
constexpr quint32 Escape32 = 0xFFFFFFFF;

// The readers do no bounds check; callers must first make sure that the bytes were read in full.
quint16 u16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint64 u64(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

// The classic end record's fields, in the order of the record.
struct Eocd
{
    quint16 disk, directoryDisk, diskEntries, totalEntries;
    quint32 directorySize, directoryOffset;

    explicit Eocd(const QByteArray &b)
        : disk(u16(b, 4)), directoryDisk(u16(b, 6)), diskEntries(u16(b, 8)),
          totalEntries(u16(b, 10)), directorySize(u32(b, 12)), directoryOffset(u32(b, 16))
    {
    }

    bool marksZip64() const
    {
        return disk == Escape16 || directoryDisk == Escape16 || diskEntries == Escape16
               || totalEntries == Escape16 || directorySize == Escape32
               || directoryOffset == Escape32;
    }
};

// A classic field either defers to the ZIP64 value or must equal it: with 70000 entries only
// 0xFFFF agrees, with 12 entries both 12 and 0xFFFF do.
template<typename Field>
bool agrees(Field classic, Field escape, quint64 wide)
{
    return classic == escape || classic == wide;
}

// The record must fill exactly the space between its offset and the locator, name disk 0, and
// describe a directory that ends at or before the record. The caller has already read a locator,
// so eocdOffset is at least LocatorSize.
bool zip64RecordFits(QIODevice *device, const Eocd &eocd, quint64 recordOffset,
                     qint64 eocdOffset)
{
    const quint64 end = quint64(eocdOffset);
    // The first test keeps the unsigned subtraction in the second from wrapping. With the end
    // record at 1000, a record at 924 leaves 1000 - 924 - 20 = 56 bytes and passes; one at 925
    // leaves 55 and is refused.
    if (end - LocatorSize < recordOffset || end - recordOffset - LocatorSize < Zip64RecordReadSize)
        return false;
    const QByteArray record = readDeviceBytes(device, qint64(recordOffset), Zip64RecordReadSize);
    if (record.size() != Zip64RecordReadSize || u32(record, 0) != Zip64RecordSignature)
        return false;
    const quint64 diskEntries = u64(record, 24);
    const quint64 directorySize = u64(record, 40);
    const quint64 directoryOffset = u64(record, 48);
    // The size field does not count the record's first 12 bytes, its signature and the field
    // itself, hence 20 + 12 = 32: for 1000 and 924 it must be 44. The directory bounds are
    // compared by subtraction because adding two 64-bit values from the file could overflow.
    return u64(record, 4) == end - recordOffset - 32 && u32(record, 16) == 0
           && u32(record, 20) == 0 && diskEntries == u64(record, 32)
           && directoryOffset <= recordOffset && recordOffset - directoryOffset >= directorySize
           && agrees(eocd.diskEntries, Escape16, diskEntries)
           && agrees(eocd.totalEntries, Escape16, u64(record, 32))
           && agrees(eocd.directorySize, Escape32, directorySize)
           && agrees(eocd.directoryOffset, Escape32, directoryOffset);
}

void setText(QString *target, const QString &text)
{
    if (target)
        *target = text;
}

void setFlag(bool *target, bool value)
{
    if (target)
        *target = value;
}

// The comment is written before the length, so the end record does not announce bytes that are not
// there yet. The length sits at size - 22 + 20 = size - 2. Success needs the exact new file size
// and an identical tail on reading back, not just writes that reported no error.
bool writeTail(QIODevice *device, const QByteArray &comment, const QByteArray &tail,
               const CaseZipComment::Flush &flush, qint64 size)
{
    return writeDeviceBytes(device, size, comment)
           && writeDeviceBytes(device, size - 2, tail.mid(20, 2)) && flush()
           && device->size() == size + comment.size()
           && readDeviceBytes(device, size - EocdSize, tail.size()) == tail;
}

// Writes back the whole end record, which also resets the length to 0, and then cuts off the
// comment. Any failed step or mismatch gives false, and the caller must then treat the file as
// damaged.
bool restoreTail(QIODevice *device, const QByteArray &eocd, const CaseZipComment::Truncate &truncate,
                 const CaseZipComment::Flush &flush, qint64 size)
{
    const bool steps = writeDeviceBytes(device, size - EocdSize, eocd) && truncate(size) && flush();
    return steps && device->size() == size
           && readDeviceBytes(device, size - EocdSize, EocdSize) == eocd;
}

// Refusals before anything is written; empty when the candidate may take the comment.
QString refusal(QIODevice *device, const QByteArray &comment, const CaseZipComment::Truncate &truncate,
                const CaseZipComment::Flush &flush, QByteArray *eocd)
{
    if (comment.size() > MaxCommentSize)
        return QStringLiteral("ZIP comment exceeds the 65,535-byte limit.");
    if (!device || !device->isOpen() || !device->isReadable() || !device->isWritable()
        || device->isSequential() || !truncate || !flush)
        return QStringLiteral("ZIP comment requires a writable, seekable candidate archive.");
    const qint64 size = device->size();
    // The second test keeps size + comment.size() within qint64 for the later offsets.
    if (size < EocdSize || size > std::numeric_limits<qint64>::max() - comment.size())
        return QStringLiteral("Invalid candidate ZIP size.");
    *eocd = readDeviceBytes(device, size - EocdSize, EocdSize);
    // Looking only at the last 22 bytes works because a fresh ZIP has no comment; one that already
    // has a comment is turned away.
    if (eocd->size() != EocdSize || u32(*eocd, 0) != EocdSignature || u16(*eocd, 20) != 0)
        return QStringLiteral("Candidate ZIP must end with an uncommented EOCD record.");
    if (!CaseZipComment::isSingleDiskFooter(device, *eocd, size - EocdSize))
        return QStringLiteral("Candidate ZIP has an invalid or multi-disk footer.");
    return {};
}

} // namespace

// A failure to open leaves restored at true, because nothing has been written. Symbolic links are
// refused, so the bytes changed are those of the candidate itself.
bool CaseZipComment::appendToFreshArchive(const QString &path, const QByteArray &comment,
                                          QString *error, bool *restored)
{
    setText(error, {});
    setFlag(restored, true);
    const QFileInfo info(path);
    QFile file(path);
    if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        setText(error, QStringLiteral("Could not open the fresh ZIP candidate for its comment: ")
                           + path);
        return false;
    }
    // The comment seals the package: it has to be on the disk, not only in the cache.
    return appendToDevice(
        &file, comment, [&file](qint64 size) { return file.resize(size); },
        [&file] { return file.flush() && ::fsync(file.handle()) == 0; }, error, restored);
}

bool CaseZipComment::appendToDevice(QIODevice *device, const QByteArray &comment,
                                    const Truncate &truncate, const Flush &flush, QString *error,
                                    bool *restored)
{
    setText(error, {});
    setFlag(restored, true);
    QByteArray eocd;
    const QString refused = refusal(device, comment, truncate, flush, &eocd);
    if (!refused.isEmpty()) {
        setText(error, refused);
        return false;
    }
    // This comes after the refusal checks, so even an empty comment fails on an unsuitable
    // archive.
    if (comment.isEmpty())
        return true;
    const qint64 size = device->size();
    QByteArray tail = eocd;
    // The length is stored low byte first: a 300-byte comment, 0x012C, becomes 2C 01.
    qToLittleEndian<quint16>(quint16(comment.size()), tail.data() + 20);
    tail += comment;
    // From here the file may be half changed, so the flag returns to true only after a verified
    // rollback. It stays false on success as well, so callers must look at the return value first.
    setFlag(restored, false);
    if (writeTail(device, comment, tail, flush, size))
        return true;
    const bool back = restoreTail(device, eocd, truncate, flush, size);
    setFlag(restored, back);
    setText(error, back ? QStringLiteral("Could not add ZIP comment; the original archive was "
                                         "restored and verified.")
                        : QStringLiteral("Could not add ZIP comment or verify rollback; do not "
                                         "publish this candidate."));
    return false;
}

bool CaseZipComment::isSingleDiskFooter(QIODevice *device, const QByteArray &eocd, qint64 eocdOffset)
{
    if (eocd.size() < EocdSize)
        return false;
    const Eocd footer(eocd);
    if ((footer.disk != 0 && footer.disk != Escape16)
        || (footer.directoryDisk != 0 && footer.directoryDisk != Escape16))
        return false;
    const QByteArray locator = eocdOffset >= LocatorSize
                                   ? readDeviceBytes(device, eocdOffset - LocatorSize, LocatorSize)
                                   : QByteArray();
    // A locator is recognised by its signature even if no classic field is escaped; it must then
    // name disk 0 and a total of one disk.
    if (locator.size() == LocatorSize && u32(locator, 0) == LocatorSignature) {
        return u32(locator, 4) == 0 && u32(locator, 16) == 1
               && zip64RecordFits(device, footer, u64(locator, 8), eocdOffset);
    }
    // Without a locator, an escaped field would point to a record that does not exist. The sum is
    // taken in 64 bits, since two 32-bit fields could wrap and appear to fit.
    return !footer.marksZip64() && footer.diskEntries == footer.totalEntries
           && quint64(footer.directorySize) + footer.directoryOffset <= quint64(eocdOffset);
}
