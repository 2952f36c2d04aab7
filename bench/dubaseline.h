#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

// One timed side of a folder benchmark: the bytes it found (-1 when it failed) and its time.
struct TimedRun
{
    qint64 bytes = -1;
    qint64 ms = 0;
};

// `du -sb` of the folder, the baseline of the folder walks. Its apparent size counts the
// folders' own entries too; only its time is compared.
inline TimedRun duOf(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral("du"), {QStringLiteral("-sb"), folder});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return {};
    return {process.readAllStandardOutput().split('\t').value(0).toLongLong(), timer.elapsed()};
}
