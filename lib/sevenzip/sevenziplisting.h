#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reads the technical listing that "7zz l -slt" prints: one block of
// "Key = Value" lines per entry after the "----------" line. A block without
// a path is not an entry (summaries and error notes).
class NORVALIB_EXPORT SevenZipListing
{
public:
    struct Entry
    {
        QString path; // as 7-Zip reports it
        bool isDirectory = false;
        bool isSymLink = false; // a Unix link or a Windows reparse point
        bool isEncrypted = false;
        qint64 size = 0;
        qint64 packedSize = 0;
        QString attributes; // 7-Zip's text, e.g. "A -rw-r--r--"
        QString crc;        // hexadecimal, empty when not recorded
        QString method;
        quint32 index = 0; // position in archive order
    };

    static QList<Entry> parse(const QStringList &lines);

    // From 7-Zip's attribute text: Windows letters ("L" = reparse point),
    // then the Unix mode ("lrwxrwxrwx" for a link).
    static bool attributesDescribeLink(const QString &attributes);
};
