#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Confirms that a pid the engine reports for a view is that view's renderer:
// a process below the browser process whose command line holds exactly one
// "--type=" argument, "--type=renderer". A renderer the engine's zygote forks
// keeps the zygote's command line, so a "--type=zygote" process whose parent
// is a zygote counts as well (the zygote itself does not). The answer is
// cached with the process's start time, so a pid the system hands to another
// process later is checked again. One per view; GUI thread.
class RendererPidResolver
{
public:
    // The browser process is this process unless a test names another.
    explicit RendererPidResolver(qint64 browserPid = 0,
                                 const QString &procRoot = QStringLiteral("/proc"))
        : m_browserPid(browserPid), m_procRoot(procRoot)
    {
    }

    // The renderer's pid when confirmed, else 0.
    qint64 resolve(qint64 rendererPid);
    // Forgets the cached process.
    void reset();

    // The value of the one "--type=" argument; empty without one or with more.
    static QString processType(const QStringList &arguments);

private:
    bool isRunning(qint64 pid, quint64 startTime) const;
    bool descendsFromBrowser(qint64 pid) const;
    bool isRenderer(qint64 pid) const;
    QStringList commandLine(qint64 pid) const;

    qint64 m_browserPid = 0;
    QString m_procRoot;
    qint64 m_cachedPid = 0;
    quint64 m_cachedStartTime = 0;
};
