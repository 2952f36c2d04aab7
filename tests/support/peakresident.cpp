/*
 * Reads the process's memory figures from Linux's /proc and brackets one piece of work with them.
 * The peak only grows by itself, so measureWithPeak() resets it first and takes the reading after
 * that as its base.
 */
#include "peakresident.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    QVERIFY(clearRefs.open(QIODevice::WriteOnly));
    // The kernel takes the value 5 as the order to set VmHWM back to the current resident size.
    QVERIFY(clearRefs.write("5") == 1);
}

namespace {

// A size field of /proc/self/status ("VmHWM:", "VmRSS:") in KiB.
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

qint64 peakResidentKiB()
{
    return statusKiB("VmHWM:");
}

qint64 currentResidentKiB()
{
    return statusKiB("VmRSS:");
}

PeakMeasure measureWithPeak(const std::function<bool()> &work, bool *ok)
{
    resetPeakResident();
    const qint64 before = peakResidentKiB();
    QElapsedTimer timer;
    timer.start();
    *ok = work() && *ok;
    // Whole MiB, rounded towards zero: a growth of 2047 KiB gives 1.
    return {timer.nsecsElapsed() / 1e9, (peakResidentKiB() - before) / 1024};
}
