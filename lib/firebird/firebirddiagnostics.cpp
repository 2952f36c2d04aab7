/*
 * Gathers what the process and the disk show about a failed database open and writes it to the
 * log. The work falls in two steps: snapshotLogs() records log sizes before the open, and
 * reportOpenFailure() compares them afterwards, so a snapshot taken late would miss the growth.
 * The report combines module paths from the process map with file checks in the folders that the
 * caller and the loaded client library give. Log text itself is not printed, only the phrases that
 * recognizedSignals() knows.
 */
#include "firebird/firebirddiagnostics.h"

#include "firebird/firebirdruntime.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>

const QString FirebirdDiagnostics::ClientLibrary = QStringLiteral("libfbclient.so");
const QString FirebirdDiagnostics::DriverPlugin = QStringLiteral("libqsqlibase.so");
const QString FirebirdDiagnostics::EnginePlugin = QStringLiteral("libEngine12.so");

namespace {

// Limits the memory and time spent on a log that grew a lot; the bytes read are the first ones
// added, not the last.
const qint64 maxInspectedBytes = 8192;
const int maxSignals = 16;

QString enginePluginPath()
{
    return QStringLiteral("plugins/") + FirebirdDiagnostics::EnginePlugin;
}

// An empty name is no folder here, though QDir would take it as the current one. Existing folders
// are compared with symbolic links resolved; if either is missing, the cleaned absolute text
// decides, so /opt/fb/../fb equals /opt/fb.
bool isSameFolder(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ca = QDir(a).canonicalPath();
    const QString cb = QDir(b).canonicalPath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}

bool matchesModule(const QString &path, const QString &name)
{
    // The dot keeps longer names out: libfbclient.so.2 matches libfbclient.so, libfbclient.so2
    // does not.
    const QString fileName = QFileInfo(path).fileName();
    return fileName == name || fileName.startsWith(name + QLatin1Char('.'));
}

} // namespace

QString FirebirdDiagnostics::modulePathOf(const QString &moduleFileName)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Callers get a text here that is not a path, so they must test for an absolute path before
    // using it as one.
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("<loaded; path unavailable>");
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The path is the last column and starts at the line's first slash; anonymous mappings and
        // entries such as [heap] have none. A library usually has several mappings, and the first
        // match is enough.
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QFile::decodeName(line.mid(slash)).trimmed();
        if (matchesModule(path, moduleFileName))
            return path;
    }
    return QString();
}

QString FirebirdDiagnostics::registeredFirebirdInstance()
{
    const QString config =
        QDir(FirebirdRuntime::SystemDir).filePath(QStringLiteral("firebird.conf"));
    return QFileInfo::exists(config) ? FirebirdRuntime::SystemDir : QString();
}

void FirebirdDiagnostics::logDiskCandidate(const QString &folder, const QString &relativeFile)
{
    // QDir would read an empty folder as the current directory and report on unrelated files.
    if (folder.isEmpty())
        return;
    const QFileInfo info(QDir(folder).filePath(relativeFile));
    qCritical() << "RR Firebird disk candidate" << info.absoluteFilePath() << "file"
                << info.isFile() << "readable" << info.isReadable() << "size" << info.size();
}

FirebirdDiagnostics::LogSnapshot FirebirdDiagnostics::snapshotLogs(const QStringList &folders)
{
    LogSnapshot snapshot;
    QStringList taken;
    for (const QString &folder : folders) {
        if (folder.isEmpty() || QDir::isRelativePath(folder))
            continue;
        // Cleaning makes /opt/fb and /opt/fb/ give one path, so their log is taken once.
        const QString path =
            QDir::cleanPath(QDir(folder).filePath(QStringLiteral("firebird.log")));
        // Linux paths are case-sensitive, so only identical paths are the same log.
        if (taken.contains(path))
            continue;
        taken.append(path);
        const QFileInfo info(path);
        // With 0 for a missing log, one created during the open counts as new in full.
        snapshot.append({path, info.exists() ? info.size() : 0});
    }
    return snapshot;
}

