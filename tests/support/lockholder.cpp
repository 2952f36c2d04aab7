/*
 * Both ends of a lock shared between processes, which talk through the child's standard streams: a
 * "locked" line on its output tells the parent that the lock is held, and closing its input asks
 * it to end.
 */
#include "lockholder.h"

#include <QCoreApplication>
#include <QLockFile>

#include <cstdio>

namespace {

const char *const holdSwitch = "--hold-lock";

} // namespace

LockHolder::~LockHolder()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

bool LockHolder::hold(const QString &lockPath)
{
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(holdSwitch), lockPath});
    if (!m_process.waitForStarted(30000))
        return false;
    // A holder that fails to take the lock exits without printing, which makes the wait fail and
    // ends the loop.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(60000))
            return false;
    }
    return m_process.readLine().trimmed() == "locked";
}

bool LockHolder::release()
{
    m_process.closeWriteChannel();
    return m_process.waitForFinished(60000) && m_process.exitCode() == 0;
}

bool LockHolder::kill()
{
    m_process.kill();
    return m_process.waitForFinished(60000);
}

int runLockHolder(int argc, char *argv[])
{
    if (argc != 3 || qstrcmp(argv[1], holdSwitch) != 0)
        return -1;
    QLockFile lock(QString::fromLocal8Bit(argv[2]));
    if (!lock.tryLock(0))
        return 1;
    std::puts("locked");
    // Output to a pipe is block-buffered, so without the flush the line would not reach the
    // waiting parent.
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
