/*
 * Checks the rules that read a yt-dlp file's role from its name and, for subtitles, from the
 * information JSON. The tests work on names and paths alone and create no files. Table rows come
 * in near pairs, one that meets a rule and one that just misses it, so a loosened or tightened
 * match shows up as a named row. Names are built from a shared stamp, and TrackInfo supplies the
 * track lists that settle unmarked subtitles.
 */
#include "evidence/videoresults/ytdlpoutput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QString Stamp = QStringLiteral("20261218-101500123UTC");

// Replaces each {S} by the stamp, so "Clip-{S}.mp4" becomes "Clip-20261218-101500123UTC.mp4".
// Patterns without {S} come back unchanged.
QString named(const char *pattern)
{
    return QString::fromLatin1(pattern).replace(QLatin1String("{S}"), Stamp);
}

// Text that does not parse, or is not an object, gives an empty object without an error. A typing
// slip in TrackInfo would therefore show up as subtitle rows falling back to the undecided kind.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// An information JSON where "en" is only an automatic caption and "de" only
// a manual subtitle (written under a name of its own); "fr", "es" and "pt"
// are in both lists, their requested tracks found in both, the automatic one
// and, by format, the manual one.
const char *const TrackInfo =
    "{"
    "\"subtitles\": {\"de\": [{\"ext\": \"vtt\", \"url\": \"https://t/de\"}],"
    "\"fr\": [{\"ext\": \"vtt\", \"url\": \"https://t/fr\"}],"
    "\"es\": [{\"ext\": \"vtt\", \"url\": \"https://t/es-manual\"}],"
    "\"pt\": [{\"ext\": \"srt\", \"url\": \"https://t/pt-m\"}]},"
    "\"automatic_captions\": {\"en\": [{\"ext\": \"vtt\", \"url\": \"https://t/en\"}],"
    "\"fr\": [{\"ext\": \"vtt\", \"url\": \"https://t/fr\"}],"
    "\"es\": [{\"ext\": \"vtt\", \"url\": \"https://t/es-auto\"}],"
    "\"pt\": [{\"ext\": \"vtt\", \"url\": \"https://t/pt-a\"}]},"
    "\"requested_subtitles\": {\"fr\": {\"ext\": \"vtt\", \"url\": \"https://t/fr\"},"
    "\"es\": {\"ext\": \"vtt\", \"url\": \"https://t/es-auto\"},"
    "\"pt\": {\"ext\": \"srt\"},"
    "\"de\": {\"ext\": \"vtt\", \"filepath\": \"/elsewhere/odd-name.vtt\"}}"
    "}";

} // namespace

// The file rules of a yt-dlp folder: what is bookkeeping, what each output is,
// which option made it, and the stamp of a download.
class TestYtDlpOutput : public QObject
{
    Q_OBJECT

private slots:
    void bookkeepingFiles_data();
    void bookkeepingFiles();
    void classification_data();
    void classification();
    void jsonOutputs_data();
    void jsonOutputs();
    void timestampStem_data();
    void timestampStem();
};

void TestYtDlpOutput::bookkeepingFiles_data()
{
    // True means the file is bookkeeping and is not treated as an output.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ignored");
    // The whole name has to match, in either letter case; "myurl.txt" further down merely ends the
    // same way and is kept.
    QTest::newRow("source url") << "url.txt" << true;
    QTest::newRow("source url upper") << "URL.TXT" << true;
    QTest::newRow("cookie file") << "cks" << true;
    QTest::newRow("cookie text") << "cks.txt" << true;
    // The partial ending counts at the end of the name, also in capitals or with a fragment
    // number. The last row has it in the middle and is not ignored.
    QTest::newRow("partial") << named("Clip-{S}.mp4.part") << true;
    QTest::newRow("partial upper") << named("Clip-{S}.mp4.PART") << true;
    QTest::newRow("fragment") << named("Clip-{S}.mp4.part-Frag3") << true;
    QTest::newRow("ytdl state") << named("Clip-{S}.mp4.ytdl") << true;
    // Needs a stamp, then a dot, the letter f with digits, and another dot. The rows
    // "Clip-{S}.f137" and "Clip.f137.mp4" each lack one of these parts and count as outputs.
    QTest::newRow("format intermediate") << named("Clip-{S}.f137.mp4") << true;
    // The stamp is accepted in lower case here, whereas videoTimestampStem finds none in such a
    // name.
    QTest::newRow("format intermediate lower stamp")
        << named("Clip-{S}.f140.m4a").toLower() << true;
    QTest::newRow("summary") << named("{S}.mp4-summary.json") << true;
    // Ignored although it is JSON beside the video, while the information and status files with
    // the same stamp are outputs.
    QTest::newRow("downloader record") << named("{S}.source.json") << true;
    QTest::newRow("media") << named("Clip-{S}.mp4") << false;
    QTest::newRow("format letter without dot after") << named("Clip-{S}.f137") << false;
    QTest::newRow("dot f after no stamp") << "Clip.f137.mp4" << false;
    QTest::newRow("information json") << named("{S}.info.json") << false;
    QTest::newRow("status") << named("{S}.yt-dlp-status.json") << false;
    QTest::newRow("text that merely contains url") << "myurl.txt" << false;
    QTest::newRow("partial in the middle") << named("{S}.part.mp4") << false;
}

