#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The stand-in browser as the controller's own while this object lives: linked
// as "sablonet-browser" into a folder made the working folder, where the
// controller launches its browser from, with its report in that folder and a
// runtime folder of its own for the start-up channel.
class StandInBrowserFolder
{
public:
    explicit StandInBrowserFolder(const QString &standIn);
    ~StandInBrowserFolder();

    // False when the folder or the link could not be made.
    bool isValid() const { return m_valid; }
    QString path() const { return m_program.path(); }
    // What the stand-ins launched so far noted, line by line.
    QStringList report() const;
    int launchCount() const { return int(launches().size()); }
    // The process id the stand-in of that launch (the first is 0) noted;
    // 0 when it did not within the time.
    qint64 waitForLaunch(int launch, int timeoutMs = 30000) const;
    // The value of that variable in the process's environment; null when unset.
    static QString environmentOf(qint64 pid, const QByteArray &name);
    // Ends the process as the browser's Stop does; true once it is gone.
    static bool stop(qint64 pid, int timeoutMs = 20000);

private:
    Q_DISABLE_COPY_MOVE(StandInBrowserFolder)

    QStringList launches() const;

    QTemporaryDir m_program;
    QTemporaryDir m_runtime;
    QString m_previousFolder;
    QByteArray m_previousRuntime;
    bool m_valid = false;
};
