/*
 * Derives the store's path from the SQLite path and forwards logging and opening to a FirebirdFile
 * made afresh for each call.
 */
#include "firebirdstorefile.h"

#include "firebirdfile/firebirdfile.h"

#include <QFileInfo>

const QString FirebirdStoreFile::LogLabel = QStringLiteral("RR Firebird");

QString FirebirdStoreFile::targetFor(const QString &sqlitePath)
{
    const QFileInfo info(sqlitePath);
    // Only the last suffix is replaced: "/data/case.01.sqlite" gives "/data/case.01.FDB". A bare
    // file name gives a path starting with "./".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".FDB");
}

void FirebirdStoreFile::logExisting(const QString &target)
{
    file().logExisting(target);
}

void FirebirdStoreFile::reportInvalidSchema(const QString &target, const QStringList &missing)
{
    file().reportInvalidSchema(target, missing);
}

QSqlDatabase FirebirdStoreFile::open(const QString &connectionName, const QString &target)
{
    return file().open(connectionName, target);
}

FirebirdFile FirebirdStoreFile::file()
{
    return FirebirdFile(LogLabel);
}
