// An acquisition's hash list against sha256sum run on every core, on the same files:
// 2,000 files of mixed sizes totalling 1 GiB in nested folders.
//   bench_hashlist [folder]   without a folder, a temporary one is made and removed.
// Each side runs twice on a warm page cache and the second run counts. The hash list takes
// MD5, SHA-256 and SHA3-256 of every file, sha256sum only SHA-256. Exit code 0 when the
// hash list takes at most 1.2 times as long as sha256sum on 16 files a process; openssl
// (SHA-256 alone, then the same three digests) is measured beside it.

#include "benchtools.h"

#include "peakresident.h"
#include "session/acquisition.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

constexpr int FileCount = 2000;
constexpr qint64 TotalBytes = 1024LL * 1024 * 1024;
constexpr double TargetRatio = 1.2;
const QString ListName = QStringLiteral("bench-hashlist.txt");

// Mostly small files, some of a few MiB and a few large ones, shuffled; the sizes add up
// to exactly TotalBytes.
std::vector<qint64> fileSizes(QRandomGenerator &generator)
{
    std::vector<qint64> sizes;
    qint64 sum = 0;
    for (int i = 0; i < FileCount; ++i) {
        const qint64 size = i < 1600   ? generator.bounded(1, 128 * 1024)
                            : i < 1980 ? generator.bounded(512 * 1024, 2 * 1024 * 1024)
                                       : 0;
        sizes.push_back(size);
        sum += size;
    }
    const qint64 large = (TotalBytes - sum) / 20;
    for (int i = 1980; i < FileCount; ++i)
        sizes[size_t(i)] = i + 1 < FileCount ? large : TotalBytes - sum - large * 19;
    std::shuffle(sizes.begin(), sizes.end(), generator);
    return sizes;
}

bool writeRandomFileWithFolder(const QString &path, qint64 bytes, QRandomGenerator &generator)
{
    std::vector<quint32> block(size_t(bytes / 4 + 1));
    generator.fillRange(block.data(), qsizetype(block.size()));
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(reinterpret_cast<const char *>(block.data()), bytes) == bytes;
}

// Random bytes, so that nothing is smaller than it looks; 20 folders of 3 sub-folders.
bool createFolder(const QString &folder)
{
    QRandomGenerator generator(20240611);
    const std::vector<qint64> sizes = fileSizes(generator);
    for (int i = 0; i < FileCount; ++i) {
        const QString path = QStringLiteral("%1/part%2/sub%3/file%4.bin")
                                 .arg(folder)
                                 .arg(i % 20, 2, 10, QLatin1Char('0'))
                                 .arg(i % 3)
                                 .arg(i, 4, 10, QLatin1Char('0'));
        if (!writeRandomFileWithFolder(path, sizes[size_t(i)], generator))
            return false;
    }
    return true;
}

bool runShell(const QString &script, const QString &folder)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, folder});
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// The command as given; xargs without -n hands one sha256sum nearly every file.
bool sha256sumAsGiven(const QString &folder)
{
    return runShell(QStringLiteral("find \"$0\" -type f ! -name %1 -print0 | "
                                   "xargs -0 -P\"$(nproc)\" sha256sum")
                        .arg(ListName),
                    folder);
}

// A command run on 16 files a process, so that every core runs one.
bool spread(const QString &folder, const QString &command)
{
    return runShell(QStringLiteral("find \"$0\" -type f ! -name %1 -print0 | "
                                   "xargs -0 -n16 -P\"$(nproc)\" %2")
                        .arg(ListName, command),
                    folder);
}

bool sha256sumSpread(const QString &folder)
{
    return spread(folder, QStringLiteral("sha256sum"));
}

// OpenSSL uses the processor's SHA extensions, which coreutils 9.1 does not.
bool opensslSha256Spread(const QString &folder)
{
    return spread(folder, QStringLiteral("openssl dgst -sha256"));
}

// The hash list's three digests by the stock program, each file read three times.
bool opensslThreeDigestsSpread(const QString &folder)
{
    return spread(folder, QStringLiteral("sh -c 'openssl dgst -md5 \"$@\"; "
                                         "openssl dgst -sha256 \"$@\"; "
                                         "openssl dgst -sha3-256 \"$@\"' digests"));
}

bool hashList(const QString &folder)
{
    return Acquisition::TryCreateHashList(folder + QLatin1Char('/') + ListName, true, {},
                                          nullptr);
}

struct Run
{
    QString label;
    bool (*hash)(const QString &);
    double seconds = 0;
};

// Twice each, the first warming the cache and the code; the second counts.
bool measure(const QString &folder, std::vector<Run> *runs)
{
    for (Run &run : *runs) {
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer timer;
            timer.start();
            if (!run.hash(folder))
                return false;
            run.seconds = double(timer.nsecsElapsed()) / 1e9;
        }
    }
    return true;
}

bool report(const std::vector<Run> &runs, qint64 residentBefore)
{
    for (const Run &run : runs) {
        out() << QStringLiteral("%1 %2 s  %3 MB/s\n")
                     .arg(run.label, -52)
                     .arg(run.seconds, 7, 'f', 2)
                     .arg(double(TotalBytes) / 1e6 / run.seconds, 6, 'f', 0);
    }
    out() << QStringLiteral("peak resident: %1 MiB before, %2 MiB after\n")
                 .arg(residentBefore / 1024)
                 .arg(peakResidentKiB() / 1024);
    const auto ratio = [&](size_t baseline) { return runs[0].seconds / runs[baseline].seconds; };
    const bool pass = ratio(2) <= TargetRatio;
    out() << QStringLiteral("hash list / xargs -n16 sha256sum: %1 (target <= %2) %3\n")
                 .arg(ratio(2), 0, 'f', 2)
                 .arg(TargetRatio)
                 .arg(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    out() << QStringLiteral("hash list / xargs sha256sum as given: %1; / xargs -n16 openssl "
                            "sha256: %2; / xargs -n16 openssl md5, sha256 and sha3-256: %3\n")
                 .arg(ratio(1), 0, 'f', 2)
                 .arg(ratio(3), 0, 'f', 2)
                 .arg(ratio(4), 0, 'f', 2);
    return pass;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
    out() << QStringLiteral("%1: %2 hashing threads (as many as processors); "
                            "second of two runs\n")
                 .arg(folder)
                 .arg(QThread::idealThreadCount());
    const qint64 residentBefore = peakResidentKiB();
    std::vector<Run> runs{
        {QStringLiteral("hash list (MD5, SHA-256, SHA3-256)"), hashList},
        {QStringLiteral("find | xargs -0 -P$(nproc) sha256sum"), sha256sumAsGiven},
        {QStringLiteral("find | xargs -0 -n16 -P$(nproc) sha256sum"), sha256sumSpread},
        {QStringLiteral("find | xargs -0 -n16 -P$(nproc) openssl sha256"), opensslSha256Spread},
        {QStringLiteral("find | xargs -0 -n16 -P$(nproc) openssl 3 digests"),
         opensslThreeDigestsSpread}};
    if (!measure(folder, &runs)) {
        out() << "hashing failed" << Qt::endl;
        return 2;
    }
    return report(runs, residentBefore) ? 0 : 1;
}
