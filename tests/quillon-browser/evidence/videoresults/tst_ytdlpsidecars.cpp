/*
 * Checks two functions that work on lists of yt-dlp output paths: ytDlpSidecarFiles picks the
 * files that belong to a media file, and loadYtDlpInfoJson reads the first usable information
 * object among them. The sidecar test creates none of its files, so the answer has to come from
 * names and folders alone. The information test writes real files into a temporary folder, because
 * there the content decides which path wins. Both are table driven: each _data slot fills the rows
 * and the slot of the same name runs once per row.
 */
#include "testfiles.h"

#include "evidence/videoresults/ytdlpsidecars.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The two stamps differ only in the milliseconds, 123 against 456, so telling them apart takes the
// whole stamp and not just the date or the second.
const QString Stamp = QStringLiteral("20261218-101500123UTC");
const QString OtherStamp = QStringLiteral("20261218-101500456UTC");

// Turns short patterns into full paths: "Clip-{S}.mp4" in /e/video becomes
// /e/video/Clip-20261218-101500123UTC.mp4. A "sub/" prefix survives and puts the file one folder
// deeper.
QStringList named(const QStringList &patterns, const QString &folder)
{
    QStringList paths;
    // Taken by value because QString::replace changes the string in place and the list is const.
    for (QString pattern : patterns)
        paths << QDir(folder).filePath(
            pattern.replace(QLatin1String("{S}"), Stamp).replace(QLatin1String("{T}"), OtherStamp));
    return paths;
}

} // namespace

// Which outputs belong to a media file, and where its information JSON comes from.
class TestYtDlpSidecars : public QObject
{
    Q_OBJECT

private slots:
    void sidecars_data();
    void sidecars();
    void informationJson_data();
    void informationJson();
};

void TestYtDlpSidecars::sidecars_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QStringList>("expected");
    // Relative names lie in /e/video; "sub/" names in a folder below it.
    QTest::newRow("same stamp, media included")
        << "Clip-{S}.mp4"
        << QStringList{"Clip-{S}.info.json", "Clip-{S}.mp4", "Clip-{S}.manual.en.vtt",
                       "Clip-{T}.info.json", "{S}.yt-dlp-status.json",
                       "video-{S}.yt-dlp-dump.json"}
        << QStringList{"Clip-{S}.info.json", "Clip-{S}.mp4", "Clip-{S}.manual.en.vtt",
                       "{S}.yt-dlp-status.json", "video-{S}.yt-dlp-dump.json"};
    // The first four names carry the right stamp and are still expected to be left out; the stamp
    // alone is not enough.
    QTest::newRow("bookkeeping never belongs")
        << "Clip-{S}.mp4"
        << QStringList{"Clip-{S}.mp4.part", "Clip-{S}.f137.mp4", "Clip-{S}.mp4-summary.json",
                       "{S}.source.json", "Clip-{S}.description"}
        << QStringList{"Clip-{S}.description"};
    QTest::newRow("other folders never count")
        << "Clip-{S}.mp4" << QStringList{"sub/Clip-{S}.info.json", "Clip-{S}.info.json"}
        << QStringList{"Clip-{S}.info.json"};
    // The stem here is "clip.v1". CLIP.V1.en.vtt matches despite its letter case,
    // clip.v1x.info.json fails because no dot follows the stem, and clip.mp4 fails because it is
    // shorter than the stem.
    QTest::newRow("no stamp: name up to the last dot")
        << "clip.v1.mp4"
        << QStringList{"clip.v1.info.json", "CLIP.V1.en.vtt", "clip.v1x.info.json", "clip.mp4",
                       "sub/clip.v1.description", "clip.v1.mp4"}
        << QStringList{"clip.v1.info.json", "CLIP.V1.en.vtt", "clip.v1.mp4"};
    QTest::newRow("stamped sidecar of an unstamped media")
        << "clip.mp4" << QStringList{"clip.{S}.info.json", "clip{S}.info.json"}
        << QStringList{"clip.{S}.info.json"};
    QTest::newRow("nothing") << "Clip-{S}.mp4" << QStringList() << QStringList();
}

