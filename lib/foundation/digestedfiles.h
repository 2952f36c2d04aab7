#pragma once

#include "norvalib_global.h"
#include "foundation/filedigests.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

// Digests of finished files, taken ahead on a worker so that the thread which
// records the files does not read them. A digest is used only while the file's
// size and modification time are still those it was taken with; otherwise the
// file is read again. Filled on one thread and then handed over whole (as a
// future's result); never touched by two threads at once.
class NORVALIB_EXPORT DigestedFiles
{
public:
    static DigestedFiles ofFiles(const QStringList &paths);

    void add(const QString &path);
    // The digest taken ahead, or the file's digest now.
    FileDigests::Result of(const QString &path) const;

private:
    struct Taken
    {
        qint64 size = -1;
        QDateTime modified;
        FileDigests::Result digests;
    };

    QHash<QString, Taken> m_taken;
};
