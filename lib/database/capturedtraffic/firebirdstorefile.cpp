#include "firebirdstorefile.h"

#include "firebird/firebirddiagnostics.h"
#include "firebird/firebirdruntime.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

QString FirebirdStoreFile::targetFor(const QString &sqlitePath)
{
    const QFileInfo info(sqlitePath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".FDB");
}

void FirebirdStoreFile::logExisting(const QString &target)
{
    const QFileInfo info(target);
    qWarning().noquote() << "RR Firebird database already exists" << "target"
                         << info.absoluteFilePath() << "targetSize" << info.size()
                         << "targetReadable" << info.isReadable() << "targetWritable"
                         << info.isWritable();
}

bool FirebirdStoreFile::copySeed(const QString &seed, const QString &target,
                                 QString *failure)
{
    const QFileInfo source(seed);
    const QFileInfo targetInfo(target);
    const QFileInfo folder(targetInfo.absolutePath());
    qWarning().noquote() << "RR Firebird seed copy start" << "cwd" << QDir::currentPath()
                         << "source" << source.absoluteFilePath() << "sourceExists"
                         << source.exists() << "sourceReadable" << source.isReadable()
                         << "sourceSize" << source.size() << "target"
                         << targetInfo.absoluteFilePath() << "targetDir"
                         << folder.absoluteFilePath() << "targetDirExists" << folder.exists()
                         << "targetDirReadable" << folder.isReadable() << "targetDirWritable"
                         << folder.isWritable();
    QFile file(seed);
    const bool copied = file.copy(target);
    const QFileInfo after(target);
    qWarning().noquote() << "RR Firebird seed copy result" << "copied" << copied
                         << "targetExists" << after.exists() << "targetSize" << after.size()
                         << "sourceError" << int(file.error()) << "sourceErrorString"
                         << file.errorString();
    if (copied)
        return true;
    *failure = QStringLiteral("the seed database %1 could not be copied to %2: %3")
                   .arg(source.absoluteFilePath(), targetInfo.absoluteFilePath(),
                        file.errorString());
    qCritical().noquote() << "RR Firebird seed copy failed" << "cwd" << QDir::currentPath()
                          << "source" << source.absoluteFilePath() << "sourceExists"
                          << source.exists() << "sourceReadable" << source.isReadable()
                          << "target" << targetInfo.absoluteFilePath() << "targetDirExists"
                          << folder.exists() << "targetDirWritable" << folder.isWritable()
                          << "reason" << file.errorString();
    return false;
}

void FirebirdStoreFile::logOpenFailure(const QString &target, const QString &error)
{
    const QFileInfo info(target);
    qCritical().noquote() << "RR Firebird connection failed" << "database"
                          << info.absoluteFilePath() << "exists" << info.exists() << "size"
                          << info.size() << "readable" << info.isReadable() << "writable"
                          << info.isWritable() << "error" << error;
}

void FirebirdStoreFile::reportInvalidSchema(const QString &target, const QStringList &missing)
{
    const QFileInfo info(target);
    qCritical().noquote() << "RR Firebird database schema incomplete" << "database"
                          << info.absoluteFilePath() << "size" << info.size() << "missing"
                          << missing.join(QStringLiteral("; "));
}

QSqlDatabase FirebirdStoreFile::open(const QString &connectionName, const QString &target)
{
    // Taken before the open so that the report can show what the logs gained.
    const QString runtimeDir = FirebirdRuntime::defaultRuntimeDir();
    const QString instance = FirebirdDiagnostics::registeredFirebirdInstance();
    const FirebirdDiagnostics::LogSnapshot snapshot = FirebirdDiagnostics::snapshotLogs(
        {runtimeDir, QCoreApplication::applicationDirPath(), qEnvironmentVariable("FIREBIRD"),
         instance});
    QSqlDatabase connection = FirebirdRuntime::addConnection(connectionName, target);
    if (connection.open())
        return connection;
    FirebirdDiagnostics::reportOpenFailure(target, runtimeDir, instance, snapshot,
                                           connection.lastError());
    logOpenFailure(target, connection.lastError().text());
    return connection;
}
