/*
 * Decides from file names what each file in a video folder is and which yt-dlp option produced it.
 * Names on the ignore list are dropped first by ytDlpOutputCandidates; classifyYtDlpOutput then
 * tests the rest against known sidecar names and treats what is left as media. The later steps
 * rely on that result: isYtDlpJsonOutput reads the flags and type set here.
 */
#include "evidence/videoresults/ytdlpoutput.h"

#include "evidence/videoresults/ytdlpsubtitles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString DumpFlag = QStringLiteral("--dump-json");
const QString InfoFlag = QStringLiteral("--write-info-json");
const QString ManualSubtitlesFlag = QStringLiteral("--write-subs");
const QString AutomaticSubtitlesFlag = QStringLiteral("--write-auto-subs");

bool isIgnoredName(const QString &lowerName)
{
    // Expects a name already in lower case, hence "utc". It matches
    // "20240131-120000123utc.f137.mp4" but not "20240131-120000123utc.mp4", which has no format
    // part.
    static const QRegularExpression formatIntermediate(
        QStringLiteral("[0-9]{8}-[0-9]{9}utc\\.f[^.]+\\."));
    static const QStringList exactNames = {QStringLiteral("url.txt"), QStringLiteral("cks"),
                                           QStringLiteral("cks.txt")};
    static const QStringList endings = {QStringLiteral(".part"), QStringLiteral(".ytdl"),
                                        QStringLiteral("-summary.json"),
                                        QStringLiteral(".source.json")};
    if (exactNames.contains(lowerName) || lowerName.contains(QLatin1String(".part-frag")))
        return true;
    for (const QString &ending : endings) {
        if (lowerName.endsWith(ending))
            return true;
    }
    return formatIntermediate.match(lowerName).hasMatch();
}

YtDlpOutputFile subtitleOutput(const QString &path, const QJsonObject &info)
{
    // The list must hold at least one flag, since constFirst may not be called on an empty one.
    // Two flags mean that the origin stays undecided, which gives the neutral type.
    const QStringList flags = ytDlpSubtitleFlags(QFileInfo(path).fileName(), info);
    const QString type = flags.size() > 1                ? QStringLiteral("Subtitles")
        : flags.constFirst() == ManualSubtitlesFlag      ? QStringLiteral("Manual subtitles")
                                                         : QStringLiteral("Automatic subtitles");
    return {path, type, flags, false};
}

} // namespace

bool classifyVideoDirectoryFile(const QString &path)
{
    return isIgnoredName(QFileInfo(path).fileName().toLower());
}

QStringList ytDlpOutputCandidates(const QString &folder)
{
    QStringList candidates;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!classifyVideoDirectoryFile(path))
            candidates.append(path);
    }
    // QDirIterator promises no order; sorting makes results repeatable.
    candidates.sort();
    return candidates;
}

bool isYtDlpInfoJsonName(const QString &lowerName)
{
    return lowerName.endsWith(QLatin1String(".info.json"));
}

bool isYtDlpDumpName(const QString &lowerName)
{
    return lowerName == QLatin1String("yt-dlp-dump.json")
           || lowerName.endsWith(QLatin1String(".yt-dlp-dump.json"));
}

YtDlpOutputFile classifyYtDlpOutput(const QString &path, const QJsonObject &info)
{
    const QString name = QFileInfo(path).fileName().toLower();
    if (name.endsWith(QLatin1String(".yt-dlp-status.json")))
        return {path, YtDlpCollectionStatusType, {}, false};
    if (isYtDlpDumpName(name))
        return {path, QStringLiteral("yt-dlp metadata dump"), {DumpFlag}, false};
    if (isYtDlpInfoJsonName(name))
        return {path, QStringLiteral("yt-dlp information JSON"), {InfoFlag}, false};
    if (name.endsWith(QLatin1String(".description")))
        return {path, QStringLiteral("Video description"),
                {QStringLiteral("--write-description")}, false};
    if (isYtDlpSubtitleName(name))
        return subtitleOutput(path, info);
    // A new kind of sidecar needs its own rule above, otherwise it ends here with isVideo true and
    // is neither embedded nor removed by YtDlpEmbeddedResults.
    return {path, QStringLiteral("Downloaded video"), {QStringLiteral("--no-simulate")}, true};
}

bool isYtDlpJsonOutput(const YtDlpOutputFile &output)
{
    // "json3" subtitles carry the same flags as other subtitle formats, so only the file suffix
    // can tell them apart.
    return output.createdByFlags.contains(DumpFlag) || output.createdByFlags.contains(InfoFlag)
           || output.artifactType == YtDlpCollectionStatusType
           || QFileInfo(output.path).suffix().compare(QLatin1String("json3"), Qt::CaseInsensitive)
                  == 0;
}

QString videoTimestampStem(const QString &path)
{
    // The stamp must begin the name or follow a hyphen, and end at a dot or the end of the name.
    // "clip-20240131-120000123UTC.en.vtt" gives "20240131-120000123UTC", while
    // "clip_20240131-120000123UTC.mp4" gives an empty string. "UTC" must be in capitals.
    static const QRegularExpression stem(
        QStringLiteral("(?:^|-)([0-9]{8}-[0-9]{9}UTC)(?=\\.|$)"));
    return stem.match(QFileInfo(path).fileName()).captured(1);
}
