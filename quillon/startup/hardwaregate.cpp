#include "hardwaregate.h"

#include "foundation/util.h"

#include <QCoreApplication>
#include <QThread>

namespace {

constexpr qint64 undeterminedMemoryMiB = 8000;

} // namespace

HardwareGate::Machine HardwareGate::measure(bool hosted, bool skipCheck)
{
    if (skipCheck)
        return {4, undeterminedMemoryMiB, hosted};
    return {QThread::idealThreadCount(), qint64(Util::totalRAM()), hosted};
}

bool HardwareGate::passes(const Machine &machine, const Minimums &minimums)
{
    const qint64 memory = machine.memoryMiB == 0 ? undeterminedMemoryMiB : machine.memoryMiB;
    return machine.hosted
        || (machine.threads >= minimums.threads && memory >= minimums.memoryMiB);
}

QString HardwareGate::refusalText(const Machine &machine)
{
    return QCoreApplication::translate(
               "Main", "Dear User, a minimum of 8GB ram and 4 cores are required to run this "
                       "Application. Your actual resources are: %2 GB ram and %1 cores.")
        .arg(machine.threads)
        .arg(machine.memoryMiB / 1024);
}
