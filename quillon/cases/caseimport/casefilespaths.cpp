/*
 * Tests paths by their text or by what is on disk, and moves files without overwriting. The tests
 * give an answer for that moment only, while the move leaves its check to the kernel.
 */
#include "cases/caseimport/casefilespaths.h"

#include "acquisitions/review/reviewpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <fcntl.h>

QString normalizeSeparators(const QString &path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString blockchainReceiptSuffix()
{
    return QStringLiteral(".bchain.json");
}

bool startsInCaseFilesFolder(const QString &relativePath)
{
    static const QRegularExpression trailing(QStringLiteral("[ .]+$"));
    QString path = relativePath;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        path.remove(0, 2);
    // Splits at "/" only, so backslashes must have gone through normalizeSeparators first.
    // "c:/./Files. /x" gives ".", "Files. " and "x"; the second is trimmed to "Files" and matches.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        return QString(part).remove(trailing).compare(QLatin1String("files"), Qt::CaseInsensitive)
               == 0;
    }
    return false;
}

bool isSafeDirectory(const QString &path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (isLinkOrMountPoint(current))
        return false;
    while (true) {
        const QFileInfo info(current);
        // exists follows links and is false for a dangling one, so links are asked for separately.
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            return false;
        const QString parent = info.absolutePath();
        if (parent == current)
            return true;
        current = parent;
    }
}

bool isSafeRegularFile(const QString &path)
{
    const QFileInfo info(path);
    // isFile also accepts a link to a file, hence the link test.
    return info.isFile() && !info.isSymLink() && !isLinkOrMountPoint(info.absoluteFilePath())
           && isSafeDirectory(info.absolutePath());
}

bool moveWithoutReplacing(const QString &from, const QString &to)
{
    // False can also mean another failure, such as a target on a different file system, since a
    // rename does not copy.
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE)
           == 0;
}
