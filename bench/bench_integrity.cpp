// Verifies an open case with one acquisition beside the stock programs doing
// the same reads on the same files, in the same run:
//   bench_integrity [MiB]   (default 1024: a 700 MiB file, 500 small ones and
//                            evidence files; smaller sizes scale them)
// The check extracts the archive once and takes MD5, SHA-256 and SHA3-256 of
// the archive and of every extracted file; the stock side runs `7zz x`, then
// sha256sum, md5sum and `openssl dgst -sha3-256` over the archive and the
// extracted files. Each side runs twice on a warm page cache, the second
// counts. The check runs in a child of its own ("--check <case folder>
// <archive size> <sha256> <sha3> <md5>"), whose peak memory is its own.
// Exit code 0 when the check takes at most as long as the stock side.

#include "benchtools.h"

#include "cases/integrity/check/integrityrun.h"

#include "peakresident.h"
#include "sealedpackages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <vector>

namespace {

constexpr double TargetRatio = 1.0;

QByteArray randomBytes(qint64 size, QRandomGenerator &generator)
{
    std::vector<quint32> words(size_t(size / 4 + 1));
    generator.fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), size);
}

// Random content, so that the archive is as large as the files.
SealedPackages::Files acquisitionFiles(qint64 totalMiB)
{
    QRandomGenerator generator(20261231);
    SealedPackages::Files files;
    const qint64 big = qMax<qint64>(1, totalMiB * 700 / 1024) * 1024 * 1024;
    files.insert("Artifacts/recording.mp4", randomBytes(big, generator));
    for (int n = 0; n < 500; ++n)
        files.insert(QString("Artifacts/page%1.html").arg(n),
                     randomBytes(generator.bounded(1024, 64 * 1024), generator));
    const qint64 rest = totalMiB * 1024 * 1024 - big - 500 * 32 * 1024;
    for (int n = 0; n < 8 && rest > 0; ++n)
        files.insert(QString("Evidences/E-%1.png").arg(n), randomBytes(rest / 8, generator));
    return files;
}

// 7zz x, then each digest program over the archive and the extracted files.
qint64 stockRun(const QString &archive, const QString &scratch)
{
    QDir(scratch).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    if (!runTool("/usr/bin/7zz", {"x", "-y", "-bso0", "-bsp0", "-o" + scratch, archive}))
        return -1;
    const QStringList files = QStringList{archive} + filesBelow(scratch);
    if (!runTool("sha256sum", files) || !runTool("md5sum", files)
        || !runTool("openssl", QStringList{"dgst", "-sha3-256"} + files))
        return -1;
    return clock.elapsed();
}

IntegrityCheck::Request request(const QString &caseFolder, const QStringList &identity)
{
    IntegrityCheck::Request request;
    request.caseId = "C-1";
    request.caseDirectory = caseFolder;
    request.tempDirectory = caseFolder + "/../tmp";
    request.acquisitions = {{"A-1",
                             identity.value(0).toLongLong(),
                             {{"SHA2-256", identity.value(1)},
                              {"SHA3-256", identity.value(2)},
                              {"MD5", identity.value(3)}}}};
    return request;
}

// In the child: the check alone, its time and this process's peak memory.
int checkOnly(const QString &caseFolder, const QStringList &identity)
{
    IntegrityCheck::CancelFlag cancel(false);
    QElapsedTimer clock;
    clock.start();
    const IntegrityCheck::Result result =
        IntegrityCheck::run(request(caseFolder, identity), cancel, {}, {}, {}, {});
    const qint64 elapsed = clock.elapsed();
    if (result.records.size() != 1 || result.records[0].issueCount != 0)
        return 2;
    out() << elapsed << ' ' << peakResidentKiB() / 1024 << '\n';
    return 0;
}

// Time and peak MiB of a check in a child; -1 when it failed.
QPair<qint64, qint64> checkRun(const QString &caseFolder, const QStringList &identity)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{"--check", caseFolder} + identity);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {-1, -1};
    const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
    return {values.value(0).toLongLong(), values.value(1).toLongLong()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--check"))
        return checkOnly(arguments.value(2), arguments.mid(3));
    const qint64 totalMiB = arguments.size() > 1 ? arguments[1].toLongLong() : 1024;
    QTemporaryDir dir;
    const QString caseFolder = dir.filePath("C-1");
    const QString archive = caseFolder + "/A-1-archive.zip";
    {
        const SealedPackages::Files files = acquisitionFiles(totalMiB);
        if (!dir.isValid() || !QDir().mkpath(caseFolder)
            || !SealedPackages::pack(archive, files, "A-1", SealedPackages::hashList(files))) {
            out() << "cannot build the acquisition\n";
            return 2;
        }
    }
    const SealedPackages::ArchiveIdentity identity = SealedPackages::identity(archive);
    const QStringList expected{QString::number(identity.size), identity.digests["SHA2-256"],
                               identity.digests["SHA3-256"], identity.digests["MD5"]};
    QPair<qint64, qint64> check;
    qint64 stock = 0;
    for (int round = 0; round < 2; ++round) {
        check = checkRun(caseFolder, expected);
        stock = stockRun(archive, dir.filePath("stock"));
        QDir(dir.filePath("stock")).removeRecursively();
    }
    if (check.first < 0 || stock < 0) {
        out() << "a run failed\n";
        return 2;
    }
    const double ratio = double(check.first) / double(stock);
    out() << QString("archive %1 MiB\ncheck %2 ms, peak resident %3 MiB\nstock %4 ms\n"
                     "ratio %5 (target %6)\n")
                 .arg(identity.size / (1024 * 1024))
                 .arg(check.first)
                 .arg(check.second)
                 .arg(stock)
                 .arg(ratio, 0, 'f', 2)
                 .arg(TargetRatio, 0, 'f', 1);
    return ratio <= TargetRatio ? 0 : 1;
}