void TestYtDlpOutput::bookkeepingFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, ignored);
    QCOMPARE(classifyVideoDirectoryFile(QStringLiteral("/evidence/video/") + name), ignored);
}

void TestYtDlpOutput::classification_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("video");
    const QByteArray none = "{}";
    const QByteArray tracks = TrackInfo;
    // Lists compare in order, so the manual option has to come before the automatic one.
    const QStringList both{"--write-subs", "--write-auto-subs"};
    QTest::newRow("status") << named("{S}.yt-dlp-status.json") << none
                            << "yt-dlp collection status" << QStringList() << false;
    QTest::newRow("dump bare") << "yt-dlp-dump.json" << none << "yt-dlp metadata dump"
                               << QStringList{"--dump-json"} << false;
    QTest::newRow("dump upper") << named("video-{S}.YT-DLP-DUMP.JSON") << none
                                << "yt-dlp metadata dump" << QStringList{"--dump-json"} << false;
    // The dump name must end the file name. With .bak after it no rule applies, and what no rule
    // claims is taken for the downloaded video.
    QTest::newRow("dump lookalike") << "my-yt-dlp-dump.json.bak" << none << "Downloaded video"
                                    << QStringList{"--no-simulate"} << true;
    QTest::newRow("information") << named("{S}.info.json") << none << "yt-dlp information JSON"
                                 << QStringList{"--write-info-json"} << false;
    QTest::newRow("description") << named("{S}.Description") << none << "Video description"
                                 << QStringList{"--write-description"} << false;
    // A mark in the name outranks the information JSON. TrackInfo lists en as automatic only, yet
    // the manual mark decides; the next row shows the reverse with de.
    QTest::newRow("manual mark wins") << named("Clip-{S}.manual.en.vtt") << tracks
                                      << "Manual subtitles" << QStringList{"--write-subs"}
                                      << false;
    QTest::newRow("automatic mark") << named("Clip-{S}.auto.de.srt") << tracks
                                    << "Automatic subtitles" << QStringList{"--write-auto-subs"}
                                    << false;
    // Capitals do not count as a mark, so the language xx is looked up instead, and TrackInfo does
    // not have it.
    QTest::newRow("mark is case-sensitive") << named("Clip-{S}.MANUAL.xx.vtt") << tracks
                                            << "Subtitles" << both << false;
    // A language found in one list alone is settled by that list, with no need for a requested
    // track.
    QTest::newRow("only automatic") << named("Clip-{S}.en.vtt") << tracks << "Automatic subtitles"
                                    << QStringList{"--write-auto-subs"} << false;
    QTest::newRow("only manual") << named("Clip-{S}.de.vtt") << tracks << "Manual subtitles"
                                 << QStringList{"--write-subs"} << false;
    // The requested address for fr appears in both lists, so nothing separates them and both
    // options stay.
    QTest::newRow("both lists, both match") << named("Clip-{S}.fr.vtt") << tracks << "Subtitles"
                                            << both << false;
    // The requested address for es equals the automatic track's and differs from the manual one's,
    // which settles it.
    QTest::newRow("both lists, automatic url") << named("Clip-{S}.es.vtt") << tracks
                                               << "Automatic subtitles"
                                               << QStringList{"--write-auto-subs"} << false;
    // The requested track for pt has no address, so its format decides: srt is in the manual list,
    // while the automatic list offers vtt.
    QTest::newRow("both lists, manual format") << named("Clip-{S}.pt.srt") << tracks
                                               << "Manual subtitles"
                                               << QStringList{"--write-subs"} << false;
    // The name holds no language. It is matched to the file path of the requested de track by file
    // name, ignoring folder and letter case, and de is in the manual list alone.
    QTest::newRow("requested file path names the language")
        << "ODD-name.vtt" << tracks << "Manual subtitles" << QStringList{"--write-subs"} << false;
    QTest::newRow("unknown language") << named("Clip-{S}.xx.vtt") << tracks << "Subtitles" << both
                                      << false;
    QTest::newRow("no information") << named("Clip-{S}.en.vtt") << none << "Subtitles" << both
                                    << false;
    // The extension is recognised in capitals. The manual list offers de as vtt, not json3, but a
    // language in a single list needs no matching format.
    QTest::newRow("json3 upper") << named("Clip-{S}.de.JSON3") << tracks << "Manual subtitles"
                                 << QStringList{"--write-subs"} << false;
    QTest::newRow("media") << named("Clip-{S}.mp4") << none << "Downloaded video"
                           << QStringList{"--no-simulate"} << true;
    // Without a dot before it, the word is a plain name and not an extension, so the file falls
    // through to the video case.
    QTest::newRow("subtitle word without extension") << "vtt" << none << "Downloaded video"
                                                     << QStringList{"--no-simulate"} << true;
}

