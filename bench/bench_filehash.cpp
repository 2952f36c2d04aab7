// Throughput of FileDigests against the openssl command line on the same 1 GiB file,
// read from the page cache.
//   bench_filehash [file]   without a file, a temporary 1 GiB file is made and removed.
// Exit code 0 when both targets are met and every digest agrees with openssl.

#include "benchtools.h"

#include "foundation/filedigests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Prepares one input file, times seven digest runs over it and turns the timings and digests into
// a pass or fail. Each Run pairs a label with a callable; measure() fills in its best time and
// latest result, and report() reads both. The runs are found by position, so the order set in
// makeRuns() is shared knowledge for digestsAgree() and report(). The file must exist and have
// been read once before measure() starts, or the first round would include disk time.
constexpr qint64 DefaultFileSize = 1024LL * 1024 * 1024;
constexpr int Rounds = 5;
constexpr double TargetRatio = 1.2;

// Each run returns the digest it computed (empty on failure).
struct Run
{
    Run(const QString &label, std::function<QString()> digest)
        : label(label)
        , digest(std::move(digest))
    {
    }

    QString label;
    std::function<QString()> digest;
    // Starts at the largest double so that the first round's time always replaces it.
    double bestSeconds = std::numeric_limits<double>::max();
    QString result;
};

bool createFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::vector<quint32> block(FileDigests::BlockSize / sizeof(quint32));
    // The fixed seed gives the generated file the same bytes on every run.
    QRandomGenerator generator(20221029);
    for (qint64 written = 0; written < size; written += FileDigests::BlockSize) {
        generator.fillRange(block.data(), qsizetype(block.size()));
        // The last block is cut to what remains, so a size that is no multiple of the block size
        // is still met exactly.
        const qint64 length = std::min(FileDigests::BlockSize, size - written);
        if (file.write(reinterpret_cast<const char *>(block.data()), length) != length)
            return false;
    }
    return file.flush();
}

// Every run then reads from memory, not from the disk.
void warmPageCache(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    std::vector<char> block(FileDigests::BlockSize);
    while (file.read(block.data(), qint64(block.size())) > 0) {
    }
}

QString ownDigest(const QString &path, FileDigests::Algorithms algorithms)
{
    const FileDigests::Result result = FileDigests::ofFile(path, algorithms);
    if (!result.ok)
        return QString();
    // Joined in the order MD5, SHA-256, SHA3-256, which digestsAgree() repeats. A single-algorithm
    // run matches openssl only if the digests not asked for are empty here.
    return result.md5 + result.sha2_256 + result.sha3_256;
}

// "SHA2-256(path)= hex" on one line.
QString opensslDigest(const QString &path, const QString &option)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), option, path});
    // -1 waits without a time limit, as hashing a large file may outlast the default 30 seconds.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return QString();
    const QString line = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    // Takes what follows the last "= ", so a path that contains "= " itself does not end up in the
    // digest.
    return line.section(QStringLiteral("= "), -1);
}

std::vector<Run> makeRuns(const QString &path)
{
    auto own = [path](FileDigests::Algorithms algorithms) {
        return [path, algorithms] { return ownDigest(path, algorithms); };
    };
    auto openssl = [path](const QString &option) {
        return [path, option] { return opensslDigest(path, option); };
    };
    // Positions 0 to 2 are the single digests, 3 is the combined one, and 4 to 6 are openssl's in
    // the same order as 0 to 2. A run added or moved here needs the indexes below changed too.
    return {
        {QStringLiteral("FileDigests SHA-256"), own(FileDigests::Sha2_256)},
        {QStringLiteral("FileDigests MD5"), own(FileDigests::Md5)},
        {QStringLiteral("FileDigests SHA3-256"), own(FileDigests::Sha3_256)},
        {QStringLiteral("FileDigests all three"), own(FileDigests::AllAlgorithms)},
        {QStringLiteral("openssl dgst -sha256"), openssl(QStringLiteral("-sha256"))},
        {QStringLiteral("openssl dgst -md5"), openssl(QStringLiteral("-md5"))},
        {QStringLiteral("openssl dgst -sha3-256"), openssl(QStringLiteral("-sha3-256"))},
    };
}

