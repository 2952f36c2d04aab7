#pragma once

#include "norvalib_global.h"
#include "foundation/filedigests.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Digests of finished files, taken ahead on a worker so that the thread which
// records the files does not read them. A digest is used only while the file's
// size and modification time are still those it was taken with; otherwise the
// file is read again. Filled on one thread and then handed over whole (as a
// future's result); never touched by two threads at once.
class NORVALIB_EXPORT DigestedFiles
{
public:
    static DigestedFiles ofFiles(const QStringList &paths);

    // Takes the file's digests and keeps them unless the file changed while it
    // was read; returns them either way.
    FileDigests::Result add(const QString &path,
                            FileDigests::Algorithms algorithms = FileDigests::AllAlgorithms);
    // Keeps what other has taken as well (other's win for the same path).
    void merge(const DigestedFiles &other);
    // The digest taken ahead, or the file's digest now.
    FileDigests::Result of(const QString &path) const;
    // The CRC-32 taken ahead while the file is still as it was then.
    std::optional<quint32> takenCrc32(const QString &path) const;

private:
    struct Taken
    {
        qint64 size = -1;
        QDateTime modified;
        FileDigests::Result digests;
        bool hasCrc32 = false;
    };

    const Taken *current(const QString &path) const;

    QHash<QString, Taken> m_taken;
};
