/*
 * Checks writeYtDlpVideoSummary, which puts a "YT-DLP Information" object into an existing summary
 * file, and videoDisplayName, which picks a readable name for a video. The writer tests follow one
 * path: write a summary into a temporary folder, call the writer, read the file back and compare
 * the parsed object. They thus cover what lands on disk as well as the return value and the error
 * text. The display name test needs no files, since it passes in a path and parsed information and
 * compares strings.
 */
#include "testfiles.h"

#include "evidence/videoresults/ytdlpvideosummary.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Stamp = QStringLiteral("20261218-101500123UTC");

// Gives an empty object when the text does not parse or is not an object at the top, so a broken
// summary shows up as missing values in the comparisons that follow.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Empty text gives an empty array. The collection attempts rows use this to say that no attempts
// are expected.
QJsonArray jsonArray(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).array();
}

// The media file that the writer tests share. Its classification is where the expected "Downloaded
// video" and "--no-simulate" come from, as neither text is passed to the writer directly.
YtDlpOutputFile media()
{
    return classifyYtDlpOutput(QStringLiteral("/e/video/") + Stamp + ".mp4", {});
}

// A summary as the evidence recorder writes it, with an earlier yt-dlp object.
const QByteArray Summary = R"({"File information": {"File Name": "x.mp4"},
                              "YT-DLP Information": {"Old": true}})";

} // namespace

// "YT-DLP Information" in a video's evidence summary, and the video's display name.
class TestYtDlpVideoSummary : public QObject
{
    Q_OBJECT

private slots:
    void writesTheInformation();
    void sourceUrl_data();
    void sourceUrl();
    void collectionAttempts_data();
    void collectionAttempts();
    void refusedSummaryStaysAsItWas_data();
    void refusedSummaryStaysAsItWas();
    void displayName_data();
    void displayName();
};

void TestYtDlpVideoSummary::writesTheInformation()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, Stamp + ".mp4-summary.json", Summary);
    // The input mixes values to keep with values to drop: like_count is null, not_listed is an
    // unknown key and automatic_captions is empty, and none of the three may leave a trace in the
    // metadata. The languages are given out of order and expected as De, en, fr.
    const QJsonObject info = json(R"({
        "id": "abc", "title": "Clip", "duration": 12.5, "tags": ["a", "b"], "like_count": null,
        "width": 640, "ext": "mp4", "webpage_url": "https://page", "extractor": "generic",
        "not_listed": "x",
        "subtitles": {"fr": [], "De": [], "en": []},
        "automatic_captions": {},
        "requested_subtitles": {"en": {}}})");
    const QJsonArray embedded =
        jsonArray(R"([{"File name": "a.info.json", "Artifact type": "x"}])");
    // A successful write has to clear an old message, which an initially empty string could not
    // show.
    QString error = QStringLiteral("stale");
    QVERIFY(writeYtDlpVideoSummary(path, media(), info, embedded, QString(), &error));
    QVERIFY(error.isEmpty());

    const QJsonObject summary = json(readFile(path));
    // The other sections of the summary must survive the write; only the yt-dlp object is
    // replaced.
    QCOMPARE(summary.value("File information").toObject().value("File Name").toString(), "x.mp4");
    const QJsonObject ytDlp = summary.value("YT-DLP Information").toObject();
    const QJsonObject expected{
        {"Generator", "yt-dlp"},
        {"Artifact type", "Downloaded video"},
        {"Created by flag", "--no-simulate"},
        {"Source URL", "https://page"},
        {"Requested output flags",
         QJsonArray{"--dump-json", "--write-info-json", "--write-subs", "--write-auto-subs",
                    "--write-description"}},
        {"Metadata",
         QJsonObject{{"ID", "abc"},
                     {"Title", "Clip"},
                     {"Duration", 12.5},
                     {"Tags", QJsonArray{"a", "b"}},
                     {"Width", 640},
                     {"Extension", "mp4"},
                     {"Webpage URL", "https://page"},
                     {"Extractor", "generic"},
                     {"Available manual subtitle languages", QJsonArray{"De", "en", "fr"}},
                     {"Requested subtitle languages", QJsonArray{"en"}}}},
        {"Embedded flag results", embedded}};
    // Compares the whole object, so an extra key fails as surely as a missing one. This is also
    // what proves that "Old" from the earlier yt-dlp object is gone and not merged into the new
    // one.
    QCOMPARE(ytDlp, expected);
    // Readable by people: indented.
    QVERIFY(readFile(path).contains("\n    \"YT-DLP Information\": {\n"));

    // Without information and items only the fixed keys remain.
    QVERIFY(writeYtDlpVideoSummary(path, media(), {}, {}, QString()));
    // The second write goes to the same file, so metadata, source URL and embedded results of the
    // first write must disappear. keys() returns the names sorted, which is why the expected list
    // is alphabetical.
    const QJsonObject bare = json(readFile(path)).value("YT-DLP Information").toObject();
    QCOMPARE(bare.keys(), QStringList({"Artifact type", "Created by flag", "Generator",
                                       "Requested output flags"}));
}

