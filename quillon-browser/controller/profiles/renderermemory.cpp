/*
 * Parses the "status" file of a process and the system's meminfo into one sample of byte counts.
 * The process half and the system half are read separately, so a failure in one leaves the other
 * usable. A half is accepted only when all the keys it needs were found, so ok and systemAvailable
 * each stand for a complete set of figures; otherwise the figures stay 0. A failed system read
 * leaves no error code.
 */
#include "controller/profiles/renderermemory.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace {

// The whole of a small /proc file; the errno of the failing call otherwise.
QByteArray readProcFile(const QString &path, int *error)
{
    QByteArray text;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return text;
    }
    char buffer[4096];
    ssize_t count = 0;
    // Read until the end instead of sizing the buffer first, since /proc files report a size of 0.
    // A count of 0 is the end and -1 a failure; errno is taken before close(), which could
    // overwrite it.
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, count);
    *error = count < 0 ? errno : 0;
    ::close(fd);
    return text;
}

// "Key:   1234 kB" lines of a /proc status or meminfo file, in bytes.
QHash<QByteArray, quint64> readKilobyteFields(const QString &path, int *error)
{
    QHash<QByteArray, quint64> fields;
    const QByteArray text = readProcFile(path, error);
    if (*error != 0)
        return fields;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> value = line.mid(colon + 1).simplified().split(' ');
        // Lines without a unit, such as plain counters, drop out here. "VmRSS:   1234 kB" becomes
        // "1234" and "kB" and is stored as 1263616 bytes.
        if (value.size() != 2 || value.at(1) != "kB")
            continue;
        bool ok = false;
        const quint64 kilobytes = value.at(0).toULongLong(&ok);
        if (ok && kilobytes <= std::numeric_limits<quint64>::max() / 1024)
            fields.insert(line.left(colon), kilobytes * 1024);
    }
    return fields;
}

bool hasAll(const QHash<QByteArray, quint64> &fields, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (!fields.contains(key))
            return false;
    }
    return true;
}

} // namespace

RendererMemorySample RendererMemorySample::read(qint64 pid, const QString &procRoot)
{
    RendererMemorySample sample;
    sample.pid = pid;
    // The system figures are still read after a pid is refused here.
    if (pid <= 0 || pid > std::numeric_limits<quint32>::max())
        sample.errorCode = EINVAL;
    else
        sample.readProcess(procRoot);
    sample.readSystem(procRoot);
    return sample;
}

void RendererMemorySample::readProcess(const QString &procRoot)
{
    int error = 0;
    const auto fields =
        readKilobyteFields(procRoot + QLatin1Char('/') + QString::number(pid) + "/status", &error);
    if (error != 0) {
        errorCode = quint32(error);
        return;
    }
    // A process that has become a zombie has no memory lines left.
    if (!hasAll(fields, {"VmRSS", "VmHWM", "RssAnon", "VmSwap", "VmPeak"})) {
        errorCode = ESRCH;
        return;
    }
    workingSetBytes = fields.value("VmRSS");
    peakWorkingSetBytes = fields.value("VmHWM");
    // Anonymous pages that are swapped out leave RssAnon and appear in VmSwap, so the sum does not
    // fall merely because of swapping.
    privateBytes = fields.value("RssAnon") + fields.value("VmSwap");
    peakCommitBytes = fields.value("VmPeak");
    ok = true;
}

void RendererMemorySample::readSystem(const QString &procRoot)
{
    int error = 0;
    const auto fields = readKilobyteFields(procRoot + "/meminfo", &error);
    if (error != 0
        || !hasAll(fields, {"MemTotal", "MemAvailable", "CommitLimit", "Committed_AS"})) {
        return;
    }
    systemTotalPhysicalBytes = fields.value("MemTotal");
    systemAvailablePhysicalBytes = fields.value("MemAvailable");
    systemCommitLimitBytes = fields.value("CommitLimit");
    const quint64 committed = fields.value("Committed_AS");
    // Committed_AS may exceed the limit when the kernel overcommits; the unsigned difference would
    // then wrap to a huge number.
    systemAvailableCommitBytes =
        systemCommitLimitBytes > committed ? systemCommitLimitBytes - committed : 0;
    systemAvailable = true;
}
