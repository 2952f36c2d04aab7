#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QFlags>
#include <QString>

#include <functional>

// MD5, SHA-256 and SHA3-256 over OpenSSL, which uses the processor's SHA instructions,
// and on request the CRC-32 of ZIP archives over zlib.
// A file is read once, 1 MiB at a time. Beyond one block each requested digest runs on
// its own thread over the same blocks, so asking for all three costs about as much as the
// slowest; a file of one block is hashed on the calling thread.
class NORVALIB_EXPORT FileDigests
{
public:
    enum Algorithm {
        Md5 = 0x1,
        Sha2_256 = 0x2,
        Sha3_256 = 0x4,
        AllAlgorithms = Md5 | Sha2_256 | Sha3_256,
        // The ZIP checksum, for an archive that is written later.
        Crc32 = 0x8
    };
    Q_DECLARE_FLAGS(Algorithms, Algorithm)

    static constexpr qint64 BlockSize = 1048576;

    // Digests in lower-case hex; those not asked for stay empty. When ok is false,
    // error says why and every digest is empty.
    struct Result
    {
        bool ok = false;
        QString error;
        QString md5;
        QString sha2_256;
        QString sha3_256;
        quint32 crc32 = 0;    // when asked for
        bool stopped = false; // the block callback asked to stop
    };

    // Called after each block is read with the bytes read so far; false stops
    // the reading (ok false, stopped true).
    using BlockCallback = std::function<bool(qint64 bytesRead)>;

    // Fails when the path cannot be opened, is a folder, or is not read to its end.
    // Blocks the calling thread until the whole file is read.
    static Result ofFile(const QString &path, Algorithms algorithms = AllAlgorithms);
    static Result ofFile(const QString &path, Algorithms algorithms,
                         const BlockCallback &afterBlock);
    static Result ofBytes(const QByteArray &bytes, Algorithms algorithms = AllAlgorithms);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FileDigests::Algorithms)
