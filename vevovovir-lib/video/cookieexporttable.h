#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QNetworkCookie>
#include <QSet>
#include <QString>

// The rows of a yt-dlp cookie file, ordered by cookie key: the lower-case domain,
// the path and the name, NUL-separated, compared bytewise. A cookie of the web
// engine's database and one of its cookie store thus meet under one key.
class CookieExportTable
{
public:
    struct Row
    {
        QString domain;
        QString name;
        QString value;
        QString path;
        // Seconds since 1970 UTC; 0 for a session cookie.
        qint64 expiry = 0;
        bool secure = false;
    };

    static QByteArray cookieKey(const QString &domain, const QString &path, const QByteArray &name);
    static QByteArray cookieKey(const QNetworkCookie &cookie);
    // Chromium's microseconds since 1601 as seconds since 1970; 0 when not after 1970.
    static qint64 unixExpiry(qint64 chromiumMicroseconds);

    // Every row of the database's cookies table, the last of equal keys winning.
    // False with the reason when the database cannot be read.
    bool readDatabase(const QString &databasePath, QString *reason);
    void removeKeys(const QSet<QByteArray> &keys);
    void insertLive(const QHash<QByteArray, QNetworkCookie> &cookies);
    // Writes and commits the file atomically, owner-only; false leaves no file.
    bool write(const QString &outputPath, QString *error) const;
    qsizetype size() const;

private:
    bool readRows(const QString &connectionName, const QString &databasePath, QString *reason);

    QMap<QByteArray, Row> rows;
};
