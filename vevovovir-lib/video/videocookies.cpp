/*
 * Places, protects and clears away the temporary cookie files handed to yt-dlp, and strips cookie
 * and authorisation values from the JSON it leaves behind. A path from newCookieFilePath goes to
 * exportCookies, which closes the folder to other users before the exporter writes into it.
 * Because the process id is part of the name, removeStaleCookieFiles can tell a leftover from a
 * file that another running process still needs. Redaction is a mutual recursion:
 * redactCookieValues walks arrays and objects, and redactMember decides by key what is replaced.
 */
#include "video/video.h"

#include "video/videolog.h"

#include "foundation/checkedsavefile.h"
#include "foundation/filesystemutil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <mutex>
#include <signal.h>
#include <unistd.h>

namespace {

const QString CookieFolderName = QStringLiteral("yt-dlp-cookies");
const QString Redacted = QStringLiteral("[redacted]");
// Must stay in step with the name built in newCookieFilePath: group 1 is the process id, and 36 is
// the length of a UUID without braces. For "cookies-4711-", a UUID and ".txt" it captures 4711.
const QRegularExpression CookieFileName(
    QRegularExpression::anchoredPattern(QStringLiteral("cookies-(\\d+)-[0-9a-f-]{36}\\.txt")));

// Signal 0 delivers nothing and just tests whether the process exists; EPERM means that it does
// but may not be signalled by us. Ids of 0 and below are refused first, since kill would take them
// as process groups.
bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// "a=1; b=2; Path=/" -> "a=[redacted]; b=[redacted]; Path=/": the names stay as
// evidence, the values (the session secrets) go.
QString redactCookieText(const QString &text)
{
    static const QStringList attributes = {QStringLiteral("domain"),   QStringLiteral("path"),
                                           QStringLiteral("expires"),  QStringLiteral("max-age"),
                                           QStringLiteral("samesite"), QStringLiteral("secure"),
                                           QStringLiteral("httponly")};
    QStringList parts;
    for (const QString &rawPart : text.split(QLatin1Char(';'))) {
        const QString part = rawPart.trimmed();
        // The first '=' ends the name, so "a=b=c" becomes "a=[redacted]" with nothing of "b=c"
        // left. Flags such as Secure have no '=' and stay as they are.
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? part : part.left(equals).trimmed();
        if (equals < 0 || attributes.contains(name.toLower()))
            parts << part;
        else
            parts << name + QLatin1Char('=') + Redacted;
    }
    return parts.join(QStringLiteral("; "));
}

// The key is compared in lower case, so "Cookie" and "cookie" are alike. An array or object under
// one of these keys is not replaced as a whole but goes back to redactCookieValues, which looks at
// the keys inside it.
QJsonValue redactMember(const QString &key, const QJsonValue &value)
{
    static const QStringList cookieKeys = {QStringLiteral("cookie"), QStringLiteral("cookies"),
                                           QStringLiteral("set-cookie")};
    static const QStringList authorizationKeys = {QStringLiteral("authorization"),
                                                  QStringLiteral("proxy-authorization")};
    const QString lower = key.toLower();
    if (value.isString() && cookieKeys.contains(lower))
        return redactCookieText(value.toString());
    if (value.isString() && authorizationKeys.contains(lower))
        return Redacted;
    return Video::redactCookieValues(value);
}

// Rewrites a JSON file of yt-dlp's without cookie values; untouched when it holds none.
void redactJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    const QJsonValue original =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const QJsonValue redacted = Video::redactCookieValues(original);
    // Invalid JSON gives a null document; without this test the empty object built from it could
    // be taken for the file's content.
    if (document.isNull() || redacted == original)
        return;
    const QByteArray bytes = redacted.isArray()
        ? QJsonDocument(redacted.toArray()).toJson(QJsonDocument::Compact)
        : QJsonDocument(redacted.toObject()).toJson(QJsonDocument::Compact);
    QString error;
    if (!CheckedSaveFile::replace(path, bytes, &error))
        qCWarning(lcVideo).noquote() << "Could not remove cookie values from" << path << error;
}

} // namespace

// An empty or relative AppDataDir is passed over for Qt's per-user location. When that is empty
// too, the empty result travels through newCookieFilePath to exportCookies, which reports it as an
// error.
QString Video::cookieFileFolder()
{
    const QString appData = FileSystemUtil::AppDataDir;
    const QString base = !appData.isEmpty() && QDir::isAbsolutePath(appData)
        ? appData
        : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(CookieFolderName);
}

QString Video::newCookieFilePath()
{
    const QString folder = cookieFileFolder();
    if (folder.isEmpty())
        return QString();
    const QString name = QStringLiteral("cookies-%1-%2.txt")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    return QDir(folder).filePath(name);
}

// Neither pointer may be null; the callers test the exporter before they come here. The folder is
// restricted before the export, so the file is out of other users' reach even before its own
// permissions are set.
bool Video::exportCookies(CookieExporter *exporter, const QString &path, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (path.isEmpty() || !QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = QStringLiteral("No private folder for the yt-dlp cookie file");
        return false;
    }
    if (!exporter->tryGenerateCookiesTxtFromDb(path, error))
        return false;
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
        QFile::remove(path);
        *error = QStringLiteral("Unable to restrict the yt-dlp cookie file");
        return false;
    }
    return true;
}

void Video::removeStaleCookieFiles()
{
    // Once per process: a file of ours cannot exist yet, one of a process that has
    // ended was left by a crash.
    static std::once_flag once;
    // Has to run before this process writes its first cookie file: a name with our own id is taken
    // for the leftover of an earlier process that had the same id, and is deleted.
    std::call_once(once, [] {
        const QString folder = cookieFileFolder();
        if (folder.isEmpty())
            return;
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            const auto match = CookieFileName.match(name);
            // An id too long for qint64 also reads as 0, which processAlive reports as not
            // running, so that file is removed as well.
            const qint64 pid = match.hasMatch() ? match.captured(1).toLongLong() : 0;
            if (match.hasMatch()
                && (pid == QCoreApplication::applicationPid() || !processAlive(pid)))
                QFile::remove(dir.filePath(name));
        }
    });
}

// A bare string or number comes back unchanged, because it is the key above a value that marks it
// as secret. {"headers":{"Cookie":"a=1"}} becomes {"headers":{"Cookie":"a=[redacted]"}}.
QJsonValue Video::redactCookieValues(const QJsonValue &value)
{
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(redactCookieValues(item));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        it.value() = redactMember(it.key(), it.value());
    return object;
}

// yt-dlp copies the request headers, Cookie included, into its info files.
void Video::redactInfoFiles() const
{
    const QDir dir(downloadDirectory);
    // The leading * also finds info files whose names have text in front of the base name.
    const QStringList names =
        dir.entryList({QStringLiteral("*") + outputBaseName + ".info.json"}, QDir::Files);
    for (const QString &name : names)
        redactJsonFile(dir.filePath(name));
}