void TestYtDlpSidecars::sidecars()
{
    QFETCH(QString, media);
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, expected);
    const QString folder = QStringLiteral("/e/video");
    // Comparing lists also compares order, so the result must keep the order of the candidates.
    QCOMPARE(ytDlpSidecarFiles(named({media}, folder).constFirst(), named(candidates, folder)),
             named(expected, folder));
}

void TestYtDlpSidecars::informationJson_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("title");
    // Each file is "name=content"; the listed paths may name files that do not exist.
    QTest::newRow("first information json")
        << QStringList{"a.info.json={\"title\":\"A\"}", "b.INFO.JSON={\"title\":\"B\"}"}
        << QStringList{"b.INFO.JSON", "a.info.json"} << "b.INFO.JSON" << "B";
    // An array counts through its first element only, so "Second" must not show up. The last row
    // has [3] there, which is no object and yields nothing.
    QTest::newRow("array gives its first object")
        << QStringList{"a.info.json=[{\"title\":\"First\"},{\"title\":\"Second\"}]"}
        << QStringList{"a.info.json"} << "a.info.json" << "First";
    QTest::newRow("empty array, then the dump")
        << QStringList{"a.info.json=[]", "x.yt-dlp-dump.json={\"title\":\"Dump\"}"}
        << QStringList{"a.info.json", "x.yt-dlp-dump.json"} << "x.yt-dlp-dump.json" << "Dump";
    QTest::newRow("unreadable, then the bare dump")
        << QStringList{"yt-dlp-dump.json={\"title\":\"Bare\"}"}
        << QStringList{"gone.info.json", "yt-dlp-dump.json"} << "yt-dlp-dump.json" << "Bare";
    QTest::newRow("invalid and empty objects skipped")
        << QStringList{"a.info.json={", "b.info.json={}", "c.info.json={\"title\":\"C\"}"}
        << QStringList{"a.info.json", "b.info.json", "c.info.json"} << "c.info.json" << "C";
    // The dump is listed first and still loses: position in the list decides only between files of
    // the same kind.
    QTest::newRow("dump only after every information json")
        << QStringList{"x.yt-dlp-dump.json={\"title\":\"Dump\"}", "z.info.json={\"title\":\"Z\"}"}
        << QStringList{"x.yt-dlp-dump.json", "z.info.json"} << "z.info.json" << "Z";
    // Both files hold valid JSON with a title, so only their names can rule them out.
    QTest::newRow("other names never")
        << QStringList{"a.json={\"title\":\"A\"}", "a.description={\"title\":\"D\"}"}
        << QStringList{"a.json", "a.description"} << QString() << QString();
    QTest::newRow("scalar array element") << QStringList{"a.info.json=[3]"}
                                          << QStringList{"a.info.json"} << QString() << QString();
}

void TestYtDlpSidecars::informationJson()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, paths);
    QFETCH(QString, source);
    QFETCH(QString, title);
    QTemporaryDir dir;
    for (const QString &file : files)
        writeTestFile(dir, file.section(u'=', 0, 0), file.section(u'=', 1).toUtf8());
    QStringList full;
    for (const QString &path : paths)
        full << dir.filePath(path);
    // Starts non-empty so that the rows without a result show that the source is cleared and not
    // merely left untouched.
    QString from = QStringLiteral("stale");
    const QJsonObject info = loadYtDlpInfoJson(full, &from);
    QCOMPARE(from, source.isEmpty() ? QString() : dir.filePath(source));
    QCOMPARE(info.value(QStringLiteral("title")).toString(), title);
    QCOMPARE(info.isEmpty(), title.isEmpty());
    // The source argument is optional, and leaving it out must not change what is loaded.
    QCOMPARE(loadYtDlpInfoJson(full), info);
}

QTEST_GUILESS_MAIN(TestYtDlpSidecars)
#include "tst_ytdlpsidecars.moc"
