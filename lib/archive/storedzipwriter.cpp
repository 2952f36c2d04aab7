#include "archive/storedzipwriter.h"

#include "foundation/digeststream.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

constexpr quint32 LocalSignature = 0x04034b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr int LocalHeaderBytes = 30;
constexpr int CentralHeaderBytes = 46;
constexpr int EndRecordBytes = 22;
constexpr int NtfsExtraBytes = 36;
// 7-Zip 6.3 on Unix; stored data needs version 1.0.
constexpr quint16 MadeBy = 0x033f;
constexpr quint16 NeededVersion = 10;
constexpr quint16 Utf8NameFlag = 0x0800;
constexpr quint32 UnixAttributes = 0x8000;
constexpr quint32 ArchiveAttribute = 0x20;
constexpr quint32 ReadOnlyAttribute = 0x01;
constexpr qint64 Limit32 = 0xffffffffLL;
constexpr qint64 EntryLimit = 0xffff;
constexpr qint64 TicksPerSecond = 10000000;
// Seconds from 1601-01-01 (FILETIME) to 1970-01-01.
constexpr qint64 FileTimeEpochSeconds = 11644473600LL;

void putU16(QByteArray *out, quint32 value)
{
    out->append(char(value & 0xff));
    out->append(char((value >> 8) & 0xff));
}

void putU32(QByteArray *out, quint32 value)
{
    putU16(out, value & 0xffff);
    putU16(out, value >> 16);
}

void putU64(QByteArray *out, quint64 value)
{
    putU32(out, quint32(value & 0xffffffffU));
    putU32(out, quint32(value >> 32));
}

// What the headers say of one file, as it was when its CRC was taken.
struct FileRecord
{
    QByteArray name;
    QString source;
    qint64 size = 0;
    quint32 crc = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint64 fileTime = 0; // UTC, 100 ns ticks since 1601
    quint32 attributes = 0;
    qint64 offset = 0;
    quint16 flags = 0;
    bool crcTaken = false; // ahead, by whoever hashed the file
};

// The local DOS time of 7-Zip: rounded up to the next even second, clamped to
// the years DOS can hold.
void setDosTime(qint64 seconds, qint64 nanoseconds, FileRecord *record)
{
    const qint64 ticks = nanoseconds / 100 + 2 * TicksPerSecond - 1;
    const time_t rounded = time_t(seconds + ticks / TicksPerSecond);
    struct tm local = {};
    localtime_r(&rounded, &local);
    const int year = local.tm_year + 1900;
    if (year < 1980) {
        record->dosDate = 0x0021;
        record->dosTime = 0;
    } else if (year > 2107) {
        record->dosDate = 0xff9f;
        record->dosTime = 0xbf7d;
    } else {
        record->dosDate =
            quint16(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
        record->dosTime =
            quint16((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    }
}

// 7-Zip's order of entries: by name, one path component after another (a
// separator ranks below every character), code point by code point, which
// UTF-8 bytes keep.
bool precedes(const FileRecord &a, const FileRecord &b)
{
    const auto rank = [](char c) { return c == '/' ? 0 : int(uchar(c)) + 1; };
    return std::lexicographical_compare(a.name.cbegin(), a.name.cend(), b.name.cbegin(),
                                        b.name.cend(),
                                        [&rank](char x, char y) { return rank(x) < rank(y); });
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
}

// A regular file as the file system has it now; never through a link.
bool describeFile(const QString &source, FileRecord *record, QString *error)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(source).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = QStringLiteral("Not a regular file: %1").arg(source);
        return false;
    }
    record->source = source;
    record->size = qint64(info.st_size);
    record->fileTime =
        quint64((qint64(info.st_mtim.tv_sec) + FileTimeEpochSeconds) * TicksPerSecond
                + info.st_mtim.tv_nsec / 100);
    setDosTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec, record);
    record->attributes = (quint32(info.st_mode) << 16) | UnixAttributes | ArchiveAttribute;
    if (!(info.st_mode & S_IWUSR))
        record->attributes |= ReadOnlyAttribute;
    record->flags = isAscii(record->name) ? 0 : Utf8NameFlag;
    return true;
}

// From the version needed to the name's length: the same in both headers.
void putEntryFields(QByteArray *out, const FileRecord &record)
{
    putU16(out, NeededVersion);
    putU16(out, record.flags);
    putU16(out, 0); // stored
    putU16(out, record.dosTime);
    putU16(out, record.dosDate);
    putU32(out, record.crc);
    putU32(out, quint32(record.size));
    putU32(out, quint32(record.size));
    putU16(out, quint32(record.name.size()));
}

QByteArray localHeader(const FileRecord &record)
{
    QByteArray out;
    out.reserve(LocalHeaderBytes + record.name.size());
    putU32(&out, LocalSignature);
    putEntryFields(&out, record);
    putU16(&out, 0);
    out.append(record.name);
    return out;
}

