/*
 * Builds the parts of a sealed package from contents held in memory. The usual order is hashList()
 * for the text, pack() for the archive, identity() to measure it, writeSummary() to record those
 * measurements and stamp() over the summary. No state is kept between the steps; each takes its
 * input as arguments, so a test can hand one step something that no longer matches the step
 * before.
 */
#include "sealedpackages.h"

#include "testfiles.h"
#include "testtsa.h"

#include "timestamping/timestamprequestoptions.h"
#include "timestamping/ts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace SealedPackages {

namespace {

QString hex(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

} // namespace

QString hashList(const Files &files)
{
    // Eight tab-separated columns, and each row below must fill them in this order.
    QStringList lines{QStringLiteral(
        "Full Path & Filename\tCreated Time UTC\tLast Modified Time UTC\tFile Size Bytes\t"
        "Acquisition Hash Timestamp UTC\tSHA2-256 At The Time Of Acquisition (from DB)\t"
        "SHA3-256 At The Time Of Acquisition (from DB)\tMD5 At The Time Of Acquisition (from DB)")};
    // The map iterates in path order and the times are fixed, so equal files give an identical
    // list.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        lines << QStringList{it.key(),
                             "2026-12-01 10:00:00",
                             "2026-12-01 10:00:00",
                             QString::number(it.value().size()),
                             "2026-12-01 10:00:01",
                             hex(it.value(), QCryptographicHash::Sha256),
                             hex(it.value(), QCryptographicHash::Sha3_256),
                             hex(it.value(), QCryptographicHash::Md5)}
                     .join('\t');
    }
    // With no files the result is just the heading line and its newline.
    return lines.join('\n') + '\n';
}

bool pack(const QString &archive, const Files &files, const QString &id, const QString &list,
          const QString &password)
{
    QTemporaryDir staging;
    bool ok = staging.isValid();
    // The loop ends at the first file that cannot be written, as ok is part of its condition.
    for (auto it = files.cbegin(); ok && it != files.cend(); ++it)
        ok = putFile(staging.filePath(it.key()), it.value());
    if (ok && !list.isEmpty())
        ok = putFile(staging.filePath(id + "-hashlist.txt"), list.toUtf8());
    // The "a" command adds to an existing archive, so an old one would keep its former members. It
    // is removed even when staging failed.
    QFile::remove(archive);
    if (!ok)
        return false;
    QProcess zip;
    zip.setWorkingDirectory(staging.path());
    // Top-level names are enough, since 7zz descends into folders. Hidden entries are asked for
    // explicitly because Qt leaves them out by default.
    const QStringList entries =
        QDir(staging.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList arguments{"a", "-tzip", "-bso0", "-bsp0"};
    // The switch and the password form one argument, so a password with spaces stays whole.
    if (!password.isEmpty())
        arguments << "-p" + password;
    // The archive path is made absolute because 7zz runs inside the staging folder. After "--" a
    // name that begins with a dash is not read as a switch.
    zip.start("/usr/bin/7zz",
              arguments + QStringList{QFileInfo(archive).absoluteFilePath(), "--"} + entries);
    // Waits up to 60 seconds. A crash and a non-zero exit code, 7zz's warnings included, both
    // count as failure.
    return zip.waitForFinished(60000) && zip.exitStatus() == QProcess::NormalExit
           && zip.exitCode() == 0;
}

ArchiveIdentity identity(const QString &file)
{
    const QByteArray bytes = readFile(file);
    return {bytes.size(),
            {{"SHA2-256", hex(bytes, QCryptographicHash::Sha256)},
             {"SHA3-256", hex(bytes, QCryptographicHash::Sha3_256)},
             {"MD5", hex(bytes, QCryptographicHash::Md5)}}};
}

bool writeSummary(const QString &folder, const QString &id, const ArchiveIdentity &archive)
{
    // The values come from the caller's identity and the archive is not read again. The names
    // differ: digest "SHA2-256" is written as "SHA2_256 HASH".
    const QJsonObject information{{"File Size (in bytes)", archive.size},
                                  {"SHA2_256 HASH", archive.digests.value("SHA2-256")},
                                  {"SHA3_256 HASH", archive.digests.value("SHA3-256")},
                                  {"MD5 HASH", archive.digests.value("MD5")}};
    return putFile(QDir(folder).filePath(id + "-summary.json"),
                   QJsonDocument(QJsonObject{{"File information", information}}).toJson());
}

bool stamp(const QString &file, const TestTsa &authority)
{
    TimestampRequestOptions options;
    options.toolDirectory = authority.toolDirectory();
    options.url = QUrl(authority.url());
    options.timeoutMs = 20000;
    return TS::doTS(file, file + ".tsq", file + ".tsr", options);
}

} // namespace SealedPackages