void TestYtDlpVideoSummary::sourceUrl_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("webpageUrl");
    QTest::addColumn<QString>("expected");
    // The caller's address wins over webpage_url, once the space and the line break around it are
    // removed.
    QTest::newRow("caller trimmed") << " https://media/clip.mp4\n" << "https://page"
                                    << "https://media/clip.mp4";
    // Trimming comes before the choice: three spaces become nothing, so the page address is used
    // instead.
    QTest::newRow("only spaces") << "   " << "https://page" << "https://page";
    QTest::newRow("empty") << "" << "https://page" << "https://page";
    QTest::newRow("neither") << "" << "" << "";
}

void TestYtDlpVideoSummary::sourceUrl()
{
    QFETCH(QString, caller);
    QFETCH(QString, webpageUrl);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, "s-summary.json", Summary);
    QJsonObject info;
    // With no address the key is left out of the information altogether, so the "neither" row
    // covers a missing webpage_url and not an empty one.
    if (!webpageUrl.isEmpty())
        info.insert("webpage_url", webpageUrl);
    QVERIFY(writeYtDlpVideoSummary(path, media(), info, {}, caller));
    const QJsonObject ytDlp = json(readFile(path)).value("YT-DLP Information").toObject();
    // toString() returns an empty string for a missing key as well as for an empty value, so only
    // contains() can show that the key is left out when there is no address.
    QCOMPARE(ytDlp.contains("Source URL"), !expected.isEmpty());
    QCOMPARE(ytDlp.value("Source URL").toString(), expected);
}

void TestYtDlpVideoSummary::collectionAttempts_data()
{
    QTest::addColumn<QByteArray>("embedded");
    QTest::addColumn<QByteArray>("attempts");
    // The second item also has attempts, but its artifact type is not the collection status, so
    // "no" must not be picked up.
    QTest::newRow("one status") << QByteArray(R"([
        {"Artifact type": "yt-dlp collection status",
         "Content": {"Attempts": [{"Stage": "video"}]}},
        {"Artifact type": "yt-dlp information JSON", "Content": {"Attempts": [{"Stage": "no"}]}}])")
                                << QByteArray(R"([{"Stage": "video"}])");
    // Of [1], [2] and [] the expected result is [2]: a later status replaces an earlier one, but
    // an empty list replaces nothing. The attempts are plain numbers here, so they have to be
    // copied as they are, without a look at their shape.
    QTest::newRow("last with attempts wins") << QByteArray(R"([
        {"Artifact type": "yt-dlp collection status", "Content": {"Attempts": [1]}},
        {"Artifact type": "yt-dlp collection status", "Content": {"Attempts": [2]}},
        {"Artifact type": "yt-dlp collection status", "Content": {"Attempts": []}}])")
                                             << QByteArray("[2]");
    QTest::newRow("empty attempts") << QByteArray(R"([
        {"Artifact type": "yt-dlp collection status", "Content": {"Attempts": []}}])")
                                    << QByteArray();
    // A status that could not be read has a warning and no "Content" at all, which must count as
    // no attempts and not as a failure.
    QTest::newRow("none in an unreadable status") << QByteArray(R"([
        {"Artifact type": "yt-dlp collection status", "Warning": "Cannot read"}])")
                                                  << QByteArray();
    QTest::newRow("no status") << QByteArray(R"([{"Artifact type": "Video description"}])")
                               << QByteArray();
}

