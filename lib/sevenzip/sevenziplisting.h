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
        QString mode;       // the POSIX mode where the format has one, e.g. "-rw-r--r--"
        QString hardLink;   // the target of a hard link, empty for other items
        QString crc;        // hexadecimal, empty when not recorded
        QString method;
        quint32 index = 0; // position in archive order
    };

    static QList<Entry> parse(const QStringList &lines);

    // From 7-Zip's attribute text: Windows letters ("L" = reparse point),
    // then the Unix mode ("lrwxrwxrwx" for a link).
    static bool attributesDescribeLink(const QString &attributes);

    // The Unix mode that a mode or attribute text shows: the type and
    // permission bits of "-rwxr-xr-x"-style text (type letter "0": no type),
    // else the upper 16 bits of raw hexadecimal attributes, else 0.
    static quint32 unixMode(const QString &text);
};
