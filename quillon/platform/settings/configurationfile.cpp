#include "platform/settings/configurationfile.h"

#include "foundation/filesystemutil.h"
#include "foundation/timestamp.h"
#include "foundation/util.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

QString ConfigurationFile::folder()
{
    return FileSystemUtil::AppDataDir + QDir::separator() + FileSystemUtil::ConfigDirName;
}

QString ConfigurationFile::userPath()
{
    return folder() + QDir::separator() + FileSystemUtil::ConfigFileName;
}

QString ConfigurationFile::seedFolder()
{
    return FileSystemUtil::InstallDataDir;
}

void ConfigurationFile::installSeeds()
{
    QDir().mkpath(folder());
    const QString osint = folder() + QDir::separator() + FileSystemUtil::ZKQOsintUserFileName;
    if (!QFileInfo::exists(osint))
        QFile::copy(QDir(seedFolder()).filePath(FileSystemUtil::ZKQOsintUserFileName), osint);
    const QString user = userPath();
    QJsonObject root;
    if (QFileInfo::exists(user) && !readable(user, &root))
        keepUnreadable(user);
    if (!QFileInfo::exists(user))
        QFile::copy(QDir(seedFolder()).filePath(FileSystemUtil::ConfigFileName), user);
    // It holds the proxy's scrambled password: the user's alone, from the
    // first start on, whatever mode the seed had.
    if (QFileInfo::exists(user))
        QFile::setPermissions(user, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QJsonObject ConfigurationFile::readRoot()
{
    QJsonObject root;
    readable(userPath(), &root);
    return root;
}

QJsonObject ConfigurationFile::readConfigurationObject()
{
    return readRoot().value(QLatin1String("configuration")).toObject();
}

bool ConfigurationFile::rewrite(const std::function<void(QJsonObject &root)> &change)
{
    const QString path = userPath();
    QJsonObject root;
    if (QFileInfo::exists(path) && !readable(path, &root)) {
        qWarning().noquote() << "Settings not saved: " + path + " is no JSON object";
        return false;
    }
    change(root);
    return Util::saveJson(path, QJsonDocument(root));
}

// A missing file reads as an empty document; an existing one must hold a
// JSON object (an empty file, as a torn write would leave, does not).
bool ConfigurationFile::readable(const QString &path, QJsonObject *root)
{
    *root = {};
    if (!QFileInfo::exists(path))
        return true;
    const QByteArray bytes = FileSystemUtil::readFile(path);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    *root = document.object();
    return true;
}

void ConfigurationFile::keepUnreadable(const QString &path)
{
    const QString kept = path + QLatin1Char('.') + TimeStamp::RawUTC() + QStringLiteral(".unreadable");
    if (QFile::rename(path, kept))
        qWarning().noquote() << "Unreadable settings file kept as " + kept
                                    + "; the seed settings are taken";
    else
        qWarning().noquote() << "Unreadable settings file " + path + " could not be kept aside";
}
