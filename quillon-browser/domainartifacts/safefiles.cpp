/*
 * Gives a null path and false from each check or file operation without touching the disk; error
 * out-parameters are left as they were.
 */
#include "safefiles.h"

QString normalizedAbsolutePath(const QString &)
{
    return {};
}

bool isPathInside(const QString &, const QString &)
{
    return false;
}

bool ensureSafeDirectory(const QString &, bool, QString *)
{
    return false;
}

bool writeFileAtomically(const QString &, const QByteArray &, QString *)
{
    return false;
}

bool copyCachedArtifact(const QString &, const QString &, QString *)
{
    return false;
}
