#include "video/cookieexporttable.h"

#include "foundation/checkedsavefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>

namespace {

// Seconds between 1601-01-01 and 1970-01-01, both UTC.
constexpr qint64 WindowsToUnixEpochSeconds = 11644473600LL;

const char *const CookieColumns =
    "SELECT host_key, name, value, path, expires_utc, is_secure FROM cookies";

qint64 liveExpiry(const QNetworkCookie &cookie)
{
    if (cookie.isSessionCookie() || !cookie.expirationDate().isValid())
        return 0;
    return qMax<qint64>(0, cookie.expirationDate().toSecsSinceEpoch());
}

} // namespace

QByteArray CookieExportTable::cookieKey(const QString &domain, const QString &path,
                                        const QByteArray &name)
{
    return domain.toLower().toUtf8() + '\0' + path.toUtf8() + '\0' + name;
}

QByteArray CookieExportTable::cookieKey(const QNetworkCookie &cookie)
{
    return cookieKey(cookie.domain(), cookie.path(), cookie.name());
}

qint64 CookieExportTable::unixExpiry(qint64 chromiumMicroseconds)
{
    if (chromiumMicroseconds == 0)
        return 0;
    return qMax<qint64>(0, chromiumMicroseconds / 1000000 - WindowsToUnixEpochSeconds);
}

bool CookieExportTable::readDatabase(const QString &databasePath, QString *reason)
{
    const QFileInfo file(databasePath);
    if (!file.isFile() || !file.isReadable()) {
        *reason = QStringLiteral("Browser cookie database is unavailable: %1")
                      .arg(QDir::toNativeSeparators(databasePath));
        return false;
    }
    // A connection of its own, so that exports on several threads share none.
    const QString name = QStringLiteral("SQLCOOKIES-%1")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const bool read = readRows(name, databasePath, reason);
    QSqlDatabase::removeDatabase(name);
    return read;
}

bool CookieExportTable::readRows(const QString &connectionName, const QString &databasePath,
                                 QString *reason)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(databasePath);
    // Read-only; waits while the web engine holds a lock on the database.
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open()) {
        *reason = QStringLiteral("Unable to open browser cookie database: %1")
                      .arg(database.lastError().text());
        return false;
    }
    QSqlQuery query(database);
    query.setForwardOnly(true);
    bool read = query.exec(QString::fromLatin1(CookieColumns));
    while (read && query.next()) {
        Row row{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                query.value(3).toString(), unixExpiry(query.value(4).toLongLong()),
                query.value(5).toLongLong() != 0};
        rows.insert(cookieKey(row.domain, row.path, row.name.toUtf8()), row);
    }
    // A query that fails part-way (a locked or damaged database) counts as unread.
    if (!read || query.lastError().isValid()) {
        *reason = QStringLiteral("Unable to read browser cookies: %1").arg(query.lastError().text());
        rows.clear();
        read = false;
    }
    query.finish();
    database.close();
    return read;
}

void CookieExportTable::removeKeys(const QSet<QByteArray> &keys)
{
    for (const QByteArray &key : keys)
        rows.remove(key);
}

void CookieExportTable::insertLive(const QHash<QByteArray, QNetworkCookie> &cookies)
{
    for (auto cookie = cookies.constBegin(); cookie != cookies.constEnd(); ++cookie) {
        const QNetworkCookie &live = cookie.value();
        rows.insert(cookie.key(),
                    {live.domain(), QString::fromUtf8(live.name()), QString::fromUtf8(live.value()),
                     live.path(), liveExpiry(live), live.isSecure()});
    }
}

bool CookieExportTable::write(const QString &outputPath, QString *error) const
{
    CheckedSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("Unable to create yt-dlp cookie file: %1").arg(file.errorString());
        return false;
    }
    QTextStream out(&file);
    out << "# Netscape HTTP Cookie File\n# This is a generated file for yt-dlp\n\n";
    const QString yes = QStringLiteral("TRUE");
    const QString no = QStringLiteral("FALSE");
    for (const Row &row : rows) {
        out << row.domain << '\t' << (row.domain.startsWith(QLatin1Char('.')) ? yes : no) << '\t'
            << row.path << '\t' << (row.secure ? yes : no) << '\t' << row.expiry << '\t'
            << row.name << '\t' << row.value << '\n';
    }
    out.flush();
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        *error = QStringLiteral("Unable to write yt-dlp cookie file");
        return false;
    }
    if (!file.commit()) {
        *error = QStringLiteral("Unable to save yt-dlp cookie file: %1").arg(file.errorString());
        return false;
    }
    return true;
}

qsizetype CookieExportTable::size() const
{
    return rows.size();
}
