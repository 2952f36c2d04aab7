#pragma once

#include <QString>
#include <QStringList>

// The watch of the crash monitor process: validates its switches, attaches to
// the watched process, signals readiness, archives earlier leftovers, waits
// for the watched process to end and archives what it left. The monitor is
// not the watched process's parent and cannot read its exit status: the crash
// note and the core decide whether it crashed.
class CrashMonitor
{
public:
    enum ExitCode { Finished = 0, BadArguments = 2, NotAttached = 3 };

    // Stands for an exit status that is not known.
    static constexpr quint32 unknownExitCode = 259;

    explicit CrashMonitor(const QStringList &arguments);

    // Runs the watch; the notice, when due, is left to the caller.
    int run();

    bool noticeDue() const { return m_noticeDue; }
    QString archivePath() const { return m_archivePath; }
    bool hasDump() const { return m_hasDump; }

    // First "name value" or "name=value" in arguments; empty when missing.
    static QString value(const QStringList &arguments, const QString &name);
    // 128 + the fatal signal named by the crash note; unknownExitCode without one.
    static quint32 exitCodeFromNote(const QString &notePath);

private:
    bool validate();
    bool attach(int *pidFd);
    void signalReady() const;
    quint32 waitForParent(int pidFd) const;

    QStringList m_arguments;
    quint64 m_parentPid = 0;
    QString m_root;
    QString m_rawFolder;
    QString m_dumpPath;
    QString m_sessionPath;
    QString m_notePath;
    QString m_coreFolder;
    bool m_noticeDue = false;
    bool m_hasDump = false;
    QString m_archivePath;
};
