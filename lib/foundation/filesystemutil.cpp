/*
 * Builds the program's data paths from the root folders and the current domain, and does the file
 * work on them: default files, caches, temporary folders, copies, reads, writes and backups. Path
 * helpers such as appDataPath() feed the public methods, so the root folders and the domain must
 * be set before those are called. Copying and erasing treat symbolic links apart, so that neither
 * reaches outside its folder. Most failures are logged, and methods without a return value report
 * them in no other way.
 */
#include "filesystemutil.h"

#include "foundation/checkedsavefile.h"
#include "foundation/timestamp.h"
#include "foundation/systemvars.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

// A plain pointer is constant-initialised, so it is set before any installer runs.
static FileSystemUtil::BackupWriter s_backupWriter = nullptr;

// Both start empty and must be set before a path is built from them, or the path would begin at
// the file system's root.
QString FileSystemUtil::AppDataDir;
QString FileSystemUtil::UserDataDir;
QString FileSystemUtil::InstallDataDir = QStringLiteral(NORVA_DATA_DIR);

const QString FileSystemUtil::ConfigDirName = QStringLiteral("config");
const QString FileSystemUtil::ConfigFileName = QStringLiteral("config.json");
const QString FileSystemUtil::ZKQDomainFileName = QStringLiteral("domains_settings.json");
const QString FileSystemUtil::ZKQOsintUserFileName = QStringLiteral("osint.user.json");
const QString FileSystemUtil::DatabaseFileName = QStringLiteral("db.sqlite");
const QString FileSystemUtil::DomainInfoFileName = QStringLiteral("domain_info.json");
const QString FileSystemUtil::GenericScriptsDir = QStringLiteral("Generic Scripts");
const QString FileSystemUtil::GenericScript = QStringLiteral("Generic.py");
const QString FileSystemUtil::BookmarkletsBuiltInDir = QStringLiteral("Built-in Scripts");
const QString FileSystemUtil::BookmarkletsUserDir = QStringLiteral("User Scripts");
const QString FileSystemUtil::BulkWebListsBuiltInDir = QStringLiteral("Built-in Bulk Web Lists");
const QString FileSystemUtil::BulkWebListsUserDir = QStringLiteral("User Bulk Web Lists");
const QString FileSystemUtil::CustomReportFileName = QStringLiteral("custom-report-logo.png");
const QString FileSystemUtil::ZKQDesignFileName = QStringLiteral("design.json");
const QString FileSystemUtil::OSINTSupportFileName = QStringLiteral("osint_support.sqlite");
const QString FileSystemUtil::ThemeBlueFileName = QStringLiteral("theme-blue.json");
const QString FileSystemUtil::ThemeDarkFileName = QStringLiteral("theme-dark.json");
const QString FileSystemUtil::ThemeLightFileName = QStringLiteral("theme-light.json");

namespace {

const int eraseAttempts = 10;

QString domain()
{
    return SystemVars::GetInstance()->domainName;
}

// AppDataDir/<domain>/<name>
QString appDataPath(const QString &name)
{
    // The arguments are put in together, so a percent sign in the domain is not taken for a place
    // marker.
    return QStringLiteral("%1/%2/%3").arg(FileSystemUtil::AppDataDir, domain(), name);
}

// Gives the path back even when the folder could not be made; a caller that depends on it must
// check.
QString createdPath(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

// Removes a cache tree; a link is removed itself, never what it points to.
void eraseTree(const QString &path)
{
    // Each round looks at the path afresh and returns once nothing is there, so a tree that could
    // not be removed whole is tried up to 10 times.
    for (int attempt = 0; attempt < eraseAttempts; ++attempt) {
        const QFileInfo info(path);
        // Tested before exists(), which follows the link: one with a missing target would
        // otherwise count as already gone.
        if (info.isSymLink())
            QFile::remove(path);
        else if (info.exists())
            QDir(path).removeRecursively();
        else
            return;
    }
    if (QFileInfo::exists(path))
        qWarning() << "FileSystemUtil::EraseCacheDirs could not remove" << path;
}

bool isInside(const QString &path, const QString &canonicalRoot)
{
    // Links are resolved before comparing. A path that does not exist has no canonical form and so
    // counts as outside.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The added slash keeps out neighbours with the same beginning: /a/bc is not inside /a/b.
    return !canonical.isEmpty()
           && (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + '/'));
}

// A fresh name beside target that no existing file has.
QString stagingName(const QString &target)
{
    // The temporary file is deleted on return, which frees the name; QFile::copy does not write
    // over an existing file. Being beside the target, the copy can be renamed within one folder.
    QTemporaryFile reserve(target + QStringLiteral(".XXXXXX.copying"));
    return reserve.open() ? reserve.fileName() : QString();
}

// Copies beside the target first, so a failed copy leaves the old file alone.
bool replaceFile(const QString &source, const QString &target)
{
    const QString staging = stagingName(target);
    if (staging.isEmpty() || !QFile::copy(source, staging))
        return false;
    // QFile::rename does not replace an existing file, so the old one goes first. A link with a
    // missing target also takes up the name, hence the second test. If the old entry cannot be
    // removed, for instance because it is a folder, the copy is dropped.
    const QFileInfo old(target);
    if ((old.exists() || old.isSymLink()) && !QFile::remove(target)) {
        QFile::remove(staging);
        return false;
    }
    return QFile::rename(staging, target);
}

// One entry of the mirror; false when it was not mirrored.
bool mirrorEntry(const QFileInfo &entry, const QString &target, const QString &canonicalRoot)
{
    if (entry.isSymLink()) {
        qWarning() << "FileSystemUtil::copyAndReplaceFolderContents skipped linked entry"
                   << entry.absoluteFilePath();
        return false;
    }
    // A link inside the destination must not carry the copy elsewhere.
    const QFileInfo targetInfo(target);
    // The parent is tested because the target itself may not exist yet. A linked file is simply
    // replaced, but a linked folder would be accepted by mkpath and lead later entries through it.
    if (!isInside(targetInfo.absolutePath(), canonicalRoot)
        || (entry.isDir() && targetInfo.isSymLink())) {
        qWarning() << "FileSystemUtil::copyAndReplaceFolderContents refused target" << target;
        return false;
    }
    if (entry.isDir())
        return QDir().mkpath(target);
    return replaceFile(entry.absoluteFilePath(), target);
}

// Makes the title usable in a file name on other systems too: "A/B: C" becomes "A_B_ C", and an
// empty or blank title becomes "Application".
QString backupTitle()
{
    QString title = SystemVars::GetInstance()->appTitle.trimmed();
    if (title.isEmpty())
        title = QStringLiteral("Application");
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        title.replace(c, QLatin1Char('_'));
    return title;
}

} // namespace

