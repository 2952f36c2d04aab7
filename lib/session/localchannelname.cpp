#include "localchannelname.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

const QString LocalChannelName::FolderName = QStringLiteral("sablonet-channels");

namespace {

constexpr QFile::Permissions OwnerOnly =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A folder of another account, or a link to one, could be watched or
// replaced by that account: only our own, real folder is used.
bool isOwnFolder(const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::geteuid();
}

} // namespace

bool LocalChannelName::isPlainName(const QString &name)
{
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]+")));
    return name != QLatin1String(".") && name != QLatin1String("..")
           && plain.match(name).hasMatch();
}

QString LocalChannelName::resolve(const QString &name, QString *error)
{
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    if (!isPlainName(name)) {
        setError(error, QStringLiteral("Invalid local channel name \"%1\"").arg(name));
        return {};
    }
    const QString folder = channelFolder(error);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

QString LocalChannelName::channelFolder(QString *error)
{
    // Qt makes sure the runtime folder is ours and 0700 (or picks another).
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        setError(error, QStringLiteral("No runtime folder for local channels"));
        return {};
    }
    const QString path = QDir(runtime).filePath(FolderName);
    QDir().mkdir(path);
    const QFileInfo info(path);
    if (!isOwnFolder(info)) {
        setError(error, QStringLiteral("The channel folder %1 is not a folder of this user")
                            .arg(path));
        return {};
    }
    if (!QFile::setPermissions(path, OwnerOnly)) {
        setError(error, QStringLiteral("Cannot make the channel folder %1 owner-only").arg(path));
        return {};
    }
    return path;
}
