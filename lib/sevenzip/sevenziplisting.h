#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reads the technical listing that "7zz l -slt" prints: one block of
// "Key = Value" lines per entry after the "----------" line.
class NORVALIB_EXPORT SevenZipListing
{
public:
    struct Entry
    {
        QString path;  // as the archive records it
        bool isDirectory = false;
        qint64 size = 0;
        quint32 index = 0; // position in archive order
    };

    static QList<Entry> parse(const QStringList &lines);
};