QString FileSystemUtil::getUserFileName(const QString &name)
{
    return QStringLiteral("%1/%2/%3").arg(UserDataDir, domain(), name);
}

QString FileSystemUtil::getInstallDirJsonPath(const QString &name)
{
    return QStringLiteral("%1/jsons/%2").arg(InstallDataDir, name);
}

void FileSystemUtil::copyDefaultUserFile(const QString &name)
{
    const QString target = getUserFileName(name);
    // Anything already under that name is left as it is, even a link with a missing target, so a
    // user's own file is not overwritten.
    const QFileInfo info(target);
    if (info.exists() || info.isSymLink())
        return;
    QDir().mkpath(info.absolutePath());
    if (!QFile::copy(getInstallDirJsonPath(name), target))
        qWarning() << "FileSystemUtil::copyDefaultUserFile could not copy" << name;
}

void FileSystemUtil::copyDefaultUserFiles()
{
    copyDefaultUserFile(ConfigFileName);
    copyDefaultUserFile(DatabaseFileName);
}

QString FileSystemUtil::CreateCacheDirectory()
{
    return createdPath(appDataPath(QStringLiteral("cache")));
}

QString FileSystemUtil::CreateCacheDirectory(const QString &name, const QString &sub,
                                             const bool tree)
{
    // For the name "a" and sub "b", tree gives w/a and ignores sub, while the other case gives
    // s/a/b.
    if (tree)
        return createdPath(GetCacheDirectory(name, true));
    return createdPath(GetCacheDirectory(name, false) + QLatin1Char('/') + sub);
}

QString FileSystemUtil::GetCacheDirectory(const QString &name, const bool tree)
{
    return appDataPath(tree ? QStringLiteral("w") : QStringLiteral("s")) + QLatin1Char('/')
           + name;
}

// Removes both roots that GetCacheDirectory() builds on; a new root there has to be added here as
// well.
void FileSystemUtil::EraseCacheDirs()
{
    eraseTree(appDataPath(QStringLiteral("w")));
    eraseTree(appDataPath(QStringLiteral("s")));
}

QString FileSystemUtil::CreateTempRootDirectory()
{
    return createdPath(appDataPath(SystemVars::GetInstance()->tempDirName));
}

QString FileSystemUtil::CreateTempDirectory()
{
    // mkpath accepts an existing folder, so equal time stamps give the same folder.
    return createdPath(CreateTempRootDirectory() + QLatin1Char('/') + TimeStamp::RawUTC());
}

