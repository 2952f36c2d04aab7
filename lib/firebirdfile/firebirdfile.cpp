/*
 * Copies a seed database to a new place, opens connections to such files and logs the state of the
 * files involved. The label is the only state and the methods are const, so the calls depend on
 * the disk and not on each other. Failures come back as values: a copy gives false and a text, an
 * open gives a connection that is not open and still carries its last error.
 */
#include "firebirdfile/firebirdfile.h"

#include "firebird/firebirddiagnostics.h"
#include "firebird/firebirdruntime.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

FirebirdFile::FirebirdFile(const QString &label)
    : m_label(label)
{
}

void FirebirdFile::logExisting(const QString &target) const
{
    const QFileInfo info(target);
    qWarning().noquote() << m_label + " database already exists"
                         << "target" << info.absoluteFilePath() << "targetSize" << info.size()
                         << "targetReadable" << info.isReadable() << "targetWritable"
                         << info.isWritable();
}

// The failure text is written only when the copy failed, and without a null check, so callers must
// pass a string. On success it keeps its former content.
bool FirebirdFile::copySeed(const QString &seed, const QString &target, QString *failure) const
{
    const QFileInfo source(seed);
    const QFileInfo targetInfo(target);
    const QFileInfo folder(targetInfo.absolutePath());
    // Logged before the attempt, so paths and access rights are on record even if the copy never
    // returns.
    qWarning().noquote() << m_label + " seed copy start"
                         << "cwd" << QDir::currentPath() << "source" << source.absoluteFilePath()
                         << "sourceExists" << source.exists() << "sourceReadable"
                         << source.isReadable() << "sourceSize" << source.size() << "target"
                         << targetInfo.absoluteFilePath() << "targetDir"
                         << folder.absoluteFilePath() << "targetDirExists" << folder.exists()
                         << "targetDirReadable" << folder.isReadable() << "targetDirWritable"
                         << folder.isWritable();
    QFile file(seed);
    // QFile::copy refuses an existing target, so that case also ends in the failure branch below.
    const bool copied = file.copy(target);
    // QFileInfo caches what it has read; a new object is needed to see the file as the copy left
    // it.
    const QFileInfo after(target);
    qWarning().noquote() << m_label + " seed copy result"
                         << "copied" << copied << "targetExists" << after.exists() << "targetSize"
                         << after.size() << "sourceError" << int(file.error())
                         << "sourceErrorString" << file.errorString();
    if (copied)
        return true;
    *failure =
        QStringLiteral("the seed database %1 could not be copied to %2: %3")
            .arg(source.absoluteFilePath(), targetInfo.absoluteFilePath(), file.errorString());
    qCritical().noquote() << m_label + " seed copy failed"
                          << "cwd" << QDir::currentPath() << "source" << source.absoluteFilePath()
                          << "sourceExists" << source.exists() << "sourceReadable"
                          << source.isReadable() << "target" << targetInfo.absoluteFilePath()
                          << "targetDirExists" << folder.exists() << "targetDirWritable"
                          << folder.isWritable() << "reason" << file.errorString();
    return false;
}

void FirebirdFile::logOpenFailure(const QString &target, const QString &error) const
{
    const QFileInfo info(target);
    qCritical().noquote() << m_label + " connection failed"
                          << "database" << info.absoluteFilePath() << "exists" << info.exists()
                          << "size" << info.size() << "readable" << info.isReadable() << "writable"
                          << info.isWritable() << "error" << error;
}

void FirebirdFile::reportInvalidSchema(const QString &target, const QStringList &missing) const
{
    const QFileInfo info(target);
    qCritical().noquote() << m_label + " database schema incomplete"
                          << "database" << info.absoluteFilePath() << "size" << info.size()
                          << "missing" << missing.join(QStringLiteral("; "));
}

QSqlDatabase FirebirdFile::open(const QString &connectionName, const QString &target) const
{
    // Taken before the open so that the report can show what the logs gained.
    const QString runtimeDir = FirebirdRuntime::defaultRuntimeDir();
    const QString instance = FirebirdDiagnostics::registeredFirebirdInstance();
    // An unset FIREBIRD variable puts an empty entry in this list.
    const FirebirdDiagnostics::LogSnapshot snapshot =
        FirebirdDiagnostics::snapshotLogs({runtimeDir, QCoreApplication::applicationDirPath(),
                                           qEnvironmentVariable("FIREBIRD"), instance});
    QSqlDatabase connection = FirebirdRuntime::addConnection(connectionName, target);
    if (connection.open())
        return connection;
    // The connection stays registered under its name after a failed open too. The caller has to
    // remove it, as buildStaging does, once its own handle is gone.
    FirebirdDiagnostics::reportOpenFailure(target, runtimeDir, instance, snapshot,
                                           connection.lastError());
    logOpenFailure(target, connection.lastError().text());
    return connection;
}
