// The acquisition information model's storage measurement against `du -sb`, on the same
// folder: 100,000 small files in nested folders, as the status re-measures every 3 s.
//   bench_storagemeasure [folder]   without a folder, a temporary one is made and removed.
// Each side runs twice on a warm cache and the second run counts. Exit code 0 when the
// measurement takes at most 2 times as long as du.

#include "benchtools.h"

#include "dubaseline.h"

#include "review/acquisitioninfo/acquisitioninformationmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int FileCount = 100000;
constexpr double TargetRatio = 2.0;

// 100 folders of 10 sub-folders of 100 files of 1 to 4096 bytes.
bool createFolder(const QString &folder)
{
    for (int i = 0; i < FileCount; ++i) {
        const QString sub =
            QStringLiteral("%1/part%2/sub%3").arg(folder).arg(i / 1000).arg(i / 100 % 10);
        if (i % 100 == 0 && !QDir().mkpath(sub))
            return false;
        QFile file(QStringLiteral("%1/file%2.bin").arg(sub).arg(i));
        const int size = 1 + (i * 7919) % 4096;
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size)
            return false;
    }
    return true;
}

TimedRun measure(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    const auto metrics = AcquisitionInformationModel::measureStorage(folder);
    return {metrics.ready ? metrics.totalBytes : -1, timer.elapsed()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    QString folder = app.arguments().value(1);
    if (folder.isEmpty()) {
        folder = temporary.filePath(QStringLiteral("acquisition"));
        out() << "Writing " << FileCount << " files ..." << Qt::endl;
        if (!createFolder(folder)) {
            out() << "Cannot write the folder" << Qt::endl;
            return 2;
        }
    }
    measure(folder);
    duOf(folder);
    const TimedRun ours = measure(folder);
    const TimedRun theirs = duOf(folder);
    if (ours.bytes < 0 || theirs.bytes < 0) {
        out() << "A side failed" << Qt::endl;
        return 2;
    }
    const double ratio = theirs.ms > 0 ? double(ours.ms) / double(theirs.ms) : 0.0;
    out() << "measureStorage: " << ours.ms << " ms, " << ours.bytes << " bytes" << Qt::endl
          << "du -sb:         " << theirs.ms << " ms, " << theirs.bytes << " bytes" << Qt::endl
          << "ratio:          " << QString::number(ratio, 'f', 2) << "x (target " << TargetRatio
          << "x)" << Qt::endl;
    return ratio <= TargetRatio ? 0 : 1;
}
