#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class TestTsa;

// Sealed acquisition packages laid out as the packaging leaves them in an
// open case's folder: "<id>-archive.zip" holding the files and
// "<id>-hashlist.txt", "<id>-summary.json" beside it, optionally stamped by a
// test authority. Each step is separate so a test can tamper between them.
namespace SealedPackages {

using Files = QMap<QString, QByteArray>; // relative path -> content

struct ArchiveIdentity
{
    qint64 size = -1;
    QMap<QString, QString> digests; // "SHA2-256", "SHA3-256", "MD5"
};

// The hash list the acquisition packaging writes for the files.
QString hashList(const Files &files);
// Packs the files, and the list as "<id>-hashlist.txt" when not empty, into
// archive with the real 7zz; false when that fails.
bool pack(const QString &archive, const Files &files, const QString &id, const QString &list,
          const QString &password = QString());
ArchiveIdentity identity(const QString &file);
// "<id>-summary.json" over the archive beside it.
bool writeSummary(const QString &folder, const QString &id, const ArchiveIdentity &archive);
// The ".tsq" and ".tsr" pair over the file, from the authority.
bool stamp(const QString &file, const TestTsa &authority);

} // namespace SealedPackages
