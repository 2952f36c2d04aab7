#include "localchannelname.h"
#include "foundation/erroroutput.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString LocalChannelName::FolderName = QStringLiteral("sablonet-channels");

namespace {

constexpr mode_t OwnerOnly = S_IRWXU;

// What a folder that exists already may be: the runtime folder is the user's
// own, so a loosened channel folder there was loosened by the user; in the
// shared temporary folder a loosened one may hold what another account put.
enum class LooseMode { Tighten, Refuse };

bool fits(const QString &path)
{
    return QFile::encodeName(path).size() <= LocalChannelName::MaxPathBytes;
}

QString channelPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// Checks the open folder: a real folder of this user's, owner-only (made so
// when the folder is new or may be tightened).
QString checkFolder(int fd, const QString &path, bool made, LooseMode loose)
{
    struct stat status
    {};
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return QStringLiteral("The channel folder %1 is not a folder of this user").arg(path);
    if ((status.st_mode & ACCESSPERMS) == OwnerOnly)
        return {};
    if (!made && loose == LooseMode::Refuse)
        return QStringLiteral("The channel folder %1 is open to other users").arg(path);
    if (::fchmod(fd, OwnerOnly) != 0)
        return QStringLiteral("Cannot make the channel folder %1 owner-only").arg(path);
    return {};
}

// Creates the folder owner-only when missing. Opened without following a
// link, so that a link planted in its place leads nowhere.
bool ensurePrivateFolder(const QString &path, LooseMode loose, QString *error)
{
    const QByteArray encoded = QFile::encodeName(path);
    const bool made = ::mkdir(encoded.constData(), OwnerOnly) == 0;
    if (!made && errno != EEXIST) {
        setError(error, QStringLiteral("Cannot create the channel folder %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const QString problem =
        fd < 0 ? QStringLiteral("The channel folder %1 is not a folder of this user").arg(path)
               : checkFolder(fd, path, made, loose);
    if (fd >= 0)
        ::close(fd);
    if (!problem.isEmpty())
        setError(error, problem);
    return problem.isEmpty();
}

// The first base in which the name fits; the same for every process of the
// user's with the same environment, whatever exists there.
QString shortFolderPath(const QString &name)
{
    const QString folder = LocalChannelName::FolderName + QLatin1Char('-')
                           + QString::number(::geteuid());
    for (const QString &base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        const QString path = QDir(base).filePath(folder);
        if (fits(channelPath(path, name)))
            return path;
    }
    return {};
}

// Qt makes sure the runtime folder is ours and 0700 (or picks another).
QString runtimeFolder(QString *error)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        setError(error, QStringLiteral("No runtime folder for local channels"));
    return runtime;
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
    const QString runtime = runtimeFolder(error);
    if (runtime.isEmpty())
        return {};
    QString folder = QDir(runtime).filePath(FolderName);
    LooseMode loose = LooseMode::Tighten;
    if (!fits(channelPath(folder, name))) {
        folder = shortFolderPath(name);
        loose = LooseMode::Refuse;
    }
    if (folder.isEmpty()) {
        setError(error, QStringLiteral("The local channel name \"%1\" is too long").arg(name));
        return {};
    }
    return ensurePrivateFolder(folder, loose, error) ? channelPath(folder, name) : QString();
}

QString LocalChannelName::channelFolder(QString *error)
{
    const QString runtime = runtimeFolder(error);
    if (runtime.isEmpty())
        return {};
    const QString path = QDir(runtime).filePath(FolderName);
    return ensurePrivateFolder(path, LooseMode::Tighten, error) ? path : QString();
}
