/*
 * Checks how yt-dlp output files are turned into JSON items and how the embedded files are deleted
 * afterwards. Files are written into a temporary folder, classified through output(), and handed
 * to embedYtDlpResult or to a YtDlpEmbeddedResults object. The JSON items, the returned flag, the
 * error text and what remains on disk are then compared. Embedding is expected to carry on past a
 * bad file and collect warnings, while removal stops at the first failure.
 */
#include "testfiles.h"

#include "evidence/videoresults/ytdlpembeddedresults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Stamp = QStringLiteral("20261218-101500123UTC");

// Classifies with an empty information object, so the kind comes from the file name alone. A
// subtitle name without a manual or automatic mark therefore stays undecided and carries both
// flags.
YtDlpOutputFile output(const QString &path)
{
    return classifyYtDlpOutput(path, {});
}

// Returns an empty object when no item has the name. Comparing a value then fails as it should,
// but a check that a key is absent would pass, so the item count has to be checked first.
QJsonObject itemNamed(const QJsonArray &items, const QString &name)
{
    for (const QJsonValue &item : items) {
        if (item.toObject().value(QStringLiteral("File name")).toString() == name)
            return item.toObject();
    }
    return {};
}

} // namespace

// The embedding of a video's outputs into its summary and the removal of the
// embedded files, on files of the test's own.
class TestYtDlpEmbeddedResults : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by name: the one ending in _data fills the table, then the other
    // runs once for each row.
    void readableOutputs_data();
    void readableOutputs();
    void warningsDoNotStopTheOthers();
    void nullDestination();
    void removal();
    void removalStopsAtTheFirstFailure();
};

void TestYtDlpEmbeddedResults::readableOutputs_data()
{
    // Values are streamed in the order of these columns and must have their types, which is why
    // the JSON ones are wrapped in QJsonValue. The key holding the origin is a column too, because
    // it differs with the kind of output.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("flagKey");
    QTest::addColumn<QJsonValue>("flagValue");
    QTest::addColumn<QJsonValue>("content");
    const QJsonValue sablonet(QStringLiteral("Sablonet"));
    // No yt-dlp option makes the status file, so it names a generator instead of a flag. Its
    // content is expected as a nested JSON object, not as text.
    QTest::newRow("status object")
        << Stamp + ".yt-dlp-status.json" << QByteArray(R"({"Attempts":[{"Stage":"video"}]})")
        << "JSON" << "Generator" << sablonet
        << QJsonValue(QJsonObject{{"Attempts", QJsonArray{QJsonObject{{"Stage", "video"}}}}});
    QTest::newRow("dump array") << "video-" + Stamp + ".yt-dlp-dump.json"
                                << QByteArray(R"([{"id":"a"},{"id":"b"}])") << "JSON"
                                << "Created by flag" << QJsonValue("--dump-json")
                                << QJsonValue(QJsonArray{QJsonObject{{"id", "a"}},
                                                         QJsonObject{{"id", "b"}}});
    QTest::newRow("json3 subtitles") << "Clip-" + Stamp + ".manual.en.json3"
                                     << QByteArray(R"({"events":[]})") << "JSON"
                                     << "Created by flag" << QJsonValue("--write-subs")
                                     << QJsonValue(QJsonObject{{"events", QJsonArray()}});
    // The language xx has no mark before it, so both options remain possible and are stored as an
    // array under the plural key. The accented letter takes two bytes in UTF-8: the text has 38
    // characters but the expected size is 39 bytes.
    QTest::newRow("vtt subtitles of either kind")
        << "Clip-" + Stamp + ".xx.vtt" << QByteArray("WEBVTT\n\n00:00.000 --> 00:01.000\nHéllo\n")
        << "UTF-8 text" << "Created by flags"
        << QJsonValue(QJsonArray{"--write-subs", "--write-auto-subs"})
        << QJsonValue(QStringLiteral("WEBVTT\n\n00:00.000 --> 00:01.000\nHéllo\n"));
    // Byte E9 opens a three-byte sequence, but a space follows, so it decodes to one replacement
    // character. The text is then no longer the exact bytes, while size (7) and hash still
    // describe the file, and no warning is expected.
    QTest::newRow("description with invalid UTF-8")
        << Stamp + ".description" << QByteArray("caf\xe9 ok") << "UTF-8 text" << "Created by flag"
        << QJsonValue("--write-description") << QJsonValue(QStringLiteral("caf\uFFFD ok"));
    // An empty file still gets a Content key with an empty string and a size of "0"; a missing key
    // would compare as undefined and fail.
    QTest::newRow("empty description") << Stamp + ".description" << QByteArray() << "UTF-8 text"
                                       << "Created by flag" << QJsonValue("--write-description")
                                       << QJsonValue(QString());
}

