#pragma once

#include "cookietestsite.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

class CookieTimelineRecorder;
class QQuickWebEngineProfile;

// What a live cookie panel is shown beside in tests: the real cookie recorder (2000 rows, as
// the browser makes it) on the persistent profiles "main" and "split" of the test's web views,
// the cookie site their pages come from and the artifact the recorder writes.
class CookiePanelHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *recorder READ recorder CONSTANT)
    Q_PROPERTY(QObject *mainProfile READ mainProfile CONSTANT)
    Q_PROPERTY(QObject *splitProfile READ splitProfile CONSTANT)
    Q_PROPERTY(QString artifactPath READ artifactPath CONSTANT)

public:
    CookiePanelHost();
    ~CookiePanelHost() override;

    // Listens, makes the profiles and the recorder and attaches both profiles.
    bool start();

    QObject *recorder() const;
    QObject *mainProfile() const;
    QObject *splitProfile() const;
    QString artifactPath() const;

    // A new page of the site whose response carries the Set-Cookie lines and whose body runs
    // the script, on the host given ("a.localhost" when empty).
    Q_INVOKABLE QString page(const QStringList &setCookieLines, const QString &script = {},
                             const QString &host = {});
    Q_INVOKABLE QString cookieScript(const QStringList &assignments) const;
    // The cookie events the artifact holds, read with the sqlite3 program.
    Q_INVOKABLE int artifactEventCount() const;
    // The map the cookie review model gives for the artifact's event of that sequence, made
    // from the row as the sqlite3 program reads it; empty when there is no such event.
    Q_INVOKABLE QVariantMap reviewMap(qint64 sequence) const;
    // Asks the recorder to attach a profile under an id it refuses; its lastError tells.
    Q_INVOKABLE bool attachRefusedProfile();
    // Added cookies on the domain, as the engine bridge reports changes of the main profile:
    // many events without loading pages.
    Q_INVOKABLE void reportAddedCookies(int count, const QString &domain, const QString &prefix);
    // One change of a cookie of the profile "main" or "split" as the engine bridge reports it,
    // with the store's cause (CookieChangeObserver::CookieChangeCause); the name may be any
    // bytes, also no UTF-8.
    void reportCookieChange(const QString &profileId, const QByteArray &name,
                            const QByteArray &value, const QString &domain, int cause);
    // Ends recording and seals the artifact; true when the recorder reported no error.
    bool finalize();

private:
    std::unique_ptr<QQuickWebEngineProfile> makeProfile(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    CookieTestSite m_site;
    std::unique_ptr<QQuickWebEngineProfile> m_main;
    std::unique_ptr<QQuickWebEngineProfile> m_split;
    std::unique_ptr<QQuickWebEngineProfile> m_refused;
    std::unique_ptr<CookieTimelineRecorder> m_recorder;
};
