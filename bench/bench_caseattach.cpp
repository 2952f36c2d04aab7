// One case-file attach of a large file beside the same work done by the
// stock programs on the same file: cp, 7zz a, 7zz x, and sha256sum, md5sum
// and openssl's SHA3-256 for each read the attach makes (the copy, the copy
// again, the archived copy, the ZIP). Then cp and sha256sum alone, the least a
// verified copy costs. Peak resident memory of the attach.
// Usage: bench_caseattach [MiB] (default 1024)

#include "benchtools.h"

#include "cases/casefiles/casefilestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

bool writeSource(const QString &path, qint64 mib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1048576, Qt::Uninitialized);
    for (qint64 i = 0; i < mib; ++i) {
        for (int j = 0; j < block.size(); j += 4096)
            block[j] = char(i + j);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

bool hashAll(const QString &path)
{
    return runTool(QStringLiteral("sha256sum"), {path}) && runTool(QStringLiteral("md5sum"), {path})
           && runTool(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha3-256"), path});
}

qint64 stockWork(const QString &source, const QString &scratch)
{
    QElapsedTimer clock;
    clock.start();
    const QString payload = scratch + QStringLiteral("/content/payload");
    const QString zip = scratch + QStringLiteral("/archive.zip");
    const bool ok = QDir().mkpath(payload) && hashAll(source)
                    && runTool(QStringLiteral("cp"), {source, payload + QStringLiteral("/source.bin")})
                    && hashAll(payload + QStringLiteral("/source.bin"))
                    && runTool(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"),
                                                      QStringLiteral("-mx=0"), zip, QStringLiteral(".")},
                               scratch + QStringLiteral("/content"))
                    && runTool(QStringLiteral("7zz"), {QStringLiteral("x"), zip,
                                                      QStringLiteral("-o") + scratch + QStringLiteral("/verify")})
                    && hashAll(scratch + QStringLiteral("/verify/payload/source.bin")) && hashAll(zip);
    return ok ? clock.elapsed() : -1;
}

qint64 copyAndHash(const QString &source, const QString &scratch)
{
    QElapsedTimer clock;
    clock.start();
    const QString copy = scratch + QStringLiteral("/copy.bin");
    const bool ok = QDir().mkpath(scratch) && runTool(QStringLiteral("cp"), {source, copy})
                    && runTool(QStringLiteral("sha256sum"), {copy});
    const qint64 elapsed = clock.elapsed();
    QFile::remove(copy);
    return ok ? elapsed : -1;
}


} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir root;
    const QString caseFolder = root.filePath(QStringLiteral("C-1"));
    const QString source = root.filePath(QStringLiteral("source.bin"));
    // The source, and the attach's staged copy, ZIP and verification beside it.
    if (!hasRoom(root.path(), 4 * mib + 16))
        return 2;
    if (!QDir().mkpath(caseFolder) || !writeSource(source, mib)) {
        out() << "failed to prepare " << mib << " MiB\n";
        return 1;
    }
    const CaseFileStore::Context context{caseFolder, QStringLiteral("C-1"), QStringLiteral("Bench"), {}};
    QElapsedTimer clock;
    QStringList stages;
    // Each stage's first report, so that the figure shows where the time goes.
    const CaseFileStore::Progress progress = [&](const QString &stage, qint64, qint64) {
        if (stages.isEmpty() || !stages.last().endsWith(QLatin1String(": ") + stage))
            stages << QStringLiteral("%1 ms: %2").arg(clock.elapsed()).arg(stage);
        return true;
    };
    clock.start();
    const CaseFileStore::Result result =
        CaseFileStore::addFile(context, QUrl::fromLocalFile(source), {}, false, progress);
    const qint64 attachMs = clock.elapsed();
    for (const QString &stage : std::as_const(stages))
        out() << "  " << stage << "\n";
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    QDir(caseFolder + QStringLiteral("/files")).removeRecursively();
    const qint64 stockMs = stockWork(source, root.filePath(QStringLiteral("stock")));
    QDir(root.filePath(QStringLiteral("stock"))).removeRecursively();
    const qint64 plainMs = copyAndHash(source, root.filePath(QStringLiteral("plain")));
    if (!result.success || stockMs < 0 || plainMs < 0) {
        out() << "failed: " << result.error << " stock " << stockMs << " plain " << plainMs << "\n";
        return 1;
    }
    out() << "attach " << mib << " MiB: " << attachMs << " ms; stock programs " << stockMs
          << " ms; ratio " << QString::number(double(attachMs) / double(stockMs), 'f', 2)
          << "; cp + sha256sum " << plainMs << " ms; ratio "
          << QString::number(double(attachMs) / double(plainMs), 'f', 2) << "; peak resident " << usage.ru_maxrss / 1024 << " MiB\n";
    return 0;
}
