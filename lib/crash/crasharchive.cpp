/*
 * Finds a free name for a crash ZIP, writes and tests the ZIP, and puts a checksum file beside it.
 * The name is only looked up, not reserved, so callers sharing a folder must exclude each other
 * until the file exists. The hash is passed in, so it has to be taken from the finished archive.
 */
#include "crash/crasharchive.h"

#include "crash/crashfiles.h"

#include "archive/bit7zwrapper.h"
#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenzipprocess.h"
#include "sevenzip/sevenzipwriter.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int fastLevel = 3;

} // namespace

QString CrashArchive::uniqueCrashArchivePath(const QString &folder, const QDateTime &time)
{
    const QString stamp = time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    QString path = folder + QLatin1Char('/') + stamp + QStringLiteral(".zip");
    // If X.zip and X-2.zip are taken, the result is X-3.zip. The link test catches a dangling
    // link, which exists() reports as absent.
    for (int number = 2; QFileInfo::exists(path) || CrashFiles::isLink(path); ++number)
        path = folder + QStringLiteral("/%1-%2.zip").arg(stamp).arg(number);
    return path;
}

bool CrashArchive::createCrashZip(const QString &staging, const QString &outputPath,
                                  const QStringList &relativePaths)
{
    QString reason;
    const QString program = SevenZipProcess::locate(&reason);
    if (program.isEmpty()) {
        qWarning().noquote() << "Crash archive creation failed:" << reason;
        return false;
    }
    SevenZipWriter writer(program, SevenZipProcess::Format::Zip);
    writer.setCompressionLevel(fastLevel);
    for (const QString &relative : relativePaths) {
        const QString source = staging + QLatin1Char('/') + relative;
        // One unfit file refuses the whole archive before anything is written.
        if (!CrashFiles::isSafePathUnder(staging, source) || CrashFiles::isLink(source)
            || !QFileInfo(source).isFile())
            return false;
        writer.addFile(source, relative);
    }
    if (relativePaths.isEmpty())
        return false;
    SevenZipError error;
    if (!writer.write(outputPath, {}, &error)) {
        qWarning().noquote() << "Crash archive creation failed:" << error.message;
        return false;
    }
    return Bit7zWrapper(QString()).testArchive(outputPath, QString());
}

bool CrashArchive::writeChecksumFile(const QString &archivePath, const QByteArray &sha256Hex)
{
    // Two spaces and the bare file name make the line readable by "sha256sum -c" run in the
    // archive's folder.
    const QByteArray line =
        sha256Hex + "  " + QFileInfo(archivePath).fileName().toUtf8() + '\n';
    return CrashFiles::writeFileAtomically(archivePath + QStringLiteral(".sha256"), line);
}
