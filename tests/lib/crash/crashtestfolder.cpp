/*
 * Lays out a crash folder on disk as finished runs would leave it, and reads back the archives
 * made from it. The constructor creates the raw folder, the add methods put records and artifacts
 * there, and a collector run by the test turns them into archives. The static readers then need
 * only an archive path and unpack through Bit7zWrapper, so they depend on a working 7-Zip program.
 */
#include "crashtestfolder.h"

#include "archive/bit7zwrapper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <QFile>
#include <QJsonDocument>

CrashTestFolder::CrashTestFolder()
{
    // Creates the crash folder on the way, as raw lies inside it.
    QDir().mkpath(rawFolder());
}

QString CrashTestFolder::crashFolder() const
{
    return root() + QStringLiteral("/crashlog");
}

QString CrashTestFolder::rawFolder() const
{
    return crashFolder() + QStringLiteral("/raw");
}

QString CrashTestFolder::isoUtc(const QDateTime &time)
{
    // Milliseconds are kept, so a test can compare a time in a report with its own value as text.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString CrashTestFolder::addSession(const QString &base, const QJsonObject &keys)
{
    // The default is a run that started a minute ago and whose process and monitor have both
    // ended. Process ids are stored as text.
    QJsonObject record{
        {QStringLiteral("startedUtc"), isoUtc(QDateTime::currentDateTimeUtc().addSecs(-60))},
        {QStringLiteral("processId"), QString::number(deadProcessId)},
        {QStringLiteral("role"), QStringLiteral("sablonet-browser")},
        {QStringLiteral("applicationVersion"), QStringLiteral("6.4.6110.4")},
        {QStringLiteral("executable"), QStringLiteral("/opt/sablonet/sablonet-browser")},
        {QStringLiteral("workspacePath"), QString()},
        {QStringLiteral("monitorProcessId"), QString::number(deadProcessId)},
        {QStringLiteral("monitorReady"), true}};
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        // A null value takes the default key out of the record, so {"monitorProcessId",
        // QJsonValue()} gives a run without a monitor. Other values replace the default or add a
        // key.
        if (it.value().isNull())
            record.remove(it.key());
        else
            record.insert(it.key(), it.value());
    }
    const QString path = rawFolder() + QLatin1Char('/') + base + QStringLiteral(".json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(record).toJson());
    return path;
}

QString CrashTestFolder::addArtifact(const QString &base, const QString &suffix,
                                     const QByteArray &content)
{
    // The base may contain a subfolder, as in "run.core/core", but that folder must already exist
    // because opening a file does not create it. Empty content still leaves a file of zero bytes.
    const QString path = rawFolder() + QLatin1Char('/') + base + suffix;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

QStringList CrashTestFolder::archives() const
{
    QStringList paths;
    for (const QFileInfo &archive :
         QDir(crashFolder()).entryInfoList({QStringLiteral("*.zip")}, QDir::Files))
        paths.append(archive.absoluteFilePath());
    return paths;
}

QStringList CrashTestFolder::archiveEntries(const QString &archive)
{
    QStringList names;
    Bit7zWrapper wrapper{QString()};
    if (!wrapper.testArchive(archive, QString()))
        return names;
    for (const auto &entry : wrapper.getFileList(archive))
        names.append(entry.first);
    names.sort();
    return names;
}

QByteArray CrashTestFolder::archiveFile(const QString &archive, const QString &entry)
{
    QTemporaryDir out;
    Bit7zWrapper wrapper{QString()};
    if (!wrapper.extractFile(archive, entry, out.path(), QString(), {}))
        return QByteArray();
    // The entry keeps its path below the output folder. It is read into memory before the return,
    // since the temporary folder is deleted with its object.
    QFile file(out.filePath(entry));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject CrashTestFolder::archiveReport(const QString &archive)
{
    return QJsonDocument::fromJson(archiveFile(archive, QStringLiteral("report.json"))).object();
}

bool CrashTestFolder::checksumFileMatches(const QString &archive)
{
    QFile zip(archive);
    QFile checksum(archive + QStringLiteral(".sha256"));
    if (!zip.open(QIODevice::ReadOnly) || !checksum.open(QIODevice::ReadOnly))
        return false;
    const QByteArray hash = QCryptographicHash::hash(zip.readAll(), QCryptographicHash::Sha256);
    // The whole file must equal one line: 64 lower-case hex digits, two spaces, the archive's name
    // without its folder, and a line feed. This is the layout sha256sum prints and can check.
    return checksum.readAll()
           == hash.toHex() + "  " + QFileInfo(archive).fileName().toUtf8() + '\n';
}

int CrashTestFolder::permissions(const QString &path)
{
    struct stat info{};
    // lstat describes a link itself and not its target. The mask drops the file type, so a regular
    // file with mode 0100600 gives 0600; -1 means that the path could not be examined.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                      : -1;
}
