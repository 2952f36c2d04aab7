/*
 * Measures how long one compression of a set of files takes and how large the result is, then
 * deletes the archive. The figures, the outcome and the cleanup result all travel in one returned
 * record, so a failure is reported there and not through a separate error.
 */
#include "packagecompressionmeasurement.h"

#include "archive/bit7zwrapper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

qint64 totalSize(const QStringList &files)
{
    qint64 bytes = 0;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.isFile()) // a missing file or a folder counts 0
            bytes += info.size();
    }
    return bytes;
}

// True when nothing is left at path afterwards.
bool removeOutput(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

QString measurementStatus(const PackageCompressionMeasurement &measurement)
{
    if (!measurement.compressionSucceeded)
        return QStringLiteral("compression_failed");
    return measurement.temporaryOutputRemoved ? QStringLiteral("success")
                                              : QStringLiteral("success_with_cleanup_failure");
}

} // namespace

PackageCompressionMeasurement measurePackageCompression(Bit7zWrapper *archiver,
                                                        const QString &folder,
                                                        const QString &variantName,
                                                        const QStringList &files)
{
    PackageCompressionMeasurement measurement;
    measurement.variantName = variantName;
    measurement.temporaryOutputPath = QDir(folder).filePath(variantName + QStringLiteral(".zip"));
    measurement.inputFileCount = static_cast<qint32>(files.size());
    measurement.inputBytes = totalSize(files);
    measurement.attempted = true;

    // Started only after the input sizes were read, so that file system work is not part of the
    // measured time. archiver must not be null.
    QElapsedTimer timer;
    timer.start();
    const bool compressed =
        archiver->compressFiles(measurement.temporaryOutputPath, files, QString(), {});
    measurement.elapsedNs = timer.nsecsElapsed();

    // Queried after compression, because a QFileInfo may cache what it has read. outputBytes can
    // be above 0 although compression failed, when a partial file was left.
    const QFileInfo output(measurement.temporaryOutputPath);
    measurement.outputBytes = output.isFile() ? output.size() : 0;
    measurement.compressionSucceeded = compressed && output.isFile() && output.size() > 0;
    measurement.success = measurement.compressionSucceeded;
    // Removal follows the size reading and runs after a failure too; the status comes last because
    // it depends on both flags.
    measurement.temporaryOutputRemoved = removeOutput(measurement.temporaryOutputPath);
    measurement.status = measurementStatus(measurement);
    return measurement;
}
