#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Real tar.gz and ZIP archives for tests, written by Python's tarfile and zipfile
// (tests/support/makearchive.py) so that members the archive programs refuse to
// write (absolute or climbing paths, backslashes, links) can be laid out too.
class TestArchive
{
public:
    enum class Type { File, Directory, SymbolicLink, HardLink };

    struct Member
    {
        QString name;    // written exactly as given
        Type type = Type::File;
        QByteArray data; // a file's content
        QString target;  // a link's target
        int mode = -1;   // -1: 0644 for files and links, 0755 for folders
        // ZIP only:
        QString method;          // "stored", "bzip2", "lzma"; empty: deflated
        qint64 attributes = -1;  // raw external attributes in place of type and mode
        int flags = 0;           // added to the general purpose flags
        QString unicodePath;     // a Unicode path field naming the entry otherwise

        static Member file(const QString &name, const QByteArray &data, int mode = -1);
        static Member directory(const QString &name);
        static Member symbolicLink(const QString &name, const QString &target);
        static Member hardLink(const QString &name, const QString &target); // tar only
    };

    // The archive's bytes; a test cannot go on without them, so a failure stops
    // the test program.
    static QByteArray tarGz(const QList<Member> &members);
    static QByteArray zip(const QList<Member> &members, const QByteArray &comment = {});
};
