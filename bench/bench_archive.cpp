// Packing time of Bit7zWrapper::compressDirectory against the 7-Zip program alone on the
// same folder: 2,000 files totalling 1 GiB, stored ZIP (level 0) both ways.
//   bench_archive [folder]   without a folder, a temporary one is made and removed.
// Exit code 0 when the wrapper takes at most 1.1 times as long as 7-Zip alone and both
// archives hold the same entries.

#include "benchtools.h"

#include "archive/bit7zwrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int FileCount = 2000;
constexpr qint64 TotalBytes = 1024LL * 1024 * 1024;
constexpr int Rounds = 5;
constexpr double TargetRatio = 1.1;

// Random bytes, so that nothing is smaller than it looks; 20 sub-folders.
bool createFolder(const QString &folder)
{
    QRandomGenerator generator(20240601);
    const qint64 fileBytes = TotalBytes / FileCount;
    std::vector<quint32> block(size_t(fileBytes / 4 + 1));
    for (int i = 0; i < FileCount; ++i) {
        const QString sub = QStringLiteral("%1/part%2").arg(folder).arg(i % 20, 2, 10,
                                                                       QLatin1Char('0'));
        QFile file(QStringLiteral("%1/file%2.bin").arg(sub).arg(i, 4, 10, QLatin1Char('0')));
        const qint64 bytes = i + 1 == FileCount ? TotalBytes - fileBytes * (FileCount - 1)
                                                : fileBytes;
        block.resize(size_t(bytes / 4 + 1));
        generator.fillRange(block.data(), qsizetype(block.size()));
        if (!QDir().mkpath(sub) || !file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char *>(block.data()), bytes) != bytes)
            return false;
    }
    return true;
}

// Every run then reads from memory, not from the disk.
void warmPageCache(const QString &folder)
{
    QProcess::execute(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("cat \"$0\"/*/* > /dev/null"), folder});
}

bool packWithWrapper(const QString &folder, const QString &zip)
{
    Bit7zWrapper wrapper{QString()};
    return wrapper.compressDirectory(folder, zip, QString(), {});
}

bool packWith7Zip(const QString &folder, const QString &zip)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"),
                                          QStringLiteral("-mx0"), QStringLiteral("-bso0"),
                                          QStringLiteral("-bsp0"), QStringLiteral("--"), zip,
                                          QStringLiteral(".")});
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

int entryCount(const QString &zip)
{
    QProcess process;
    process.start(QStringLiteral("7zz"), {QStringLiteral("l"), QStringLiteral("-slt"),
                                          QStringLiteral("--"), zip});
    process.waitForFinished(-1);
    return int(process.readAllStandardOutput().count("\nFolder = -"));
}

struct Run
{
    QString label;
    bool (*pack)(const QString &, const QString &);
    double bestSeconds = std::numeric_limits<double>::max();
    int entries = -1;
};

// Rounds are interleaved so that a slow moment of the machine does not hit one run only.
bool measure(const QString &folder, const QString &outFolder, std::vector<Run> *runs)
{
    for (int round = 0; round < Rounds; ++round) {
        for (Run &run : *runs) {
            const QString zip = outFolder + QStringLiteral("/bench.zip");
            QElapsedTimer timer;
            timer.start();
            if (!run.pack(folder, zip))
                return false;
            run.bestSeconds = std::min(run.bestSeconds, double(timer.nsecsElapsed()) / 1e9);
            run.entries = entryCount(zip);
            QFile::remove(zip);
        }
    }
    return true;
}

bool report(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        out() << QStringLiteral("%1 %2 s  %3 MB/s  %4 entries\n")
                     .arg(run.label, -28)
                     .arg(run.bestSeconds, 7, 'f', 2)
                     .arg(double(TotalBytes) / 1e6 / run.bestSeconds, 6, 'f', 0)
                     .arg(run.entries);
    }
    const double ratio = runs[0].bestSeconds / runs[1].bestSeconds;
    const bool sameEntries = runs[0].entries == FileCount && runs[1].entries == FileCount;
    const bool pass = ratio <= TargetRatio && sameEntries;
    out() << QStringLiteral("wrapper time / 7zz time: %1 (target <= %2) %3\n")
                 .arg(ratio, 0, 'f', 3)
                 .arg(TargetRatio)
                 .arg(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    return pass;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The wrapper's own log lines would drown the figures.
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));
    QTemporaryDir work;
    QString folder = app.arguments().value(1);
    if (folder.isEmpty()) {
        folder = work.filePath(QStringLiteral("source"));
        out() << "creating " << FileCount << " files in " << folder << Qt::endl;
        if (!work.isValid() || !createFolder(folder)) {
            out() << "cannot create " << folder << Qt::endl;
            return 2;
        }
    }
    // Archives go to memory where it can hold them, so that disk writes add no noise.
    QTemporaryDir memory(QStringLiteral("/dev/shm/bench_archive-XXXXXX"));
    const QString outFolder = memory.isValid() ? memory.path()
                                               : work.filePath(QStringLiteral("out"));
    QDir().mkpath(outFolder);
    warmPageCache(folder);
    out() << QStringLiteral("%1: best of %2 runs\n").arg(folder).arg(Rounds);
    std::vector<Run> runs{{QStringLiteral("Bit7zWrapper"), packWithWrapper},
                          {QStringLiteral("7zz a -tzip -mx0"), packWith7Zip}};
    if (!measure(folder, outFolder, &runs)) {
        out() << "packing failed" << Qt::endl;
        return 2;
    }
    return report(runs) ? 0 : 1;
}
