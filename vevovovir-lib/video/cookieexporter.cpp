#include "video/cookieexporter.h"

#include "video/cookieexporttable.h"
#include "video/videolog.h"

#include <QFile>
#include <QMutexLocker>
#include <QWebEngineCookieStore>

CookieExporter::CookieExporter(const QString &profileFolder, QObject *parent)
    : QObject(parent)
{
    setPath(profileFolder);
}

CookieExporter::~CookieExporter() = default;

void CookieExporter::attachCookieStore(QWebEngineCookieStore *store)
{
    if (!store)
        return;
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &CookieExporter::recordCookieAdded,
            Qt::UniqueConnection);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            &CookieExporter::recordCookieRemoved, Qt::UniqueConnection);
    store->loadAllCookies();
}

void CookieExporter::setPath(const QString &folder)
{
    profileFolder = folder;
    cookieDatabasePath = folder + QStringLiteral("/Cookies");
    const QMutexLocker locker(&mirrorLock);
    liveCookies.clear();
    removedCookieKeys.clear();
}

QString CookieExporter::getCookieDBDirecotry() const
{
    return profileFolder;
}

void CookieExporter::recordCookieAdded(const QNetworkCookie &cookie)
{
    const QByteArray key = CookieExportTable::cookieKey(cookie);
    const QMutexLocker locker(&mirrorLock);
    removedCookieKeys.remove(key);
    liveCookies.insert(key, cookie);
}

void CookieExporter::recordCookieRemoved(const QNetworkCookie &cookie)
{
    const QByteArray key = CookieExportTable::cookieKey(cookie);
    const QMutexLocker locker(&mirrorLock);
    liveCookies.remove(key);
    removedCookieKeys.insert(key);
}

bool CookieExporter::tryGenerateCookiesTxtFromDb(const QString &outputPath, QString *error) const
{
    QString failure;
    QString *reason = error ? error : &failure;
    reason->clear();
    QFile::remove(outputPath);

    CookieExportTable table;
    QString databaseProblem;
    const bool databaseRead = table.readDatabase(cookieDatabasePath, &databaseProblem);

    // Copies of implicitly shared containers: the lock is held for an instant.
    QHash<QByteArray, QNetworkCookie> live;
    QSet<QByteArray> removed;
    {
        const QMutexLocker locker(&mirrorLock);
        live = liveCookies;
        removed = removedCookieKeys;
    }

    if (!databaseRead) {
        if (live.isEmpty() && removed.isEmpty()) {
            QFile::remove(outputPath);
            *reason = databaseProblem;
            qCWarning(lcVideo).noquote() << "Cookie export failed:" << databaseProblem;
            return false;
        }
        qCWarning(lcVideo).noquote()
            << "Cookie database fallback unavailable; using live WebEngine cookies:"
            << databaseProblem;
    }
    table.removeKeys(removed);
    table.insertLive(live);
    if (!table.write(outputPath, reason))
        return false;
    qCInfo(lcVideo) << "Exported browser cookies for yt-dlp:" << table.size();
    return true;
}

void CookieExporter::generateCookiesTxtFromDb(const QString &outputPath) const
{
    tryGenerateCookiesTxtFromDb(outputPath, nullptr);
}