void TestYtDlpOutput::classification()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, info);
    QFETCH(QString, type);
    QFETCH(QStringList, flags);
    QFETCH(bool, video);
    const QString path = QStringLiteral("/evidence/video/") + name;
    // The folder need not exist. The path must come back unchanged, capitals included, even where
    // matching ignores case.
    const YtDlpOutputFile output = classifyYtDlpOutput(path, json(info.constData()));
    QCOMPARE(output.path, path);
    QCOMPARE(output.artifactType, type);
    QCOMPARE(output.createdByFlags, flags);
    QCOMPARE(output.isVideo, video);
}

void TestYtDlpOutput::jsonOutputs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isJson");
    QTest::newRow("status") << named("{S}.yt-dlp-status.json") << true;
    QTest::newRow("dump") << named("{S}.yt-dlp-dump.json") << true;
    QTest::newRow("information") << named("{S}.info.json") << true;
    // Subtitles in this format are JSON despite the different extension, and mixed case must not
    // hide that; vtt subtitles are plain text.
    QTest::newRow("json3 subtitles") << named("{S}.en.Json3") << true;
    QTest::newRow("vtt subtitles") << named("{S}.en.vtt") << false;
    QTest::newRow("description") << named("{S}.description") << false;
    QTest::newRow("media") << named("{S}.mp4") << false;
}

void TestYtDlpOutput::jsonOutputs()
{
    QFETCH(QString, name);
    QFETCH(bool, isJson);
    // A bare name and an empty information object are enough, since the answer does not depend on
    // whether a subtitle is manual or automatic.
    QCOMPARE(isYtDlpJsonOutput(classifyYtDlpOutput(name, {})), isJson);
}

void TestYtDlpOutput::timestampStem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stem");
    // The stamp may start the file name or follow a hyphen, and it has to be followed by a dot or
    // the end of the name.
    QTest::newRow("plain") << named("/v/{S}.mp4") << Stamp;
    QTest::newRow("titled") << named("/v/Harbour clip-{S}.info.json") << Stamp;
    QTest::newRow("no extension") << named("/v/Clip-{S}") << Stamp;
    QTest::newRow("subtitle mark") << named("/v/Clip-{S}.manual.en.vtt") << Stamp;
    // Directly after a letter the digits are not taken for a stamp.
    QTest::newRow("glued to a word") << named("/v/Clip{S}.mp4") << QString();
    // More text before the first dot after the stamp also rules it out.
    QTest::newRow("followed by text") << named("/v/{S}-x.mp4") << QString();
    QTest::newRow("lower-case utc") << named("/v/{S}.mp4").toLower() << QString();
    // The file name alone is searched, so a stamped folder does not lend its stamp to the files in
    // it.
    QTest::newRow("stamp in the folder only") << named("/v/{S}/clip.mp4") << QString();
    // The first stamp is followed by a hyphen and is passed over; the second stands right before
    // the dot and is returned.
    QTest::newRow("only the stamp before the dot")
        << "/v/a-20260101-000000001UTC-20260101-000000002UTC.mp4" << "20260101-000000002UTC";
    QTest::newRow("none") << "/v/clip.mp4" << QString();
}

void TestYtDlpOutput::timestampStem()
{
    QFETCH(QString, path);
    QFETCH(QString, stem);
    // An empty result means that no stamp was found; the comparison treats null and empty strings
    // as equal.
    QCOMPARE(videoTimestampStem(path), stem);
}

// Supplies a main function that runs without a GUI. The generated moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestYtDlpOutput)
#include "tst_ytdlpoutput.moc"