bool FileSystemUtil::syncToDisk(const QString &path)
{
    // Reading access is enough for fsync, and it lets a folder be synced as well as a file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void FileSystemUtil::copyAndReplaceFolderContents(const QString &source,
                                                  const QString &destination, bool removeSource)
{
    // Tested on the path as given, since the walk below would otherwise run through the link's
    // target.
    if (QFileInfo(source).isSymLink()) {
        qWarning() << "FileSystemUtil::copyAndReplaceFolderContents refused linked source"
                   << source;
        return;
    }
    const QString root = QDir(source).absolutePath();
    // Must come before the next step: a missing folder has no canonical path. If it cannot be
    // made, the root stays empty, nothing is copied and the source is kept.
    QDir().mkpath(destination);
    const QString canonicalRoot = QFileInfo(destination).canonicalFilePath();
    bool complete = !canonicalRoot.isEmpty();
    // Without FollowSymlinks the walk never descends into a linked folder.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (!canonicalRoot.isEmpty() && it.hasNext()) {
        const QFileInfo entry(it.next());
        // Cuts the root off and keeps the slash: with root /a/src and destination /b,
        // /a/src/x/y.txt goes to /b/x/y.txt.
        const QString target = destination + entry.absoluteFilePath().mid(root.size());
        // The call stands first so that it still runs after an earlier failure; one bad entry does
        // not stop the rest from being copied.
        complete = mirrorEntry(entry, target, canonicalRoot) && complete;
    }
    if (!removeSource)
        return;
    // Removing a source that was not mirrored whole would lose its files.
    if (!complete) {
        qWarning() << "FileSystemUtil::copyAndReplaceFolderContents kept the source" << source;
        return;
    }
    QDir(root).removeRecursively();
}

// Takes only files directly in the folder. Subfolders stay, and so do hidden files, which are not
// listed without QDir::Hidden.
void FileSystemUtil::deleteDirFiles(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo &file : files)
        QFile::remove(file.absoluteFilePath());
}

qint64 FileSystemUtil::getDirSize(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // A link's size would be its target's, possibly outside the folder.
        if (entry.isFile() && !entry.isSymLink())
            total += entry.size();
    }
    return total;
}

// An empty result can mean an empty file, one that cannot be opened or a failed read; only the log
// tells them apart.
QByteArray FileSystemUtil::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "Couldn't find file " + path;
        return {};
    }
    const QByteArray content = file.readAll();
    // readAll() can return part of the content when a read fails, so the error is checked before
    // anything is given out.
    if (file.error() != QFileDevice::NoError) {
        qCritical().noquote() << "Couldn't read file " + path + ": " + file.errorString();
        return {};
    }
    return content;
}

bool FileSystemUtil::writeToBinFile(const QString &path, const QByteArray &data,
                                    const bool append)
{
    bool written = false;
    QString error;
    // Appending writes into the file itself, so a failure may leave part of the data there. The
    // flush brings a late write error out while it can still be returned.
    if (append) {
        QFile file(path);
        written = file.open(QIODevice::WriteOnly | QIODevice::Append)
                  && file.write(data) == data.size() && file.flush();
        error = file.errorString();
    } else {
        // Replaced whole or not at all: a failed write keeps the old content.
        written = CheckedSaveFile::replace(path, data, &error);
    }
    if (!written)
        qCritical().noquote() << "Couldn't write file " + path + ": " + error;
    return written;
}

bool FileSystemUtil::writeToFile(const QString &path, const QString &text, const bool append)
{
    // UTF-8; "\n" is already the platform's line end.
    return writeToBinFile(path, text.toUtf8(), append);
}

QString FileSystemUtil::getSaveFileName(const QString &unused, const QString &suggestedName)
{
    Q_UNUSED(unused);
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                          + QLatin1Char('/') + suggestedName;
    return QFileDialog::getSaveFileName(nullptr,
                                        QCoreApplication::translate("FileSystem", "Select File"),
                                        start, saveFileFilter(suggestedName));
}

QString FileSystemUtil::saveFileFilter(const QString &suggestedName)
{
    // "report.pdf" gives "PDF (*.pdf)" and "a.tar.gz" gives "GZ (*.gz)". A name without a dot, or
    // ending in one, gives an empty filter.
    const qsizetype dot = suggestedName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : suggestedName.mid(dot + 1);
    if (suffix.isEmpty())
        return {};
    return QStringLiteral("%1 (*.%2)").arg(suffix.toUpper(), suffix);
}

void FileSystemUtil::backup()
{
    const QString userFolder = UserDataDir + QLatin1Char('/') + domain();
    const QString backupFolder = createdPath(userFolder + QStringLiteral("/Backup"));
    const QStringList files{userFolder + QLatin1Char('/') + ConfigFileName,
                            userFolder + QLatin1Char('/') + DatabaseFileName};
    const QString archive = QStringLiteral("%1/%2-%3-Backup.zip")
                                .arg(backupFolder,
                                     QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"),
                                     backupTitle());
    // With no writer set, the backup counts as failed and is logged like any other failure.
    if (s_backupWriter && s_backupWriter(archive, files))
        return;
    qCritical() << "FileSystemUtil::backup failed" << archive;
}

// The last writer set is the one used; null takes it away again.
void FileSystemUtil::setBackupWriter(BackupWriter writer)
{
    s_backupWriter = writer;
}
