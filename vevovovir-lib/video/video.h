#pragma once

#include "vevovovirlib_global.h"

#include "video/cookieexporter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class DownloadProcessTree;
class QProcess;
class ToolProcess;

// Asks yt-dlp whether a page holds a downloadable video (check) and downloads it
// with its metadata in stages (ytdDownload, then ytdFinish). Registered for QML as
// VevovovirVideo 1.0 in Norva.Vevovovir.Video.
//
// The object lives on the thread that created it; the properties are only written
// there (changes made on other threads are queued to it). Checks run on the global
// thread pool, one at a time (checkMutex); the download runs on the caller's thread.
// processMutex guards the two process pointers, bufferMutex the two logs; no lock is
// taken while another is held, except processMutex inside checkMutex.
//
// Implemented over several files: video.cpp (object, properties, tool locations),
// videodetection.cpp, videodownload.cpp, videofinish.cpp (finish and file names) and
// videocookies.cpp (the private cookie file and the cookie values in kept metadata).
class VEVOVOVIRLIB_EXPORT Video : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(bool available READ available WRITE setAvailable NOTIFY availableChanged)
    Q_PROPERTY(bool checking READ checking WRITE setChecking NOTIFY checkingChanged)
    Q_PROPERTY(int progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    using Cancellation = std::shared_ptr<std::atomic<bool>>;

    // The optional metadata stages' outcome: the "--dump-json" output and one
    // record per stage that ran.
    struct OptionalStages
    {
        QByteArray dump;
        QList<QJsonObject> records;
    };

    // ytdFinish's bound on the main and optional stages together on the GUI thread,
    // which it must not block without limit; elsewhere (a pool thread with a
    // cancellation flag) only the optional stages have a limit.
    static constexpr int GuiThreadFinishTimeoutMs = 600000;
    static constexpr int OptionalStageTimeoutMs = 120000;

    explicit Video(QObject *parent = nullptr);
    ~Video() override;

    bool available() const;
    bool checked() const;
    bool checking() const;
    int progress() const;

    void setAvailable(const bool &value);
    void setChecked(const bool &value);
    void setChecking(const bool &value);
    // Callable from any thread: other threads' calls are queued to the object's.
    void setProgress(const int &value);

    void setDownloadCancellation(const Cancellation &flag);
    // ytdFinish stops waiting (ending yt-dlp and its children) after this long;
    // -1 restores the default of the calling thread.
    void setFinishTimeout(int timeoutMs);
    // The bound ytdFinish applies when called on this thread; -1 for none.
    int finishTimeout() const;

    // One synchronous yt-dlp probe in the calling thread.
    bool isVideoDownloadable(const QString &cookieFile, const QString &url,
                             const QString &proxy = QString());

    void ytdDownload(CookieExporter *exporter, const QString &url, const QString &directory);
    void ytdDownload(CookieExporter *exporter, const QString &url, const QString &directory,
                     const QString &proxy);
    // True when yt-dlp was started; ytdFinish must follow in every case.
    bool ytdDownload(CookieExporter *exporter, const QString &url, const QString &directory,
                     const QString &proxy, const QString &evidenceName);
    // Waits for the download (bounded), runs the metadata stages and writes the
    // status record, the dump artefact and url.txt; removes the cookie file.
    void ytdFinish();

    static void registerQmlType();

    // Tool locations.
    static QString ytDlpProgramPath();
    static QString toolSearchPath(const QString &program);
    // The sanitized environment with the tool search path in front of PATH.
    static QProcessEnvironment toolEnvironment(const QString &program);

    // Detection rules, shared with the download.
    static QString normalizeVideoUrl(const QString &url);
    static QString nonVideoMatchFilter();
    static QList<QJsonObject> parseJsonLines(const QByteArray &bytes);
    static bool isDownloadableFormat(const QJsonObject &format);

    // Stages. cancel and tree may be null; timeoutMs -1 means no limit.
    static QJsonObject runYtDlpStage(QProcess *process, const QString &stage, int timeoutMs,
                                     const std::atomic<bool> *cancel, DownloadProcessTree *tree);
    static OptionalStages runOptionalStages(const QString &program,
                                            const QStringList &mainArguments,
                                            const QProcessEnvironment &environment, int timeoutMs,
                                            const std::atomic<bool> *cancel);
    // The main stage's arguments turned into those of one optional stage.
    static QStringList optionalStageArguments(const QStringList &mainArguments,
                                              const QString &stageFlag);
    static QStringList sourceJsonArguments(const QString &folder, const QString &baseName);
    // The progress percentage of the last progress report in the text; -1 without one.
    static int lastProgress(const QString &scanText);

    // Records and file names of a download.
    static void attachStageDiagnostics(QJsonObject &record, const QByteArray &stderrBytes);
    static QString uniqueUtcStamp(const QString &folder);
    static QString videoOutputTemplate(const QString &folder, const QString &baseName,
                                       bool plainBase);
    static QString reserveEvidenceName(const QString &folder, const QString &name);
    static QString dumpArtifactFilePath(const QString &folder, const QString &baseName,
                                        bool evidenceNames);

    // The yt-dlp cookie files live in an owner-only folder of their own, never in
    // an evidence folder; files left by a process that has ended are removed.
    static QString cookieFileFolder();
    static void removeStaleCookieFiles();
    // Cookie and authorisation values in yt-dlp's metadata become "[redacted]".
    static QJsonValue redactCookieValues(const QJsonValue &value);

signals:
    void availableChanged();
    void progressChanged();
    void checkingChanged();
    void checkedChanged();

public slots:
    void check(CookieExporter *exporter, const QString &url);
    void check(CookieExporter *exporter, const QString &url, const QString &proxy);
    void parseOutput();

private:
    void runCheck(CookieExporter *exporter, const QString &url, const QString &proxy);
    void checkWithCookies(CookieExporter *exporter, const QString &url, const QString &proxy);
    bool probeFinished(QProcess *process, const QString &program, const QString &target);
    void disposeCheckProcess();
    void endCheckTask();
    // Runs the call on the object's thread: at once there, queued from elsewhere.
    void onObjectThread(const std::function<void()> &call);

    QString currentProgram() const;
    bool prepareDownload(CookieExporter *exporter, const QString &target, const QString &directory,
                         const QString &evidenceName);
    QStringList downloadArguments(const QString &target, const QString &proxy,
                                  const QString &evidenceName) const;
    QString takeScanText(QByteArray &log, const QByteArray &fresh);

    void finishStages(int timeoutMs);
    void saveDirectMediaUrl(const QList<QJsonObject> &dump);
    void redactInfoFiles() const;
    void writeStatusRecord(const QJsonObject &mainRecord, const QList<QJsonObject> &optional);
    void disposeDownload();
    void writeDumpJsonArtifact();
    static QString newCookieFilePath();
    static bool exportCookies(CookieExporter *exporter, const QString &path, QString *error);

    bool m_available = false;
    bool m_checked = false;
    bool m_checking = false;
    int m_progress = 0;
    std::atomic<bool> closing{false};

    ToolProcess *downloadProcess = nullptr;
    QProcess *checkProcess = nullptr;
    bool downloadStarted = false;
    Cancellation downloadCancellation;
    DownloadProcessTree *processTree = nullptr;
    QString ytDlpPath;
    QString cookieFilePath;
    QString dumpArtifactPath;
    QString downloadDirectory;
    QString outputBaseName;
    QByteArray stdoutLog;
    QByteArray stderrLog;
    int finishTimeoutMs = -1;

    QMutex checkMutex;
    QMutex processMutex;
    QMutex bufferMutex;
    // Check tasks queued or running: the destructor waits for none to be left.
    QMutex taskMutex;
    QWaitCondition tasksDone;
    int pendingChecks = 0;
};
