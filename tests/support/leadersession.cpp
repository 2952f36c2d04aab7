/*
 * Starts one shell script that launches the programs, then watches them through their pid files
 * and /proc. A test calls started() first and polls allRunning() before it relies on the ids.
 */
#include "leadersession.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

LeaderSession::LeaderSession(const QString &folder, const QStringList &programs)
    : m_folder(folder)
    , m_programs(programs)
{
    QString script;
    // For the program /t/a and the folder /t the first line is: '/t/a' 600 & echo $! > '/t/0.pid'.
    for (int i = 0; i < programs.size(); ++i)
        script +=
            QStringLiteral("'%1' 600 & echo $! > '%2/%3.pid'\n").arg(programs[i], folder).arg(i);
    script += QStringLiteral("wait\n");
    // Runs in the child before the shell is executed. Session and process group both get the
    // shell's pid as their id, which the destructor relies on.
    m_shell.setChildProcessModifier([] { ::setsid(); });
    m_shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
}

LeaderSession::~LeaderSession()
{
    // The negative id addresses the whole group. Without the check, an id of 0 would turn into the
    // caller's own group.
    if (m_shell.processId() > 0)
        ::kill(-pid_t(m_shell.processId()), SIGKILL);
    m_shell.waitForFinished(5000);
}

bool LeaderSession::started()
{
    return m_shell.waitForStarted(5000);
}

qint64 LeaderSession::id() const
{
    return m_shell.processId();
}

qint64 LeaderSession::pid(int index) const
{
    return readFile(QStringLiteral("%1/%2.pid").arg(m_folder).arg(index)).trimmed().toLongLong();
}

bool LeaderSession::allRunning() const
{
    for (int i = 0; i < m_programs.size(); ++i) {
        const qint64 id = pid(i);
        if (id <= 0 || !running(id)
            || QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).symLinkTarget()
                   != QFileInfo(m_programs[i]).canonicalFilePath())
            return false;
    }
    return true;
}

QString LeaderSession::stateOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself hold spaces and parentheses, so the last one counts: "12
    // (a) b) S 1" gives "S".
    return QString::fromLatin1(line.mid(line.lastIndexOf(')') + 2, 1));
}

bool LeaderSession::running(qint64 pid)
{
    const QString state = stateOf(pid);
    return !state.isEmpty() && state != QLatin1String("Z");
}

bool LeaderSession::copyProgram(const QString &path)
{
    // QFile::copy() does not overwrite, so a path that already exists gives false.
    return QDir().mkpath(QFileInfo(path).absolutePath())
           && QFile::copy(QStringLiteral("/bin/sleep"), path)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
}
