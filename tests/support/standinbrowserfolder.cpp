#include "standinbrowserfolder.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

StandInBrowserFolder::StandInBrowserFolder(const QString &standIn)
    : m_previousFolder(QDir::currentPath()), m_previousRuntime(qgetenv("XDG_RUNTIME_DIR"))
{
    if (!m_program.isValid() || !m_runtime.isValid()
        || !QFile::link(standIn, m_program.filePath(QStringLiteral("sablonet-browser"))))
        return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qputenv("STANDIN_BROWSER_REPORT", QFile::encodeName(m_program.filePath(QStringLiteral("report"))));
    m_valid = QDir::setCurrent(m_program.path());
}

StandInBrowserFolder::~StandInBrowserFolder()
{
    QDir::setCurrent(m_previousFolder);
    qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
    qunsetenv("STANDIN_BROWSER_REPORT");
}

QStringList StandInBrowserFolder::report() const
{
    return QString::fromUtf8(readFile(m_program.filePath(QStringLiteral("report"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList StandInBrowserFolder::launches() const
{
    return report().filter(QRegularExpression(QStringLiteral("^pid ")));
}

qint64 StandInBrowserFolder::waitForLaunch(int launch, int timeoutMs) const
{
    if (!QTest::qWaitFor([&] { return launches().size() > launch; }, timeoutMs))
        return 0;
    return launches().at(launch).mid(4).toLongLong();
}

QString StandInBrowserFolder::environmentOf(qint64 pid, const QByteArray &name)
{
    const QByteArray key = name + '=';
    for (const QByteArray &entry : readFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0'))
        if (entry.startsWith(key))
            return QString::fromLocal8Bit(entry.mid(key.size()));
    return QString();
}

bool StandInBrowserFolder::stop(qint64 pid, int timeoutMs)
{
    if (pid <= 0 || ::kill(pid_t(pid), SIGTERM) != 0)
        return false;
    return QTest::qWaitFor(
        [pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, timeoutMs);
}
