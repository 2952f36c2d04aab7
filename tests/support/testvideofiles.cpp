/*
 * Runs ffmpeg on a generated source and reports success only when it exits normally with code 0
 * within two minutes and leaves a file that is not empty.
 */
#include "testvideofiles.h"

#include <QFileInfo>
#include <QProcess>

bool writeTestVideo(const QString &path, const QString &source, const QStringList &options)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             source}
                     << options << path);
    // QFileInfo reports size 0 for a missing file, so the last test covers that too.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit
           && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
}
