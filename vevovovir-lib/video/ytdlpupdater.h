#pragma once

#include "vevovovirlib_global.h"

#include "toolruntime/unixtoolruntime.h"

#include <QObject>
#include <QString>

class QNetworkReply;
class QProcess;

// Keeps the investigator's yt-dlp (and Deno beside it) usable and current for the
// settings window: which version is installed, which is the newest release, and an
// update on request. Where the tool runtime is in use it checks and updates that
// runtime; otherwise it prepares a per-user copy from the shipped one and runs
// yt-dlp's own self-update on it. Lives in the GUI thread; all property changes
// happen there, the slow work runs on the global thread pool.
class VEVOVOVIRLIB_EXPORT YtDlpUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentVersion READ currentVersion NOTIFY currentVersionChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY latestVersionChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool updating READ updating NOTIFY updatingChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)

public:
    // The tool runtime's video group where it is enabled; else the per-user copy
    // in ytDlpUserFolder, prepared from the installation's YT-DLP folder.
    explicit YtDlpUpdater(QObject *parent = nullptr);
    // The per-user copy userYtDlp, prepared from shippedYtDlp (and the Deno beside it).
    YtDlpUpdater(const QString &shippedYtDlp, const QString &userYtDlp,
                 QObject *parent = nullptr);
    ~YtDlpUpdater() override;

    Q_INVOKABLE void checkForUpdate();
    Q_INVOKABLE void update();

    // Offline, a check reads the installed version alone and says why the latest
    // is unknown, and nothing is updated: no request leaves the machine. Online
    // unless set.
    void setOnline(bool online);
    bool online() const { return m_online; }

    QString currentVersion() const;
    QString latestVersion() const;
    bool updateAvailable() const;
    bool busy() const;
    bool updating() const;
    QString statusText() const;

    // Version rules: the bare version without channel, name or "v" prefix; the last
    // date-like version in a text; a numeric comparison part by part.
    static QString normalizeVersion(QString v);
    static QString extractVersionFromText(const QString &text);
    static int compareVersions(const QString &a, const QString &b);

    // The version cache beside the per-user yt-dlp ("yt-dlp.version").
    QString versionCachePath() const;
    QString readCachedVersion() const;
    void writeCachedVersion(const QString &version) const;

signals:
    void currentVersionChanged();
    void latestVersionChanged();
    void updateAvailableChanged();
    void busyChanged();
    void updatingChanged();
    void statusTextChanged();

private:
    void startPreparation(const QString &shippedYtDlp);
    void finishPreparation();
    // The status of a missing or non-file yt-dlp path; false then.
    bool checkYtDlpFile();
    void fetchInstalledVersion();
    void finishInstalledVersion(QProcess *process);
    void failInstalledVersion(const QString &detail);
    void fetchLatestVersion();
    void finishLatestVersion(QNetworkReply *reply);
    void startSelfUpdate();
    void finishSelfUpdate(QProcess *process);
    void refreshUpdateAvailable();
    static QString offlineText();
    void checkUnixTools(bool update);
    void finishUnixTools(const UnixToolRuntime::Result &result, bool update);

    void setCurrentVersion(const QString &version);
    void setLatestVersion(const QString &version);
    void setStatusText(const QString &text);
    void setUpdateAvailable(bool available);
    void setBusy(bool busy);
    void setUpdating(bool updating);

    QString m_currentVersion;
    QString m_latestVersion;
    bool m_updateAvailable = false;
    bool m_busy = false;
    bool m_updating = false;
    bool m_preparing = false;
    bool m_checkPending = false;
    QString m_statusText;
    QString m_ytDlpPath;
    bool m_toolRuntime = false;
    bool m_online = true;
    // Output and error lines of the running self-update.
    QString m_updateOutput;
    QString m_updateErrors;
};
