#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A shell leading a session of its own, as the browser does, that starts the
// programs in the background (each with the argument 600), writes their ids
// into "<index>.pid" of the folder and waits for them. Its end kills the
// session's process group: only processes the test started.
class LeaderSession
{
public:
    LeaderSession(const QString &folder, const QStringList &programs);
    ~LeaderSession();

    bool started();
    // The session's id: the shell's process id.
    qint64 id() const;
    // The id of the index'th program once the shell has written it; 0 before.
    qint64 pid(int index) const;
    // Every program has started and runs, as itself: a child the shell has
    // forked but not yet turned into the program is not found by its path.
    bool allRunning() const;

    // A process's state letter from /proc; empty once it is gone.
    static QString stateOf(qint64 pid);
    // Alive and not a zombie.
    static bool running(qint64 pid);
    // A copy of a long-running system program ("sleep") at path, so that a
    // process has that path as its program.
    static bool copyProgram(const QString &path);

private:
    QString m_folder;
    QProcess m_shell;
    QStringList m_programs;
};