// The NTFS field of 7-Zip: the modification time only.
void putNtfsTimes(QByteArray *out, quint64 fileTime)
{
    putU16(out, 0x000a);
    putU16(out, NtfsExtraBytes - 4);
    putU32(out, 0);
    putU16(out, 0x0001);
    putU16(out, 24);
    putU64(out, fileTime);
    putU64(out, 0);
    putU64(out, 0);
}

QByteArray centralHeader(const FileRecord &record)
{
    QByteArray out;
    out.reserve(CentralHeaderBytes + record.name.size() + NtfsExtraBytes);
    putU32(&out, CentralSignature);
    putU16(&out, MadeBy);
    putEntryFields(&out, record);
    putU16(&out, NtfsExtraBytes);
    putU16(&out, 0); // comment
    putU16(&out, 0); // disk
    putU16(&out, 0); // internal attributes
    putU32(&out, record.attributes);
    putU32(&out, quint32(record.offset));
    out.append(record.name);
    putNtfsTimes(&out, record.fileTime);
    return out;
}

QByteArray endRecord(qint64 entries, qint64 directoryBytes, qint64 directoryOffset)
{
    QByteArray out;
    putU32(&out, EndSignature);
    putU16(&out, 0);
    putU16(&out, 0);
    putU16(&out, quint32(entries));
    putU16(&out, quint32(entries));
    putU32(&out, quint32(directoryBytes));
    putU32(&out, quint32(directoryOffset));
    putU16(&out, 0);
    return out;
}

// Whole percentages of the file bytes, as 7-Zip's indicator gives them.
class Percent
{
public:
    Percent(const StoredZipWriter::ProgressCallback &callback, qint64 total)
        : m_callback(total > 0 ? callback : StoredZipWriter::ProgressCallback())
        , m_total(total)
    {
    }

    bool cancelled() const { return m_cancelled; }

    bool advance(qint64 bytes)
    {
        m_done += bytes;
        return report(quint64(std::min<qint64>(100, m_done * 100 / std::max<qint64>(1, m_total))));
    }
    bool finish() { return report(100); }

private:
    bool report(quint64 percent)
    {
        if (!m_callback || qint64(percent) == m_last)
            return true;
        m_last = qint64(percent);
        m_cancelled = !m_callback(percent);
        return !m_cancelled;
    }

    StoredZipWriter::ProgressCallback m_callback;
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_last = -1;
    bool m_cancelled = false;
};

// The archive as it is written: whole blocks go to the file and then to the
// digests, so that what is hashed is exactly what was written, in order.
class DigestedOutput
{
public:
    DigestedOutput(QFile *file, DigestStream *digests)
        : m_file(file)
        , m_digests(digests)
    {
    }

    qint64 position() const { return m_written + m_fill; }

    bool put(const QByteArray &bytes, QString *error)
    {
        for (qint64 at = 0; at < bytes.size();) {
            if (!ensureBlock(error))
                return false;
            const qint64 size = std::min(room(), bytes.size() - at);
            memcpy(m_block + m_fill, bytes.constData() + at, size_t(size));
            m_fill += size;
            at += size;
        }
        return true;
    }

    // Reads size bytes of source straight into the blocks.
    bool copy(QFile *source, qint64 size, quint32 *crc, Percent *percent, QString *error)
    {
        for (qint64 left = size; left > 0;) {
            if (!ensureBlock(error))
                return false;
            const qint64 got = source->read(m_block + m_fill, std::min(room(), left));
            if (got <= 0) {
                *error = QStringLiteral("%1 became shorter while it was archived")
                             .arg(source->fileName());
                return false;
            }
            *crc = quint32(crc32_z(*crc, reinterpret_cast<const Bytef *>(m_block + m_fill),
                                   size_t(got)));
            m_fill += got;
            left -= got;
            if (!percent->advance(got)) {
                *error = QStringLiteral("Cancelled");
                return false;
            }
        }
        return true;
    }

    bool flush(QString *error)
    {
        if (m_fill == 0)
            return true;
        if (m_file->write(m_block, m_fill) != m_fill) {
            *error = QStringLiteral("Cannot write %1: %2")
                         .arg(m_file->fileName(), m_file->errorString());
            return false;
        }
        m_digests->publish(m_fill);
        // Hands the block to the disk now, without waiting: an archive left to
        // the kernel's write-back keeps a gigabyte dirty, and the next archive
        // written (the package) then waits for the disk.
        ::sync_file_range(m_file->handle(), m_written, m_fill, SYNC_FILE_RANGE_WRITE);
        m_written += m_fill;
        m_fill = 0;
        m_block = nullptr;
        return true;
    }

private:
    qint64 room() const { return FileDigests::BlockSize - m_fill; }

    bool ensureBlock(QString *error)
    {
        if (m_block && room() == 0 && !flush(error))
            return false;
        if (!m_block)
            m_block = m_digests->nextBlock();
        if (!m_block)
            *error = QStringLiteral("The archive's digests failed");
        return m_block != nullptr;
    }

    QFile *m_file;
    DigestStream *m_digests;
    char *m_block = nullptr;
    qint64 m_fill = 0;
    qint64 m_written = 0;
};

