/*
 * Checks a reported pid against /proc in two steps, its ancestry and then its command line, and
 * remembers a confirmed process by pid and start time. resolve() runs the full check only when the
 * cached pair no longer matches. A file that cannot be read yields empty data, which the checks
 * treat as not confirmed, so a process that vanishes midway leads to 0.
 */
#include "controller/profiles/rendererpidresolver.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// Enough for any real process tree; a cycle cannot hold the walk.
constexpr int MaximumAncestors = 64;
// A renderer's command line is a few kilobytes; a larger one is not read whole.
constexpr qint64 MaximumCommandLineBytes = 131072;

QByteArray readSmallFile(const QString &path, qint64 maximum)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    // One byte beyond the maximum is requested so that a caller can tell a file that is too large
    // from one that just fits.
    return file.read(maximum + 1);
}

// Fields of /proc/<pid>/stat after the command name, which may hold blanks and
// parentheses; field 4 (parent) is index 1 here, field 22 (start time) index 19.
QList<QByteArray> statFields(const QString &procRoot, qint64 pid)
{
    const QByteArray stat =
        readSmallFile(procRoot + QLatin1Char('/') + QString::number(pid) + "/stat", 4096);
    // The last parenthesis ends the name even if the name holds one: "42 (a) b) S 7" leaves "S 7",
    // so index 0 is the state and index 1 the parent.
    const int end = stat.lastIndexOf(')');
    if (end < 0)
        return {};
    return stat.mid(end + 2).split(' ');
}

} // namespace

qint64 RendererPidResolver::resolve(qint64 rendererPid)
{
    // The pid alone is not enough, since the system reuses pids; the start time tells the old
    // holder from a new one.
    if (m_cachedPid > 0 && m_cachedPid == rendererPid && isRunning(m_cachedPid, m_cachedStartTime))
        return m_cachedPid;
    reset();
    if (rendererPid <= 0 || !descendsFromBrowser(rendererPid) || !isRenderer(rendererPid))
        return 0;
    const QList<QByteArray> fields = statFields(m_procRoot, rendererPid);
    if (fields.size() <= 19)
        return 0;
    m_cachedPid = rendererPid;
    m_cachedStartTime = fields.at(19).toULongLong();
    return m_cachedPid;
}

void RendererPidResolver::reset()
{
    m_cachedPid = 0;
    m_cachedStartTime = 0;
}

QString RendererPidResolver::processType(const QStringList &arguments)
{
    const QLatin1String prefix("--type=");
    QString type;
    int types = 0;
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix)) {
            type = argument.mid(prefix.size());
            ++types;
        }
    }
    // Several type arguments are ambiguous, so they count as none.
    return types == 1 ? type : QString();
}

bool RendererPidResolver::isRunning(qint64 pid, quint64 startTime) const
{
    const QList<QByteArray> fields = statFields(m_procRoot, pid);
    // A zombie has ended; its pid is kept only until it is reaped.
    return fields.size() > 19 && fields.at(0) != "Z" && fields.at(19).toULongLong() == startTime;
}

bool RendererPidResolver::descendsFromBrowser(qint64 pid) const
{
    const qint64 browser = m_browserPid > 0 ? m_browserPid : QCoreApplication::applicationPid();
    // The parent is compared, not the pid itself, so the browser process does not count as its own
    // descendant. The walk ends at pid 1 or 0; a parent that does not parse becomes 0 and ends it
    // too.
    qint64 current = pid;
    for (int step = 0; step < MaximumAncestors && current > 1; ++step) {
        const QList<QByteArray> fields = statFields(m_procRoot, current);
        if (fields.size() < 2)
            return false;
        current = fields.at(1).toLongLong();
        if (current == browser)
            return true;
    }
    return false;
}

bool RendererPidResolver::isRenderer(qint64 pid) const
{
    const QString type = processType(commandLine(pid));
    if (type == QLatin1String("renderer"))
        return true;
    const QList<QByteArray> fields = statFields(m_procRoot, pid);
    // A zygote started directly by the browser fails here, because its parent has no zygote type;
    // a process forked from that zygote passes.
    return type == QLatin1String("zygote") && fields.size() > 1
           && processType(commandLine(fields.at(1).toLongLong())) == QLatin1String("zygote");
}

QStringList RendererPidResolver::commandLine(qint64 pid) const
{
    const QByteArray raw = readSmallFile(
        m_procRoot + QLatin1Char('/') + QString::number(pid) + "/cmdline", MaximumCommandLineBytes);
    QStringList arguments;
    // A command line over the limit was cut short and might hide a second type argument, so it is
    // treated as unknown.
    if (raw.isEmpty() || raw.size() > MaximumCommandLineBytes)
        return arguments;
    for (const QByteArray &argument : raw.split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    return arguments;
}