void TestYtDlpEmbeddedResults::readableOutputs()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QFETCH(QString, flagKey);
    QFETCH(QJsonValue, flagValue);
    QFETCH(QJsonValue, content);
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, name, bytes);
    // The video goes first in the list and must leave no item behind, so the single item found
    // below belongs to the output under test.
    const QString media = writeTestFile(dir, "Clip-" + Stamp + ".mp4", "media");
    // Both results start with old content to show that a successful call replaces the array and
    // clears the error instead of adding to them.
    QJsonArray items{QStringLiteral("stale")};
    QString error = QStringLiteral("stale");
    QVERIFY(embedYtDlpResult({output(media), output(path)}, &items, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(items.size(), 1);
    const QJsonObject item = items.first().toObject();
    QCOMPARE(item.value("File name").toString(), name);
    QCOMPARE(item.value("Artifact type").toString(), output(path).artifactType);
    QCOMPARE(item.value(flagKey), flagValue);
    // The size is stored as a string. A JSON number would turn into an empty string here and fail
    // the comparison.
    QCOMPARE(item.value("File size (in bytes)").toString(), QString::number(bytes.size()));
    QCOMPARE(item.value("SHA2_256 HASH").toString(), sha256sum(path));
    QCOMPARE(item.value("Content format").toString(), format);
    QCOMPARE(item.value("Content"), content);
    QVERIFY(!item.contains("Warning"));
    // One flag key only: a generator never comes with a flag.
    const QStringList keys{"Created by flag", "Created by flags", "Generator"};
    int flagKeys = 0;
    for (const QString &key : keys)
        flagKeys += item.contains(key) ? 1 : 0;
    QCOMPARE(flagKeys, 1);
}

void TestYtDlpEmbeddedResults::warningsDoNotStopTheOthers()
{
    QTemporaryDir dir;
    const QString broken = writeTestFile(dir, "Clip-" + Stamp + ".en.json3", "{\"events\":");
    // Valid text for a number, but neither an object nor an array, so it is expected to be treated
    // like JSON that cannot be parsed.
    const QString scalar = writeTestFile(dir, Stamp + ".info.json", "42");
    const QString missing = dir.filePath(Stamp + ".description");
    // Opens, but every read fails.
    const QString unreadable = dir.filePath("Clip-" + Stamp + ".manual.de.vtt");
    // The link's target comes first, its own name second. Opening the process memory works, but
    // address 0 is not mapped, so reading from the start fails. This needs a Linux /proc.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
    // Placed after the four bad files, so its clean item shows that the loop went on.
    const QString fine = writeTestFile(dir, Stamp + ".yt-dlp-status.json", "{}");
    QJsonArray items;
    QString error;
    // One warning is enough for a false result, yet the array still holds an item for each of the
    // five files. Callers cannot take false to mean that nothing was embedded.
    QVERIFY(!embedYtDlpResult({output(broken), output(scalar), output(missing),
                               output(unreadable), output(fine)},
                              &items, &error));
    QCOMPARE(items.size(), 5);

    const QJsonObject invalid = itemNamed(items, QFileInfo(broken).fileName());
    // The bytes are kept as Base64, so the 10 bytes of the cut-off JSON can be recovered exactly.
    // Just the start of the warning is compared, since the parser's own message follows it.
    QCOMPARE(invalid.value("Content format").toString(), "Base64 (invalid JSON)");
    QCOMPARE(QByteArray::fromBase64(invalid.value("Content").toString().toLatin1()),
             readFile(broken));
    QCOMPARE(invalid.value("SHA2_256 HASH").toString(), sha256sum(broken));
    QVERIFY(invalid.value("Warning").toString().startsWith(
        QStringLiteral("Cannot parse JSON result '%1': ").arg(broken)));
    const QJsonObject notObject = itemNamed(items, QFileInfo(scalar).fileName());
    QCOMPARE(notObject.value("Content format").toString(), "Base64 (invalid JSON)");
    QVERIFY(notObject.value("Warning").toString().startsWith("Cannot parse JSON result"));

    // A file that cannot be opened and one that fails during reading give different warnings,
    // which tells the two cases apart.
    const QJsonObject gone = itemNamed(items, QFileInfo(missing).fileName());
    QVERIFY(gone.value("Warning").toString().startsWith(
        QStringLiteral("Cannot read '%1': ").arg(missing)));
    const QJsonObject failing = itemNamed(items, QFileInfo(unreadable).fileName());
    QVERIFY(failing.value("Warning").toString().startsWith(
        QStringLiteral("Cannot finish reading '%1': ").arg(unreadable)));
    // What the name tells is still there.
    QCOMPARE(gone.value("Created by flag").toString(), "--write-description");
    QCOMPARE(failing.value("Artifact type").toString(), "Manual subtitles");
    // Without a complete read there is no size, hash or content to vouch for, so the keys must be
    // absent, not empty or zero.
    for (const QJsonObject &item : {gone, failing}) {
        for (const char *key :
             {"File size (in bytes)", "SHA2_256 HASH", "Content", "Content format"})
            QVERIFY2(!item.contains(QLatin1String(key)), key);
    }
    QVERIFY(!itemNamed(items, QFileInfo(fine).fileName()).contains("Warning"));

    QStringList warnings;
    for (const QJsonValue &item : std::as_const(items)) {
        if (item.toObject().contains("Warning"))
            warnings << item.toObject().value("Warning").toString();
    }
    QCOMPARE(warnings.size(), 4);
    // The error is the four warnings in item order, one per line.
    QCOMPARE(error, warnings.join('\n'));
}

void TestYtDlpEmbeddedResults::nullDestination()
{
    QString error;
    QVERIFY(!embedYtDlpResult({}, nullptr, &error));
    QCOMPARE(error, "Embedded result destination is null");
    QVERIFY(!embedYtDlpResult({}, nullptr));
    // An empty list is a success, and it still clears the two old entries.
    QJsonArray items{1, 2};
    QVERIFY(embedYtDlpResult({}, &items));
    QVERIFY(items.isEmpty());
}

void TestYtDlpEmbeddedResults::removal()
{
    QTemporaryDir dir;
    const QString media = writeTestFile(dir, Stamp + ".mp4", "media");
    const QString info = writeTestFile(dir, Stamp + ".info.json", "{}");
    const QString status = writeTestFile(dir, Stamp + ".yt-dlp-status.json", "{}");
    const QString gone = dir.filePath(Stamp + ".description");
    // The video and the file that was never created stand between two real sidecars, so skipping
    // either must not end the loop before the status file.
    const YtDlpEmbeddedResults results{output(info), output(media), output(gone), output(status)};
    QString error = QStringLiteral("stale");
    QVERIFY(results.removeEmbeddedFiles(&error));
    QVERIFY(error.isEmpty());
    // Comparing the whole listing also catches a leftover sidecar, not just a lost video.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{Stamp + ".mp4"});
    QCOMPARE(readFile(media), QByteArray("media"));
    // Nothing left to remove is no failure.
    QVERIFY(results.removeEmbeddedFiles());
}

void TestYtDlpEmbeddedResults::removalStopsAtTheFirstFailure()
{
    QTemporaryDir dir;
    const QString first = writeTestFile(dir, Stamp + ".info.json", "{}");
    // A folder in a sidecar's place cannot be deleted as a file, even by root.
    const QString second = dir.filePath(Stamp + ".description");
    QVERIFY(QDir().mkpath(second + "/inside"));
    const QString third = writeTestFile(dir, Stamp + ".yt-dlp-status.json", "{}");
    // The order matters: one file before the folder and one after it show how far removal got.
    const YtDlpEmbeddedResults results{output(first), output(second), output(third)};
    QString error;
    QVERIFY(!results.removeEmbeddedFiles(&error));
    QCOMPARE(error, QStringLiteral("Cannot remove embedded yt-dlp result '%1'").arg(second));
    // Removal is not undone on failure: the first file stays deleted and the third is untouched.
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(QFileInfo(second).isDir());
    QVERIFY(QFileInfo::exists(third));
}

QTEST_GUILESS_MAIN(TestYtDlpEmbeddedResults)
#include "tst_ytdlpembeddedresults.moc"
