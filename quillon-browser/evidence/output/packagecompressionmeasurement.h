#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What compressing one package variant cost; the timing records write it out.
struct PackageCompressionMeasurement
{
    QString variantName;
    QString temporaryOutputPath;
    // "not_attempted", "compression_failed", "success",
    // "success_with_cleanup_failure" or "temporary_directory_failed".
    QString status = QStringLiteral("not_attempted");
    qint64 elapsedNs = 0; // the compression call alone
    qint64 inputBytes = 0;
    qint64 outputBytes = 0; // 0 when no archive file exists
    qint32 inputFileCount = 0;
    qint32 sequenceIndex = -1; // set by the caller
    bool attempted = false;
    bool compressionSucceeded = false;
    bool success = false;
    bool temporaryOutputRemoved = true;
};

class Bit7zWrapper;

// Times a password-less ZIP of files at "<folder>/<variantName>.zip" and
// removes that output again; folder belongs to the caller's measurement.
PackageCompressionMeasurement measurePackageCompression(Bit7zWrapper *archiver,
                                                        const QString &folder,
                                                        const QString &variantName,
                                                        const QStringList &files);