void TestYtDlpVideoSummary::collectionAttempts()
{
    QFETCH(QByteArray, embedded);
    QFETCH(QByteArray, attempts);
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, "s-summary.json", Summary);
    QVERIFY(writeYtDlpVideoSummary(path, media(), {}, jsonArray(embedded), QString()));
    const QJsonObject ytDlp = json(readFile(path)).value("YT-DLP Information").toObject();
    QCOMPARE(ytDlp.contains("Collection attempts"), !attempts.isEmpty());
    QCOMPARE(ytDlp.value("Collection attempts").toArray(), jsonArray(attempts));
    // Lifting the attempts out does not consume them: the embedded results keep every item,
    // including the status they came from.
    QCOMPARE(ytDlp.value("Embedded flag results").toArray(), jsonArray(embedded));
}

void TestYtDlpVideoSummary::refusedSummaryStaysAsItWas_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("invalid") << true << QByteArray("{\"File information\": ");
    // Valid JSON, but an array at the top, which offers no place for a named section.
    QTest::newRow("array") << true << QByteArray("[{}]");
    QTest::newRow("empty") << true << QByteArray();
}

void TestYtDlpVideoSummary::refusedSummaryStaysAsItWas()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("s-summary.json");
    if (exists)
        writeTestFile(dir, "s-summary.json", content);
    QString error;
    // Title and source address are usable, so the refusal can only come from the state of the
    // summary file.
    QVERIFY(!writeYtDlpVideoSummary(path, media(), json(R"({"title": "T"})"), {}, "u", &error));
    QVERIFY(!error.isEmpty());
    // A missing summary must stay missing; the writer updates a summary but does not create one.
    QCOMPARE(QFileInfo::exists(path), exists);
    if (exists)
        QCOMPARE(readFile(path), content);
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), exists ? 1 : 0);
}

void TestYtDlpVideoSummary::displayName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");
    // The extension is compared without letter case, so "Clip.MP4" is not turned into
    // "Clip.MP4.mp4".
    QTest::newRow("title with the extension") << "/v/S.mp4" << QByteArray(R"({"title":"Clip.MP4"})")
                                              << "Page" << "Clip.MP4";
    QTest::newRow("title without") << "/v/S.mp4" << QByteArray(R"({"title":"Clip"})") << "Page"
                                   << "Clip.mp4";
    // Spaces matter only for deciding whether a title is blank. A title that is used keeps them,
    // even in front of the added extension.
    QTest::newRow("title kept untrimmed") << "/v/S.mp4" << QByteArray(R"({"title":" Clip "})")
                                          << "" << " Clip .mp4";
    // The order of choice is title, fulltitle, the fallback and then the file name, and a blank
    // entry passes the turn to the next.
    QTest::newRow("blank title, full title")
        << "/v/S.webm" << QByteArray(R"({"title":"  ","fulltitle":"Full"})") << "Page"
        << "Full.webm";
    QTest::newRow("fallback title") << "/v/S.mp4" << QByteArray(R"({"title":""})") << "Page"
                                    << "Page.mp4";
    QTest::newRow("nothing: the file name") << "/v/S.mp4" << QByteArray("{}") << " "
                                            << "S.mp4";
    QTest::newRow("media without extension") << "/v/S" << QByteArray(R"({"title":"Clip"})") << ""
                                             << "Clip";
    // Only an extension at the very end counts as present, so ".mp4" in the middle still gets
    // another one added.
    QTest::newRow("extension inside the title") << "/v/S.mp4"
                                                << QByteArray(R"({"title":"a.mp4 b"})") << ""
                                                << "a.mp4 b.mp4";
}

void TestYtDlpVideoSummary::displayName()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, info);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QCOMPARE(videoDisplayName(path, json(info), fallback), expected);
}

QTEST_GUILESS_MAIN(TestYtDlpVideoSummary)
#include "tst_ytdlpvideosummary.moc"
