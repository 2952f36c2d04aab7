#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class CookieExporter;
class LocalHttpServer;

// A temporary world for the video tests: the application-data, installation, home
// and XDG folders point into one temporary folder, and the installation holds a
// product copy of the video tools ("yt-dlp", "deno", "manifest.json") that the tool
// runtime selects. The yt-dlp of the copy is Debian's real one unless a script is
// given. Restores the process-wide folders when it ends.
class VideoTestWorld
{
public:
    explicit VideoTestWorld(const QByteArray &ytDlpScript = QByteArray());
    ~VideoTestWorld();

    bool isValid() const;
    QString error() const;
    QString root() const;
    QString path(const QString &relative) const;
    QString productDir() const;

    // Debian's yt-dlp; empty when it is not installed.
    static QString systemYtDlp();

private:
    Q_DISABLE_COPY_MOVE(VideoTestWorld)

    void prepareProductCopy(const QByteArray &ytDlpScript);

    QTemporaryDir m_dir;
    QString m_error;
    QString m_previousAppData;
    QString m_previousInstall;
    QString m_previousDomain;
    QList<QPair<QByteArray, QByteArray>> m_previousEnvironment;
};

// The session cookie every test exporter holds, and its value.
extern const QByteArray TestCookieName;
extern const QByteArray TestCookieValue;

// An exporter whose live mirror holds the session cookie for 127.0.0.1 (there is
// no cookie database in its profile folder).
CookieExporter *newTestExporter(const QString &profileFolder);

// Scripts the server for a page that embeds the clip: "/page.html" with the video
// at "/clip.mp4" (the committed fixture) and "/plain.html" without one.
void serveVideoPage(LocalHttpServer &server);
// One more page at the target (a path with its query), with or without the clip.
void servePage(LocalHttpServer &server, const QByteArray &target, bool withVideo);
QByteArray clipBytes();

// Runs the call on a thread of its own (as the acquisition controller runs a
// download) while this thread's events, and so the test's servers, run; false when
// it did not end within the time.
bool runAside(const std::function<void()> &call, int timeoutMs);

// Processes whose command line contains the text (read from /proc).
QList<qint64> processesMentioning(const QString &text);
// The files of the folder, names only, sorted.
QStringList fileNames(const QString &folder);
// Every log message that contains the text.
bool anyMessageContains(const QStringList &messages, const QString &text);
