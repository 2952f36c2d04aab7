/*
 * Finds the files that belong to one media file and loads the download's metadata from them.
 * Matching goes by the shared timestamp stem, or by base name when the media name has no stem;
 * loading tries candidates in the given order.
 */
#include "evidence/videoresults/ytdlpsidecars.h"

#include "evidence/videoresults/ytdlpoutput.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

// An unreadable or invalid file, or a document of another shape, gives an
// empty object.
QJsonObject readInfoObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isObject())
        return document.object();
    // A first element that is not an object converts to an empty one.
    if (document.isArray() && !document.array().isEmpty())
        return document.array().first().toObject();
    return {};
}

QJsonObject firstObject(const QStringList &paths, const std::function<bool(const QString &)> &kind,
                        QString *sourcePath)
{
    for (const QString &path : paths) {
        if (!kind(QFileInfo(path).fileName().toLower()))
            continue;
        const QJsonObject object = readInfoObject(path);
        // An unusable file does not end the search; the next of its kind is tried.
        if (object.isEmpty())
            continue;
        if (sourcePath)
            *sourcePath = path;
        return object;
    }
    return {};
}

} // namespace

QStringList ytDlpSidecarFiles(const QString &mediaPath, const QStringList &candidates)
{
    const QFileInfo media(mediaPath);
    const QString stem = videoTimestampStem(mediaPath);
    // The trailing dot keeps "clip2.en.vtt" from matching "clip.mp4".
    const QString prefix = media.completeBaseName() + QLatin1Char('.');
    QStringList sidecars;
    for (const QString &candidate : candidates) {
        const QFileInfo file(candidate);
        if (classifyVideoDirectoryFile(candidate) || file.absolutePath() != media.absolutePath())
            continue;
        const bool belongs = stem.isEmpty()
                                 ? file.fileName().startsWith(prefix, Qt::CaseInsensitive)
                                 : videoTimestampStem(candidate) == stem;
        // The media file itself also matches if it is among the candidates.
        if (belongs)
            sidecars.append(candidate);
    }
    return sidecars;
}

QJsonObject loadYtDlpInfoJson(const QStringList &paths, QString *sourcePath)
{
    if (sourcePath)
        sourcePath->clear();
    const QJsonObject info = firstObject(paths, isYtDlpInfoJsonName, sourcePath);
    // The dump is consulted only when no information JSON yields content; sourcePath stays empty
    // if neither does.
    return info.isEmpty() ? firstObject(paths, isYtDlpDumpName, sourcePath) : info;
}
