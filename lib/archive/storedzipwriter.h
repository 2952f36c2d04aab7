#pragma once

#include "norvalib_global.h"

#include "foundation/filedigests.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Writes a new stored (uncompressed) ZIP of regular files under chosen entry
// names, byte for byte as 7-Zip writes it with "-tzip -mx0" on this system
// (the same headers, DOS and NTFS times, attributes and order), but front to
// back without ever seeking back: each file's CRC is taken before its header,
// so that the archive's MD5, SHA-256 and SHA3-256 are taken from the bytes as
// they go to the disk. A CRC taken ahead (when the file was hashed) spares
// reading the file for it. A file whose bytes differ from the CRC its header
// announces fails the write. Archives that would need ZIP64 are beyond it:
// fits() tells.
class NORVALIB_EXPORT StoredZipWriter
{
public:
    // Whole percentages of the file bytes, each once and rising, 100 last;
    // never called when the files hold no bytes. False cancels.
    using ProgressCallback = std::function<bool(quint64)>;

    void addFile(const QString &source, const QString &entryName,
                 std::optional<quint32> crc = std::nullopt);

    // The entries, as their files are now, fit a ZIP without ZIP64 fields.
    bool fits() const;

    enum class Outcome { Written, Failed, Cancelled };

    // Writes archive, which must not exist yet. Once written, digests holds
    // the archive's digests; otherwise the partial archive is removed and
    // error says why.
    Outcome write(const QString &archive, const ProgressCallback &progress,
                  FileDigests::Result *digests, QString *error) const;

private:
    struct Entry
    {
        QString source;
        QByteArray name; // UTF-8
        std::optional<quint32> crc;
    };

    QList<Entry> m_entries;
};
