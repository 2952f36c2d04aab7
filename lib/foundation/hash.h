#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// Fingerprints as text: digests in lower-case hexadecimal and the CRC-32 of a
// string (IEEE 802.3, as zlib and PNG compute it).
class NORVALIB_EXPORT Hash
{
public:
    Hash() = delete;

    static QString Checksum(const QByteArray &bytes,
                            const QCryptographicHash::Algorithm &algorithm);
    // Empty when the file cannot be opened or read to its end.
    static QString FileChecksum(const QString &path,
                                const QCryptographicHash::Algorithm &algorithm);
    // CRC-32 of the UTF-8 bytes, lower-case hexadecimal without leading zeros.
    static QString crc(const QString &text);
};
