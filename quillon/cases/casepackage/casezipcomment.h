#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Adds the comment to a freshly written ZIP in place. It either leaves the
// ZIP with the comment and a matching end record, or puts back exactly its
// earlier bytes (restored true), or, when even that cannot be verified,
// reports restored false: such a candidate must not be published.
// No shared state; callable from any thread on a file only the caller uses.
class CaseZipComment
{
public:
    using Truncate = std::function<bool(qint64 size)>;
    using Flush = std::function<bool()>;

    static bool appendToFreshArchive(const QString &path, const QByteArray &comment,
                                     QString *error = nullptr, bool *restored = nullptr);
    static bool appendToDevice(QIODevice *device, const QByteArray &comment,
                               const Truncate &truncate, const Flush &flush,
                               QString *error = nullptr, bool *restored = nullptr);
    // Whether the end record at `eocdOffset` (its 22 bytes in `eocd`) closes a
    // one-disk archive whose central directory lies before it, checking the
    // ZIP64 locator and record directly before it when there are any.
    static bool isSingleDiskFooter(QIODevice *device, const QByteArray &eocd, qint64 eocdOffset);
};
