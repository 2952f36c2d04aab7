// The tool runtime's select with validation off, as every video download start
// runs it, against sha256sum over the same files. The folder is laid out like
// the product copy: a yt-dlp, a Deno binary of about 100 MB and the manifest.
//   bench_toolruntime [product copy folder]   without one, a stand-in copy is made
// Exit code 0 when select finds the runtime and takes at most 1.2 times as long.

#include "benchtools.h"

#include "toolruntime/unixtoolruntime.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 YtDlpSize = 3 * MiB;
constexpr qint64 DenoSize = 100 * MiB;
constexpr double TargetRatio = 1.2;

bool createExecutable(const QString &path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::vector<quint32> block(MiB / sizeof(quint32));
    QRandomGenerator generator(seed);
    for (qint64 written = 0; written < size; written += MiB) {
        generator.fillRange(block.data(), qsizetype(block.size()));
        const qint64 length = std::min(MiB, size - written);
        if (file.write(reinterpret_cast<const char *>(block.data()), length) != length)
            return false;
    }
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                               | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                               | QFile::ExeOther);
}

bool layProductCopy(const QString &directory)
{
    if (!QDir().mkpath(directory) || !createExecutable(directory + "/yt-dlp", YtDlpSize, 1)
        || !createExecutable(directory + "/deno", DenoSize, 2))
        return false;
    const QJsonObject versions{{"yt-dlp", "2025.06.30"}, {"deno", "2.3.1"}};
    UnixToolRuntime::writeManifest(directory, UnixToolRuntime::Group::Video,
                                   UnixToolRuntime::platformTag(), versions);
    return true;
}

// Every timed run then reads from memory, not from the disk; the total size read.
qint64 warmPageCacheSize(const QStringList &files)
{
    qint64 size = 0;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (QByteArray block = file.read(MiB); !block.isEmpty(); block = file.read(MiB))
            size += block.size();
    }
    return size;
}

double secondsOf(const std::function<bool()> &run, bool *ok)
{
    QElapsedTimer timer;
    timer.start();
    *ok = run();
    return double(timer.nsecsElapsed()) / 1e9;
}

bool sha256sum(const QStringList &files)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("sha256sum"), files);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    UnixToolRuntime::Paths paths;
    // The runtime takes absolute folders only.
    if (argc > 1)
        paths.productDir = QFileInfo(app.arguments().at(1)).absoluteFilePath();
    paths.userDir = folder.filePath(QStringLiteral("user/YT-DLP"));
    paths.platform = UnixToolRuntime::platformTag();
    if (paths.productDir.isEmpty()) {
        paths.productDir = folder.filePath(QStringLiteral("YT-DLP"));
        if (!folder.isValid() || !layProductCopy(paths.productDir)) {
            out() << "cannot lay out a product copy in " << folder.path() << Qt::endl;
            return 2;
        }
    }
    const QStringList files = filesBelow(paths.productDir, QDir::Hidden);
    const qint64 size = warmPageCacheSize(files);
    if (files.isEmpty()) {
        out() << "no files in " << paths.productDir << Qt::endl;
        return 2;
    }

    bool selected = false;
    const double selectSeconds = secondsOf(
        [&] {
            return !UnixToolRuntime::select(paths, UnixToolRuntime::Group::Video, false)
                        .executable.isEmpty();
        },
        &selected);
    bool summed = false;
    const double sumSeconds = secondsOf([&] { return sha256sum(files); }, &summed);

    const double ratio = selectSeconds / sumSeconds;
    out() << QStringLiteral("%1: %2 MB in %3 files, one run each\n")
                 .arg(paths.productDir)
                 .arg(double(size) / 1e6, 0, 'f', 0)
                 .arg(files.size());
    out() << QStringLiteral("select, validation off: %1 s%2\n")
                 .arg(selectSeconds, 0, 'f', 3)
                 .arg(selected ? QString() : QStringLiteral(" (no runtime found)"));
    out() << QStringLiteral("sha256sum:              %1 s%2\n")
                 .arg(sumSeconds, 0, 'f', 3)
                 .arg(summed ? QString() : QStringLiteral(" (failed)"));
    const bool pass = selected && summed && ratio <= TargetRatio;
    out() << QStringLiteral("select time / sha256sum time: %1 (target <= %2) %3\n")
                 .arg(ratio, 0, 'f', 2)
                 .arg(TargetRatio)
                 .arg(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    return pass ? 0 : 1;
}
