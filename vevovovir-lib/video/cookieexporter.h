#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QNetworkCookie>
#include <QObject>
#include <QSet>
#include <QString>

class QWebEngineCookieStore;

// Writes the cookies the investigator browses with as a Netscape cookie file for
// yt-dlp's --cookies: the web profile's on-disk cookie database, corrected by a
// mirror of what the profile's cookie store reported while the acquisition runs.
// When the database cannot be read the mirror alone is written; a failed export
// leaves no file. The file holds session secrets: it is created owner-only.
class VEVOVOVIRLIB_EXPORT CookieExporter : public QObject
{
    Q_OBJECT

public:
    explicit CookieExporter(const QString &profileFolder, QObject *parent = nullptr);
    ~CookieExporter() override;

    // Mirrors the store's additions and removals (once per store, however often
    // attached) and asks it to report every cookie it already holds. Null: nothing.
    void attachCookieStore(QWebEngineCookieStore *store);
    // Another profile folder, with an empty mirror. Not while an export runs.
    void setPath(const QString &profileFolder);
    // The profile folder (not the database file).
    QString getCookieDBDirecotry() const;

    // Writes the cookie file at outputPath, replacing any file there; any thread.
    // error, when given, is cleared and receives the reason of a failure.
    bool tryGenerateCookiesTxtFromDb(const QString &outputPath, QString *error = nullptr) const;
    void generateCookiesTxtFromDb(const QString &outputPath) const;

public slots:
    // Run in the cookie store's thread.
    void recordCookieAdded(const QNetworkCookie &cookie);
    void recordCookieRemoved(const QNetworkCookie &cookie);

private:
    QString profileFolder;
    QString cookieDatabasePath;
    // Guards the two containers below; held only to update them or to copy them.
    mutable QMutex mirrorLock;
    // The last state of every cookie reported added and not removed since, by key.
    QHash<QByteArray, QNetworkCookie> liveCookies;
    // Keys of cookies reported removed and not added again since.
    QSet<QByteArray> removedCookieKeys;
};