// Rounds are interleaved so that a slow moment of the machine does not hit one run only.
void measure(std::vector<Run> *runs)
{
    for (int round = 0; round < Rounds; ++round) {
        for (Run &run : *runs) {
            QElapsedTimer timer;
            timer.start();
            run.result = run.digest();
            // For the openssl runs this time includes starting the process and reading its output.
            run.bestSeconds = std::min(run.bestSeconds, double(timer.nsecsElapsed()) / 1e9);
        }
    }
}

// FileDigests' single digests must equal openssl's, and "all three" their concatenation.
bool digestsAgree(const std::vector<Run> &runs)
{
    // Failed runs return empty strings, which would compare as equal; the last condition keeps a
    // SHA-256 failure on both sides from counting as agreement.
    const bool singles = runs[0].result == runs[4].result && runs[1].result == runs[5].result
                         && runs[2].result == runs[6].result && !runs[0].result.isEmpty();
    const bool all = runs[3].result == runs[1].result + runs[0].result + runs[2].result;
    return singles && all;
}

bool report(const std::vector<Run> &runs, qint64 size)
{
    for (const Run &run : runs) {
        out() << QStringLiteral("%1 %2 MB/s\n")
                     .arg(run.label, -26)
                     .arg(double(size) / 1e6 / run.bestSeconds, 8, 'f', 0);
    }
    // The combined run is held against the slowest single digest, not the sum: with singles of
    // 0.5, 1.0 and 2.0 s it may take 2.4 s, not 3.5 s.
    const double slowestSingle =
        std::max({runs[0].bestSeconds, runs[1].bestSeconds, runs[2].bestSeconds});
    const double sha256Ratio = runs[0].bestSeconds / runs[4].bestSeconds;
    const double allRatio = runs[3].bestSeconds / slowestSingle;
    const bool agree = digestsAgree(runs);
    auto verdict = [](double ratio) {
        return ratio <= TargetRatio ? QStringLiteral("PASS") : QStringLiteral("FAIL");
    };
    out() << QStringLiteral("SHA-256 time / openssl SHA-256 time: %1 (target <= %2) %3\n")
                 .arg(sha256Ratio, 0, 'f', 2).arg(TargetRatio).arg(verdict(sha256Ratio));
    out() << QStringLiteral("all three time / slowest single digest time: %1 (target <= %2) %3\n")
                 .arg(allRatio, 0, 'f', 2).arg(TargetRatio).arg(verdict(allRatio));
    out() << QStringLiteral("digests agree with openssl: %1\n")
                 .arg(agree ? QStringLiteral("yes") : QStringLiteral("NO"));
    return agree && sha256Ratio <= TargetRatio && allRatio <= TargetRatio;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Lives until main returns, so the generated file outlasts all the runs.
    QTemporaryDir folder;
    QString path = app.arguments().value(1);
    if (path.isEmpty()) {
        path = folder.filePath(QStringLiteral("bench-1GiB.bin"));
        out() << "creating " << path << Qt::endl;
        if (!folder.isValid() || !createFile(path, DefaultFileSize)) {
            out() << "cannot create " << path << Qt::endl;
            return 2;
        }
    }
    const qint64 size = QFile(path).size();
    // A missing file also reports size 0, so a mistyped path ends here with exit code 2, while 1
    // means a missed target or a digest mismatch.
    if (size <= 0) {
        out() << "nothing to read in " << path << Qt::endl;
        return 2;
    }
    warmPageCache(path);
    out() << QStringLiteral("%1: %2 bytes, best of %3 runs\n").arg(path).arg(size).arg(Rounds);
    std::vector<Run> runs = makeRuns(path);
    measure(&runs);
    return report(runs, size) ? 0 : 1;
}
