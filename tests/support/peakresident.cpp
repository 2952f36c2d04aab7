#include "peakresident.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    QVERIFY(clearRefs.open(QIODevice::WriteOnly));
    QVERIFY(clearRefs.write("5") == 1);
}

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

PeakMeasure measureWithPeak(const std::function<bool()> &work, bool *ok)
{
    resetPeakResident();
    const qint64 before = peakResidentKiB();
    QElapsedTimer timer;
    timer.start();
    *ok = work() && *ok;
    return {timer.nsecsElapsed() / 1e9, (peakResidentKiB() - before) / 1024};
}
