#pragma once

#include "foundation/toolprocess.h"
#include "foundation/torsettings.h"

#include <QNetworkProxy>
#include <QObject>
#include <QString>

// The Tor client of one Tor acquisition: tor runs in a private folder (0700)
// with the program's own torrc and data directory, its SOCKS listener on
// 127.0.0.1 at the configured port, and the case manager's own requests go
// through it while it runs. Start does not wait for Tor to be ready; a Tor
// that fails or ends early is only logged. Tor holds none of the manager's
// descriptors and none of the session's secrets. Main thread only.
class TorRunner : public QObject
{
    Q_OBJECT

public:
    TorRunner(const TorSettings &settings, const QString &folder, QObject *parent = nullptr);
    // Stops Tor when it still runs.
    ~TorRunner() override;

    // "<application data>/<domain>/tor".
    static QString defaultFolder();

    // Prepares the folder and its torrc, makes the SOCKS route the
    // application proxy (keeping the one before) and starts tor. False, with
    // nothing started or changed, when the folder or its files cannot be made.
    bool start();
    // Gives the application proxy back and ends tor (SIGTERM, then SIGKILL
    // after a grace time), waiting for it. Nothing when not started.
    void stop();

    bool isRunning() const;
    // 0 while tor does not run.
    qint64 processId() const;
    QNetworkProxy socksProxy() const;
    QString torrcPath() const;

private:
    bool prepareFolder() const;
    QByteArray torrc() const;
    void logFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void logError(QProcess::ProcessError error);

    const TorSettings m_settings;
    const QString m_folder;
    ToolProcess m_process;
    QNetworkProxy m_savedApplicationProxy;
    bool m_started = false;
};
