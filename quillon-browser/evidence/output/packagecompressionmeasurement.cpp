/*
 * Measures what compressing a set of files costs by making a real archive, reading its size and
 * deleting it again. The result carries its own status text, so a failure is recorded in the
 * measurement and not returned separately. sequenceIndex keeps its default for the caller to fill
 * in.
 */
#include "packagecompressionmeasurement.h"

#include "evidenceoutputchecks.h"

#include "archive/bit7zwrapper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

namespace {

// A failed compression outranks a failed removal: the cleanup status appears only when the archive
// itself was made.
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
    measurement.inputBytes = totalFileBytes(files);
    measurement.attempted = true;

    // Started after the input sizes are summed and read before the output is inspected, so only
    // the compression is timed.
    QElapsedTimer timer;
    timer.start();
    const bool compressed =
        archiver->compressFiles(measurement.temporaryOutputPath, files, QString(), {});
    measurement.elapsedNs = timer.nsecsElapsed();

    // Made after the compression, so that it describes the new archive. Size and success must be
    // taken from it before the file is removed below.
    const QFileInfo output(measurement.temporaryOutputPath);
    measurement.outputBytes = output.isFile() ? output.size() : 0;
    // The archiver's own success is not enough: a file with content must stand there too.
    measurement.compressionSucceeded = compressed && output.isFile() && output.size() > 0;
    measurement.success = measurement.compressionSucceeded;
    // Also true when a failed compression left no file at all.
    measurement.temporaryOutputRemoved = removeLeavingNothing(measurement.temporaryOutputPath);
    // Comes last because it reads the success and removal flags set above.
    measurement.status = measurementStatus(measurement);
    return measurement;
}
