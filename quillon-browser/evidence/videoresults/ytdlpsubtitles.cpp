/*
 * Tells subtitle files by their extension and works out which yt-dlp options can have produced
 * one. A mark in the file name settles the question alone. Without one, the language is read from
 * the name with the help of the information JSON and looked up in its manual and automatic track
 * lists; when these lists do not decide, the requested track is compared with their entries.
 * Whatever stays undecided ends as both options, so the list of options is never empty.
 */
#include "evidence/videoresults/ytdlpsubtitles.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString ManualFlag = QStringLiteral("--write-subs");
const QString AutomaticFlag = QStringLiteral("--write-auto-subs");
const QString ManualTracks = QStringLiteral("subtitles");
const QString AutomaticTracks = QStringLiteral("automatic_captions");
const QString RequestedTracks = QStringLiteral("requested_subtitles");

// Longest first, so that "en-US" is tried before "en"; equal lengths keep
// their order.
QStringList longestFirst(QStringList keys)
{
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return a.size() > b.size();
    });
    return keys;
}

bool endsWithLanguage(const QString &fileName, const QString &language)
{
    // The language has to fill the whole part before the extension: "clip.en.vtt" matches "en",
    // while "clip.open.vtt" and "clip.en-US.vtt" do not.
    const QString extension = fileName.section(QLatin1Char('.'), -1);
    return fileName.endsWith(QLatin1Char('.') + language + QLatin1Char('.') + extension,
                             Qt::CaseInsensitive);
}

// yt-dlp records where it wrote each requested track.
bool isRequestedFile(const QJsonObject &entry, const QString &fileName)
{
    for (const QString &key : {QStringLiteral("filepath"), QStringLiteral("filename")}) {
        // Only the last path component is compared, so a record still matches after the file was
        // moved to another folder.
        const QString written = entry.value(key).toString();
        if (!written.isEmpty()
            && QFileInfo(written).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString subtitleLanguage(const QString &fileName, const QJsonObject &info)
{
    const QJsonObject requested = info.value(RequestedTracks).toObject();
    // Requested tracks go first because they can name the written file itself; any match here wins
    // over the languages that were merely available.
    for (const QString &key : longestFirst(requested.keys())) {
        if (isRequestedFile(requested.value(key).toObject(), fileName)
            || endsWithLanguage(fileName, key))
            return key;
    }
    QStringList known = info.value(ManualTracks).toObject().keys();
    for (const QString &key : info.value(AutomaticTracks).toObject().keys()) {
        if (!known.contains(key))
            known.append(key);
    }
    for (const QString &key : longestFirst(known)) {
        if (endsWithLanguage(fileName, key))
            return key;
    }
    return QString();
}

// A track list holds the requested track: the same address or, for a request
// without one, the same format.
bool holdsRequestedTrack(const QJsonArray &tracks, const QJsonObject &requested)
{
    const QString url = requested.value(QStringLiteral("url")).toString();
    const QString extension = requested.value(QStringLiteral("ext")).toString();
    const QString key = url.isEmpty() ? QStringLiteral("ext") : QStringLiteral("url");
    const QString wanted = url.isEmpty() ? extension : url;
    // Without this check a request lacking both values would equal every track that lacks the
    // field, since a missing value also reads as an empty string.
    if (wanted.isEmpty())
        return false;
    return std::any_of(tracks.begin(), tracks.end(), [&](const QJsonValue &track) {
        return track.toObject().value(key).toString() == wanted;
    });
}

QStringList flagsFor(bool manual, bool automatic)
{
    if (manual && !automatic)
        return {ManualFlag};
    if (automatic && !manual)
        return {AutomaticFlag};
    return {ManualFlag, AutomaticFlag};
}

} // namespace

bool isYtDlpSubtitleName(const QString &lowerName)
{
    static const QStringList extensions = {
        QStringLiteral("ass"),  QStringLiteral("json3"), QStringLiteral("lrc"),
        QStringLiteral("smi"),  QStringLiteral("srt"),   QStringLiteral("srv1"),
        QStringLiteral("srv2"), QStringLiteral("srv3"),  QStringLiteral("ssa"),
        QStringLiteral("ttml"), QStringLiteral("vtt")};
    // For a name without a dot section() returns the whole name, so a file called just "vtt" would
    // pass without the first test.
    return lowerName.contains(QLatin1Char('.'))
           && extensions.contains(lowerName.section(QLatin1Char('.'), -1));
}

QStringList ytDlpSubtitleFlags(const QString &fileName, const QJsonObject &info)
{
    // The mark counts only directly after the stamp, so ".auto." elsewhere in a title is not taken
    // for it.
    static const QRegularExpression mark(
        QStringLiteral("[0-9]{8}-[0-9]{9}UTC\\.(manual|auto)\\."));
    const QRegularExpressionMatch marked = mark.match(fileName);
    if (marked.hasMatch())
        return flagsFor(marked.captured(1) == QLatin1String("manual"),
                        marked.captured(1) == QLatin1String("auto"));
    const QString language = subtitleLanguage(fileName, info);
    if (language.isEmpty())
        return flagsFor(false, false);
    const QJsonObject manualTracks = info.value(ManualTracks).toObject();
    const QJsonObject automaticTracks = info.value(AutomaticTracks).toObject();
    const bool manual = manualTracks.contains(language);
    const bool automatic = automaticTracks.contains(language);
    if (manual != automatic)
        return flagsFor(manual, automatic);
    // Reached when both lists or neither know the language. With neither, both arrays are empty
    // and both options come back; with both, the one list holding the requested track decides.
    const QJsonObject requested =
        info.value(RequestedTracks).toObject().value(language).toObject();
    return flagsFor(holdsRequestedTrack(manualTracks.value(language).toArray(), requested),
                    holdsRequestedTrack(automaticTracks.value(language).toArray(), requested));
}