bool openSource(const FileRecord &record, QFile *file, QString *error)
{
    file->setFileName(record.source);
    if (file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    *error = QStringLiteral("Cannot open %1: %2").arg(record.source, file->errorString());
    return false;
}

// The CRC the header announces, read ahead of the header.
bool takeCrc(FileRecord *record, QString *error)
{
    QFile file;
    if (!openSource(*record, &file, error))
        return false;
    const std::unique_ptr<char[]> block(new char[FileDigests::BlockSize]);
    quint32 crc = quint32(crc32_z(0, nullptr, 0));
    qint64 total = 0;
    for (qint64 got; (got = file.read(block.get(), FileDigests::BlockSize)) > 0; total += got)
        crc = quint32(crc32_z(crc, reinterpret_cast<const Bytef *>(block.get()), size_t(got)));
    if (total != record->size || file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("%1 changed while it was archived").arg(record->source);
        return false;
    }
    record->crc = crc;
    return true;
}

bool writeEntry(DigestedOutput *out, FileRecord *record, Percent *percent, QString *error)
{
    if (!record->crcTaken && !takeCrc(record, error))
        return false;
    record->offset = out->position();
    QFile file;
    quint32 crc = quint32(crc32_z(0, nullptr, 0));
    if (!out->put(localHeader(*record), error) || !openSource(*record, &file, error)
        || !out->copy(&file, record->size, &crc, percent, error))
        return false;
    char extra = 0;
    if (crc != record->crc || file.read(&extra, 1) != 0) {
        *error = QStringLiteral("%1 changed since its CRC was taken").arg(record->source);
        return false;
    }
    return true;
}

bool writeDirectory(DigestedOutput *out, const QList<FileRecord> &records, QString *error)
{
    const qint64 offset = out->position();
    for (const FileRecord &record : records) {
        if (!out->put(centralHeader(record), error))
            return false;
    }
    return out->put(endRecord(records.size(), out->position() - offset, offset), error)
           && out->flush(error);
}

bool writeAll(QFile *file, QList<FileRecord> *records,
              const StoredZipWriter::ProgressCallback &progress, DigestStream *digests,
              bool *cancelled, QString *error)
{
    qint64 total = 0;
    for (const FileRecord &record : std::as_const(*records))
        total += record.size;
    Percent percent(progress, total);
    DigestedOutput out(file, digests);
    for (FileRecord &record : *records) {
        if (!writeEntry(&out, &record, &percent, error)) {
            *cancelled = percent.cancelled();
            return false;
        }
    }
    if (!writeDirectory(&out, *records, error))
        return false;
    if (out.position() > Limit32) {
        *error = QStringLiteral("The archive grew beyond what a ZIP without ZIP64 holds");
        return false;
    }
    if (!percent.finish()) {
        *cancelled = true;
        *error = QStringLiteral("Cancelled");
        return false;
    }
    return true;
}

} // namespace

void StoredZipWriter::addFile(const QString &source, const QString &entryName,
                              std::optional<quint32> crc)
{
    m_entries.append({source, entryName.toUtf8(), crc});
}

bool StoredZipWriter::fits() const
{
    if (m_entries.size() >= EntryLimit)
        return false;
    qint64 bytes = EndRecordBytes;
    for (const Entry &entry : m_entries) {
        const qint64 size = QFileInfo(entry.source).size();
        if (size >= Limit32)
            return false;
        bytes += size + LocalHeaderBytes + CentralHeaderBytes + NtfsExtraBytes
                 + 2 * entry.name.size();
    }
    return bytes < Limit32;
}

StoredZipWriter::Outcome StoredZipWriter::write(const QString &archive,
                                                const ProgressCallback &progress,
                                                FileDigests::Result *digests, QString *error) const
{
    QList<FileRecord> records;
    for (const Entry &entry : m_entries) {
        FileRecord record;
        record.name = entry.name;
        record.crc = entry.crc.value_or(0);
        record.crcTaken = entry.crc.has_value();
        if (!describeFile(entry.source, &record, error))
            return Outcome::Failed;
        records.append(record);
    }
    std::stable_sort(records.begin(), records.end(), precedes);
    if (!fits()) {
        *error = QStringLiteral("The files need a ZIP64 archive");
        return Outcome::Failed;
    }
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("Cannot create %1: %2").arg(archive, file.errorString());
        return Outcome::Failed;
    }
    DigestStream stream;
    bool cancelled = false;
    bool written = writeAll(&file, &records, progress, &stream, &cancelled, error);
    if (written && !file.flush()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(archive, file.errorString());
        written = false;
    }
    file.close();
    if (written) {
        *digests = stream.finish();
        written = digests->ok && QFileInfo(archive).size() == stream.bytes();
        if (!written)
            *error = QStringLiteral("The archive's digests failed: %1").arg(digests->error);
    }
    if (written)
        return Outcome::Written;
    stream.abandon();
    *digests = FileDigests::Result();
    QFile::remove(archive);
    return cancelled ? Outcome::Cancelled : Outcome::Failed;
}