void FirebirdDiagnostics::reportLogGrowth(const QPair<QString, qint64> &entry)
{
    const QFileInfo info(entry.first);
    const bool exists = info.exists();
    // A log of 1000 bytes that now has 11000 gives 10000; reading then starts at offset 1000 and
    // stops after 8192 bytes. A shrunken log gives a negative number and is not read.
    const qint64 grown = (exists ? info.size() : 0) - entry.second;
    if (!exists || grown <= 0) {
        qCritical() << "RR Firebird native log" << entry.first << "exists" << exists
                    << "sizeChangeDuringOpen" << grown;
        return;
    }
    QFile file(entry.first);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(entry.second)) {
        qCritical() << "RR Firebird native log unreadable" << entry.first << file.errorString();
        return;
    }
    const QByteArray bytes = file.read(qMin(grown, maxInspectedBytes));
    qCritical() << "RR Firebird native log" << entry.first << "bytesAddedDuringOpen" << grown
                << "bytesInspected" << bytes.size() << "recognizedSignals"
                << recognizedSignals(bytes);
}

QStringList FirebirdDiagnostics::recognizedSignals(const QByteArray &bytes)
{
    // A function-local static is initialised once, thread-safely, on first use.
    static const QRegularExpression expression(
        QStringLiteral(
            "\\b(?:access (?:is )?denied|permission denied|file not found|"
            "cannot find the (?:file|path)|specified module could not be found|"
            "not a valid win32 application|cannot load (?:plugin|library)|"
            "error loading plugin|unavailable database|authentication error|"
            "sharing violation|lock manager|xnet|engine13(?:\\.dll)?|fbclient\\.dll|"
            "operating system directive|"
            "(?:win32 error|error code|operating system error)\\s*[:=]?\\s*\\d{1,10})\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    auto matches = expression.globalMatch(QString::fromLocal8Bit(bytes));
    // The limit counts distinct phrases, as repeats are not added. "Error Code:  5" is stored as
    // "error code: 5".
    while (matches.hasNext() && found.size() < maxSignals) {
        const QString value = matches.next().captured(0).simplified().toLower();
        if (!found.contains(value))
            found.append(value);
    }
    return found;
}

void FirebirdDiagnostics::reportOpenFailure(const QString &target, const QString &runtimeDir,
                                            const QString &registeredInstance,
                                            const LogSnapshot &logSnapshot,
                                            const QSqlError &error)
{
    const QString client = modulePathOf(ClientLibrary);
    const QString appDir = QCoreApplication::applicationDirPath();
    qCritical() << "RR Firebird Windows open failure" << target << "runtimeDir" << runtimeDir
                << "appDir" << appDir << "registeredDefaultInstance" << registeredInstance
                << "qtDrivers" << QSqlDatabase::drivers() << "qtLibraryPaths"
                << QCoreApplication::libraryPaths() << "FIREBIRD"
                << qEnvironmentVariable("FIREBIRD") << "qtDriverText" << error.driverText()
                << "databaseText" << error.databaseText() << "nativeCode"
                << error.nativeErrorCode();
    qCritical() << "RR Firebird loaded module paths after open (empty = not found)"
                << DriverPlugin << modulePathOf(DriverPlugin) << ClientLibrary << client
                << EnginePlugin << modulePathOf(EnginePlugin);
    logDiskCandidate(appDir, QStringLiteral("sqldrivers/") + DriverPlugin);
    logDiskCandidate(appDir, ClientLibrary);
    logDiskCandidate(runtimeDir, QStringLiteral("lib/") + ClientLibrary);
    logDiskCandidate(runtimeDir, QStringLiteral("firebird.conf"));
    logDiskCandidate(runtimeDir, enginePluginPath());
    // Skipped when it is the runtime folder, whose engine was logged just above.
    if (!registeredInstance.isEmpty() && !isSameFolder(registeredInstance, runtimeDir))
        logDiskCandidate(registeredInstance, enginePluginPath());
    const QString clientDir = QFileInfo(client).absolutePath();
    // The test drops an empty result and the text for an unreadable map. A client in /usr/lib
    // leads to /usr/lib/firebird/3.0/plugins/libEngine12.so.
    if (QDir::isAbsolutePath(client) && !isSameFolder(clientDir, runtimeDir))
        logDiskCandidate(clientDir, QStringLiteral("firebird/3.0/") + enginePluginPath());
    for (const auto &entry : logSnapshot)
        reportLogGrowth(entry);
}
