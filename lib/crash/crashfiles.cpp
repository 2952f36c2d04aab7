/*
 * Path checks and file helpers on which the crash code builds. Paths are first made absolute and
 * clean as text, then checked folder by folder for links, and files and folders are created for
 * the owner alone. Failures come back as false, an empty object or an empty hash, so callers have
 * to test for these before they compare or use a result.
 */
#include "crash/crashfiles.h"

#include "foundation/checkedsavefile.h"
#include "foundation/filedigests.h"
#include "rulepackage/packagefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <climits>
#include <csignal>
#include <sys/types.h>

namespace {

constexpr QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerFolder = ownerFile | QFileDevice::ExeOwner;

} // namespace

QString CrashFiles::crashFolder(const QString &root)
{
    return cleanAbsolute(root) + QStringLiteral("/crashlog");
}

QString CrashFiles::rawFolder(const QString &root)
{
    return crashFolder(root) + QStringLiteral("/raw");
}

QString CrashFiles::cleanAbsolute(const QString &path)
{
    // Works on the text alone: "/a/b/../c" becomes "/a/c" and links are not resolved, which leaves
    // them visible to isSafePathUnder().
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

// Linux names are case-sensitive: two spellings are two files.
bool CrashFiles::samePath(const QString &a, const QString &b)
{
    return cleanAbsolute(a) == cleanAbsolute(b);
}

bool CrashFiles::isLink(const QString &path)
{
    return isLinkOrJunction(QFileInfo(path));
}

bool CrashFiles::isSafePathUnder(const QString &root, const QString &path)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString cleanRoot = cleanAbsolute(root);
    QString current = cleanAbsolute(path);
    // The closing slash keeps "/d/crashlog2/x" from passing as a path under "/d/crashlog". The
    // root "/" already has one.
    const QString prefix = cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot
                                                                : cleanRoot + QLatin1Char('/');
    if (current != cleanRoot && !current.startsWith(prefix))
        return false;
    for (;;) {
        // Each step from the path up to and including the root is tested; folders above the root
        // are not.
        if (isLink(current))
            return false;
        if (current == cleanRoot)
            return true;
        const QString parent = QFileInfo(current).path();
        // The parent of "/" is "/" itself, so without this test the loop could not end there.
        if (parent == current)
            return false;
        current = parent;
    }
}

bool CrashFiles::makeOwnerOnlyFolder(const QString &path)
{
    // An existing folder gets the permissions as well. Parents that mkpath() creates on the way do
    // not.
    return QDir().mkpath(path) && QFile::setPermissions(path, ownerFolder);
}

bool CrashFiles::writeFileAtomically(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    CheckedSaveFile file(path);
    // Permissions are set before the first byte is written, so the content is never readable by
    // others.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerFile))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool CrashFiles::writeJsonFileAtomically(const QString &path, const QJsonObject &object)
{
    return writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QJsonObject CrashFiles::readJsonObjectFile(const QString &path)
{
    QFile file(path);
    // A missing file and malformed JSON both give an empty object, so callers cannot tell them
    // apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

bool CrashFiles::hasProcessExited(quint64 processId)
{
    if (processId == 0 || processId > 0xFFFFFFFFull)
        return false;
    // Larger values would make kill() address a process group; no such pid exists.
    if (processId > static_cast<quint64>(INT_MAX))
        return true;
    // Signal 0 only asks whether the process exists. A failure with EPERM means that it does but
    // belongs to someone else, so only ESRCH counts as exited. A reused id reads as still running.
    return ::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH;
}

QByteArray CrashFiles::fileSha256Hex(const QString &path)
{
    const FileDigests::Result digest = FileDigests::ofFile(path, FileDigests::Sha2_256);
    return digest.ok ? digest.sha2_256.toLatin1() : QByteArray();
}

bool CrashFiles::copyFileSafely(const QString &source, const QString &destination)
{
    const QFileInfo info(source);
    if (info.isSymLink() || !info.isFile() || QFileInfo::exists(destination)
        || isLink(destination))
        return false;
    if (!makeOwnerOnlyFolder(QFileInfo(destination).absolutePath()))
        return false;
    // QFile::copy() takes over the source's permissions, so they are narrowed afterwards.
    return QFile::copy(source, destination) && QFile::setPermissions(destination, ownerFile);
}
